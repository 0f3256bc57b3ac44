/*
 * Holds the fixed content that new projects start from and the functions that copy it into a
 * Project. The tables are built once and only read afterwards. A lookup by id picks a template,
 * whose fields replace the project's catalogue; the reference boards are then appended and add the
 * fields the catalogue still lacks. Run default_project_fields before template_boards, or the
 * replacement drops the fields those boards brought in. The guide card comes last, since it needs
 * a board named Characters with a column.
 */
#include "core/model/templates.hpp"

#include "core/base/text.hpp"

#include <algorithm>
#include <array>

namespace norvi::model {
namespace {

FieldSchema text_field(std::string key, std::string label) {
  return FieldSchema{std::move(key), std::move(label), FieldKind::text()};
}

// Puts the template's own field between the two common ones, so "pov" gives status, pov, ready.
// That order reaches the catalogue and the emphasized fields unchanged.
std::vector<FieldSchema> template_fields(std::string key, std::string label) {
  return {text_field("status", "Status"), text_field(std::move(key), std::move(label)),
          FieldSchema{"ready", "Ready", FieldKind::flag()}};
}

// The table is a function-local static, built on the first call and alive until the program ends,
// so pointers into it stay valid.
const std::array<ShippedTemplate, 4>& shipped_templates() {
  // The array size is written by hand: a longer list does not compile, while a shorter one
  // compiles and leaves a blank template at the end.
  static const std::array<ShippedTemplate, 4> templates{{
      {"shipped:Novel", template_fields("pov", "POV"), {"Chapter 1", "Chapter 2"}, false},
      {"shipped:Short story", template_fields("pov", "POV"), {"Idea", "Draft", "Polish"}, false},
      {"shipped:Screenplay",
       template_fields("location", "Location"),
       {"Act One", "Act Two", "Act Three"},
       true},
      {"shipped:Nonfiction",
       template_fields("section", "Section"),
       {"Research", "Outline", "Draft", "Revision"},
       false},
  }};
  return templates;
}

struct ReferenceBoard {
  const char* name;
  std::vector<std::string> columns;
  std::vector<std::string> labels;
  // Keys, not labels: "Time period" is listed as "timeperiod". Nothing here checks them against
  // the labels, so change both together.
  std::vector<std::string> face_keys;
  std::vector<std::string> emphasized_keys;  // "aliases" is put first by template_board
  const char* scaffold;
};

const std::vector<ReferenceBoard>& reference_boards() {
  static const std::vector<ReferenceBoard> boards{
      {"Settings",
       {"Primary", "Secondary", "Mentioned"},
       {"Time period", "Look", "Smell", "Sound", "Mood", "Weather", "Uses"},
       {"timeperiod", "mood", "weather"},
       {"timeperiod", "look", "smell", "sound", "mood", "weather", "uses"},
       "## Description\n\n## Sensory details\n\n## Story notes\n"},
      {"Characters",
       {"Main", "Supporting", "Minor / Mentioned"},
       {"Role", "Goal", "Want", "Wound", "Flaw", "Belief", "Secret", "Occupation", "Arc"},
       {"role", "goal", "occupation"},
       {"role", "goal", "want", "wound", "flaw", "belief", "secret", "occupation", "arc"},
       "## Description\n\n## Background\n\n## Notes\n"},
      {"Notes", {"Inbox", "Sorted"}, {"Status"}, {"status"}, {"status"},
       "## Note\n\n## Follow-up\n"},
  };
  return boards;
}

constexpr std::string_view kGuideTitle = "How to use Characters";
// The three escaped bytes are an em dash in UTF-8. The space after them also ends the last escape,
// which would otherwise swallow a following hex digit.
constexpr std::string_view kGuideBody =
    "# Characters board\n"
    "\n"
    "Use this board for people in the story \xE2\x80\x94 not manuscript prose.\n"
    "\n"
    "- Columns group **Main**, **Supporting**, and **Minor / Mentioned** characters.\n"
    "- Create a card per character; fill fields on the card page.\n"
    "- Link from Story scene cards with `[[Character Name]]` wiki-links when you mention them.\n"
    "\n"
    "Delete this tip card when you no longer need it.\n";

}  // namespace

const ShippedTemplate* find_shipped_template(std::string_view template_id) {
  for (const ShippedTemplate& shipped : shipped_templates()) {
    if (shipped.id == template_id) return &shipped;
  }
  return nullptr;
}

Board new_story_board() {
  Board board = Board::new_with_role("Story", BoardRole::Story);
  // The column has to exist first, because the section tree refers to it by id.
  const std::string column_id = board.add_story_column().id;
  board.sections = SectionNode::columns_root({column_id});
  return board;
}

void default_project_fields(Project& project, std::string_view template_id) {
  const ShippedTemplate* shipped = find_shipped_template(template_id);
  if (shipped == nullptr) return;
  // The fields are replaced even when the project has no board yet; only the settings below need
  // one.
  project.fields = shipped->fields;
  if (project.boards.empty()) return;
  BoardSettings& settings = project.boards.front().settings;
  settings.card_face_fields = {"status"};
  settings.emphasized_fields.clear();
  for (const FieldSchema& field : shipped->fields) settings.emphasized_fields.push_back(field.key);
}

void template_boards(Project& project) {
  for (const ReferenceBoard& reference : reference_boards()) {
    template_board(project, reference.name, reference.columns, reference.labels,
                   reference.face_keys, reference.emphasized_keys, reference.scaffold);
  }
  std::vector<std::string> order;
  for (const Board& board : project.boards) order.push_back(board.id);
  // Taken after the loop, so the recorded order lists the boards that were already there first and
  // the new ones behind them.
  project.board_order = std::move(order);
  project.apply_board_order();
}

void template_board(Project& project, std::string name, const std::vector<std::string>& columns,
                    const std::vector<std::string>& labels,
                    const std::vector<std::string>& face_keys,
                    const std::vector<std::string>& emphasized_keys, std::string scaffold) {
  if (!has_field_key(project.fields, "aliases")) {
    project.fields.push_back(FieldSchema{"aliases", "Aliases", FieldKind::list()});
  }
  for (const std::string& label : labels) {
    std::string key = base::key_from_label(label);
    // A taken key is skipped, and the existing field keeps its label and kind. With the Novel
    // fields in place, the Notes board's "Status" adds nothing, and the board shows the template's
    // status field.
    if (key.empty() || has_field_key(project.fields, key)) continue;
    project.fields.push_back(text_field(std::move(key), label));
  }
  Board board = Board::new_kanban(std::move(name));
  for (const std::string& column : columns) board.columns.push_back(Column::create(column));
  board.settings.card_face_fields = face_keys;
  board.settings.emphasized_fields = {"aliases"};
  board.settings.emphasized_fields.insert(board.settings.emphasized_fields.end(),
                                          emphasized_keys.begin(), emphasized_keys.end());
  board.settings.body_scaffold_markdown = std::move(scaffold);
  project.boards.push_back(std::move(board));
}

void add_characters_guide_card(Project& project) {
  auto board = std::find_if(project.boards.begin(), project.boards.end(),
                            [](const Board& candidate) { return candidate.name == "Characters"; });
  // Without such a board or column the project stays as it is, and no card is created.
  if (board == project.boards.end() || board->columns.empty()) return;
  Card guide = Card::with_title(kGuideTitle).set_body(std::string(kGuideBody));
  guide.formatting = CardFormatting::Normal;
  const Column& first = board->columns.front();
  // The placement count is the index just past the last card. Both board and first point into
  // project.boards, so nothing may add or remove boards or columns before this call is done.
  board->place_card_in_column(project.push_card(std::move(guide)), first.id,
                              first.placements.size());
}

}  // namespace norvi::model
