#include "import/screenplay_import.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/markdown_text.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "import/xml_tree.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

Result<std::string> read_utf8(const fs::path& path) {
  Result<std::string> text = read_whole_file(path);
  if (!text) return text;
  if (!base::is_valid_utf8(*text)) return make_error(base::not_utf8_message(*text));
  return text;
}

// The cards of one screenplay: a card closes at each scene heading.
class Scenes {
 public:
  explicit Scenes(std::string_view separator) : separator_(separator) {}

  // A scene heading is the title of its card, not a line of its body.
  void heading(std::string title) {
    flush();
    title_ = std::move(title);
    headed_ = true;
  }
  void line(std::string text) { lines_.push_back(std::move(text)); }
  // A scene that has a heading is a card even when nothing follows it.
  void flush() {
    if (lines_.empty() && !headed_) return;
    ImportCard card = new_import_card(title_, fmt::format("{}", fmt::join(lines_, separator_)));
    card.formatting = model::CardFormatting::Screenplay;
    cards_.push_back(std::move(card));
    lines_.clear();
    headed_ = false;
  }
  std::vector<ImportCard>& cards() { return cards_; }

 private:
  std::string_view separator_;
  std::string title_ = "Opening";
  std::vector<std::string> lines_;
  bool headed_ = false;
  std::vector<ImportCard> cards_;
};

ImportPlan screenplay_plan(ImportSourceKind source, const fs::path& path, std::vector<ImportCard> cards) {
  ImportPlan plan = build_story_board_plan(source, import_title_from_path(path));
  plan.boards.front().columns.front().cards = std::move(cards);
  return plan;
}

bool is_scene_heading(std::string_view line) {
  const std::string_view trimmed = model::trim_white_space(line);
  if (trimmed.starts_with('.')) return true;
  for (const std::string_view start : {"INT.", "EXT.", "INT/EXT.", "I/E.", "EST."}) {
    if (trimmed.starts_with(start)) return true;
  }
  return false;
}

std::string without_leading_stops(std::string_view text) {
  while (text.starts_with('.')) text.remove_prefix(1);
  return std::string(text);
}

// The paragraphs of the script and those of its title page, each in document order.
void collect_final_draft_paragraphs(const XmlElement& element, bool in_title_page, std::vector<const XmlElement*>& script,
                                    std::vector<const XmlElement*>& title_page) {
  for (const XmlElement& child : element.children) {
    const bool title = in_title_page || base::equals_ignoring_ascii_case(child.name, "titlepage");
    if (base::equals_ignoring_ascii_case(child.name, "paragraph")) (title ? title_page : script).push_back(&child);
    collect_final_draft_paragraphs(child, title, script, title_page);
  }
}

void collect_own_runs(const XmlElement& element, std::string& joined) {
  for (const XmlElement& child : element.children) {
    if (base::equals_ignoring_ascii_case(child.name, "paragraph")) continue;  // a line of its own
    if (base::equals_ignoring_ascii_case(child.name, "text")) joined += child.text;
    collect_own_runs(child, joined);
  }
}

// A paragraph's own text runs joined as written (the spaces between runs are the author's), with
// only the paragraph's own ends trimmed; a paragraph nested in it (a note in an action, a scene's
// summary) is not part of its text.
std::string paragraph_text(const XmlElement& paragraph) {
  std::string joined;
  collect_own_runs(paragraph, joined);
  return std::string(model::trim_white_space(joined));
}

}  // namespace

Result<ImportPlan> import_final_draft(const fs::path& path) {
  Result<std::string> text = read_utf8(path);
  if (!text) return text.error();
  Result<XmlElement> tree = parse_xml_tree(*text);
  if (!tree) return tree.error();
  std::vector<const XmlElement*> script;
  std::vector<const XmlElement*> title_page;
  collect_final_draft_paragraphs(*tree, false, script, title_page);
  Scenes scenes("\n\n");
  for (const XmlElement* paragraph : script) {
    std::string joined = paragraph_text(*paragraph);
    if (joined.empty()) continue;
    if (base::equals_ignoring_ascii_case(attribute_value(*paragraph, "type").value_or(""), "scene heading")) {
      scenes.heading(std::move(joined));
    } else {
      scenes.line(markdown_text(joined));
    }
  }
  scenes.flush();
  if (scenes.cards().empty()) return make_error("the Final Draft file contains no screenplay paragraphs");
  // The title page is a card of its own before the scenes, never part of the last one.
  std::vector<std::string> title_lines;
  for (const XmlElement* paragraph : title_page) {
    std::string line = paragraph_text(*paragraph);
    if (!line.empty()) title_lines.push_back(markdown_text(line));
  }
  if (!title_lines.empty()) {
    ImportCard card = new_import_card("Title Page", fmt::format("{}", fmt::join(title_lines, "\n\n")));
    card.formatting = model::CardFormatting::Screenplay;
    scenes.cards().insert(scenes.cards().begin(), std::move(card));
  }
  return screenplay_plan(ImportSourceKind::FinalDraft, path, std::move(scenes.cards()));
}

Result<ImportPlan> import_fountain(const fs::path& path) {
  Result<std::string> text = read_utf8(path);
  if (!text) return text.error();
  Scenes scenes("\n");
  const std::string_view all = *text;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\n', at);
    std::string_view line = all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (is_scene_heading(line)) {
      std::string_view trimmed = model::trim_white_space(line);
      scenes.heading(std::string(model::trim_white_space(without_leading_stops(trimmed))));
    } else {
      scenes.line(std::string(line));
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  scenes.flush();
  if (scenes.cards().empty()) {
    ImportCard card = new_import_card(import_title_from_path(path), all);
    card.formatting = model::CardFormatting::Screenplay;
    scenes.cards().push_back(std::move(card));
  }
  return screenplay_plan(ImportSourceKind::Fountain, path, std::move(scenes.cards()));
}

}  // namespace norvi::import
