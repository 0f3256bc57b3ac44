#include "import/markdown_text.hpp"

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::import {

namespace {

// No character follows within the text: a mark there is escaped as if anything could.
constexpr char kUnknown = 0;

using base::is_ascii_space;

bool is_word_byte(char c) { return base::is_ascii_alnum(c); }
bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Whether the last line of `before` holds nothing but white space and the marks that open
// blocks ("> ", "# ", "- ", "1. "), so that text written next starts a block.
bool at_line_start(std::string_view before) {
  const std::size_t newline = before.rfind('\n');
  const std::string_view line = newline == std::string_view::npos ? before : before.substr(newline + 1);
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '>') {
      ++at;
      continue;
    }
    std::size_t end = at;
    if (c == '#') {
      while (end < line.size() && line[end] == '#') ++end;
    } else if (c == '-' || c == '+' || c == '*') {
      end = at + 1;
    } else if (base::is_ascii_digit(c)) {
      while (end < line.size() && base::is_ascii_digit(line[end])) ++end;
      if (end == line.size() || (line[end] != '.' && line[end] != ')')) return false;
      ++end;
    } else {
      return false;
    }
    // A mark opens a block only with white space after it.
    if (end == line.size() || (line[end] != ' ' && line[end] != '\t')) return false;
    at = end;
  }
  return true;
}

// An "&" that, with what follows it, could read as a character reference ("&amp;", "&#38;").
bool may_open_entity(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && end - at <= 33 && (is_word_byte(text[end]) || text[end] == '#')) ++end;
  if (end == at + 1) return end == text.size();
  return end == text.size() || text[end] == ';';
}

// Digits and a "." or ")" that would open an ordered list at a line's start: the length of the
// digits, or 0.
std::size_t list_number_length(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && end - at < 10 && base::is_ascii_digit(text[end])) ++end;
  if (end == at || end == text.size() || (text[end] != '.' && text[end] != ')')) return 0;
  if (end + 1 < text.size() && !is_ascii_space(text[end + 1])) return 0;
  return end - at;
}

}  // namespace

std::string markdown_text(std::string_view text, std::string_view before) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  bool line_start = at_line_start(before);
  char previous = before.empty() ? '\n' : before.back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : kUnknown;
    if (c == '\n') {
      out += c;
      line_start = true;
      previous = c;
      continue;
    }
    if (line_start && is_ascii_space(c)) {
      // Markdown keeps no white space at a line's start, and four columns of it open code.
      previous = c;
      continue;
    }
    bool escape = false;
    if (line_start) {
      line_start = false;
      if (const std::size_t digits = list_number_length(text, i)) {
        out.append(text.substr(i, digits));
        out += '\\';
        out += text[i + digits];
        i += digits;
        previous = text[i];
        continue;
      }
      switch (c) {
        case '#':
        case '>':
        case '*':
        case '_':
          escape = true;
          break;
        case '-':
        case '+':
        case '=':
          escape = next == kUnknown || is_ascii_space(next) || next == c;
          break;
        default:
          break;
      }
    }
    switch (c) {
      case '\\':
        escape = escape || next == kUnknown || next == '\n' || is_ascii_punctuation(next);
        break;
      case '`':
      case '[':
      case ']':
      case '|':
        escape = true;
        break;
      case '*':
      case '~':
        escape = escape || !(is_ascii_space(previous) && next != kUnknown && is_ascii_space(next));
        break;
      case '_':
        escape = escape || !((is_word_byte(previous) && is_word_byte(next)) ||
                             (is_ascii_space(previous) && next != kUnknown && is_ascii_space(next)));
        break;
      case '<':
        escape = next == kUnknown || base::is_ascii_letter(next) || next == '/' || next == '!' || next == '?';
        break;
      case '&':
        escape = may_open_entity(text, i);
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    out += c;
    previous = c;
  }
  return out;
}

void append_markdown_text(std::string& out, std::string_view text) { out += markdown_text(text, out); }

std::string markdown_heading(int level, std::string_view content) {
  std::string out(static_cast<std::size_t>(level), '#');
  out += ' ';
  out += content;
  // Text ending in "}" would be taken as the heading's attributes: an empty block after it
  // names none and keeps the text whole.
  if (model::trim_end_white_space(content).ends_with('}')) out += " {}";
  return out;
}

std::string wrap_inline_marks(std::string_view mark, std::string_view inner) {
  const std::string_view start_trimmed = model::trim_start_white_space(inner);
  const std::string_view words = model::trim_end_white_space(start_trimmed);
  if (words.empty()) return std::string(inner);
  std::string out;
  out.reserve(inner.size() + 2 * mark.size());
  out.append(inner.substr(0, inner.size() - start_trimmed.size()));
  out.append(mark);
  out.append(words);
  out.append(mark);
  out.append(start_trimmed.substr(words.size()));
  return out;
}

}  // namespace norvi::import
