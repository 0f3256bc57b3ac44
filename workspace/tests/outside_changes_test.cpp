// A project folder changed from outside while it is open: a second instance of the program (on
// another account, another data folder or another machine sharing the folder through a sync
// tool) writes its record files, or the folder is moved away or replaced. Two workspaces, each
// with its own store and history origin, stand for the two instances.

#include <algorithm>
#include <map>

#include "core/model/ids.hpp"
#include "history/files/history_files.hpp"
#include "store/record_marks.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::Contains;

std::vector<std::string> outside_operation_labels(const fs::path& root) {
  std::vector<std::string> labels;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root / ".norvi/history/operations", ec)) {
    auto operation = history::load_history_operation(entry.path());
    labels.push_back(operation.ok() ? operation->label : "unreadable");
  }
  return labels;
}

const model::Card* outside_card_titled(const model::Project& project, std::string_view title) {
  auto found = std::find_if(project.cards.begin(), project.cards.end(),
                            [&](const model::Card& card) { return card.title == title; });
  return found == project.cards.end() ? nullptr : &*found;
}

bool outside_on_first_board(const model::Project& project, std::string_view title) {
  const model::Card* card = outside_card_titled(project, title);
  if (card == nullptr) return false;
  for (const model::Column& column : project.boards.front().columns) {
    for (const model::Placement& placement : column.placements) {
      if (placement.card == card->id) return true;
    }
  }
  return false;
}

// One kind of record file changed by the other instance, then by this one.
struct OutsideCase {
  model::ProjectFileKind kind;
  // The other instance's change, then this one's, both to a file of the kind.
  Workspace::ChangeRule theirs;
  Workspace::ChangeRule ours;
  // Both changes are in the project.
  std::function<void(const model::Project&)> both_kept;
};

Workspace::ChangeRule outside_placed_card(std::string title) {
  return [=](model::Project& project) -> WorkspaceStatus {
    model::Card card = model::Card::with_title(title);
    model::Board& board = project.boards.front();
    board.append_card_to_column(card.id, board.columns.front().id);
    project.cards.push_back(std::move(card));
    return {};
  };
}

std::vector<OutsideCase> outside_cases() {
  return {
      // A card placed on a board by the other instance stays placed when this one moves another
      // card on the same board.
      {model::ProjectFileKind::board, outside_placed_card("Theirs"),
       [](model::Project& project) -> WorkspaceStatus {
         model::Board& board = project.boards.front();
         const model::Card* ours = outside_card_titled(project, "Ours");
         if (ours == nullptr) return WorkspaceError::message("no card Ours");
         board.append_card_to_column(ours->id, board.columns.back().id);
         return {};
       },
       [](const model::Project& project) {
         EXPECT_TRUE(outside_on_first_board(project, "Theirs"));
         EXPECT_TRUE(outside_on_first_board(project, "Ours"));
         const model::Card* ours = outside_card_titled(project, "Ours");
         ASSERT_NE(ours, nullptr);
         const auto& last = project.boards.front().columns.back().placements;
         EXPECT_TRUE(std::any_of(last.begin(), last.end(),
                                 [&](const model::Placement& placement) { return placement.card == ours->id; }));
       }},
      // Their text of a card stays when this instance renames it.
      {model::ProjectFileKind::card,
       [](model::Project& project) -> WorkspaceStatus {
         model::Card* card = project.card_by_id(outside_card_titled(project, "Ours")->id);
         card->set_body("Their words.");
         return {};
       },
       [](model::Project& project) -> WorkspaceStatus {
         project.card_by_id(outside_card_titled(project, "Ours")->id)->title = "Ours renamed";
         return {};
       },
       [](const model::Project& project) {
         const model::Card* card = outside_card_titled(project, "Ours renamed");
         ASSERT_NE(card, nullptr);
         EXPECT_EQ(card->body, "Their words.");
       }},
      {model::ProjectFileKind::filter,
       [](model::Project& project) -> WorkspaceStatus {
         project.filters.front().name = "Their filter";
         return {};
       },
       [](model::Project& project) -> WorkspaceStatus {
         project.filters.push_back(model::SavedFilter{model::new_record_id(), "Our filter", {}});
         return {};
       },
       [](const model::Project& project) {
         std::vector<std::string> names;
         for (const model::SavedFilter& filter : project.filters) names.push_back(filter.name);
         EXPECT_THAT(names, ::testing::UnorderedElementsAre("Their filter", "Our filter"));
       }},
      {model::ProjectFileKind::manifest,
       [](model::Project& project) -> WorkspaceStatus {
         project.name = "Their name";
         return {};
       },
       [](model::Project& project) -> WorkspaceStatus {
         project.screenplay_mode = true;
         return {};
       },
       [](const model::Project& project) {
         EXPECT_EQ(project.name, "Their name");
         EXPECT_TRUE(project.screenplay_mode);
       }},
      {model::ProjectFileKind::fields,
       [](model::Project& project) -> WorkspaceStatus {
         project.fields.push_back(model::FieldSchema{"mood", "Mood", model::FieldKind::text()});
         return {};
       },
       [](model::Project& project) -> WorkspaceStatus {
         project.fields.push_back(model::FieldSchema{"place", "Place", model::FieldKind::text()});
         return {};
       },
       [](const model::Project& project) {
         auto has = [&](std::string_view key) {
           return std::any_of(project.fields.begin(), project.fields.end(),
                              [&](const model::FieldSchema& field) { return field.key == key; });
         };
         EXPECT_TRUE(has("mood"));
         EXPECT_TRUE(has("place"));
       }},
  };
}

