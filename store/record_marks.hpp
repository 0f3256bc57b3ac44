#pragma once

// What the project's record files are on disk, so that a change made to them from outside while
// the project is open (a second instance of the program on another account or machine, a sync
// tool bringing another machine's edits) is seen before the program writes over it. The sessions
// of a folder keep the mark taken when they last read or wrote the folder, and a step that is
// about to write compares it with the folder's mark now, so a mark is taken on every change:
// - A folder of entity files is marked by the `changes_seen` of the kept files the store reads
//   it through (store/folder_files_cache.hpp), brought up to date now. Where a watch tells of
//   the folder (platform/folder_watch.hpp), that takes its events alone: nothing is listed or
//   read when nothing changed, and a change made in the same clock tick as the mark is told all
//   the same. Where none does (a network file system), the folder is listed and every file's
//   stamp compared with the one it had.
// - The manifest and the field catalogue, and every file of a store that keeps nothing between
//   calls, are marked by their stamps (identity, size, times).

#include <cstdint>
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

class FolderFilesCaches;
struct CardFileContent;
struct BoardFileContent;
struct UnreadFileContent;

// The `changes_seen` of the kept files of `folder` (entity files ending in `extension`, as one
// `Content` holds them), brought up to date now.
template <class Content>
StoreResult<std::uint64_t> kept_changes_seen(FolderFilesCaches& kept, const std::filesystem::path& folder,
                                             std::string_view extension);

// The record files of a project: what a session reads into its project and the change road
// writes back. An entry is a folder of entity files (`name` its extension) or one file of the
// side folder (`name` the file's name). A folder's `changes_seen` is that of the kept files the
// store reads it through (the filter files, which no load takes from kept files, are kept by
// name and stamp alone).
struct RecordFiles {
  model::ProjectFileKind kind;
  std::string_view folder;
  std::string_view name;
  bool entities;  // a folder of entity files, else one file
  decltype(&kept_changes_seen<CardFileContent>) changes_seen = nullptr;  // for a folder
};
inline constexpr RecordFiles kRecordFiles[] = {
    {model::ProjectFileKind::card, model::layout::kCardsFolder, kCardExtension, true,
     &kept_changes_seen<CardFileContent>},
    {model::ProjectFileKind::board, model::layout::kBoardsFolder, kJsonExtension, true,
     &kept_changes_seen<BoardFileContent>},
    {model::ProjectFileKind::filter, model::layout::kFiltersFolder, kJsonExtension, true,
     &kept_changes_seen<UnreadFileContent>},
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

// The record files marked by their stamps, by their "/"-separated paths from the project folder
// (a file whose stamp cannot be taken is held without one, so that its coming back differs), and
// the folders marked by their kept files' `changes_seen`, by name.
struct RecordMark {
  std::map<std::string, std::optional<FileStamp>, std::less<>> files;
  std::map<std::string, std::uint64_t, std::less<>> folders;
  friend bool operator==(const RecordMark&, const RecordMark&) = default;
};

// The folder's mark now, its folders of entity files through the kept files `kept` (none: every
// file by its stamp). A folder without its manifest (moved, renamed, removed, unmounted) is
// `NotAProject`; a folder that cannot be listed is `Access`.
StoreResult<RecordMark> mark_record_files(const std::filesystem::path& root, FolderFilesCaches* kept = nullptr);

}  // namespace norvi::store
