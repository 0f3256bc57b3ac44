// Manuscript entries of a board: columns, headings, bodies, notes, fields and the warnings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "publish/manuscript.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::ElementsAre;

// Checks how a board's columns and cards flatten into one ordered list of manuscript entries, then
// the steps around it: body and field conversion, note splitting, format names, Kindle warnings
// and themes. The shared board holds two traps for the collecting tests: "gone" names no card and
// must be skipped, while c1 stands in both columns and must come out twice. Tests that need other
// card bodies change their own copy of the project before taking a reference to its board.
model::Project story_project() {
  model::Project project;
  project.cards = {card("c1", "One", "First."), card("c2", "Two", "Second."), card("c3", "Three", "Third.")};
  model::Board board;
  board.id = "b1";
  board.name = "Story";
  board.columns = {column("k1", "Act I", {"c1", "gone", "c2"}), column("k2", "Act II", {"c3", "c1"})};
  project.boards.push_back(board);
  return project;
}

// An entry with a structure role becomes "[role] title" and any other its bare title, so one list
// comparison checks order, headings and the spelling of roles together.
std::vector<std::string> titles(const std::vector<ManuscriptEntry>& entries) {
  std::vector<std::string> out;
  for (const ManuscriptEntry& entry : entries) {
    out.push_back(entry.structure_role ? "[" + *entry.structure_role + "] " + entry.title : entry.title);
  }
  return out;
}

TEST(ManuscriptEntries, ColumnsInBoardOrderWithTheirHeadings) {
  const model::Project project = story_project();
  const model::Board& board = project.boards[0];
  struct Case {
    std::vector<std::string> columns;
    std::vector<model::StructureRoleEntry> roles;
    std::vector<std::string> expected;
  };
  // An empty column choice means the whole board. A choice only filters: "k2, k1, k2" still prints
  // in board order with no repeats, and the unknown "nope" is ignored. Roles are trimmed and
  // lowercased, so "Chapter " gives "[chapter]"; the first role listed for a column wins over the
  // later "part", and "NONE" or "Default" gives no heading.
  const Case cases[] = {
      {{}, {}, {"One", "Two", "Three", "One"}},
      {{"k2", "k1", "k2"}, {}, {"One", "Two", "Three", "One"}},
      {{"k2", "nope"}, {}, {"Three", "One"}},
      {{}, {{"k1", "Chapter "}, {"k1", "part"}, {"k2", "NONE"}}, {"[chapter] Act I", "One", "Two", "Three", "One"}},
      {{}, {{"k1", "Default"}, {"k2", " Epilogue"}}, {"One", "Two", "[epilogue] Act II", "Three", "One"}},
  };
  for (const Case& c : cases) {
    PublishOptions chosen;
    chosen.columns = c.columns;
    chosen.structure_role_by_column = c.roles;
    EXPECT_EQ(titles(collect_manuscript_entries(project, board, chosen)), c.expected);
  }
}