class OutsideChangesTest : public WorkspaceTest {
 protected:
  // The other instance: its own store, its own history origin, its own sessions.
  std::shared_ptr<Workspace> other_instance() {
    std::shared_ptr<store::ProjectStore> store =
        store::make_project_store(std::make_shared<platform::testing::FolderTrash>(trash_files()));
    auto recorder = std::make_shared<history::ProjectHistoryStore>("origin_OOOOOOOOOOOOOO", history::HistoryCaching::on,
                                                                   store::history_index_connections(store));
    return new_workspace(store, recorder);
  }

  // A project with a card "Ours" on its first board and one saved filter, open here and in the
  // other instance.
  fs::path shared_project(Workspace& other) {
    const fs::path root = create("Novel");
    EXPECT_EQ(outcome(workspace_->run_change("main", outside_placed_card("Ours"), ChangeOptions::recorded("Create card"))),
              "ok");
    EXPECT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
      project.filters.push_back(model::SavedFilter{model::new_record_id(), "Filter", {}});
      return {};
    }, ChangeOptions::recorded("Create filter"))), "ok");
    EXPECT_EQ(outcome(other.open_project_session("main", root)), "ok");
    return root;
  }
};

// Every kind of record file the sessions hold: the other instance's change of a file of that
// kind is in the folder and in this window's answer after this instance changes the same file;
// nothing of it is written over.
TEST_F(OutsideChangesTest, AChangeFromAnotherInstanceIsTakenInBeforeEveryRecordFileIsWritten) {
  const std::vector<OutsideCase> cases = outside_cases();
  for (const store::RecordFiles& files : store::kRecordFiles) {
    SCOPED_TRACE(std::string(model::kReadBudgets[static_cast<std::size_t>(files.kind)].name));
    auto found = std::find_if(cases.begin(), cases.end(), [&](const OutsideCase& c) { return c.kind == files.kind; });
    ASSERT_NE(found, cases.end()) << "no outside change for this kind of record file";
    for (const bool aligned : {false, true}) {
      SCOPED_TRACE(aligned ? "aligned change" : "recorded change");
      std::shared_ptr<Workspace> other = other_instance();
      const fs::path root = shared_project(*other);
      ASSERT_EQ(outcome(other->run_change("main", found->theirs, ChangeOptions::recorded("Theirs"))), "ok");

      WorkspaceResult<WorkspaceState> ours = workspace_->run_change(
          "main", found->ours, aligned ? ChangeOptions::aligned() : ChangeOptions::recorded("Ours"));
      ASSERT_EQ(outcome(ours), "ok");
      found->both_kept(on_disk(root));
      found->both_kept(real_store_->load_project(root).value());
      model::Project answered = open_state(*ours).project();
      ASSERT_EQ(outcome(real_store_->hydrate_card_bodies(root, answered)), "ok");
      found->both_kept(answered);

      // The other instance in turn takes in this one's change before writing again.
      ASSERT_EQ(outcome(other->run_change("main", [](model::Project& project) -> WorkspaceStatus {
        project.boards.front().name = "Plot";
        return {};
      }, ChangeOptions::recorded("Rename board"))), "ok");
      found->both_kept(on_disk(root));
      EXPECT_EQ(on_disk(root).boards.front().name, "Plot");

      other->close_project_session("main");
      workspace_->close_project_session("main");
      fs::remove_all(root);
    }
  }
}

// Every kind a project file can be of is marked (the sessions hold it) or named as one no session
// holds; a kind added to the table without either fails here by its name.
TEST_F(OutsideChangesTest, EveryKindOfProjectFileIsMarkedOrNamedAsHeldByNoSession) {
  for (const model::ReadBudget& budget : model::kReadBudgets) {
    SCOPED_TRACE(std::string(budget.name));
    const bool marked = std::any_of(std::begin(store::kRecordFiles), std::end(store::kRecordFiles),
                                    [&](const store::RecordFiles& files) { return files.kind == budget.kind; });
    const bool unmarked = std::find(std::begin(store::kUnmarkedKinds), std::end(store::kUnmarkedKinds), budget.kind) !=
                          std::end(store::kUnmarkedKinds);
    EXPECT_NE(marked, unmarked);
  }
}

