/*
 * Runs import plans against a real project folder and checks what ends up on disk, in the open
 * session, in the history and in the word counts. The tests share one small plan and damage copies
 * of it to make an import fail at a chosen point. apply_import_file adds to a project that is
 * already open, while import_new_project_with_progress creates the project folder itself. Both are
 * held to the same rule: a failure leaves nothing behind, neither cards nor pictures nor a
 * half-made folder.
 */
#include "import/import_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/base64.hpp"
#include "import/tests/plan_test_support.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using records::ImportBoard;
using records::ImportCard;
using records::ImportColumn;
using testing::card;
using workspace::testing::names_in;
using workspace::testing::outcome;
using workspace::testing::read_text;
using workspace::testing::write_text;

// A one-column Word-like plan: two cards, the second showing a picture.
ImportPlan picture_plan() {
  // The padded title " One " must come out as "One". The second body names the picture twice, once
  // in Markdown and once in an img tag, so a rename has to reach both forms. The skipped entry
  // plays no part in the import and should come back unchanged in the result.
  ImportPlan plan;
  plan.title = "Draft";
  plan.boards = {ImportBoard{"Story", {ImportColumn{"Story", {card(" One ", "text"),
                                                             card("Two", "![](attachments/import-image-001.png) and "
                                                                         "<img src=\"attachments/import-image-001.png\" width=\"5\" alt=\"\">")}}},
                             std::nullopt}};
  plan.assets = {{"import-image-001.png", base::base64_encode("new picture")}};
  plan.skipped = {{"x.docx", "broken"}};
  return plan;
}

class ImportOps : public workspace::testing::WorkspaceTest {
 protected:
  // Returns a pointer into the given project, so that project must outlive it. The first match
  // wins when titles repeat, and a missing title gives null.
  const model::Card* card_titled(const model::Project& project, std::string_view title) {
    for (const model::Card& c : project.cards) {
      if (c.title == title) return &c;
    }
    return nullptr;
  }
};

TEST_F(ImportOps, AnImportIsOneUndoableStepWithItsPicturesUnderFreeNames) {
  const fs::path root = create();
  // Takes the name the plan wants for its picture. The import then has to store its own file as
  // import-image-001-2.png and rewrite the references in the body, leaving this file's content
  // alone.
  write_text(root / "attachments" / "import-image-001.png", "the author's own");

  WorkspaceResult<ImportResult> imported = apply_import_file(*workspace_, "main", picture_plan(), std::nullopt, std::nullopt);
  ASSERT_EQ(outcome(imported), "ok");
  EXPECT_EQ(imported->imported_cards, 2u);
  EXPECT_EQ(imported->skipped, picture_plan().skipped);

  model::Project project = on_disk(root);
  const model::Board& story = project.boards.front();
  ASSERT_EQ(story.columns.front().placements.size(), 2u);
  EXPECT_EQ(card_titles(project), (std::vector<std::string>{"One", "Two"}));
  WorkspaceResult<std::string> body = workspace::load_card_body(*workspace_, "main", card_titled(project, "Two")->id);
  EXPECT_EQ(*body, "![](attachments/import-image-001-2.png) and "
                   "<img src=\"attachments/import-image-001-2.png\" width=\"5\" alt=\"\">");
  EXPECT_EQ(read_text(root / "attachments" / "import-image-001.png"), "the author's own");
  EXPECT_EQ(read_text(root / "attachments" / "import-image-001-2.png"), "new picture");
  EXPECT_TRUE(history_of("main").can_undo);

  // An import into an existing project marks the day with import_flag and sets its start to its
  // end, which gives net_words 0 however long the imported text is.
  const records::WordCountState counts = workspace::read_word_count_state(root);
  ASSERT_EQ(counts.days.size(), 1u);
  EXPECT_TRUE(counts.days[0].import_flag);
  // The imported words are not words written today: the day starts at the total after the import.
  EXPECT_GT(counts.days[0].end_words, 0);
  EXPECT_EQ(counts.days[0].start_words, counts.days[0].end_words);
  EXPECT_EQ(counts.days[0].net_words, 0);

  // A single undo must take away both cards and the added picture, while the file that was there
  // before stays. Redo has to bring the picture's bytes back too, so the history must cover
  // attachments as well as cards.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(on_disk(root).cards.empty());
  EXPECT_EQ(names_in(root / "attachments"), (std::vector<std::string>{"import-image-001.png"}));
  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_EQ(on_disk(root).cards.size(), 2u);
  EXPECT_EQ(read_text(root / "attachments" / "import-image-001-2.png"), "new picture");
}

