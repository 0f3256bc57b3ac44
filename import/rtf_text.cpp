/*
 * Turns RTF into Markdown paragraphs in one forward pass over the bytes. Braces push and pop a
 * stack of formatting states, backslashes go to the control parser, and other characters become
 * text in the current state. Text gathers in runs of equal bold and italic, which are escaped and
 * joined when a paragraph ends. Text in a skipped group is dropped at the point where characters
 * are stored, while its braces and controls are still parsed to find where it ends.
 */
#include "import/rtf_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "import/markdown_text.hpp"

namespace norvi::import {

namespace {

// Destinations whose text is never body text (besides every group opened by "\*").
constexpr std::array<std::string_view, 27> kSkippedDestinations = {
    "fonttbl",  "colortbl", "stylesheet", "listtable", "listoverridetable", "info",     "pict",
    "object",   "header",   "headerl",    "headerr",   "headerf",           "footer",   "footerl",
    "footerr",  "footerf",  "fldinst",    "themedata", "colorschememapping", "latentstyles", "datastore",
    "rsidtbl",  "generator", "xmlnstbl",  "filetbl",   "revtbl",            "pgdsctbl"};

struct Symbol {
  std::string_view word;
  char32_t code_point;
};

// "line" yields a newline inside the current paragraph, unlike "par", which closes it.
constexpr std::array<Symbol, 11> kSymbols = {{{"tab", U'\t'},
                                              {"line", U'\n'},
                                              {"emdash", U'\u2014'},
                                              {"endash", U'\u2013'},
                                              {"emspace", U'\u2003'},
                                              {"enspace", U'\u2002'},
                                              {"bullet", U'\u2022'},
                                              {"lquote", U'\u2018'},
                                              {"rquote", U'\u2019'},
                                              {"ldblquote", U'\u201C'},
                                              {"rdblquote", U'\u201D'}}};

// Windows-1252 bytes 0x80 to 0x9F; the five bytes it leaves undefined keep their own value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

using base::is_ascii_letter;
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Formatting in force between a pair of braces. An opening brace copies it and the closing one
// drops the copy, so bold set inside ends there, and a skipped group passes its skip on to the
// groups nested in it.
struct Group {
  bool skip = false;
  bool bold = false;
  bool italic = false;
  int fallback_length = 1;  // characters standing in for each Unicode escape
};

struct Run {
  std::string text;
  bool bold = false;
  bool italic = false;
};

// The run as Markdown after `before`, its marks around its words.
std::string emphasised(const Run& run, std::string_view before) {
  if (!run.bold && !run.italic) return markdown_text(run.text, before);
  const std::string_view marker = run.bold && run.italic ? "***" : run.bold ? "**" : "*";
  // The text is escaped as following the marker, not as opening a line, so a bold "# a" becomes
  // "**# a**" without a needless backslash.
  return wrap_inline_marks(marker, markdown_text(run.text, marker));
}

class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf) : in_(rtf) {}

  std::string read() {
    while (at_ < in_.size()) {
      const char c = in_[at_++];
      if (c == '{') {
        groups_.push_back(groups_.back());
        fallback_left_ = 0;
      } else if (c == '}') {
        // The bottom state is never popped, so an unmatched "}" cannot leave group() with an empty
        // stack.
        if (groups_.size() > 1) groups_.pop_back();
        fallback_left_ = 0;
      } else if (c == '\\') {
        // Line breaks in the source only wrap the RTF and are not text.
        control();
      } else if (c != '\r' && c != '\n') {
        put_byte(static_cast<unsigned char>(c));
      }
    }
    // The last paragraph may end with the input instead of a "par".
    end_paragraph();
    std::string out;
    for (const std::string& paragraph : paragraphs_) {
      if (!out.empty()) out += "\n\n";
      out += paragraph;
    }
    return out;
  }

 private:
  Group& group() { return groups_.back(); }

