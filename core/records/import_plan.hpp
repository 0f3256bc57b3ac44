/*
 * Declares the plan of an import and the result of applying it, and ties these types to their JSON
 * form. A plan nests from boards through columns to cards, with warnings, skipped paths, field
 * definitions and assets held beside the boards. The specializations in the second namespace give
 * the wire name of each member, and the generic JSON code reads and writes through them. A member
 * added to a struct but not to its `fields` tuple would therefore be lost between writing and
 * reading.
 */
#pragma once

// The import plan: what a preview answers and what applying an import takes back from the user
// interface, in both the object and the array form. Written compact; a plan written and read
// again is the same plan.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/model/card.hpp"
#include "core/records/project_file_import_tree.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_project.hpp"

namespace norvi::records {

// The order is tied to `EnumDecl<ImportSourceKind>::names` below, which names the enumerators by
// position: a new source needs its text at the same index there.
enum class ImportSourceKind { Docx, Epub, Html, Scrivener, Obsidian, Ulysses, Ywriter, FinalDraft, Fountain };
enum class DocxSplitOption { Heading1, Heading2, PageBreak, SingleCard };

struct ImportFieldSchema {
  std::string key;
  std::string label;
  friend bool operator==(const ImportFieldSchema&, const ImportFieldSchema&) = default;
};

// A file to store with the project: its bytes as Base64 text, or, once the preview kept them in a
// file of their own, empty with the name of that file in `staged` (so that a plan the page holds
// never carries a picture's bytes).
struct ImportAsset {
  std::string file_name;
  std::string content_base64;
  // Check this before treating an empty `content_base64` as an empty file: when a name is set
  // here, the bytes are in that file.
  std::optional<std::string> staged = std::nullopt;
  friend bool operator==(const ImportAsset&, const ImportAsset&) = default;
};

// Shared by `ImportPlan` and `ImportResult`, so a change to its members alters the wire form of
// both.
struct ImportSkip {
  std::string path;
  std::string reason;
  friend bool operator==(const ImportSkip&, const ImportSkip&) = default;
};

struct ImportCard {
  std::string title;
  std::string body;  // Markdown
  model::CardFields fields;
  std::vector<std::string> links;
  // `Normal` here, whereas the front matter record of a card file starts from `Screenplay`: code
  // that turns an import card into a stored one must carry the value over and not rely on the
  // default.
  model::CardFormatting formatting = model::CardFormatting::Normal;
  friend bool operator==(const ImportCard&, const ImportCard&) = default;
};

struct ImportColumn {
  std::string name;
  std::vector<ImportCard> cards;
  friend bool operator==(const ImportColumn&, const ImportColumn&) = default;
};

struct ImportBoard {
  std::string name;
  std::vector<ImportColumn> columns;
  std::optional<ImportSectionNode> sections;  // the root of the section tree, if any
  friend bool operator==(const ImportBoard&, const ImportBoard&) = default;
};

// Equality goes member by member and the lists compare in order, so the same boards in another
// order make a different plan.
struct ImportPlan {
  ImportSourceKind source = ImportSourceKind::Docx;
  std::string title;
  std::vector<ImportBoard> boards;
  std::vector<std::string> warnings;
  std::vector<ImportSkip> skipped;
  // Unset means no suggestion, which differs from `Heading1`, the enumerator with value zero.
  std::optional<DocxSplitOption> suggested_docx_split;
  std::vector<ImportFieldSchema> field_schemas;
  std::vector<ImportAsset> assets;
  friend bool operator==(const ImportPlan&, const ImportPlan&) = default;
};

// What applying an import answers.
struct ImportResult {
  WorkspaceState workspace;
  std::vector<ImportSkip> skipped;
  std::uint64_t imported_cards = 0;
  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<records::ImportSourceKind> {
  // The index is the enumerator's value: `FinalDraft` is 7 and `names[7]` is "finalDraft". Too
  // many texts for the array size fail to compile, but too few compile and leave empty names at
  // the end.
  static constexpr std::array<std::string_view, 9> names = {"docx",    "epub",     "html",
                                                            "scrivener", "obsidian", "ulysses",
                                                            "ywriter", "finalDraft", "fountain"};
};

template <>
struct EnumDecl<records::DocxSplitOption> {
  static constexpr std::array<std::string_view, 4> names = {"heading1", "heading2", "pageBreak", "singleCard"};
};

template <>
struct RecordDecl<records::ImportFieldSchema> {
  static constexpr std::string_view name = "ImportFieldSchema";
  // The order of the entries is also the order of the array form, so swapping two of them changes
  // what an array means: `["pov", "Viewpoint"]` would then put the label into `key`.
  static constexpr auto fields = std::tuple{
      field("key", &records::ImportFieldSchema::key),
      field("label", &records::ImportFieldSchema::label),
  };
};

template <>
struct RecordDecl<records::ImportAsset> {
  static constexpr std::string_view name = "ImportAsset";
  // Only `staged` may be missing. A staged asset still has to carry `contentBase64`, as an empty
  // text.
  static constexpr auto fields = std::tuple{
      field("fileName", &records::ImportAsset::file_name),
      field("contentBase64", &records::ImportAsset::content_base64),
      field("staged", &records::ImportAsset::staged).defaulted(),
  };
};

template <>
struct RecordDecl<records::ImportSkip> {
  static constexpr std::string_view name = "ImportSkip";
  static constexpr auto fields = std::tuple{
      field("path", &records::ImportSkip::path),
      field("reason", &records::ImportSkip::reason),
  };
};

template <>
struct RecordDecl<records::ImportCard> {
  using R = records::ImportCard;
  static constexpr std::string_view name = "ImportCard";
  // A title is enough: `{"title":"A"}` reads as a card with an empty body, no links and `Normal`
  // formatting.
  static constexpr auto fields = std::tuple{
      field("title", &R::title),
      field("body", &R::body).defaulted(),
      field("fields", &R::fields).defaulted(),
      field("links", &R::links).defaulted(),
      field("formatting", &R::formatting).defaulted(),
  };
};

template <>
struct RecordDecl<records::ImportColumn> {
  static constexpr std::string_view name = "ImportColumn";
  static constexpr auto fields = std::tuple{
      field("name", &records::ImportColumn::name),
      field("cards", &records::ImportColumn::cards),
  };
};

template <>
struct RecordDecl<records::ImportBoard> {
  using R = records::ImportBoard;
  static constexpr std::string_view name = "ImportBoard";
  // `columns` is required even for a board that has none, which is then given as an empty list.
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("columns", &R::columns),
      field("sections", &R::sections).defaulted(),
  };
};

template <>
struct RecordDecl<records::ImportPlan> {
  using R = records::ImportPlan;
  static constexpr std::string_view name = "ImportPlan";
  // The first three entries are required and the five after them may be left out. A plan sent back
  // without `assets` is thus read as a plan with no files to store, not refused.
  static constexpr auto fields = std::tuple{
      field("source", &R::source),
      field("title", &R::title),
      field("boards", &R::boards),
      field("warnings", &R::warnings).defaulted(),
      field("skipped", &R::skipped).defaulted(),
      field("suggestedDocxSplit", &R::suggested_docx_split).defaulted(),
      field("fieldSchemas", &R::field_schemas).defaulted(),
      field("assets", &R::assets).defaulted(),
  };
};

template <>
struct RecordDecl<records::ImportResult> {
  using R = records::ImportResult;
  static constexpr std::string_view name = "ImportResult";
  // Nothing here is optional or omitted, so an import that skipped nothing still answers with an
  // empty `skipped` list.
  static constexpr auto fields = std::tuple{
      field("workspace", &R::workspace),
      field("skipped", &R::skipped),
      field("importedCards", &R::imported_cards),
  };
};

}  // namespace norvi::json
