/*
 * Carries an import plan out, either as a change to the project open in a window or as a new
 * project folder. Both paths work inside a callback handed to the workspace and keep the same
 * order: the plan is validated, its pictures are checked and written, the card bodies are pointed
 * at the names written, and then the cards enter the project. Pictures come first because a free
 * name is known only once its file is written. The word totals then go into the day's counts. Both
 * paths use up the plan they are given.
 */
#include "import/import_ops.hpp"

#include <map>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "aids/words/writing_history.hpp"
#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/ids.hpp"
#include "import/apply_plan.hpp"
#include "import/staged_assets.hpp"
#include "platform/files.hpp"
#include "workspace/attachments.hpp"
#include "workspace/card_word_counts.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/side_files.hpp"
#include "workspace/timestamps.hpp"
#include "workspace/word_count_updates.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;
using workspace::WorkspaceError;
using workspace::WorkspaceStatus;

constexpr std::string_view kImportLabel = "Import file";

std::string today() { return workspace::now_timestamp().substr(0, 10); }

// The final component of an asset's name ("/" and "\" separate).
std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The references the importers write to a picture: a Markdown image and a sized <img> tag.
std::string refer_to_new_name(std::string body, std::string_view old_name, std::string_view new_name) {
  // The closing parenthesis or quote is part of the pattern, so a longer name that begins like the
  // old one is left alone: renaming "a.png" changes "(attachments/a.png)" but not
  // "(attachments/a.png.bak)".
  body = base::replace_all(std::move(body), fmt::format("(attachments/{})", old_name), fmt::format("(attachments/{})", new_name));
  return base::replace_all(std::move(body), fmt::format("\"attachments/{}\"", old_name), fmt::format("\"attachments/{}\"", new_name));
}

void remove_files(const fs::path& root, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) (void)platform::remove_file_inside(root, file);
}

struct CheckedAsset {
  std::string referred;  // the name the card bodies use
  std::string stored;    // the name to write under, before it is made free
};

// Every asset is checked before any is written; each is decoded again when it is written, so
// that the plan's pictures are never all held twice.
WorkspaceResult<std::vector<CheckedAsset>> check_assets(const ImportPlan& plan) {
  std::vector<CheckedAsset> checked;
  for (const records::ImportAsset& asset : plan.assets) {
    const std::string_view referred = last_component(asset.file_name);
    std::string stored = workspace::detail::stored_file_name(referred);
    // Both forms of the name are tested: the one the card bodies use must be there and be UTF-8,
    // and the one to write may not be empty or begin with a dot.
    if (referred.empty() || !base::is_valid_utf8(referred) || stored.empty() || stored.starts_with('.')) {
      return WorkspaceError::message("import asset name is invalid: " + asset.file_name);
    }
    if (asset.staged) {
      if (!is_staged_token(*asset.staged)) {
        return WorkspaceError::message(fmt::format("import asset {} names no picture of the import", asset.file_name));
      }
    } else if (Result<std::string> bytes = base::base64_decode(asset.content_base64); !bytes) {
      return WorkspaceError::message(
          fmt::format("import asset {} is not valid base64: {}", asset.file_name, bytes.message()));
    }
    checked.push_back({std::string(referred), std::move(stored)});
  }
  return checked;
}

// Where the previews of this workspace staged their pictures; none without folders.
fs::path staged_folder_of(const workspace::Workspace& workspace) {
  const std::optional<platform::AppFolders> folders = workspace.app_folders();
  return folders ? staged_assets_folder(folders->cache) : fs::path();
}

}  // namespace

// Empties the plan's picture text as it goes, even if a later picture fails, so the same plan must
// not be passed a second time. On failure it removes the files it wrote itself, and the caller
// gets no list to clean up.
WorkspaceResult<std::vector<fs::path>> write_import_assets(const fs::path& root, ImportPlan& plan,
                                                           const fs::path& staged_folder) {
  WorkspaceResult<std::vector<CheckedAsset>> checked = check_assets(plan);
  if (!checked) return checked.error();
  std::vector<fs::path> written;
  // Without pictures the attachments folder is not even prepared.
  if (checked->empty()) return written;
  WorkspaceResult<fs::path> folder = workspace::detail::prepare_attachments_folder(root);
  if (!folder) return folder.error();
  std::map<std::string, std::string> renamed;  // referred name -> name written
  for (std::size_t i = 0; i < checked->size(); ++i) {
    const CheckedAsset& asset = (*checked)[i];
    // The plan's copy is given back once its file is written; the card bodies name it only.
    Result<std::string> bytes = asset_bytes(staged_folder, plan.assets[i]);
    // Swapping with an empty string hands the memory back at once, where clear() may keep the
    // capacity.
    std::string().swap(plan.assets[i].content_base64);
    if (!bytes) {
      remove_files(root, written);
      return WorkspaceError::message(bytes.message());
    }
    WorkspaceResult<std::string> chosen = workspace::detail::write_under_free_name(
        root, *folder, asset.stored, *bytes, model::OutsideNamePlace::imported_picture);
    if (!chosen) {
      remove_files(root, written);
      return chosen.error();
    }
    written.push_back(*folder / *chosen);
    // A picture "map.png" written as "map-2.png" is noted here under its old name; a name kept as
    // it was is not, so the bodies are not searched for it.
    if (*chosen != asset.referred) renamed.try_emplace(asset.referred, *chosen);
  }
  for (records::ImportBoard& board : plan.boards) {
    for (records::ImportColumn& column : board.columns) {
      for (records::ImportCard& card : column.cards) {
        for (const auto& [from, to] : renamed) card.body = refer_to_new_name(std::move(card.body), from, to);
      }
    }
  }
  return written;
}

