#pragma once

// Card Markdown through cmark-gfm: CommonMark with tables, footnotes, strikethrough, task
// lists and heading attribute blocks ("# Title {#id .title}"), no smart punctuation. The
// document is parsed once; the HTML renderer and the DOCX converter walk the same tree.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct cmark_node;

namespace norvi::publish {

struct HeadingAttributes {
  cmark_node* heading = nullptr;
  std::string id;
  std::vector<std::string> classes;
};

class MarkdownDocument {
 public:
  explicit MarkdownDocument(std::string_view text);
  ~MarkdownDocument();
  MarkdownDocument(const MarkdownDocument&) = delete;
  MarkdownDocument& operator=(const MarkdownDocument&) = delete;

  cmark_node* root() const { return root_; }
  // The attribute blocks taken off the headings' text, in document order.
  const std::vector<HeadingAttributes>& heading_attributes() const { return headings_; }

 private:
  cmark_node* root_ = nullptr;
  std::vector<HeadingAttributes> headings_;
};

// The heading levels of one card body under its title: the body's first heading is one level
// below the title and every heading at most one below the heading before it, whatever levels
// the body wrote; a heading written deeper than the one before stays below it, one written at
// its level or higher is a sibling of the nearest heading written higher. Nothing goes past 6.
class HeadingOutline {
 public:
  explicit HeadingOutline(int title_level = 1) : title_level_(title_level) {}
  int level(int written);

 private:
  int title_level_;
  std::vector<std::pair<int, int>> open_;  // written level, level given
};

// The ids of one published document, each given out once: an id not given yet is kept, a
// repeated one gets "-2", "-3", ... after it, whichever is free.
class DocumentIds {
 public:
  std::string claim(std::string_view id);

 private:
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, int> next_suffix_;  // of each id asked for again: the suffix to try first
};

// What the Markdown segments of one document share. Without ids, every id stays as written;
// without an outline, every heading stays at its level.
struct MarkdownHtmlScope {
  DocumentIds* ids = nullptr;
  HeadingOutline* outline = nullptr;
};

// One Markdown segment as sanitised HTML; empty for a blank segment. With the document's ids,
// every id of the segment (its notes', its headings', its raw HTML's) is claimed there, and
// the segment's links to its own ids follow them, so each note link reaches its own note.
std::string render_markdown_html(std::string_view text, MarkdownHtmlScope scope = {});

}  // namespace norvi::publish
