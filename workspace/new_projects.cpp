// New projects (blank, from a shipped or a user template, the tutorial) and user templates.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "core/model/project_folder.hpp"
#include "core/model/templates.hpp"
#include "platform/files.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/paths.hpp"
#include "workspace/project_names.hpp"
#include "workspace/project_seed.hpp"
#include "workspace/side_files.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

namespace {

// A template id is one of these prefixes followed by a name: "user:Saga" stands for the folder
// Saga in the templates folder. list_templates puts the ids together and template_project takes
// them apart, so both must use the same constants.
constexpr std::string_view kShippedPrefix = "shipped:";
constexpr std::string_view kUserPrefix = "user:";

// shipped_project adds this to the end of the starter guide, whichever template is used.
constexpr std::string_view kClosingPointer =
    "\n"
    "Want a guided tour instead? Choose **Help \xE2\x86\x92 New Tutorial Project**.\n";

// The starter card of each shipped template, in the order the template list shows them.
struct StarterCard {
  // Has to equal the id that model::find_shipped_template knows, and has to begin with
  // kShippedPrefix, because list_templates cuts off that many characters to get the name it shows.
  std::string_view template_id;
  std::string_view title;
  std::string_view guide;
};

// A shipped template is listed only if it has an entry here, and template_project refuses one
// without an entry even when the model knows it. A new shipped template therefore needs both.
constexpr std::array<StarterCard, 4> kStarterCards{{
    {"shipped:Novel", "Scene 1 - Start Here",
     "# How to use this Novel template\n"
     "\n"
     "The **Story** board holds your manuscript: each column is a chapter and each card a scene.\n"
     "The **Settings**, **Characters** and **Notes** boards are ordinary boards for world-building;\n"
     "nothing on them goes into the manuscript.\n"
     "\n"
     "## Start writing\n"
     "\n"
     "1. Replace this guide with your opening scene.\n"
     "2. Use **+ New card** to add the next scene.\n"
     "3. Drag cards to reorder scenes or move them between chapters.\n"
     "4. Use **+ Add column** to start the next chapter.\n"
     "5. Open **Home** in the left navigation for more tips.\n"},
    {"shipped:Short story", "Start Here",
     "# How to use this Short story template\n"
     "\n"
     "- **Idea** collects premises, images and scraps worth keeping.\n"
     "- **Draft** holds the scenes you are writing.\n"
     "- **Polish** is for scenes that are ready for revision.\n"
     "\n"
     "Click a card to write in it, drag cards forward as they grow, and add columns whenever the\n"
     "story needs them. Replace or delete this guide when you are ready.\n"},
    {"shipped:Screenplay", "Start Here",
     "# How to use this Screenplay template\n"
     "\n"
     "Screenplay Mode is on, and the columns follow the three acts.\n"
     "\n"
     "- Write one scene per card; the card editor uses screenplay formatting.\n"
     "- Drag scenes within an act or between acts.\n"
     "- Use **+ Add column** for sequences or further acts.\n"
     "- Turn Screenplay Mode off under **View \xE2\x86\x92 Screenplay Mode**.\n"},
    {"shipped:Nonfiction", "Start Here",
     "# How to use this Nonfiction template\n"
     "\n"
     "The columns are a flow from research to revision:\n"
     "\n"
     "- **Research** gathers sources, quotes and notes.\n"
     "- **Outline** holds the structure of each section.\n"
     "- **Draft** is where sections are written.\n"
     "- **Revision** collects sections that are being revised.\n"
     "\n"
     "Open a card to write, drag cards forward as sections mature, and add columns as you need.\n"
     "Replace this guide with your first section.\n"},
}};

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run; null means that no entry has this id.
const StarterCard* find_starter_card(std::string_view template_id) {
  for (const StarterCard& starter : kStarterCards) {
    if (starter.template_id == template_id) return &starter;
  }
  return nullptr;
}

// A new project's parent folder must be whole and absolute: a relative one would be resolved
// against whatever folder the process happens to run in.
WorkspaceStatus check_parent_folder(const fs::path& parent) {
  if (Status usable = platform::check_target_path(parent.native(), "parent folder"); !usable) {
    return WorkspaceError::message(usable.message());
  }
  return {};
}

// A blank project: one Story board, its default board.
model::Project blank_project(std::string name) {
  model::Project project = model::Project::create(std::move(name));
  model::Board board = model::new_story_board();
  // The id is read before the board is moved into the project on the next line; afterwards `board`
  // no longer holds its value.
  project.default_board_id = board.id;
  project.boards.push_back(std::move(board));
  return project;
}

// A project from a shipped template: the Story board with the template's columns and its
// starter card, the template's fields, and for the novel its reference boards.
model::Project shipped_project(const model::ShippedTemplate& shipped, const StarterCard& starter, std::string name) {
  // The order matters in here: the columns must exist before the card can be placed in one, and
  // the ids of card and board are used before either is moved into the project.
  model::Project project = model::Project::create(std::move(name));
  model::Board board = model::new_story_board();
  // new_story_board may bring columns of its own; only the template's are to remain.
  board.columns.clear();
  std::vector<std::string> column_ids;
  for (const std::string& column : shipped.story_columns) {
    board.columns.push_back(model::Column::create(column));
    // Column::create gives each column its id, so the id is read back from the stored column. The
    // list keeps the order of story_columns, and the section tree built from it names exactly the
    // columns the board has.
    column_ids.push_back(board.columns.back().id);
  }
  board.sections = model::SectionNode::columns_root(std::move(column_ids));
  model::Card card = model::Card::with_title(starter.title);
  card.set_body(std::string(starter.guide) + std::string(kClosingPointer));
  // The starter card goes into the first column. This relies on the template naming at least one
  // story column, since front() needs a vector that is not empty.
  board.append_card_to_column(card.id, board.columns.front().id);
  project.cards.push_back(std::move(card));
  project.default_board_id = board.id;
  project.boards.push_back(std::move(board));
  if (shipped.screenplay_mode) project.screenplay_mode = true;
  model::default_project_fields(project, shipped.id);
  // Only this template gets further boards and the characters guide card; they come after the
  // Story board, which is already in the project and stays its default.
  if (shipped.id == "shipped:Novel") {
    model::template_boards(project);
    model::add_characters_guide_card(project);
  }
  return project;
}

// Gives the path only and does not create the folder: save_as_template makes it when the first
// template is saved. It is an error when the app folders are unknown or their local data path is
// empty, since "templates" alone would be a relative path.
WorkspaceResult<fs::path> user_templates_folder(const Workspace& workspace) {
  const std::optional<platform::AppFolders> folders = workspace.app_folders();
  const std::filesystem::path local = folders ? folders->local_data : fs::path();
  if (local.empty()) return WorkspaceError::message("could not locate the Norvi data folder");
  return local / "templates";
}

// Builds the project in memory and writes nothing. A shipped id is assembled from the tables,
// while a user id is loaded from its folder. An id of neither kind, an unknown name and a refused
// folder name give the same "template not found"; a folder that fails to load gives the store's
// own error.
WorkspaceResult<model::Project> template_project(const Workspace& workspace, std::string_view template_id,
                                                 std::string_view name) {
  if (template_id.starts_with(kShippedPrefix)) {
    const model::ShippedTemplate* shipped = model::find_shipped_template(template_id);
    const StarterCard* starter = find_starter_card(template_id);
    if (shipped == nullptr || starter == nullptr) return WorkspaceError::message("template not found");
    return shipped_project(*shipped, *starter, std::string(name));
  }
  if (!template_id.starts_with(kUserPrefix)) return WorkspaceError::message("template not found");
  WorkspaceResult<fs::path> templates = user_templates_folder(workspace);
  if (!templates) return templates.error();
  // The rest of the id names one folder of the templates folder and nothing else.
  const std::string_view folder_name = template_id.substr(kUserPrefix.size());
  const std::optional<fs::path> relative = checked_relative_path(folder_name);
  // checked_relative_path accepts several components, so "user:a/b" passes it and is refused here
  // for its separator, while "user:.." is already refused there. resolves_inside then judges the
  // joined path against the templates folder.
  if (!relative || folder_name.find_first_of("/\\") != std::string_view::npos || folder_name == "." ||
      !platform::resolves_inside(*templates / *relative, *templates)) {
    return WorkspaceError::message("template not found");
  }
  store::StoreResult<model::Project> loaded = workspace.store().load_project(*templates / *relative);
  if (!loaded) return loaded.error();
  model::Project project = std::move(loaded).value();
  // Without a new id, every project made from this template would carry the id of the saved one.
  // Only the project's id and name change here; the ids of its boards and cards are left as
  // loaded.
  project.id = model::new_record_id();
  project.name = std::string(name);
  return project;
}

}  // namespace

