/*
 * Turns a board into the ordered list of entries that the writers render, and prepares the context
 * handed over with them. For each included column a heading may come first, then one entry per
 * placed card. When notes are not kept with their card, each body is split, and the removed
 * definitions collect in one accumulator that is flushed after the column or after the board. That
 * order of adding and flushing decides where the notes entry lands. The rest checks format names
 * and gives ebook advice.
 */
#include "publish/manuscript.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "aids/links/wiki_links.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"
#include "publish/card_body.hpp"
#include "store/store_fields.hpp"

namespace norvi::publish {

// The label must open the line: an indented "[^a]:" does not count. Both the splitting of bodies
// and the rewriting of gathered notes rely on this test.
bool is_note_definition_line(std::string_view line) {
  return line.size() >= 2 && (line.starts_with("[^") || line.starts_with("[@")) &&
         line.find("]:") != std::string_view::npos;
}

namespace {

// The first entry for the column decides, even when its role is blank, "none" or "default", which
// all mean no heading. A role of " Chapter " comes back as "chapter".
std::optional<std::string> column_role(const PublishOptions& options, std::string_view column_id) {
  if (!options.structure_role_by_column) return std::nullopt;
  for (const model::StructureRoleEntry& entry : *options.structure_role_by_column) {
    if (entry.column_id != column_id) continue;
    std::string role;
    base::push_ascii_lowercase(model::trim_white_space(entry.role), role);
    if (role.empty() || role == "none" || role == "default") return std::nullopt;
    return role;
  }
  return std::nullopt;
}

// An empty list of columns means that all are included.
bool column_included(const PublishOptions& options, std::string_view column_id) {
  return options.columns.empty() ||
         std::find(options.columns.begin(), options.columns.end(), column_id) != options.columns.end();
}

// The definitions taken out of the card bodies, until they are written out as one entry.
class GatheredNotes {
 public:
  // Writes the card's title and its notes below it. Title "Intro" with "[^a]: See x" becomes
  // "Intro", a blank line and "[^a] See x". A card without notes leaves no trace, not even its
  // title.
  void add(std::string_view card_title, std::string_view notes) {
    if (notes.empty()) return;
    if (!body_.empty()) body_.append("\n\n");
    body_.append(card_title);
    // Each definition stays readable as text: without the colon after its label it is no
    // longer a definition, and a reference without a definition reads as written.
    std::size_t at = 0;
    // The bound includes the size itself, so notes ending in a line feed give one last empty line,
    // which adds nothing. After the final line, at is past the size and the loop ends.
    while (at <= notes.size()) {
      std::size_t end = notes.find('\n', at);
      if (end == std::string_view::npos) end = notes.size();
      std::string_view line = notes.substr(at, end - at);
      if (is_note_definition_line(line)) {
        const std::size_t colon = line.find("]:");
        body_.append("\n\n");
        body_.append(line.substr(0, colon + 1));
        body_.append(line.substr(colon + 2));
      } else if (!model::trim_white_space(line).empty()) {
        // A continuation line keeps its indentation and follows on the next line, while a new
        // definition gets a blank line before it. Blank lines within the notes are dropped.
        body_.push_back('\n');
        body_.append(line);
      }
      at = end + 1;
    }
  }

  // Adds no entry when nothing was gathered. The clear makes the accumulator certainly empty for
  // the next column, since a moved-from string has no specified content.
  void flush_into(std::vector<ManuscriptEntry>& entries) {
    if (body_.empty()) return;
    ManuscriptEntry entry;
    entry.title = std::string(kGatheredNotesTitle);
    entry.body = std::move(body_);
    entries.push_back(std::move(entry));
    body_.clear();
  }

 private:
  std::string body_;
};

}  // namespace

// Scans the lines from the end to find where the note block starts, then joins the two halves
// again. For "Text", "", "[^a]: x", "    more" the definition sets cut to 2, the blank line above
// moves it to 1, and "Text" stops the scan.
NoteSplit split_trailing_note_definitions(std::string_view body) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = body.size();
    std::string_view line = body.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  std::size_t cut = lines.size();
  bool seen = false;
  for (std::size_t i = lines.size(); i-- > 0;) {
    const std::string_view line = lines[i];
    if (is_note_definition_line(line)) {
      seen = true;
      // Lines passed before the first hit, such as that definition's continuation lines, lie below
      // the cut and go with the notes.
      cut = i;
    } else if (seen) {
      if (!model::trim_white_space(line).empty()) break;
      cut = i;
    }
  }
  // Without a definition the body is returned byte for byte, carriage returns included; the joined
  // form below has lost them.
  if (!seen) return NoteSplit{std::string(body), {}};
  NoteSplit split;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& out = i < cut ? split.body : split.notes;
    // The first line of either half gets no feed before it. The index test is there for an empty
    // first line: out is still empty at the second line, yet a feed is due.
    if (!out.empty() || (i != 0 && i != cut)) out.push_back('\n');
    out.append(lines[i]);
  }
  split.body = std::string(model::trim_end_white_space(split.body));
  split.notes = std::string(model::trim_white_space(split.notes));
  return split;
}