// Undo and redo would write their step over the outside change: it is taken in instead, the
// author is told, and the next undo steps back from it.
TEST_F(OutsideChangesTest, UndoAfterAnOutsideChangeTakesItInAndUndoesNothing) {
  std::shared_ptr<Workspace> other = other_instance();
  const fs::path root = shared_project(*other);
  ASSERT_EQ(outcome(other->run_change("main", outside_placed_card("Theirs"), ChangeOptions::recorded("Theirs"))), "ok");

  EXPECT_EQ(outcome(workspace_->undo_project("main")), moved_from_outside_text(/*forward=*/false));
  EXPECT_TRUE(outside_on_first_board(on_disk(root), "Theirs"));
  EXPECT_TRUE(outside_on_first_board(on_disk(root), "Ours"));
  EXPECT_TRUE(outside_on_first_board(project_of("main"), "Theirs"));
  EXPECT_THAT(outside_operation_labels(root), Contains("External project changes"));
  // With the folder as it is, undo works again.
  EXPECT_EQ(outcome(workspace_->undo_project("main")), "ok");
  other->close_project_session("main");
}

// The folder moved away, or replaced by another project at the same path: the window is told
// so, keeps its project, and nothing is written at the path.
TEST_F(OutsideChangesTest, AFolderGoneOrReplacedIsNamedAndNothingIsWrittenThere) {
  struct Case {
    std::string what;
    bool replaced;
  };
  for (const Case& gone : {Case{"moved", false}, Case{"replaced", true}}) {
    SCOPED_TRACE(gone.what);
    const fs::path root = create("Novel");
    ASSERT_EQ(outcome(workspace_->run_change("main", outside_placed_card("Ours"), ChangeOptions::recorded("Create card"))),
              "ok");
    const model::Project shown = project_of("main");
    const fs::path moved = projects() / "Moved";
    fs::rename(root, moved);
    std::map<std::string, std::string> replacing;
    if (gone.replaced) {
      std::shared_ptr<Workspace> other = other_instance();
      ASSERT_EQ(outcome(create_project(*other, "main", projects(), "Novel", std::nullopt)), "ok");
      other->close_project_session("main");
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) replacing[entry.path().string()] = read_text(entry.path());
      }
    }
    const std::string told = gone.replaced ? folder_replaced_text(root) : folder_gone_text(root);

    EXPECT_EQ(outcome(workspace_->run_change("main", outside_placed_card("Lost"), ChangeOptions::recorded("Create card"))),
              told);
    EXPECT_EQ(outcome(workspace_->run_change("main", outside_placed_card("Lost"), ChangeOptions::aligned())), told);
    EXPECT_EQ(outcome(workspace_->undo_project("main")), told);
    EXPECT_EQ(project_of("main"), shown);
    if (gone.replaced) {
      std::map<std::string, std::string> now;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) now[entry.path().string()] = read_text(entry.path());
      }
      EXPECT_EQ(now, replacing);
    } else {
      EXPECT_FALSE(fs::exists(root));
    }
    workspace_->close_project_session("main");
    fs::remove_all(root);
    fs::remove_all(moved);
  }
}