// Checks the name and place, builds the project in memory, writes it into a staging folder,
// renames that into place, and only then starts the history and opens the window. Each step
// returns at its first error. Until the commit, such a return also removes the staging folder
// through its destructor.
WorkspaceResult<WorkspaceState> create_project(Workspace& workspace, std::string_view window, const fs::path& parent,
                                               std::string_view name, const std::optional<std::string>& template_id) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<std::string> trimmed = check_project_name(name);
    if (!trimmed) return trimmed.error();
    if (WorkspaceStatus placed = check_parent_folder(parent); !placed) return placed.error();
    const fs::path target = parent / *trimmed;
    // An early answer, before anything is built or written. It does not reserve the name: if the
    // target appears in the meantime, staging.commit() refuses to replace it.
    if (path_taken(target)) return WorkspaceError::message(fmt::format("{} already exists", target.string()));

    // Only an absent id means a blank project. An id that is present but empty goes to
    // template_project, matches neither prefix and ends as "template not found".
    WorkspaceResult<model::Project> built = template_id ? template_project(workspace, *template_id, *trimmed)
                                                        : WorkspaceResult<model::Project>(blank_project(*trimmed));
    if (!built) return built.error();
    const model::Project& project = *built;

    records::WordCountState word_counts;
    // For a blank project the word-count settings keep their default values; for one from a
    // template the manuscript boards are chosen from the boards just built.
    if (template_id) word_counts.settings.manuscript_board_ids = default_manuscript_board_ids(project.boards);

    // The folder is complete before it appears under its name.
    StagingFolder staging(target);
    if (store::StoreStatus written = workspace.store().write_project(staging.path(), project); !written) {
      return written.error();
    }
    // The side files go into the staging folder too, so that the one rename brings them into place
    // together with the project.
    if (store::StoreStatus counted = write_word_count_state(staging.path(), word_counts, workspace.diagnostics());
        !counted) {
      return counted.error();
    }
    write_initial_ui_session(staging.path(), project, workspace.diagnostics());
    if (Status placed = staging.commit(); !placed) return placed.error();

    // Comes after the commit because the root is resolved on disk: while the target does not
    // exist, fs::canonical fails and the path would come back as it was given.
    const fs::path root = normalize_project_root(target);
    if (WorkspaceStatus started = workspace.start_history(root, project); !started) return started.error();
    return workspace.open_new_project(window, root, project);
  });
}

