#pragma once

// Doing the same work for many items on a few threads at once: reading a folder's many files,
// storing a project's many blobs; and two pieces of work that share nothing side by side. Each
// item's work must be its own (it shares nothing that it changes with another item's).

#include <cstddef>
#include <functional>
#include <vector>

#include "core/base/read_ahead.hpp"

namespace norvi::base {

// Fewer items than this are done one after the other on the calling thread.
inline constexpr std::size_t kItemsDoneAlone = 16;
// The threads doing many items at once, the calling one included (no more than the machine's
// cores).
inline constexpr unsigned kThreadsAtOnce = 8;

// Calls `work(i)` once for every i below `count`: on the calling thread alone for few items,
// else on it and a few threads more (on fewer when no thread can be started). Returns when
// every call has returned; when calls threw, the exception of the lowest item is thrown then.
void for_each_at_once(std::size_t count, const std::function<void(std::size_t)>& work);

// Calls `work(begin, end)` for runs of consecutive items that together hold every i below
// `count` once, in order within each run: one run on the calling thread when there are fewer
// than twice `least` items (so few are done sooner than threads are started), else runs of at
// least `least` items each, one per thread on it and a few threads more. Returns, and throws, as
// `for_each_at_once` does (the exception of the lowest run).
void for_each_run_at_once(std::size_t count, std::size_t least,
                          const std::function<void(std::size_t, std::size_t)>& work);

// Calls `work(i)` once for every place below `count`, in runs as `for_each_run_at_once` makes
// them, each run going through its places as `for_each_reading_ahead` does with `ahead` (`work`
// answers nothing): a walk over many records far apart in memory. Throws as
// `for_each_run_at_once` does.
template <class Ahead, class Work>
void for_each_reading_ahead_at_once(std::size_t count, std::size_t least, const Ahead& ahead, const Work& work) {
  for_each_run_at_once(count, least,
                       [&](std::size_t begin, std::size_t end) { for_each_reading_ahead(begin, end, ahead, work); });
}

// The places below `count` where `holds(i)` answers false, ascending. `holds` is called once for
// every place as `for_each_reading_ahead_at_once` calls its work: a walk over many records that
// mostly hold, the few that do not being dealt with afterwards, in order, on the calling thread.
// Throws as `for_each_run_at_once` does.
template <class Ahead, class Holds>
std::vector<std::size_t> places_failing_at_once(std::size_t count, std::size_t least, const Ahead& ahead,
                                                const Holds& holds) {
  std::vector<char> failed(count, 0);
  for_each_reading_ahead_at_once(count, least, ahead, [&](std::size_t i) { failed[i] = holds(i) ? 0 : 1; });
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < count; ++i) {
    if (failed[i] != 0) places.push_back(i);
  }
  return places;
}

// The same over records that lie in a row, which need nothing read ahead.
template <class Holds>
std::vector<std::size_t> places_failing_at_once(std::size_t count, std::size_t least, const Holds& holds) {
  return places_failing_at_once(count, least, [](std::size_t) {}, holds);
}

// The least run of such a walk over a long project's records, each of which costs little: fewer
// than twice this many are walked on the calling thread alone.
inline constexpr std::size_t kRecordsPerRun = 1024;

// Calls `first` on the calling thread and `second` on another at the same time (one after the
// other on the calling thread when no thread can be started). Returns when both have returned;
// when they threw, the exception of `first` is thrown then, else that of `second`.
void both_at_once(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace norvi::base
