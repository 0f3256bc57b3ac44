#pragma once

// A board as a manuscript: the included columns from left to right, each column's cards from
// top to bottom, a heading entry before each column that has a structure role. Everything here
// is a pure function of a project (cards holding their full bodies) and the publish options.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/project.hpp"
#include "core/records/project_wire_board.hpp"
#include "publish/themes.hpp"

namespace norvi::publish {

using records::PublishOptions;

enum class PublishFormat { docx, html, epub, pdf };

// Every format with its spelling.
inline constexpr std::pair<std::string_view, PublishFormat> kPublishFormats[] = {
    {"docx", PublishFormat::docx}, {"html", PublishFormat::html}, {"epub", PublishFormat::epub}, {"pdf", PublishFormat::pdf}};

struct PublishedField {
  std::string key;  // as listed in `includeFields`
  std::string value;
  bool operator==(const PublishedField&) const = default;
};

struct ManuscriptEntry {
  std::string title;
  std::vector<PublishedField> fields;
  std::optional<std::string> body;
  std::optional<std::string> structure_role;  // present on structure heading entries only
  std::optional<std::string> associated_image;
  bool screenplay = false;
  bool operator==(const ManuscriptEntry&) const = default;
};

// What the writers are handed beside the entries.
struct PublishRenderContext {
  std::optional<std::string> theme_id;
  std::optional<std::string> custom_css;
  std::optional<std::string> cover_image;  // bytes
  std::optional<std::string> cover_extension;
  std::string project_root;
  // Who the book is: the same for every publish of one board of one project, different for any
  // other; the EPUB's identifier is made from it (from the project folder when empty).
  std::string book_identity;
  EffectiveTheme theme;
  bool paragraph_indent = false;
  bool include_figure_toc = false;
  bool include_table_toc = false;
  bool include_image_toc = false;
  bool include_associated_images_in_toc = false;
};

// The title of the entry that gathers the note definitions taken out of the card bodies.
inline constexpr std::string_view kGatheredNotesTitle = "Notes";

// The entries of one board. With a note placement other than "card", the note definitions
// taken out of the bodies are gathered, per card in manuscript order, into one entry titled
// "Notes" at the end of each column ("column") or of the board (any other value).
std::vector<ManuscriptEntry> collect_manuscript_entries(const model::Project& project, const model::Board& board,
                                                        const PublishOptions& options);

// One card entry. `removed_notes`, when given, receives the note-definition block taken out
// of the body (empty when nothing was taken out).
ManuscriptEntry build_manuscript_entry(const model::Project& project, const model::Card& card,
                                       const PublishOptions& options, std::string* removed_notes = nullptr);

// The body without its trailing block of note definitions, and that block; the body is
// unchanged (and the block empty) when it holds no definition line.
struct NoteSplit {
  std::string body;
  std::string notes;
};
NoteSplit split_trailing_note_definitions(std::string_view body);

// A line that starts a note definition: "[^label]:" or "[@label]:".
bool is_note_definition_line(std::string_view line);

// "docx", "html", "epub" or "pdf", compared exactly.
Result<PublishFormat> parse_publish_format(std::string_view text);

// Advice for an ebook publish: an empty manuscript, very long titles, tables.
std::vector<std::string> kindle_publish_warnings(const std::vector<ManuscriptEntry>& entries);

// The render context of a publish: the options' values, the cover, the root and the theme.
PublishRenderContext publish_render_context(const PublishOptions& options, std::string project_root,
                                            std::optional<std::string> cover_image,
                                            std::optional<std::string> cover_extension);

}  // namespace norvi::publish
