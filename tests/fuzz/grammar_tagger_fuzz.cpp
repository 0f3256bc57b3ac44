// Text tagged for grammar highlighting, as the command takes it: valid UTF-8 (a JSON string),
// tagged through the English link grammar. The input is capped at 4 KB: the grammar parses a
// sentence in up to two seconds, and a longer input would let one run of the fuzzer take
// minutes without reaching new code. The sentence bounds hold for every input, whatever its size.

#include <cstdint>

#include "aids/grammar/grammar_tagger.hpp"
#include "core/base/utf8.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

constexpr std::size_t kMaxInput = 4096;

std::uint64_t code_point_count(std::string_view text) {
  std::uint64_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvi::fuzz::check;
  if (size > kMaxInput) return -1;
  const std::string_view text = norvi::fuzz::as_text(data, size);
  if (!norvi::base::is_valid_utf8(text)) return -1;
  std::size_t last_end = 0;
  for (const auto& [from, to] : norvi::aids::split_sentences(text)) {
    check(last_end <= from && from < to && to <= text.size());
    last_end = to;
  }
  auto tagged = norvi::aids::tag_grammar_blocking(text, size % 2 == 1);
  if (!tagged) return 0;
  const std::uint64_t length = code_point_count(text);
  for (const auto& span : *tagged) check(span.start < span.end && span.end <= length);
  return 0;
}
