/*
 * Cuts converted blocks into cards and gives each card the definitions it needs. A way to cut is
 * suggested from the headings and page breaks, and the cut walks the blocks once, moving their
 * Markdown into card bodies. assemble_docx_plan has to run on the finished cards, since which
 * notes and citations a card gets depends on the references in its own body.
 */
#include "import/docx_split.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/model/text_rules.hpp"

namespace norvi::import {

namespace {

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool is_heading2_style(std::string_view style) { return contains(style, "heading2") || contains(style, "subtitle"); }

bool is_split_point(const DocxParagraph& paragraph, DocxSplitOption split) {
  switch (split) {
    case DocxSplitOption::Heading1:
      return contains(paragraph.style, "heading1");
    case DocxSplitOption::Heading2:
      return is_heading2_style(paragraph.style);
    case DocxSplitOption::PageBreak:
      return paragraph.page_break;
    case DocxSplitOption::SingleCard:
      return false;
  }
  return false;
}

// The keys of `entries` that the body refers to as `opening`, the key and "]", in the entries'
// order: one pass over the body, whatever the number of entries.
std::set<std::string> referred_keys(std::string_view body, std::string_view opening,
                                    const std::map<std::string, std::string>& entries,
                                    const std::vector<std::string_view>& bracketed_keys) {
  // A set, so a key referred to twice is defined once. Keys sort as text: "10" comes before "2".
  std::set<std::string> keys;
  for (std::size_t at = body.find(opening); at != std::string_view::npos; at = body.find(opening, at + 1)) {
    const std::size_t start = at + opening.size();
    const std::size_t close = body.find(']', start);
    if (close == std::string_view::npos) break;
    const std::string key(body.substr(start, close - start));
    // Other bracketed text is ignored, so entries.at(key) in assemble_docx_plan finds every key
    // returned.
    if (entries.contains(key)) keys.insert(key);
  }
  // For a key "a]b" the pass above reads just "a" from "[@a]b]", so such keys are searched for
  // whole.
  for (const std::string_view key : bracketed_keys) {
    if (contains(body, fmt::format("{}{}]", opening, key))) keys.emplace(key);
  }
  return keys;
}

std::string join_pieces(const std::vector<std::string>& pieces) { return fmt::format("{}", fmt::join(pieces, "\n\n")); }

}  // namespace

DocxSplitOption suggest_docx_split(const std::vector<DocxParagraph>& paragraphs) {
  if (paragraphs.empty()) return DocxSplitOption::SingleCard;
  std::size_t heading1 = 0;
  std::size_t heading2 = 0;
  bool page_break = false;
  for (const DocxParagraph& paragraph : paragraphs) {
    // Headings without text do not count. One heading 1 and three heading 2 blocks give Heading2,
    // as a level needs at least two.
    if (!paragraph.text.empty() && contains(paragraph.style, "heading1")) ++heading1;
    if (!paragraph.text.empty() && is_heading2_style(paragraph.style)) ++heading2;
    page_break = page_break || paragraph.page_break;
  }
  if (heading1 >= 2) return DocxSplitOption::Heading1;
  if (heading2 >= 2) return DocxSplitOption::Heading2;
  if (page_break) return DocxSplitOption::PageBreak;
  return DocxSplitOption::SingleCard;
}

std::vector<ImportCard> split_docx_paragraphs(std::vector<DocxParagraph> paragraphs, DocxSplitOption split,
                                              std::string_view first_title) {
  std::vector<ImportCard> cards;
  std::string title(first_title);
  std::vector<std::string> pieces;
  const bool headings = split == DocxSplitOption::Heading1 || split == DocxSplitOption::Heading2;
  for (DocxParagraph& paragraph : paragraphs) {
    if (!is_split_point(paragraph, split)) {
      if (!paragraph.markdown.empty()) pieces.push_back(std::move(paragraph.markdown));
      continue;
    }
    // Content before the first split point becomes a card under first_title; with none there, no
    // empty card is made. A changed title alone also closes a card, so heading "A" directly
    // followed by heading "B" gives "A" an empty body.
    if (!pieces.empty() || title != first_title) {
      cards.push_back(new_import_card(title, join_pieces(pieces)));
      pieces.clear();
    }
    // A heading's text moves into the title and its Markdown is left out of the body. A heading
    // without text, say with just a picture, opens the next card under the old title, as a page
    // break does.
    if (headings && !paragraph.text.empty()) {
      title = std::move(paragraph.text);
    } else if (!paragraph.markdown.empty()) {
      pieces.push_back(std::move(paragraph.markdown));
    }
  }
  if (!pieces.empty()) {
    cards.push_back(new_import_card(title, join_pieces(pieces)));
  } else if (cards.empty()) {
    // Uses the current title, so a document holding just the heading "A" gives one empty card
    // named "A".
    cards.push_back(new_import_card(title, ""));
  }
  return cards;
}

void assemble_docx_plan(std::vector<ImportCard>& cards, const DocxNotes& notes) {
  // Keys that hold a "]" cannot be read off a reference's text; they are looked for one by one.
  const auto bracketed = [](const std::map<std::string, std::string>& entries) {
    std::vector<std::string_view> keys;
    for (const auto& [key, text] : entries) {
      if (contains(key, "]")) keys.push_back(key);
    }
    return keys;
  };
  const std::vector<std::string_view> bracketed_notes = bracketed(notes.notes);
  const std::vector<std::string_view> bracketed_citations = bracketed(notes.citations);
  for (ImportCard& card : cards) {
    std::vector<std::string> definitions;
    const auto define = [&](std::string_view opening, const std::map<std::string, std::string>& entries,
                            const std::vector<std::string_view>& bracketed_keys) {
      for (const std::string& key : referred_keys(card.body, opening, entries, bracketed_keys)) {
        definitions.push_back(fmt::format("{}{}]: {}", opening, key, entries.at(key)));
      }
    };
    // Both calls read the body before anything is appended to it, so the text of a definition
    // brings in no further keys.
    define("[^", notes.notes, bracketed_notes);
    define("[@", notes.citations, bracketed_citations);
    if (definitions.empty()) continue;
    card.body = fmt::format("{}\n\n{}", model::trim_end_white_space(card.body), fmt::join(definitions, "\n"));
  }
}

}  // namespace norvi::import
