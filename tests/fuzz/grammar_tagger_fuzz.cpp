// Text tagged for grammar highlighting, as the command takes it: valid UTF-8 (a JSON string).
// The sentence bounds hold for every input, whatever its size (capped at 4 KB). The start of
// the first sentence, up to kTaggedWords words, is tagged through the English link grammar,
// with a second for it rather than the command's two: one sentence per input, since past its
// time the grammar still ends the step it is in, which this build's checked allocator makes
// many times slower (a sentence of thirty words given one second took up to twenty here, one in
// the application). scripts/fuzz gives this program a longer time limit for that.

#include <chrono>
#include <cstdint>
#include <memory>

#include "aids/grammar/grammar_parser.hpp"
#include "aids/grammar/grammar_tagger.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kTaggedWords = 30;

// The start of `text` up to the end of its first `words` words (runs of non-space bytes).
std::string_view first_words(std::string_view text, std::size_t words) {
  std::size_t at = 0;
  for (std::size_t counted = 0; counted < words && at < text.size(); ++counted) {
    while (at < text.size() && norvi::base::is_ascii_space(text[at])) ++at;
    while (at < text.size() && !norvi::base::is_ascii_space(text[at])) ++at;
  }
  return text.substr(0, at);
}

norvi::aids::GrammarParser* parser() {
  static std::unique_ptr<norvi::aids::GrammarParser> loaded = [] {
    auto made = norvi::aids::load_link_grammar_parser(std::chrono::seconds{1});
    return made ? std::move(made).value() : nullptr;
  }();
  return loaded.get();
}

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
  const auto pieces = norvi::aids::split_sentences(text);
  for (const auto& [from, to] : pieces) {
    check(last_end <= from && from < to && to <= text.size());
    last_end = to;
  }
  if (pieces.empty()) return 0;
  const std::string_view first = first_words(text.substr(0, pieces.front().second), kTaggedWords);
  norvi::aids::GrammarParser* grammar = parser();
  check(grammar != nullptr);
  auto tagged = norvi::aids::tag_grammar_with(*grammar, first, size % 2 == 1);
  if (!tagged) return 0;
  const std::uint64_t length = code_point_count(first);
  for (const auto& span : *tagged) check(span.start < span.end && span.end <= length);
  return 0;
}