TEST(ManuscriptEntries, BodiesPlaceholdersFieldsAndScreenplay) {
  model::Project project;
  project.screenplay_mode = true;
  model::Card blank = card("c1", "Blank", "   \n");
  model::Card linked = card("c2", "Linked", "See [[Mara|the captain]].");
  linked.fields = {{"pov", model::FieldValue{std::string("Mara")}},
                   {"count", model::FieldValue{3.0}},
                   {"tags", model::FieldValue{std::vector<std::string>{"a", "b"}}},
                   {"done", model::FieldValue{true}}};
  linked.card_image = "attachments/mara.png";
  linked.formatting = model::CardFormatting::Screenplay;
  PublishOptions chosen;
  // The output follows this order, not the card's own: tags come before count, and "missing" is
  // dropped without leaving an empty field.
  chosen.include_fields = {"pov", "missing", "tags", "count", "done"};
  // A body of nothing but whitespace counts as absent, so without a placeholder there is no body
  // at all rather than a blank one.
  EXPECT_EQ(build_manuscript_entry(project, blank, chosen).body, std::nullopt);
  chosen.empty_body_placeholder = "[Empty card]";
  EXPECT_EQ(build_manuscript_entry(project, blank, chosen).body, "[Empty card]");

  ManuscriptEntry entry = build_manuscript_entry(project, linked, chosen);
  EXPECT_EQ(entry.body, "See the captain.");
  EXPECT_THAT(entry.fields, ElementsAre(PublishedField{"pov", "Mara"}, PublishedField{"tags", "a, b"},
                                        PublishedField{"count", "3"}, PublishedField{"done", "true"}));
  EXPECT_TRUE(entry.screenplay);
  EXPECT_EQ(entry.associated_image, std::nullopt);
  chosen.include_associated_images = true;
  EXPECT_EQ(build_manuscript_entry(project, linked, chosen).associated_image, "attachments/mara.png");
  // Screenplay layout needs both the project's mode and the card's formatting; with the mode off,
  // the card's setting alone does nothing.
  project.screenplay_mode = false;
  EXPECT_FALSE(build_manuscript_entry(project, linked, chosen).screenplay);
}

TEST(ManuscriptEntries, TrailingNoteDefinitionsComeOff) {
  struct Case {
    const char* body;
    const char* kept;
    const char* notes;
  };
  // The cut falls where only definitions and their continuation lines follow. "More text" directly
  // under a definition goes with it, but "middle" after a blank line is body again, so the early
  // definition stays and only "[^2]" comes off. Without a trailing definition the body returns
  // byte for byte, line ends included.
  const Case cases[] = {
      {"Text [^1]\n\n[^1]: A note.\n", "Text [^1]", "[^1]: A note."},
      {"Text\n[^1]: note\nMore text", "Text", "[^1]: note\nMore text"},
      {"[^1]: a\n[@k]: b", "", "[^1]: a\n[@k]: b"},
      {"Refs [^1] only\r\nand more\r\n", "Refs [^1] only\r\nand more\r\n", ""},
      {"[^1]: early\n\nmiddle\n\n[^2]: late", "[^1]: early\n\nmiddle", "[^2]: late"},
  };
  for (const Case& c : cases) {
    const NoteSplit split = split_trailing_note_definitions(c.body);
    EXPECT_EQ(split.body, c.kept) << c.body;
    EXPECT_EQ(split.notes, c.notes) << c.body;
  }
}

TEST(ManuscriptEntries, RemovedNotesAreGatheredAtTheEndOfTheirColumnOrBoard) {
  model::Project project = story_project();
  project.cards[0].body = "First [^1].\n\n[^1]: Of one.";
  project.cards[2].body = "Third [^a].\n\n[^a]: Of three.";
  const model::Board& board = project.boards[0];
  PublishOptions chosen;
  chosen.note_placement = "card";
  EXPECT_THAT(titles(collect_manuscript_entries(project, board, chosen)), ElementsAre("One", "Two", "Three", "One"));

  chosen.note_placement = "column";
  std::vector<ManuscriptEntry> entries = collect_manuscript_entries(project, board, chosen);
  EXPECT_THAT(titles(entries), ElementsAre("One", "Two", "Notes", "Three", "One", "Notes"));
  EXPECT_EQ(entries[0].body, "First [^1].");
  EXPECT_EQ(entries[2].body, "One\n\n[^1] Of one.");
  // Each card's notes stand under its title in reading order, with the colon after the label gone.
  // Card c1 is in both columns, so its note is gathered in each; "Two" has no notes and adds no
  // title.
  EXPECT_EQ(entries[5].body, "Three\n\n[^a] Of three.\n\nOne\n\n[^1] Of one.");

  chosen.note_placement = "board";
  entries = collect_manuscript_entries(project, board, chosen);
  EXPECT_THAT(titles(entries), ElementsAre("One", "Two", "Three", "One", "Notes"));
  EXPECT_EQ(entries[4].body, "One\n\n[^1] Of one.\n\nThree\n\n[^a] Of three.\n\nOne\n\n[^1] Of one.");
}