// An editor's save of a card that was changed elsewhere since the editor last had it: for every
// part of a card the other instance changes and every part the editor changes, the save writes
// only the editor's part, the other one stands in the folder and in the answer, and where both
// changed the same part the editor's words win and the save says so.
TEST_F(OutsideChangesTest, AnEditorsSaveWritesOnlyThePartsItChangedOverAChangeFromAnotherInstance) {
  // How one side changes each part; the fields are changed value by value, so that a value each
  // side sets apart stands beside the other.
  const std::map<std::string_view, std::function<void(records::CardText&, const std::string&)>> edits = {
      {"title", [](records::CardText& text, const std::string& who) { text.title = "Harbour " + who; }},
      {"body", [](records::CardText& text, const std::string& who) { text.body += " " + who + " wrote."; }},
      {"fields",
       [](records::CardText& text, const std::string& who) {
         text.fields.insert_or_assign(who == "theirs" ? "mood" : "place", model::FieldValue(who));
       }},
  };
  const records::CardText base{"Harbour", "The boat came in.", {{"mood", model::FieldValue(std::string("calm"))}}};
  const auto& names = json::EnumDecl<records::CardPart>::names;
  for (std::size_t theirs_part = 0; theirs_part < names.size(); ++theirs_part) {
    for (std::size_t ours_part = 0; ours_part < names.size(); ++ours_part) {
      SCOPED_TRACE(std::string("theirs: ") + std::string(names[theirs_part]) + ", ours: " + std::string(names[ours_part]));
      const auto their_edit = edits.find(names[theirs_part]);
      ASSERT_NE(their_edit, edits.end()) << "no change of this part of a card";
      const auto our_edit = edits.find(names[ours_part]);
      std::shared_ptr<Workspace> other = other_instance();
      const fs::path root = shared_project(*other);
      const std::string id = outside_card_titled(project_of("main"), "Ours")->id;
      ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
        project.fields.push_back(model::FieldSchema{"mood", "Mood", model::FieldKind::text()});
        project.fields.push_back(model::FieldSchema{"place", "Place", model::FieldKind::text()});
        return {};
      }, ChangeOptions::recorded("Fields"))), "ok");
      ASSERT_EQ(outcome(update_card(*workspace_, "main", id, base.title, base.body, base.fields)), "ok");
      records::CardText theirs = base;
      their_edit->second(theirs, "theirs");
      ASSERT_EQ(outcome(update_card(*other, "main", id, theirs.title, theirs.body, theirs.fields)), "ok");

      records::CardText ours = base;
      our_edit->second(ours, "ours");
      std::optional<records::CardChangedElsewhere> met;
      ASSERT_EQ(outcome(update_card(*workspace_, "main", id, ours.title, ours.body, ours.fields, &base, &met)), "ok");

      // Each part as the side that changed it left it; the editor's where both did.
      records::CardText wanted = base;
      their_edit->second(wanted, "theirs");
      our_edit->second(wanted, "ours");
      if (theirs_part == ours_part && names[ours_part] != "fields") wanted = ours;
      const model::Project disk = on_disk(root);
      const model::Card* saved = disk.card_by_id(id);
      ASSERT_NE(saved, nullptr);
      EXPECT_EQ((records::CardText{saved->title.str(), saved->body.str(), saved->fields}), wanted);
      ASSERT_TRUE(met.has_value());
      EXPECT_EQ(met->card, wanted);
      const std::vector<records::CardPart> kept =
          theirs_part == ours_part && names[ours_part] != "fields" ? std::vector{static_cast<records::CardPart>(ours_part)}
                                                                   : std::vector<records::CardPart>{};
      EXPECT_EQ(met->kept, kept);
      EXPECT_THAT(outside_operation_labels(root), Contains("External project changes"));
      other->close_project_session("main");
      workspace_->close_project_session("main");
      fs::remove_all(root);
    }
  }
}

// The same value of a field changed on both sides is the editor's, and the save says so; an
// editor that changed nothing since its base writes nothing, and a save with nothing changed
// elsewhere tells nothing.
TEST_F(OutsideChangesTest, OneFieldChangedOnBothSidesIsTheEditorsAndAnUntouchedCardTellsNothing) {
  std::shared_ptr<Workspace> other = other_instance();
  const fs::path root = shared_project(*other);
  const std::string id = outside_card_titled(project_of("main"), "Ours")->id;
  const records::CardText base{"Ours", "", {}};
  std::optional<records::CardChangedElsewhere> met;
  ASSERT_EQ(outcome(update_card(*workspace_, "main", id, "Ours", "Words.", {}, &base, &met)), "ok");
  EXPECT_FALSE(met.has_value());

  const records::CardText saved{"Ours", "Words.", {}};
  ASSERT_EQ(outcome(update_card(*other, "main", id, "Ours", "Words.", {{"mood", model::FieldValue(std::string("grim"))}})),
            "ok");
  ASSERT_EQ(outcome(update_card(*workspace_, "main", id, "Ours", "Words.", {}, &saved, &met)), "ok");
  ASSERT_TRUE(met.has_value());
  EXPECT_TRUE(met->kept.empty());
  EXPECT_EQ(on_disk(root).card_by_id(id)->fields, model::CardFields({{"mood", model::FieldValue(std::string("grim"))}}));

  ASSERT_EQ(outcome(update_card(*other, "main", id, "Ours", "Words.", {{"mood", model::FieldValue(std::string("calm"))}})),
            "ok");
  const records::CardText grim{"Ours", "Words.", {{"mood", model::FieldValue(std::string("grim"))}}};
  ASSERT_EQ(outcome(update_card(*workspace_, "main", id, "Ours", "Words.", {{"mood", model::FieldValue(std::string("bright"))}},
                                &grim, &met)),
            "ok");
  ASSERT_TRUE(met.has_value());
  EXPECT_EQ(met->kept, std::vector{records::CardPart::fields});
  EXPECT_EQ(on_disk(root).card_by_id(id)->fields, model::CardFields({{"mood", model::FieldValue(std::string("bright"))}}));
  other->close_project_session("main");
}

}  // namespace
}  // namespace norvi::workspace
