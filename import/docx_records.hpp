#pragma once

// What the pieces of the Word document reader hand to one another: one document's converted
// blocks, its pictures, its note and citation texts, and the context every paragraph and table
// cell of the body is converted with.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

using records::ImportAsset;

// One body block as Markdown. A table has an empty style and text and its table as `markdown`.
struct DocxParagraph {
  std::string style;     // the paragraph style, A-Z lowered; empty without one
  std::string text;      // plain text of the runs, untrimmed; empty for a blank paragraph
  std::string markdown;  // without a trailing line feed; empty for a blank paragraph
  bool page_break = false;
  friend bool operator==(const DocxParagraph&, const DocxParagraph&) = default;
};

struct DocxNotes {
  std::map<std::string, std::string> notes;      // "1" for footnote 1, "e1" for endnote 1
  std::map<std::string, std::string> citations;  // citation tag -> reference text
};

using DocxRelationships = std::map<std::string, std::string>;  // relationship id -> target
// The pictures below "word/media/". Each is read from the package as Base64 text when a
// paragraph shows it, and that text is its copy in the plan: a document's pictures are never
// held as their bytes beside their copies.
struct DocxMedia {
  std::set<std::string> names;  // below "word/media/"
  std::function<Result<std::string>(const std::string& name)> read;  // the picture as Base64 text
};

struct DocxNumbering {
  std::map<std::uint32_t, std::uint32_t> num_to_abstract;
  std::map<std::uint32_t, std::map<std::uint32_t, std::string>> level_formats;  // lower-cased formats
};

struct DocxDocument {
  std::vector<DocxParagraph> paragraphs;
  std::vector<ImportAsset> assets;
  DocxNotes notes;
  std::vector<std::string> warnings;  // what the document holds that the cards do not
};

// Shared by every paragraph and table cell of one document.
struct DocxContext {
  const DocxRelationships& relationships;
  const DocxMedia& media;
  std::vector<ImportAsset>& assets;
  std::uint64_t& image_counter;
  const DocxNumbering& numbering;
  DocxNotes& notes;
  // Picture file names already given to earlier documents of the same import; a name taken
  // there gets a "-2", "-3" ... before its extension, so that no two assets share a name.
  std::set<std::string>* taken_names = nullptr;
  // The pictures stored so far, by the hash of their Base64 text: a picture shown again (or the
  // same bytes under another name) points to the asset already stored.
  std::map<std::size_t, std::vector<std::size_t>> stored_pictures = {};
};

// A package number: an optional "+", then 1+ digits, at most 4294967295.
std::optional<std::uint32_t> parse_docx_number(std::string_view text);

}  // namespace norvi::import
