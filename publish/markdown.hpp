#pragma once

// Card Markdown through cmark-gfm: CommonMark with tables, footnotes, strikethrough, task
// lists and heading attribute blocks ("# Title {#id .title}"), no smart punctuation. The
// document is parsed once; the HTML renderer and the DOCX converter walk the same tree.

#include <memory>
#include <string>
#include <string_view>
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

// One Markdown segment as sanitised HTML; empty for a blank segment.
std::string render_markdown_html(std::string_view text);

}  // namespace norvi::publish
