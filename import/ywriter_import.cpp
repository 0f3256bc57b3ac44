/*
 * Turns a project file into a story board plan in two passes over its XML tree. The first pass
 * makes a card from each usable scene and keeps it in a map by id. The second makes a column per
 * chapter, moving out of the map the cards the chapter refers to and then adding scenes written
 * directly inside it. Cards that no chapter refers to stay in the map and do not reach the plan.
 */
#include "import/ywriter_import.hpp"

#include <map>
#include <utility>

#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/markdown_text.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "import/xml_tree.hpp"

namespace norvi::import {

Result<records::ImportPlan> import_ywriter_project(const std::filesystem::path& path) {
  Result<std::string> text = read_whole_file(path);
  if (!text) return text.error();
  // Checked before parsing, so a file with invalid UTF-8 is refused even if its XML declaration
  // names another encoding.
  if (!base::is_valid_utf8(*text)) return make_error(base::not_utf8_message(*text));
  Result<XmlElement> tree = parse_xml_tree(*text);
  if (!tree) return tree.error();

  std::map<std::string, ImportCard> scenes;
  for (const XmlElement* scene : descendants_named_xml(*tree, "scene")) {
    const std::optional<std::string> id = child_text_named(*scene, "id");
    // A chapter's references are "scene" elements too, but they hold just an id as text and have
    // no id child, so they drop out here.
    if (!id) continue;
    const std::optional<std::string> title = child_text_named(*scene, "title");
    const std::optional<std::string> content = child_text_named(*scene, "content");
    if (!title && !content) continue;
    // The description is used only when there is no content element; an empty content element
    // still wins.
    const std::string body = content ? *content : child_text_named(*scene, "description").value_or("");
    // When an id occurs twice, the later scene replaces the earlier one.
    scenes.insert_or_assign(*id, new_import_card(title.value_or("Untitled Scene"), markdown_text(body)));
  }

  std::vector<records::ImportColumn> columns;
  for (const XmlElement* chapter : descendants_named_xml(*tree, "chapter")) {
    records::ImportColumn column{child_text_named(*chapter, "title").value_or("Chapter"), {}};
    const std::vector<const XmlElement*> lists = children_named(*chapter, "scenes");
    if (!lists.empty()) {
      for (const XmlElement* reference : children_named(*lists.front(), "scene")) {
        const auto found = scenes.find(std::string(model::trim_white_space(reference->text)));
        if (found == scenes.end()) continue;
        column.cards.push_back(std::move(found->second));
        // The card has been moved out, so its entry must go: a second reference to the same id
        // then finds nothing instead of an emptied card.
        scenes.erase(found);
      }
    }
    for (const XmlElement* inline_scene : children_named(*chapter, "scene")) {
      const std::vector<const XmlElement*> titles = children_named(*inline_scene, "title");
      if (titles.empty()) continue;
      const std::vector<const XmlElement*> contents = children_named(*inline_scene, "content");
      column.cards.push_back(new_import_card(model::trim_white_space(element_text_content(*titles.front())),
                                             contents.empty() ? "" : element_text_content(*contents.front())));
    }
    columns.push_back(std::move(column));
  }
  if (columns.empty()) return make_error("the yWriter file contains no chapters");
  records::ImportPlan plan = build_story_board_plan(ImportSourceKind::Ywriter, import_title_from_path(path));
  plan.boards.front().columns = std::move(columns);
  return plan;
}

}  // namespace norvi::import
