#pragma once

// What the project's record files are on disk, so that a change made to them from outside while
// the project is open (a second instance of the program on another account or machine, a sync
// tool bringing another machine's edits) is seen before the program writes over it. A mark holds
// the stamp (identity, size, times) of every record file: the sessions of a folder keep the mark
// taken when they last read or wrote the folder, and a step that is about to write compares it
// with the folder's mark now.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

// The record files of a project: what a session reads into its project and the change road
// writes back. An entry is a folder of entity files (`name` its extension) or one file of the
// side folder (`name` the file's name).
struct RecordFiles {
  model::ProjectFileKind kind;
  std::string_view folder;
  std::string_view name;
  bool entities;  // a folder of entity files, else one file
};
inline constexpr RecordFiles kRecordFiles[] = {
    {model::ProjectFileKind::card, model::layout::kCardsFolder, kCardExtension, true},
    {model::ProjectFileKind::board, model::layout::kBoardsFolder, kJsonExtension, true},
    {model::ProjectFileKind::filter, model::layout::kFiltersFolder, kJsonExtension, true},
    {model::ProjectFileKind::manifest, model::layout::kSideFolder, model::layout::kManifestFile, false},
    {model::ProjectFileKind::fields, model::layout::kSideFolder, model::layout::kFieldsFile, false},
};

// The kinds of project file no session holds in its project, each written by its own owner under
// its own rule (the side files through the change road's side-file form, the history by its
// recorder): not marked. Every kind of model::kReadBudgets is in one of the two tables.
inline constexpr model::ProjectFileKind kUnmarkedKinds[] = {
    model::ProjectFileKind::side_file,       model::ProjectFileKind::comment_file,
    model::ProjectFileKind::conversation,    model::ProjectFileKind::conversation_index,
    model::ProjectFileKind::memory_facts,    model::ProjectFileKind::memory_summary,
    model::ProjectFileKind::memory_state,    model::ProjectFileKind::memory_evidence,
    model::ProjectFileKind::history_record,  model::ProjectFileKind::attachment,
};

// Every record file by its "/"-separated path from the project folder, with its stamp; a file
// whose stamp cannot be taken is held without one, so that its coming back differs.
struct RecordMark {
  std::map<std::string, std::optional<FileStamp>, std::less<>> files;
  friend bool operator==(const RecordMark&, const RecordMark&) = default;
};

// The folder's mark now. A folder without its manifest (moved, renamed, removed, unmounted) is
// `NotAProject`; a folder that cannot be listed is `Access`.
StoreResult<RecordMark> mark_record_files(const std::filesystem::path& root);

}  // namespace norvi::store