ManuscriptEntry build_manuscript_entry(const model::Project& project, const model::Card& card,
                                       const PublishOptions& options, std::string* removed_notes) {
  ManuscriptEntry entry;
  entry.title = card.title;
  // Both the project's mode and the card's own formatting must ask for a screenplay; otherwise the
  // body is handled as prose.
  entry.screenplay = project.screenplay_mode && card.formatting == model::CardFormatting::Screenplay;
  if (!model::trim_white_space(card.body).empty()) {
    // A prose body's title lines and wiki links are Markdown of the text the editor shows.
    entry.body = entry.screenplay ? aids::replace_wiki_links_with_labels(card.body) : published_prose_body(card.body);
  } else if (options.empty_body_placeholder) {
    // A blank body without a placeholder leaves entry.body unset, which is different from an empty
    // string.
    entry.body = *options.empty_body_placeholder;
  }
  // An unset placement behaves like "card": the notes stay in the body. The split works on the
  // converted text, and a body of nothing but definitions becomes an empty string that is still
  // set.
  if (entry.body && options.note_placement && *options.note_placement != "card") {
    NoteSplit split = split_trailing_note_definitions(*entry.body);
    entry.body = std::move(split.body);
    if (removed_notes != nullptr) *removed_notes = std::move(split.notes);
  }
  // Fields follow the order of the options, not of the card, and a key the card lacks is skipped.
  for (const std::string& key : options.include_fields) {
    auto found = card.fields.find(key);
    if (found != card.fields.end()) entry.fields.push_back({key, store::field_value_text(found->second)});
  }
  if (options.include_associated_images.value_or(false) && card.card_image) entry.associated_image = card.card_image;
  return entry;
}

std::vector<ManuscriptEntry> collect_manuscript_entries(const model::Project& project, const model::Board& board,
                                                        const PublishOptions& options) {
  std::vector<ManuscriptEntry> entries;
  const bool gathering = options.note_placement && *options.note_placement != "card";
  const bool per_column = gathering && *options.note_placement == "column";
  GatheredNotes notes;
  const model::CardsById cards(project.cards);
  for (const model::Column& column : board.columns) {
    if (!column_included(options, column.id)) continue;
    if (std::optional<std::string> role = column_role(options, column.id)) {
      ManuscriptEntry heading;
      heading.title = column.name;
      heading.structure_role = std::move(role);
      entries.push_back(std::move(heading));
    }
    for (const model::Placement& placement : column.placements) {
      const model::Card* card = cards.find(placement.card);
      // A placement whose card is not in the project is passed over and gives no entry.
      if (card == nullptr) continue;
      std::string removed;
      entries.push_back(build_manuscript_entry(project, *card, options, &removed));
      // Without gathering, removed stays empty and this call does nothing.
      notes.add(card->title, removed);
    }
    // Flushed before the next column is reached, so the notes stand ahead of its heading.
    if (per_column) notes.flush_into(entries);
  }
  // Serves the placements that gather for the whole board; with "column" the accumulator is
  // already empty here.
  if (gathering) notes.flush_into(entries);
  return entries;
}

Result<PublishFormat> parse_publish_format(std::string_view text) {
  for (const auto& [spelling, format] : kPublishFormats) {
    if (text == spelling) return format;
  }
  return make_error("format must be epub, docx, html, or pdf");
}

std::vector<std::string> kindle_publish_warnings(const std::vector<ManuscriptEntry>& entries) {
  if (entries.empty()) return {"Manuscript has no cards to publish."};
  std::vector<std::string> warnings;
  for (const ManuscriptEntry& entry : entries) {
    // The two prefixes differ only when there is a 201st character, so a title of exactly 200
    // gives no warning.
    if (base::take_chars(entry.title, 201).size() != base::take_chars(entry.title, 200).size()) {
      warnings.push_back(fmt::format("Title \u201C{}\u2026\u201D is very long and may look odd on Kindle.",
                                     base::take_chars(entry.title, 40)));
    }
    // A plain text search for an HTML table or a Markdown separator row, hence "may contain". One
    // entry gives at most one such warning.
    if (entry.body && (entry.body->find("<table") != std::string::npos || entry.body->find("| ---") != std::string::npos)) {
      warnings.push_back(fmt::format(
          "\u201C{}\u201D may contain a table \u2014 complex tables can reflow poorly on Kindle.", entry.title));
    }
  }
  return warnings;
}

// Unset switches count as false. The book_identity is not filled in here and stays empty unless
// the caller sets it afterwards.
PublishRenderContext publish_render_context(const PublishOptions& options, std::string project_root,
                                            std::optional<std::string> cover_image,
                                            std::optional<std::string> cover_extension) {
  PublishRenderContext context;
  context.theme_id = options.theme_id;
  context.custom_css = options.custom_css;
  context.cover_image = std::move(cover_image);
  context.cover_extension = std::move(cover_extension);
  context.project_root = std::move(project_root);
  context.theme = resolve_publish_theme(options.theme_id, theme_overrides_from_options(options));
  context.paragraph_indent = options.paragraph_indent.value_or(false);
  context.include_figure_toc = options.include_figure_toc.value_or(false);
  context.include_table_toc = options.include_table_toc.value_or(false);
  context.include_image_toc = options.include_image_toc.value_or(false);
  context.include_associated_images_in_toc = options.include_associated_images_in_toc.value_or(false);
  return context;
}

}  // namespace norvi::publish
