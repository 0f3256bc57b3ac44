// The change road hands one description of what changed to the store and the history; a store
// and history that find the change themselves by comparing must write the very same folder.
// Every script runs on two copies of one project side by side: one window saves and records
// from the description, the other has the description dropped before the store and the
// history see it.

#include <set>
#include <tuple>

#include "history/files/history_files.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/field_ops.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;

constexpr std::string_view kDescribed = "main";
constexpr std::string_view kCompared = "project-cccccccccc";

// Every file of the folder with its bytes, but for the history, the search index and the files
// that hold when they were written (the writing activity, the windows' session).
std::map<std::string, std::string> project_file_texts(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (!entry.is_regular_file() || relative.starts_with(".norvi/history") || relative.starts_with(".norvi/search") ||
        relative == ".norvi/word-count.json" || relative == ".norvi/ui-session.json") {
      continue;
    }
    files[relative] = read_text(entry.path());
  }
  return files;
}

// The history as far as it does not depend on when and under which random ids it was written:
// the stored blobs (named by their content), each step's label and states, and where the
// cursor stands.
struct HistoryView {
  std::set<std::string> blobs;
  std::vector<std::tuple<std::string, std::string, std::string>> steps;  // label, before, after; sorted
  std::optional<std::string> cursor_after;                              // the cursor's step's state after
  std::optional<std::string> aligned;
  std::size_t redo = 0;
};

HistoryView history_view(const fs::path& root) {
  HistoryView view;
  for (const auto& entry : fs::recursive_directory_iterator(history::history_blobs_dir(root))) {
    if (entry.is_regular_file()) view.blobs.insert(entry.path().filename().string());
  }
  auto operations = history::list_operations(root);
  EXPECT_EQ(outcome(operations), "ok");
  std::map<std::string, std::string> after_of;
  for (const records::HistoryOperation& operation : *operations) {
    view.steps.emplace_back(operation.label, operation.before_blob, operation.after_blob);
    after_of[operation.id] = operation.after_blob;
  }
  std::sort(view.steps.begin(), view.steps.end());
  auto cursor = history::read_current_cursor(kOriginId, root);
  EXPECT_EQ(outcome(cursor), "ok");
  if (cursor->operation_id) view.cursor_after = after_of.at(*cursor->operation_id);
  view.aligned = cursor->aligned_blob;
  view.redo = cursor->redo_operation_ids.size();
  return view;
}

class ChangeDescriptionTest : public WorkspaceTest {
 protected:
  // The project made in one window and copied, history included, to be opened in the other.
  void SetUp() override {
    WorkspaceTest::SetUp();
    described_root_ = create("Novel", std::nullopt, kDescribed);
    ASSERT_EQ(outcome(add_card(kDescribed, "Seed", "The first words.")), "ok");
    compared_root_ = projects() / "Copy";
    fs::copy(described_root_, compared_root_, fs::copy_options::recursive);
    // Both windows hold the project as read from its files.
    ASSERT_EQ(outcome(workspace_->open_project_session(kDescribed, described_root_)), "ok");
    ASSERT_EQ(outcome(workspace_->open_project_session(kCompared, compared_root_)), "ok");
  }

  // Runs the step in both windows, the second without descriptions, and checks that both
  // answered alike and left their folders and histories alike.
  template <class Step>
  void both_ways(const std::string& what, Step step) {
    SCOPED_TRACE(what);
    const std::string described = step(std::string(kDescribed), described_root_);
    store_->compare_changes = true;
    recorder_->compare_changes = true;
    const std::string compared = step(std::string(kCompared), compared_root_);
    store_->compare_changes = false;
    recorder_->compare_changes = false;
    EXPECT_EQ(described, compared);
    EXPECT_EQ(project_of(kDescribed), project_of(kCompared));
    EXPECT_EQ(history_of(kDescribed), history_of(kCompared));
    EXPECT_EQ(project_file_texts(described_root_), project_file_texts(compared_root_));
    const HistoryView one = history_view(described_root_);
    const HistoryView other = history_view(compared_root_);
    EXPECT_EQ(one.blobs, other.blobs);
    EXPECT_EQ(one.steps, other.steps);
    EXPECT_EQ(one.cursor_after, other.cursor_after);
    EXPECT_EQ(one.aligned, other.aligned);
    EXPECT_EQ(one.redo, other.redo);
  }

  // Both histories' states read back alike.
  void expect_states_read_alike() {
    const HistoryView view = history_view(described_root_);
    for (const auto& [label, before, after] : view.steps) {
      for (const std::string& blob : {before, after}) {
        auto one = history::materialize_snapshot(described_root_, blob);
        auto other = history::materialize_snapshot(compared_root_, blob);
        ASSERT_EQ(outcome(one), "ok") << label;
        ASSERT_EQ(outcome(other), "ok") << label;
        EXPECT_EQ(*one, *other) << label;
      }
    }
  }

