#pragma once

// A prose card body read as the card editor reads it, for every format that publishes it: code
// (fenced blocks and code spans) is the code's text, in which no block tag, title line or wiki
// link is read; a "<" written with a backslash before it is the character, not a tag; and the
// places the editor takes as they stand (a title line, a caption, a wiki link's text) show their
// text, no Markdown, entity or backslash escape read in it but the editor's own escape of a "<"
// that would read as markup.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvi::publish {

// The card editor's block tags, by name ("<callout>", "<aside>", "<caption>").
inline constexpr std::string_view kBlockTags[] = {"callout", "aside", "caption"};

// Where a body's code stands: the text of each fenced block line (after its quote markers and
// indentation) when a closing fence ends the block in the same quote, and each code span within
// one line, backticks included. Positions are those of the text it was made for.
class BodyCode {
 public:
  explicit BodyCode(std::string_view text);
  bool covers(std::size_t at) const;
  // The first `needle` from `from` that stands outside code with its first character not
  // escaped by a backslash; npos when there is none.
  std::size_t find(std::string_view text, std::string_view needle, std::size_t from) const;

 private:
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;  // [from, to), in order
};

// Each caption of a text, wherever it stands ("<caption", its first ">" and the first
// "</caption>" after it, the tags outside code and not escaped), in order. A "<caption" without
// its ">" or its "</caption>" ends the walk.
struct CaptionPlace {
  std::size_t open = 0, gt = 0, close = 0;  // the "<" of each tag and the opening tag's ">"
  std::string_view opening(std::string_view text) const { return text.substr(open, gt + 1 - open); }
  std::string_view inner(std::string_view text) const { return text.substr(gt + 1, close - gt - 1); }
  std::size_t end() const { return close + 10; }
};
std::vector<CaptionPlace> caption_places(std::string_view text, const BodyCode& code);

// Whether the character at `at` is escaped by the backslashes before it.
bool escaped_at(std::string_view text, std::size_t at);

// The text of a place the editor takes as it stands, with its escape of each "<" that would read
// as markup (a backslash, the backslashes before it doubled) read back.
std::string unescape_literal(std::string_view text);

// Markdown that reads as exactly the text: every ASCII punctuation character escaped.
std::string markdown_literal(std::string_view text);

// A caption's inner text as it is shown: trimmed and read as it stands.
std::string caption_text(std::string_view inner);

// A prose body as the publishing formats read it: each title line ("# text {.title}") and each
// wiki link outside code and captions is written as Markdown that reads as the text the editor
// shows for it (a wiki link its label, or its target when the label is blank).
std::string published_prose_body(std::string_view body);

// Markdown as plain text: outside code, each backslash escape gives the character it escapes.
std::string markdown_plain_text(std::string_view markdown);

}  // namespace norvi::publish
