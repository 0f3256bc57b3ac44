// Reopening a project through the real store and history: a folder whose history does not know
// this installation, one whose recorded state and files must agree after the program's own
// writes, and one with damaged history files. Folders are compared by listing and hashing them.

#include <map>

#include "core/records/project_wire_project.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "store/store_files.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/filter_ops.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kReceiverOrigin = "origin_RRRRRRRRRRRRRR";

// Every file of the project folder outside its history and search index: relative path ->
// digest of the bytes.
std::map<std::string, std::string> folder_digest(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (relative.starts_with(".norvi/history/") || relative.starts_with(".norvi/search.sqlite")) continue;
    files.emplace(relative, history::sha256_hex(read_text(entry.path())));
  }
  return files;
}

// The card files only.
std::map<std::string, std::string> card_digest(const fs::path& root) {
  std::map<std::string, std::string> cards;
  for (const auto& [path, digest] : folder_digest(root)) {
    if (path.starts_with("cards/")) cards.emplace(path, digest);
  }
  return cards;
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::size_t operation_count(const fs::path& root) { return files_in(root / ".norvi/history/operations").size(); }

std::vector<std::string> operation_labels(const fs::path& root) {
  std::vector<std::string> labels;
  for (const fs::path& path : files_in(root / ".norvi/history/operations")) {
    auto operation = history::load_history_operation(path);
    labels.push_back(operation.ok() ? operation->label : "unreadable");
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

class HistoryReopenTest;

// How a history comes to hold no cursor of the installation that opens it.
struct Trigger {
  std::string what;
  // Prepares the folder written by this installation and answers the folder to open and the
  // origin the program then runs as.
  std::function<std::pair<fs::path, std::string>(HistoryReopenTest&, const fs::path&)> apply;
};

class HistoryReopenTest : public WorkspaceTest {
 public:
  using WorkspaceTest::create;
  using WorkspaceTest::projects;
  using WorkspaceTest::workspace_;
  fs::path base_folder() const { return base_; }

  // A restart of the program as the installation with `origin`: a new history store (nothing
  // remembered in memory) and a new workspace.
  void restart(const std::string& origin = kOriginId) {
    workspace_.reset();
    recorder_ = std::make_shared<HookedRecorder>(history_store(origin));
    workspace_ = make_workspace();
  }

  WorkspaceState open(const fs::path& root) {
    WorkspaceResult<WorkspaceState> opened = workspace_->open_project_session("main", root);
    EXPECT_EQ(outcome(opened), "ok");
    return opened.ok() ? *opened : WorkspaceState{};
  }

  // A blank project with three cards and its board renamed, then the first card edited: its
  // newest step is the edit of "Harbour", five steps after the empty project it starts from.
  fs::path written_project(std::string_view name = "Saga") {
    const fs::path root = create(name);
    EXPECT_EQ(outcome(add_card("main", "Harbour", "The gulls cried.")), "ok");
    EXPECT_EQ(outcome(add_card("main", "Lighthouse", "The beam swept.")), "ok");
    EXPECT_EQ(outcome(add_card("main", "Anchor", "The chain ran out.")), "ok");
    EXPECT_EQ(outcome(rename_first_board("main", "Chapters")), "ok");
    const model::Card* harbour = find_card("main", "Harbour");
    EXPECT_NE(harbour, nullptr);
    if (harbour != nullptr) {
      EXPECT_EQ(outcome(workspace::update_card(*workspace_, "main", harbour->id, "Harbour", "The storm broke.", {})),
                "ok");
    }
    workspace_->close_project_session("main");
    return root;
  }

  const model::Card* find_card(std::string_view window, std::string_view title) {
    shown_ = project_of(window);
    for (const model::Card& card : shown_.cards) {
      if (card.title == title) return &card;
    }
    return nullptr;
  }

  // The body of the card with that title as its file holds it.
  std::string body_on_disk(const fs::path& root, std::string_view title) {
    for (const model::Card& card : on_disk(root).cards) {
      if (card.title == title) return card.body;
    }
    return "(no card " + std::string(title) + ")";
  }

  void remove_cursor_files(const fs::path& root) {
    for (const fs::path& path : files_in(root / ".norvi/history/cursors")) fs::remove(path);
  }

  // The project written afresh by this installation, then brought to the trigger's state: the
  // folder to open and the origin to open it as.
  std::pair<fs::path, std::string> written_under(const Trigger& trigger) {
    fs::remove_all(projects() / "Saga");
    fs::remove_all(base_ / "received");
    restart();
    return trigger.apply(*this, written_project());
  }

  model::Project shown_;
};

std::vector<Trigger> triggers() {
  return {
      {"a new computer or account", [](HistoryReopenTest&, const fs::path& root) {
         return std::pair{root, kReceiverOrigin};
       }},
      {"a cleaned cache folder", [](HistoryReopenTest& test, const fs::path& root) {
         fs::remove_all(test.base_folder() / "cache");
         return std::pair{root, history::load_origin_id()};
       }},
      {"a folder received from someone", [](HistoryReopenTest& test, const fs::path& root) {
         const fs::path received = test.base_folder() / "received" / "Saga";
         fs::create_directories(received.parent_path());
         fs::copy(root, received, fs::copy_options::recursive);
         return std::pair{received, kReceiverOrigin};
       }},
      {"a sync that skipped the cursors", [](HistoryReopenTest& test, const fs::path& root) {
         test.remove_cursor_files(root);
         return std::pair{root, kOriginId};
       }},
  };
}

TEST_F(HistoryReopenTest, AHistoryWithoutThisInstallationsCursorContinuesFromItsNewestStep) {
  for (const Trigger& trigger : triggers()) {
    SCOPED_TRACE(trigger.what);
    const auto [root, origin] = written_under(trigger);
    const auto cards = card_digest(root);
    const std::size_t steps = operation_count(root);

    // Opened unchanged: no step is recorded and the files stay as they are.
    restart(origin);
    EXPECT_EQ(open_state(open(root)).history, (records::HistoryAvailability{true, false}));
    EXPECT_EQ(operation_count(root), steps);
    EXPECT_EQ(card_digest(root), cards);

    // The first undo takes back the newest step, the edit, and nothing else.
    WorkspaceResult<WorkspaceState> undone = workspace_->undo_project("main");
    ASSERT_EQ(outcome(undone), "ok");
    EXPECT_THAT(card_titles(open_state(*undone).project()), ::testing::UnorderedElementsAre("Harbour", "Lighthouse", "Anchor"));
    EXPECT_EQ(body_on_disk(root, "Harbour"), "The gulls cried.");
    EXPECT_EQ(body_on_disk(root, "Anchor"), "The chain ran out.");
    ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
    EXPECT_EQ(card_digest(root), cards);
    workspace_->close_project_session("main");
  }
}

TEST_F(HistoryReopenTest, AnOutsideEditFoundByANewInstallationIsOneStepAfterTheNewest) {
  for (const Trigger& trigger : triggers()) {
    SCOPED_TRACE(trigger.what);
    const auto [root, origin] = written_under(trigger);
    const auto cards_before = card_digest(root);

    // Another editor changes one card file.
    fs::path lighthouse;
    for (const auto& [path, digest] : cards_before) {
      if (read_text(root / path).find("The beam swept.") != std::string::npos) lighthouse = root / path;
    }
    ASSERT_FALSE(lighthouse.empty());
    std::string text = read_text(lighthouse);
    text.replace(text.find("The beam swept."), 15, "The beam went dark.");
    write_text(lighthouse, text);
    const auto cards_edited = card_digest(root);

    restart(origin);
    open(root);
    EXPECT_EQ(operation_labels(root).size(), 6u);
    EXPECT_THAT(operation_labels(root), ::testing::Contains("External project changes"));

    // Undo takes back the outside edit alone; the one after it, the program's own edit.
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(card_digest(root), cards_before);
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(body_on_disk(root, "Harbour"), "The gulls cried.");
    EXPECT_EQ(body_on_disk(root, "Lighthouse"), "The beam swept.");
    EXPECT_EQ(body_on_disk(root, "Anchor"), "The chain ran out.");
    ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
    ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
    EXPECT_EQ(card_digest(root), cards_edited);
    workspace_->close_project_session("main");
  }
}

TEST_F(HistoryReopenTest, WithNoUsableStepTheFolderAsFoundIsTheFirstState) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> damage;
  };
  const std::vector<Case> cases = {
      {"no steps", [](const fs::path& root) {
         for (const fs::path& path : files_in(root / ".norvi/history/operations")) fs::remove(path);
       }},
      {"torn steps", [](const fs::path& root) {
         for (const fs::path& path : files_in(root / ".norvi/history/operations")) write_text(path, "{\"id\": ");
       }},
      {"no blobs", [](const fs::path& root) {
         for (const fs::path& path : files_in(root / ".norvi/history/blobs")) fs::remove(path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(projects() / "Saga");
    restart();
    const fs::path root = written_project();
    c.damage(root);
    const auto files = folder_digest(root);
    const std::size_t steps = operation_count(root);

    restart(kReceiverOrigin);
    EXPECT_EQ(open_state(open(root)).history, (records::HistoryAvailability{false, false}));
    EXPECT_EQ(operation_count(root), steps);
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(folder_digest(root), files);
    EXPECT_THAT(card_titles(project_of("main")), ::testing::UnorderedElementsAre("Harbour", "Lighthouse", "Anchor"));

    // Reopened again: still nothing recorded, nothing to undo.
    workspace_->close_project_session("main");
    restart(kReceiverOrigin);
    EXPECT_EQ(open_state(open(root)).history, (records::HistoryAvailability{false, false}));
    EXPECT_EQ(operation_count(root), steps);
    workspace_->close_project_session("main");
  }
}


// The operation the installation's cursor stands on.
history::HistoryOperation newest_step(const fs::path& root) {
  auto cursor = history::read_current_cursor(kOriginId, root);
  EXPECT_TRUE(cursor.ok() && cursor->operation_id);
  if (!cursor.ok() || !cursor->operation_id) return {};
  auto operation = history::read_operation(root, *cursor->operation_id);
  EXPECT_TRUE(operation.ok());
  return operation.ok() ? *operation : history::HistoryOperation{};
}

fs::path operation_file(const fs::path& root, const std::string& id) {
  for (const fs::path& path : files_in(root / ".norvi/history/operations")) {
    if (path.filename().string().ends_with("-" + id + ".json")) return path;
  }
  return {};
}

TEST_F(HistoryReopenTest, ADamagedHistoryFileOpensTheCardsAndNamesItselfWhenAStepNeedsIt) {
  struct Case {
    std::string what;
    // Damages the folder and answers the text the refusal must hold.
    std::function<std::string(const fs::path&, const history::HistoryOperation&)> damage;
    bool refused_on_edit = false;  // else on undo
  };
  const std::vector<Case> cases = {
      {"the state before the newest step is missing", [](const fs::path& root, const history::HistoryOperation& newest) {
         const fs::path blob = history::blob_file_path(root, newest.before_blob);
         fs::remove(blob);
         return "cannot read project history: " + blob.string() + ": No such file or directory";
       }},
      {"the state before the newest step is truncated", [](const fs::path& root, const history::HistoryOperation& newest) {
         const fs::path blob = history::blob_file_path(root, newest.before_blob);
         const std::string bytes = read_text(blob);
         write_text(blob, bytes.substr(0, bytes.size() / 2));
         return "cannot read project history: " + blob.string() + ": ";
       }},
      {"the newest step's file is truncated", [](const fs::path& root, const history::HistoryOperation& newest) {
         const fs::path file = operation_file(root, newest.id);
         const std::string bytes = read_text(file);
         write_text(file, bytes.substr(0, bytes.size() / 2));
         return "project history is malformed: " + file.string() + ": ";
       }},
      {"the newest step's file is missing", [](const fs::path& root, const history::HistoryOperation& newest) {
         fs::remove(operation_file(root, newest.id));
         return "project history is malformed: operation " + newest.id + " is missing";
       }},
      {"the format marker is truncated", [](const fs::path& root, const history::HistoryOperation&) {
         const fs::path marker = root / ".norvi/history/format-v3.json";
         write_text(marker, "{\"vers");
         return "project history is malformed: " + marker.string() + ": ";
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(projects() / "Saga");
    restart();
    const fs::path root = written_project();
    const std::string expected = c.damage(root, newest_step(root));
    const auto files = folder_digest(root);

    restart();
    const WorkspaceState opened = open(root);
    EXPECT_THAT(card_titles(open_state(opened).project()), ::testing::UnorderedElementsAre("Harbour", "Lighthouse", "Anchor"));
    EXPECT_EQ(folder_digest(root), files);

    WorkspaceResult<WorkspaceState> refused = WorkspaceError::message("not run");
    if (c.refused_on_edit) {
      const model::Card* harbour = find_card("main", "Harbour");
      ASSERT_NE(harbour, nullptr);
      refused = workspace::update_card(*workspace_, "main", harbour->id, "Harbour", "The tide turned.", {});
    } else {
      refused = workspace_->undo_project("main");
    }
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.message(), ::testing::StartsWith(expected));
    // Nothing was written for the refused step.
    EXPECT_EQ(folder_digest(root), files);
    EXPECT_THAT(card_titles(project_of("main")), ::testing::UnorderedElementsAre("Harbour", "Lighthouse", "Anchor"));
    workspace_->close_project_session("main");
  }
}

TEST_F(HistoryReopenTest, ReopeningAfterTheProgramsOwnWritesRecordsNothing) {
  struct Case {
    std::string what;
    std::function<void(HistoryReopenTest&)> make;  // creates "Saga" in the window "main"
  };
  const std::vector<Case> cases = {
      {"a blank project", [](HistoryReopenTest& test) { test.create("Saga"); }},
      {"the novel template", [](HistoryReopenTest& test) { test.create("Saga", "shipped:Novel"); }},
      {"the short story template", [](HistoryReopenTest& test) { test.create("Saga", "shipped:Short story"); }},
      {"the screenplay template", [](HistoryReopenTest& test) { test.create("Saga", "shipped:Screenplay"); }},
      {"the nonfiction template", [](HistoryReopenTest& test) { test.create("Saga", "shipped:Nonfiction"); }},
      {"the tutorial", [](HistoryReopenTest& test) {
         EXPECT_EQ(outcome(create_tutorial_project(*test.workspace_, "main", test.projects(), "Saga", tutorial_seed())),
                   "ok");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(projects() / "Saga");
    restart();
    c.make(*this);
    const fs::path root = projects() / "Saga";

    // Reopened as it was made, then after the usual work: cards added out of name order, a body
    // ending in blank lines, a board and a saved filter.
    for (int session = 0; session < 2; ++session) {
      workspace_->close_project_session("main");
      const auto files = folder_digest(root);
      const auto labels = operation_labels(root);
      for (int reopening = 0; reopening < 3; ++reopening) {
        SCOPED_TRACE("session " + std::to_string(session) + ", reopening " + std::to_string(reopening));
        restart();
        const records::HistoryAvailability flags = open_state(open(root)).history;
        EXPECT_EQ(operation_labels(root), labels);
        EXPECT_EQ(flags.can_undo, !labels.empty());
        EXPECT_FALSE(flags.can_redo);
        workspace_->close_project_session("main");
        EXPECT_EQ(folder_digest(root), files);
      }
      if (session == 1) break;
      restart();
      open(root);
      ASSERT_EQ(outcome(add_card("main", "Zebra", "Stripes.")), "ok");
      ASSERT_EQ(outcome(add_card("main", "Apple", "Red.")), "ok");
      const model::Card* zebra = find_card("main", "Zebra");
      ASSERT_NE(zebra, nullptr);
      ASSERT_EQ(outcome(workspace::update_card(*workspace_, "main", zebra->id, "Zebra",
                                               "Stripes, black and white.  \n\n\n", {})),
                "ok");
      ASSERT_EQ(outcome(create_board(*workspace_, "main", "Atlas", std::nullopt)), "ok");
      ASSERT_EQ(outcome(create_filter(*workspace_, "main", "All", {})), "ok");
    }

    // The first undo after a restart takes back the last step the author made.
    restart();
    open(root);
    const std::size_t filters = project_of("main").filters.size();
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(project_of("main").filters.size(), filters - 1);
    workspace_->close_project_session("main");
  }
}

// The card file whose text holds `text`.
fs::path card_file_holding(const fs::path& root, std::string_view text) {
  for (const fs::path& path : files_in(root / "cards")) {
    if (read_text(path).find(text) != std::string::npos) return path;
  }
  ADD_FAILURE() << "no card file holds " << text;
  return {};
}

// Rewrites the file in place with `to` for `from` (as long), its modification time put back
// when `keep_time`.
void rewrite_in_place(const fs::path& path, std::string_view from, std::string_view to, bool keep_time) {
  ASSERT_EQ(from.size(), to.size());
  const auto time = fs::last_write_time(path);
  std::string text = read_text(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), to);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (keep_time) fs::last_write_time(path, time);
}

// Files written long enough ago to be trusted by their stamps, as a folder opened again days
// later; put back when the test ends.
struct SettledFiles {
  SettledFiles() { settle(true); }
  ~SettledFiles() { settle(false); }
  static void settle(bool settled) { store::set_stamp_clock_offset_for_testing(settled ? 10 * store::kStampSettleNs : 0); }
};

// Reopened through the record of the card files' stamps: a card file rewritten behind the
// program's back in the same size, with its modification time put back or not, just now or
// long enough ago, is read as it is and recorded as a step of outside changes; the record then
// holds its new stamp, or none while the stamp cannot be trusted.
TEST_F(HistoryReopenTest, ACardFileRewrittenBehindTheProgramsBackIsSeenWhateverItsTimes) {
  const fs::path root = written_project();
  SettledFiles settled;
  restart();
  open(root);
  workspace_->close_project_session("main");
  auto recorded = history::read_card_object_record(root);
  ASSERT_EQ(outcome(recorded), "ok");
  EXPECT_EQ(recorded->size(), 3u);

  struct Case {
    std::string what;
    bool keep_time;
    bool settled;
    std::string body;  // as long as the one before
  };
  const std::vector<Case> cases = {
      {"its time put back, within the settle window", true, false, "The storm ended."},
      {"its time put back, long ago", true, true, "The storm waned."},
      {"another time, long ago", false, true, "The storm raged."},
      {"another time, within the settle window", false, false, "The storm eased."},
  };
  std::string body = "The storm broke.";
  std::size_t steps = operation_count(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& next = c.body;
    ASSERT_NO_FATAL_FAILURE(rewrite_in_place(card_file_holding(root, body), body, next, c.keep_time));
    SettledFiles::settle(c.settled);
    restart();
    open(root);
    const model::Card* harbour = find_card("main", "Harbour");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(std::string(harbour->body_excerpt), next);
    EXPECT_EQ(operation_count(root), ++steps);
    const std::string id = harbour->id.str();
    workspace_->close_project_session("main");
    auto now = history::read_card_object_record(root);
    ASSERT_EQ(outcome(now), "ok");
    EXPECT_EQ(now->contains(id), c.settled);
    // The step holds what the file held before: undone, the file holds it again.
    restart();
    open(root);
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
    EXPECT_EQ(body_on_disk(root, "Harbour"), body);
    ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
    EXPECT_EQ(body_on_disk(root, "Harbour"), next);
    workspace_->close_project_session("main");
    SettledFiles::settle(true);
    body = next;
  }
}

// The project as a load that keeps nothing reads it, summarised as a session holds it.
model::Project read_afresh(const fs::path& root) {
  auto loaded = store::make_project_store(nullptr, {}, nullptr, store::StoreCaching::off)->load_project(root);
  EXPECT_EQ(outcome(loaded), "ok");
  if (!loaded) return {};
  model::Project project = std::move(loaded).value();
  records::summarize_cards(project);
  return project;
}

// Closed and opened again in the same program, the folder changed behind its back between the
// two: the opening answers what a load keeping nothing reads, and the history records one step
// of outside changes for a change of the project and none for an untouched folder or a file
// renamed alone.
TEST_F(HistoryReopenTest, AFolderChangedBetweenCloseAndOpenOpensAsAFreshLoadReadsIt) {
  const fs::path root = written_project();
  SettledFiles settled;
  restart();
  open(root);
  workspace_->close_project_session("main");

  struct Case {
    std::string what;
    std::function<void(const fs::path&)> change;  // none: the folder is left as it is
    bool step;                                    // the project changed: one step recorded
  };
  const std::vector<Case> cases = {
      {"nothing changed", nullptr, false},
      {"a card file rewritten in place, its time put back",
       [](const fs::path& folder) {
         rewrite_in_place(card_file_holding(folder, "The storm broke."), "The storm broke.", "The storm ended.", true);
       },
       true},
      {"a card file rewritten with a longer body",
       [](const fs::path& folder) {
         const fs::path path = card_file_holding(folder, "The beam swept.");
         std::string text = read_text(path);
         text.replace(text.find("The beam swept."), 15, "The beam swept over the rocks.");
         std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
       },
       true},
      {"a card file renamed",
       [](const fs::path& folder) {
         const fs::path path = card_file_holding(folder, "The chain ran out.");
         fs::rename(path, folder / "cards" / "Renamed anchor.md");
       },
       false},
      {"a card file removed",
       [](const fs::path& folder) { fs::remove(card_file_holding(folder, "The chain ran out.")); }, true},
      {"a board file edited",
       [](const fs::path& folder) {
         for (const fs::path& path : files_in(folder / "boards")) {
           std::string text = read_text(path);
           const std::size_t at = text.find("\"Chapters\"");
           if (at == std::string::npos) continue;
           text.replace(at, 10, "\"Sections\"");
           std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
         }
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t steps = operation_count(root);
    if (c.change) {
      ASSERT_NO_FATAL_FAILURE(c.change(root));
    }
    open(root);
    EXPECT_EQ(project_of("main"), read_afresh(root));
    EXPECT_EQ(operation_count(root), steps + (c.step ? 1 : 0));
    workspace_->close_project_session("main");
  }
}

// A copy of the folder whose card files have the original's names, sizes and times, with one
// of them rewritten so, is read as it is: the copy records the change, the original none.
TEST_F(HistoryReopenTest, ACopiedFolderIsNeverTakenForTheOriginal) {
  const fs::path root = written_project();
  SettledFiles settled;
  restart();
  open(root);
  workspace_->close_project_session("main");
  const std::size_t steps = operation_count(root);

  const fs::path copy = base_folder() / "copies" / "Saga";
  fs::create_directories(copy.parent_path());
  fs::copy(root, copy, fs::copy_options::recursive);
  for (const fs::path& path : files_in(root / "cards")) {
    fs::last_write_time(copy / "cards" / path.filename(), fs::last_write_time(path));
  }
  ASSERT_NO_FATAL_FAILURE(
      rewrite_in_place(card_file_holding(copy, "The storm broke."), "The storm broke.", "The storm ended.", true));
  restart();
  open(copy);
  const model::Card* harbour = find_card("main", "Harbour");
  ASSERT_NE(harbour, nullptr);
  EXPECT_EQ(std::string(harbour->body_excerpt), "The storm ended.");
  EXPECT_EQ(operation_count(copy), steps + 1);
  workspace_->close_project_session("main");

  restart();
  open(root);
  harbour = find_card("main", "Harbour");
  ASSERT_NE(harbour, nullptr);
  EXPECT_EQ(std::string(harbour->body_excerpt), "The storm broke.");
  EXPECT_EQ(operation_count(root), steps);
  workspace_->close_project_session("main");
}

}  // namespace
}  // namespace norvi::workspace