  void control() {
    if (at_ >= in_.size()) return;
    const char c = in_[at_];
    if (is_ascii_letter(c)) {
      const std::size_t start = at_;
      while (at_ < in_.size() && is_ascii_letter(in_[at_])) ++at_;
      const std::string_view word = in_.substr(start, at_ - start);
      std::optional<long> parameter;
      const std::size_t number_start = at_;
      if (at_ < in_.size() && in_[at_] == '-') ++at_;
      const std::size_t digits_start = at_;
      long value = 0;
      while (at_ < in_.size() && base::is_ascii_digit(in_[at_])) {
        // The value stops growing once it reaches a billion, but the remaining digits are still
        // consumed so they don't turn into text.
        if (value < 1'000'000'000) value = value * 10 + (in_[at_] - '0');
        ++at_;
      }
      if (at_ > digits_start) {
        parameter = in_[number_start] == '-' ? -value : value;
      } else {
        // A "-" with no digits after it is not a parameter, so it is handed back to be read as
        // text.
        at_ = number_start;
      }
      // One space after a control word is its delimiter; a second one is text.
      if (at_ < in_.size() && in_[at_] == ' ') ++at_;
      control_word(word, parameter);
      return;
    }
    ++at_;
    if (c == '\'') {
      const std::string_view hex = in_.substr(at_, 2);
      at_ += hex.size();
      if (hex.size() == 2 && base::hex_digit_value(hex[0]) >= 0 && base::hex_digit_value(hex[1]) >= 0) {
        put_byte(static_cast<unsigned char>(base::hex_digit_value(hex[0]) * 16 + base::hex_digit_value(hex[1])));
      }
      return;
    }
    fallback_left_ = 0;
    if (group().skip) return;
    if (c == '\\' || c == '{' || c == '}') put_code_point(static_cast<unsigned char>(c));
    if (c == '~') put_code_point(U'\u00A0');
    if (c == '_') put_code_point(U'\u2011');
    if (c == '*') group().skip = true;
    // A backslash right before a line break means the same as "par".
    if (c == '\n' || c == '\r') end_paragraph();
  }

  void control_word(std::string_view word, std::optional<long> parameter) {
    fallback_left_ = 0;
    if (word == "bin") {
      // Raw data is jumped over even in a skipped group, before the skip test, because a brace
      // byte in it would otherwise upset the group stack.
      if (parameter && *parameter > 0) at_ = std::min(in_.size(), at_ + static_cast<std::size_t>(*parameter));
      return;
    }
    if (group().skip) return;
    const bool on = !parameter || *parameter != 0;
    if (word == "par" || word == "sect") {
      end_paragraph();
    } else if (word == "b") {
      group().bold = on;
    } else if (word == "i") {
      group().italic = on;
    } else if (word == "plain") {
      group().bold = group().italic = false;
    } else if (word == "uc") {
      group().fallback_length = parameter && *parameter > 0 ? static_cast<int>(std::min(*parameter, 16L)) : 0;
    } else if (word == "u" && parameter) {
      // Parameters are signed 16-bit numbers, so values above 32767 arrive negative: -3913 becomes
      // 61623.
      put_unicode_escape(static_cast<std::uint32_t>(*parameter < 0 ? *parameter + 65536 : *parameter));
      fallback_left_ = group().fallback_length;
    } else if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
               kSkippedDestinations.end()) {
      group().skip = true;
    } else {
      for (const Symbol& symbol : kSymbols) {
        // A word found in neither table is ignored, and the text after it stays.
        if (symbol.word == word) put_code_point(symbol.code_point);
      }
    }
  }

  void put_unicode_escape(std::uint32_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
      high_surrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (high_surrogate_ != 0) put_code_point(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
      return;
    }
    if (unit <= 0x10FFFF) put_code_point(unit);
  }

  // A byte of the text itself (a plain character or a hexadecimal escape), read as Windows-1252.
  void put_byte(unsigned char byte) {
    if (fallback_left_ > 0) {
      --fallback_left_;
      return;
    }
    if (byte < 0x80) {
      put_code_point(byte);
    } else if (byte < 0xA0) {
      put_code_point(kWindows1252High[byte - 0x80]);
    } else {
      put_code_point(byte);
    }
  }

  void put_code_point(std::uint32_t code_point) {
    if (group().skip) return;
    high_surrogate_ = 0;
    // A new run starts only when bold or italic differs, so groups that change neither don't split
    // the text.
    if (runs_.empty() || runs_.back().bold != group().bold || runs_.back().italic != group().italic) {
      runs_.push_back({"", group().bold, group().italic});
    }
    base::append_utf8(runs_.back().text, code_point);
  }

  void end_paragraph() {
    std::string markdown;
    // Each run sees the Markdown built so far, so marks that matter only at a line's start are
    // escaped only there.
    for (const Run& run : runs_) markdown += emphasised(run, markdown);
    runs_.clear();
    std::string paragraph;
    std::size_t start = 0;
    while (start <= markdown.size()) {
      std::size_t end = markdown.find('\n', start);
      if (end == std::string::npos) end = markdown.size();
      std::string_view line = std::string_view(markdown).substr(start, end - start);
      while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
      while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
      if (!line.empty()) {
        if (!paragraph.empty()) paragraph += '\n';
        paragraph += line;
      }
      // At the last line this passes the size and ends the loop. Blank lines were left out above,
      // since one would split the paragraph in Markdown.
      start = end + 1;
    }
    if (!paragraph.empty()) paragraphs_.push_back(std::move(paragraph));
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::vector<Group> groups_{Group{}};
  std::vector<Run> runs_;
  std::vector<std::string> paragraphs_;
  int fallback_left_ = 0;
  std::uint32_t high_surrogate_ = 0;
};

}  // namespace

std::string rtf_to_markdown(std::string_view rtf) { return RtfReader(rtf).read(); }

}  // namespace norvi::import
