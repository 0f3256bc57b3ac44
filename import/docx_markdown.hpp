#pragma once

// Word document content as Markdown: pictures, runs (emphasis, links, note references,
// citations), paragraphs (lists, titles, headings, block quotes), footnote and endnote texts and
// the reference texts of bibliography sources.
//
// Text taken from a document never becomes live markup in the Markdown written: it is written
// through import/markdown_text.hpp, so that it reads back as the same characters and no imported
// text opens an HTML tag in a card body. The only tags written are the ones this converter makes
// itself (underline, superscript, subscript, sized pictures).

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/docx_records.hpp"
#include "import/xml_tree.hpp"

namespace norvi::import {

// The deepest list level whose indent is written; deeper levels are written at this depth (the
// document format's own levels run from 0 to 8).
inline constexpr std::uint32_t kMaxListIndentLevel = 8;

// A picture ("drawing" or "pict") as a Markdown image or a sized <img> tag, its bytes appended
// to the assets; none when its relationship or media file is missing.
std::optional<std::string> docx_image_to_markdown(const XmlElement& picture, DocxContext& context);

// Appends the inline content of `element` to the plain text and the Markdown.
void docx_run_to_markdown(const XmlElement& element, const std::optional<std::string>& hyperlink,
                          DocxContext& context, std::string& text, std::string& markdown);

// The texts of field results (between a "separate" and an "end" field character) in `element`.
void collect_field_result_text(const XmlElement& element, bool& in_result, std::vector<std::string>& texts);

DocxParagraph docx_paragraph_to_markdown(const XmlElement& paragraph, DocxContext& context);

enum class DocxNoteKind { Footnotes, Endnotes };
// Note key ("3" or "e3") -> one line of Markdown, from the text of a notes part.
std::map<std::string, std::string> read_docx_notes(std::string_view part, DocxNoteKind kind);

// Source tag -> reference text, for one parsed bibliography part.
std::map<std::string, std::string> read_docx_sources(const XmlElement& part);

// The text of the first descendant of that name whose own text is not blank, trimmed.
std::optional<std::string> first_descendant_text(const XmlElement& element, std::string_view name);

}  // namespace norvi::import
