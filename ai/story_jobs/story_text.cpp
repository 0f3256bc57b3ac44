/*
 * Small text helpers whose results are either new strings or a view into the caller's text.
 */
#include "ai/story_jobs/story_text.hpp"

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

std::string trimmed_slug(std::string_view text, std::size_t max_chars) {
  std::string slug;
  base::push_slug_chars(text, slug);
  // A slug that is empty or all "-" yields an empty string here, before the substring arithmetic
  // needs a real first position.
  const std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return base::take_chars(std::string_view(slug).substr(first, slug.find_last_not_of('-') - first + 1), max_chars);
}

std::string_view trimmed(const std::optional<std::string>& text) {
  return text ? model::trim_white_space(*text) : std::string_view();
}

std::string counted(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace norvi::ai