// Differs from create_project in that `build` does the writing and the word-count state and first
// UI session are not written here, so `build` must write such files itself if the project is to
// have them.
WorkspaceResult<WorkspaceState> create_project_with(Workspace& workspace, std::string_view window,
                                                    const fs::path& parent, std::string_view name,
                                                    const ProjectBuilder& build) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<std::string> trimmed = check_project_name(name);
    if (!trimmed) return trimmed.error();
    if (WorkspaceStatus placed = check_parent_folder(parent); !placed) return placed.error();
    const fs::path target = parent / *trimmed;
    if (path_taken(target)) return WorkspaceError::message(fmt::format("{} already exists", target.string()));

    // Declared outside the block because the history and the window need it after the staging
    // folder's object is gone.
    model::Project project;
    {
      // The folder is complete before it appears under its name; a failure removes the sibling.
      StagingFolder staging(target);
      // The folder handed over is the staging one. A path to it stored inside the project's files
      // would lead nowhere after the commit, as the rename takes that name away.
      WorkspaceResult<model::Project> built = build(*trimmed, staging.path(), workspace.store());
      if (!built) return built.error();
      project = std::move(built).value();
      if (Status placed = staging.commit(); !placed) return placed.error();
    }
    const fs::path root = normalize_project_root(target);
    if (WorkspaceStatus started = workspace.start_history(root, project); !started) {
      // Nothing may stay behind that a retry would take for an existing project.
      std::error_code ignored;
      // The commit has already been made, so the staging destructor no longer removes anything and
      // the target is deleted here. The error code is dropped so that the caller gets the
      // history's error, the cause of the failure.
      fs::remove_all(target, ignored);
      return started.error();
    }
    // Recorded before the project opens, and under the same normalized root that open_new_project
    // is given.
    workspace.index_states().set_status(root, SearchIndexStatus::Building);
    return workspace.open_new_project(window, root, project);
  });
}

