#pragma once

// Going through many records whose texts lie far from one another in memory (each card's title,
// body and id held on its own): each step starts the reading of a record a few places on, so that
// the waits for memory overlap instead of coming one after the other. The hints change nothing
// but when memory is read.

#include <cstddef>
#include <type_traits>

namespace norvi::base {

// How many places ahead a walk starts reading: far enough that the memory has come by the time
// the walk gets there, near enough that it is still in the cache then.
inline constexpr std::size_t kReadAhead = 16;

// Asks the processor to start reading the memory at `at`, which need not be valid.
// For the count of a shared text, which a copy changes, it is read ready to be written.
inline void read_soon(const void* at) noexcept { __builtin_prefetch(at, 1); }

// The same for every line of memory the object at `at` lies on (for one that is read whole).
template <class T>
void read_soon_whole(const T* at) noexcept {
  constexpr std::size_t kLine = 64;
  const char* begin = reinterpret_cast<const char*>(at);
  for (std::size_t offset = 0; offset < sizeof(T); offset += kLine) read_soon(begin + offset);
}

// Calls `work(i)` for every i from `begin` below `end`, in order, each after `ahead(i + kReadAhead)`
// where that place is below `end`; `ahead` should only call `read_soon`. A `work` that answers a
// bool ends the walk when it answers false, and the walk answers whether it went to the end.
template <class Ahead, class Work>
auto for_each_reading_ahead(std::size_t begin, std::size_t end, const Ahead& ahead, const Work& work) {
  constexpr bool stops = std::is_same_v<std::invoke_result_t<const Work&, std::size_t>, bool>;
  for (std::size_t i = begin; i < end; ++i) {
    if (end - i > kReadAhead) ahead(i + kReadAhead);
    if constexpr (stops) {
      if (!work(i)) return false;
    } else {
      work(i);
    }
  }
  if constexpr (stops) return true;
}

}  // namespace norvi::base