// The rule runs inside run_change and leaves its results in locals captured by reference: the
// root, the files written, the count made and the word totals. They are read again after
// run_change returns.
WorkspaceResult<ImportResult> apply_import_file(workspace::Workspace& workspace, std::string_view window,
                                                ImportPlan plan, const std::optional<std::string>& board_id,
                                                const std::optional<std::string>& column_id) {
  std::vector<fs::path> written;
  std::uint64_t made = 0;
  std::int64_t words_before = 0;
  std::int64_t words_after = 0;
  fs::path root;
  const fs::path staged_folder = staged_folder_of(workspace);
  const workspace::Workspace::ChangeRule rule = [&](const workspace::Workspace::ChangeSite& site,
                                                          model::Project& project) -> WorkspaceStatus {
    if (Status valid = validate_import_plan(plan); !valid) return valid.error();
    root = site.root;
    const records::WordCountSettings settings = workspace::read_word_count_state(site.root).settings;
    // Summed before apply_import_plan adds to the project, with the same settings as the later
    // sum, so that the difference comes from the import alone.
    words_before = workspace::detail::sum_card_words(project, settings);
    WorkspaceResult<std::vector<fs::path>> assets = write_import_assets(site.root, plan, staged_folder);
    if (!assets) return assets.error();
    // Kept before the plan is applied, so that when apply_import_plan fails the cleanup given to
    // run_change has the list of files to remove.
    written = std::move(assets).value();
    Result<std::uint64_t> applied = apply_import_plan(plan, project, board_id, column_id);
    if (!applied) return applied.error();
    made = *applied;
    words_after = workspace::detail::sum_card_words(project, settings);
    return {};
  };
  // The cleanup captures by reference because root and written are still empty when it is made; it
  // sees what the rule has put there by the time it is called.
  WorkspaceResult<records::WorkspaceState> state = workspace.run_change(
      window, rule, workspace::ChangeOptions::with_side_files(kImportLabel, [&] { remove_files(root, written); }));
  if (!state) return state.error();
  // Reached only once the change has succeeded, so a failed import leaves the day's counts as they
  // were.
  workspace::update_word_count_after_change(
      workspace.word_count_locks(), root,
      [&](records::WordCountState& counts) {
        counts = aids::mark_import_into_day(std::move(counts), today(), words_before, words_after);
        return true;
      },
      workspace.diagnostics());
  return ImportResult{std::move(state).value(), std::move(plan.skipped), made};
}

// The project is built in the callback that create_project_with receives, which gets the trimmed
// name and the folder; the card count is set in there and read for the result.
WorkspaceResult<ImportResult> import_new_project_with_progress(workspace::Workspace& workspace, std::string_view window,
                                                               const fs::path& parent, std::string_view name,
                                                               ImportPlan plan, const store::ProgressSink& progress) {
  std::uint64_t cards = 0;
  const fs::path staged_folder = staged_folder_of(workspace);
  const workspace::ProjectBuilder build =
      [&](const std::string& trimmed, const fs::path& folder,
          const store::ProjectStore& store) -> WorkspaceResult<model::Project> {
    if (Status valid = validate_import_plan(plan); !valid) return valid.error();
    WorkspaceResult<std::vector<fs::path>> assets = write_import_assets(folder, plan, staged_folder);
    if (!assets) return assets.error();
    // Must follow write_import_assets, which has rewritten the card bodies to the names written; a
    // project built earlier would keep the old names.
    Result<model::Project> built = project_from_import_plan(plan, trimmed);
    if (!built) return built.error();
    const model::Project& project = *built;
    cards = project.cards.size();
    if (store::StoreStatus stored = store.write_project_with_progress(folder, project, progress); !stored) {
      return stored.error();
    }
    const auto total = static_cast<std::uint32_t>(cards);
    if (progress) progress(total, total, "Saving history");

    records::WordCountState counts;
    counts.settings.manuscript_board_ids = workspace::default_manuscript_board_ids(project.boards);
    counts = aids::mark_import_day(std::move(counts), today(), 0, workspace::detail::sum_card_words(project, counts.settings));
    if (store::StoreStatus counted = workspace::write_word_count_state(folder, counts, workspace.diagnostics());
        !counted) {
      return counted.error();
    }
    workspace::write_initial_ui_session(folder, project, workspace.diagnostics());
    // The reference project points into built, so moving the value out has to be the last step.
    return std::move(built).value();
  };
  WorkspaceResult<records::WorkspaceState> state =
      workspace::create_project_with(workspace, window, parent, name, build);
  if (!state) return state.error();
  return ImportResult{std::move(state).value(), std::move(plan.skipped), cards};
}

}  // namespace norvi::import