// The project comes from the `seed` folder instead of a template, and seed_tutorial_project does
// its own staging, so no StagingFolder is used here.
WorkspaceResult<WorkspaceState> create_tutorial_project(Workspace& workspace, std::string_view window,
                                                        const fs::path& parent, std::string_view name,
                                                        const fs::path& seed) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<std::string> trimmed = check_project_name(name);
    if (!trimmed) return trimmed.error();
    if (WorkspaceStatus placed = check_parent_folder(parent); !placed) return placed.error();
    const fs::path target = parent / *trimmed;
    if (path_taken(target)) return WorkspaceError::message(fmt::format("{} already exists", target.string()));

    // Seeding copies beside the target and renames the copy into place once it loads.
    // The loader lives only for the call, so it holds the store without owning it.
    const std::shared_ptr<const store::ProjectStore> store(std::shared_ptr<void>(), &workspace.store());
    Result<model::Project> seeded = seed_tutorial_project(seed, target, *trimmed, store::project_loader(store));
    if (!seeded) return seeded.error();
    const model::Project& project = *seeded;

    const fs::path root = normalize_project_root(target);
    if (WorkspaceStatus started = workspace.start_history(root, project); !started) return started.error();
    // Unlike in create_project, the word counts and the UI session are written into the folder at
    // its final place, since seeding has already put it there, and after the history has started.
    if (store::StoreStatus counted = write_word_count_state(root, records::WordCountState{}, workspace.diagnostics());
        !counted) {
      return counted.error();
    }
    write_initial_ui_session(root, project, workspace.diagnostics());
    return workspace.open_new_project(window, root, project);
  });
}

// Shipped templates come first, in table order, then the user's in the order list_folder gives
// them. No id is listed for a user folder that would not load.
WorkspaceResult<std::vector<TemplateSummary>> list_templates(Workspace& workspace) {
  return guarded([&]() -> WorkspaceResult<std::vector<TemplateSummary>> {
    WorkspaceResult<fs::path> templates = user_templates_folder(workspace);
    if (!templates) return templates.error();
    std::vector<TemplateSummary> list;
    for (const StarterCard& starter : kStarterCards) {
      // The shown name is the id without its prefix: "shipped:Short story" loses 8 characters and
      // becomes "Short story".
      const std::string_view shipped_name = starter.template_id.substr(kShippedPrefix.size());
      list.push_back({std::string(starter.template_id), std::string(shipped_name), "Shipped templates"});
    }
    auto entries = platform::list_folder(*templates);
    // A templates folder that cannot be listed is no error; the answer is then the shipped
    // templates alone.
    if (!entries) return list;
    for (const platform::FolderEntry& entry : entries.entries) {
      const fs::path path = *templates / entry.name;
      std::error_code type_error;
      // Plain files are passed over, and so is an entry whose type cannot be read: one bad entry
      // must not cost the user the whole list.
      if (!fs::is_directory(path, type_error) || type_error) continue;
      if (!platform::resolves_inside(path, *templates)) continue;
      // The project is loaded only to learn whether it can be, and the result is dropped. The cost
      // grows with the number and size of the saved templates.
      if (!workspace.store().load_project(path)) continue;
      const std::string folder_name = root_display_text(path.filename());
      list.push_back({std::string(kUserPrefix) + folder_name, folder_name, "My templates"});
    }
    return list;
  });
}

// Writes a copy of the window's project into the templates folder, through the same staging and
// commit as a new project. The open project is not changed, and the new template gets no history
// and is not opened.
WorkspaceStatus save_as_template(Workspace& workspace, std::string_view window, std::string_view name) {
  return guarded([&]() -> WorkspaceStatus {
    WorkspaceResult<std::string> trimmed = check_project_name(name, NameUse::Template);
    if (!trimmed) return trimmed.error();
    // The copy is written under the workspace lock, as the session holds it.
    return workspace.read_session(window, [&](const fs::path& root, const model::Project& project) -> WorkspaceStatus {
      const store::ProjectStore& store = workspace.store();
      WorkspaceResult<fs::path> templates = user_templates_folder(workspace);
      if (!templates) return templates.error();
      const fs::path target = *templates / *trimmed;
      if (path_taken(target)) return WorkspaceError::message(fmt::format("template {} already exists", *trimmed));

      // The session hands out its project as const, so the bodies are loaded into a copy. `root`
      // is the open project's folder, where they are read from; without this step, bodies not in
      // memory would be absent from what write_project is given.
      model::Project copy = project;
      if (store::StoreStatus hydrated = store.hydrate_card_bodies(root, copy); !hydrated) return hydrated.error();
      std::error_code ec;
      // Must come before the StagingFolder, which is made beside the target, inside this folder. A
      // folder that already exists sets no error, so `ec` alone tells of failure.
      fs::create_directories(*templates, ec);
      if (ec) return store::ProjectStoreError::access(*templates, ec.message());
      StagingFolder staging(target);
      if (store::StoreStatus written = store.write_project(staging.path(), copy); !written) return written.error();
      if (Status placed = staging.commit(); !placed) return placed.error();
      return {};
    });
  });
}

}  // namespace norvi::workspace