  fs::path described_root_;
  fs::path compared_root_;
};

// A card of a fixed id, so that both copies hold the same one.
WorkspaceStatus add_fixed_card(model::Project& project, std::string id, std::string title, std::string body) {
  model::Card card = model::Card::with_title(std::move(title));
  card.id = std::move(id);
  card.set_body(std::move(body));
  model::Board& board = project.boards.front();
  board.append_card_to_column(card.id, board.columns.front().id);
  project.cards.push_back(std::move(card));
  return {};
}

TEST_F(ChangeDescriptionTest, ScriptedChangesWriteTheSameFolderAsComparing) {
  Workspace& workspace = *workspace_;
  const auto change = [&](std::string label, auto rule) {
    return [&workspace, label, rule](const std::string& window, const fs::path&) {
      return outcome(workspace.run_change(window, rule, ChangeOptions::recorded(label)));
    };
  };
  both_ways("a card added", change("Create card", [](model::Project& p) {
              return add_fixed_card(p, "card-harbour", "Harbour", "The gulls cried.");
            }));
  both_ways("a card edited", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::update_card(workspace, window, "card-harbour", "Harbour", "The gulls cried twice.", {}));
  });
  both_ways("the same card edited again (merged)", [&](const std::string& window, const fs::path&) {
    return outcome(
        workspace::update_card(workspace, window, "card-harbour", "Harbour", "The gulls cried at dawn.", {}));
  });
  both_ways("another card added", change("Create card", [](model::Project& p) {
              return add_fixed_card(p, "card-light", "Lighthouse", "The beam swept.");
            }));
  both_ways("a board renamed", [&](const std::string& window, const fs::path&) {
    return outcome(rename_first_board(window, "Plot"));
  });
  both_ways("cards reordered", change("Sort cards", [](model::Project& p) -> WorkspaceStatus {
              std::reverse(p.cards.begin(), p.cards.end());
              return {};
            }));
  both_ways("a saved filter added", change("Save filter", [](model::Project& p) -> WorkspaceStatus {
              p.filters.push_back(model::SavedFilter{"filter-drafts", "Drafts", {}});
              return {};
            }));
  both_ways("a field added", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::create_project_field(workspace, window, "Mood", model::FieldKind::text()));
  });
  both_ways("the settings changed", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::update_project_settings(workspace, window, "Novel", std::nullopt, true, true, "soft",
                                                      false, "narrow", std::nullopt, std::nullopt));
  });
  both_ways("a card and the project's name in one change", change("Edit card · Seed", [](model::Project& p) {
              p.cards.back().title = "Seedling";
              p.name = "Novel Two";
              return WorkspaceStatus{};
            }));
  both_ways("a card trashed", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::trash_card(workspace, window, "card-light"));
  });
  for (int i = 0; i < 3; ++i) {
    both_ways("undo", [&](const std::string& window, const fs::path&) { return outcome(workspace.undo_project(window)); });
  }
  both_ways("redo", [&](const std::string& window, const fs::path&) { return outcome(workspace.redo_project(window)); });
  both_ways("an edit after undo drops the redo list", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::update_card(workspace, window, "card-harbour", "Harbour", "The gulls slept.", {}));
  });
  both_ways("a card file changed outside, found on opening again", [&](const std::string& window,
                                                                       const fs::path& root) {
    for (const auto& entry : fs::directory_iterator(root / "cards")) {
      std::string text = read_text(entry.path());
      if (const std::size_t at = text.find("The gulls slept."); at != std::string::npos) {
        text.replace(at, 16, "The gulls flew off.");
        write_text(entry.path(), text);
      }
    }
    return outcome(workspace.open_project_session(window, root));
  });
  both_ways("an edit after the outside change", [&](const std::string& window, const fs::path&) {
    return outcome(workspace::update_card(workspace, window, "card-harbour", "Harbour", "The gulls came back.", {}));
  });
  both_ways("undo of the edit", [&](const std::string& window, const fs::path&) {
    return outcome(workspace.undo_project(window));
  });
  expect_states_read_alike();
  // The search index answers alike.
  auto found = workspace::search_cards(workspace, kDescribed, "gulls");
  auto found_too = workspace::search_cards(workspace, kCompared, "gulls");
  ASSERT_EQ(outcome(found), "ok");
  ASSERT_EQ(outcome(found_too), "ok");
  EXPECT_EQ(*found, *found_too);
}

}  // namespace
}  // namespace norvi::workspace