TEST(ManuscriptEntries, FormatsAndEbookWarnings) {
  EXPECT_EQ(*parse_publish_format("epub"), PublishFormat::epub);
  EXPECT_EQ(*parse_publish_format("pdf"), PublishFormat::pdf);
  EXPECT_EQ(parse_publish_format("EPUB").message(), "format must be epub, docx, html, or pdf");

  EXPECT_THAT(kindle_publish_warnings({}), ElementsAre("Manuscript has no cards to publish."));
  EXPECT_THAT(kindle_publish_warnings({heading_entry("Part", "part")}), ::testing::IsEmpty());
  std::string long_title;
  for (int i = 0; i < 200; ++i) long_title += "\u00e9";
  // Title length counts characters, not bytes: 200 two-byte letters pass and the 201st brings the
  // warning, so the second entry gets both a title and a table warning. The quoted title keeps 80
  // bytes, which is 40 whole letters here. The table tag is matched in lowercase only, so "T"
  // stays silent.
  const std::vector<ManuscriptEntry> entries{card_entry(long_title, "x"), card_entry(long_title + "a", "| --- |"),
                                             card_entry("T", "<TABLE>"), card_entry("U", "<table>")};
  EXPECT_THAT(kindle_publish_warnings(entries),
              ElementsAre("Title \u201C" + long_title.substr(0, 80) + "\u2026\u201D is very long and may look odd on Kindle.",
                          "\u201C" + long_title + "a\u201D may contain a table \u2014 complex tables can reflow poorly on Kindle.",
                          "\u201CU\u201D may contain a table \u2014 complex tables can reflow poorly on Kindle."));
}

TEST(PublishThemes, OverridesAndFallbacks) {
  PublishOptions chosen;
  chosen.theme_font_family = "   ";
  chosen.theme_margin = " 2cm ";
  chosen.theme_font_size_pt = 0;
  // A blank font family counts as unset and falls back to the theme's, while the margin keeps its
  // spaces and a size of zero still overrides.
  EXPECT_EQ(resolve_publish_theme(std::nullopt, theme_overrides_from_options(chosen)),
            (EffectiveTheme{"Times New Roman, Times, serif", " 2cm ", 2.0, 0}));
  EXPECT_EQ(resolve_publish_theme(std::string("large-print"), {}),
            (EffectiveTheme{"Arial, Helvetica, sans-serif", "0.75in", 1.6, 18}));
  // Ids that match no theme fall back to the manuscript one in class, stylesheet and placement
  // alike.
  for (const char* id : {"", "Rose", "sepia"}) {
    EXPECT_EQ(publish_theme_class(std::string(id)), "theme-manuscript");
    EXPECT_EQ(publish_theme_css(std::string(id)), publish_theme_css(std::nullopt));
    EXPECT_EQ(theme_image_placement(std::string(id)), ImagePlacement::before_title);
  }
  EXPECT_EQ(theme_image_placement(std::string("orbit")), ImagePlacement::float_end);
  // Each theme decorates its own placement's figure only.
  for (const PublishTheme& theme : publish_themes()) {
    const std::string css = publish_theme_css(std::string(theme.id));
    EXPECT_NE(css.find("[data-placement=\"" + std::string(image_placement_text(theme.placement)) + "\"]"),
              std::string::npos)
        << theme.id;
    // Past the first character, each line must open with the theme's own body class, so a blank
    // line or a selector wrapped onto a second line fails here.
    std::istringstream lines(css.substr(1));
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("body.theme-" + std::string(theme.id))) << line;
    }
  }
  EXPECT_EQ(shortest_decimal(2.0), "2");
  EXPECT_EQ(shortest_decimal(1.15), "1.15");
}

}  // namespace
}  // namespace norvi::publish::testing