TEST_F(ImportOps, AFailedImportLeavesTheProjectAsItWas) {
  const fs::path root = create();
  ASSERT_EQ(outcome(add_card("main", "Kept", "mine")), "ok");
  const model::Project before = on_disk(root);

  // "not base64!" has 11 characters, which no padded base64 text can have, since its length is a
  // multiple of four. The asset ahead of it is valid, so the case also shows that a good picture
  // is not kept when a later one fails.
  ImportPlan bad_asset = picture_plan();
  bad_asset.assets.push_back({"second.png", "not base64!"});
  // The title is blank once trimmed. Two good cards come before it, so the import must not keep
  // the part of the plan that was fine.
  ImportPlan blank_card = picture_plan();
  blank_card.boards[0].columns[0].cards.push_back(card("   "));
  // "AAAA" decodes without trouble, which leaves the name as the only reason to refuse this asset.
  ImportPlan bad_name = picture_plan();
  bad_name.assets = {{"dir/..", "AAAA"}};
  const struct {
    ImportPlan plan;
    // Used with an undamaged plan, so the failure comes from the store while saving and not from
    // checking the plan.
    bool fail_save;
    std::string message;
  } cases[] = {
      {bad_asset, false, "import asset second.png is not valid base64: invalid length 11"},
      {blank_card, false, "every imported card needs a title"},
      {bad_name, false, "import asset name is invalid: dir/.."},
      {picture_plan(), true, "cannot access " + (root / "cards").string() + ": No space left on device"},
  };
  for (const auto& c : cases) {
    store_->fail_saves = c.fail_save;
    WorkspaceResult<ImportResult> imported = apply_import_file(*workspace_, "main", c.plan, std::nullopt, std::nullopt);
    // Switched off before the checks, so that the simulated full disk lasts for one import and
    // cannot reach the next case.
    store_->fail_saves = false;
    EXPECT_EQ(outcome(imported), c.message);
    EXPECT_EQ(card_titles(on_disk(root)), (std::vector<std::string>{"Kept"}));
    // The session's copy is checked besides the disk, because a failed import could leave the two
    // disagreeing.
    EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(names_in(root / "attachments").empty()) << c.message;
  }
  // The project is open in window "main" only. The window id decides which project is meant, so
  // "other" is refused.
  EXPECT_EQ(outcome(apply_import_file(*workspace_, "other", picture_plan(), std::nullopt, std::nullopt)),
            "no project is open in this window");
}

TEST_F(ImportOps, ANewProjectIsBuiltBesideItsPlaceAndARetryAfterAFailureWorks) {
  ImportPlan broken = picture_plan();
  // Four characters pass the length check, so decoding fails at the first byte instead: "%" is
  // byte 37, at offset 0.
  broken.assets.push_back({"b.png", "%%%%"});
  std::vector<std::string> steps;
  const store::ProgressSink sink = [&](std::uint32_t done, std::uint32_t total, std::string_view label) {
    steps.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + std::string(label));
  };
  EXPECT_EQ(outcome(import_new_project_with_progress(*workspace_, "main", projects(), "Book", broken, sink)),
            "import asset b.png is not valid base64: invalid byte 37 at offset 0");
  // The parent folder must be empty: no "Book", and no working folder under another name either.
  // The retry below uses the same name and relies on that.
  EXPECT_TRUE(names_in(projects()).empty());
  EXPECT_FALSE(workspace_->session_for_window("main").is_open());

  // Drops the reports of the failed attempt, so that the first and last steps checked below belong
  // to the retry.
  steps.clear();
  WorkspaceResult<ImportResult> imported =
      import_new_project_with_progress(*workspace_, "main", projects(), " Book ", picture_plan(), sink);
  ASSERT_EQ(outcome(imported), "ok");
  EXPECT_EQ(imported->imported_cards, 2u);
  EXPECT_EQ(names_in(projects()), (std::vector<std::string>{"Book"}));
  EXPECT_EQ(steps.back(), "2/2 Saving history");
  EXPECT_EQ(steps.front().substr(0, 4), "0/2 ");
  const fs::path root = projects() / "Book";
  const model::Project project = on_disk(root);
  EXPECT_EQ(project.name, "Book");
  // The imported board is the only one, so the new project has no starter board beside it, and the
  // default board must point to it.
  ASSERT_EQ(project.boards.size(), 1u);
  EXPECT_EQ(project.default_board_id, project.boards[0].id);
  EXPECT_EQ(project.boards[0].role, model::BoardRole::Story);
  EXPECT_EQ(read_text(root / "attachments" / "import-image-001.png"), "new picture");
  EXPECT_FALSE(history_of("main").can_undo);  // the imported state is the history's first point
  const records::WordCountState counts = workspace::read_word_count_state(root);
  ASSERT_EQ(counts.days.size(), 1u);
  // Unlike an import into an existing project, the day starts at 0 here, not at the total after
  // the import.
  EXPECT_EQ(counts.days[0].start_words, 0);
  EXPECT_EQ(counts.settings.manuscript_board_ids, (std::vector<std::string>{project.boards[0].id}));

  // A different window is used, so the refusal comes from the existing folder and not from what
  // window "main" has open.
  EXPECT_EQ(outcome(import_new_project_with_progress(*workspace_, "second", projects(), "Book", picture_plan(), sink)),
            (projects() / "Book").string() + " already exists");
  EXPECT_EQ(outcome(import_new_project_with_progress(*workspace_, "second", projects(), "a/b", picture_plan(), sink)),
            "project name cannot contain filesystem punctuation");
}

}  // namespace
}  // namespace norvi::import
