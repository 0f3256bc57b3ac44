#pragma once

// Files that hold the id another file of their folder holds: the copy a sync tool keeps beside a
// file changed on two machines, or a file copied by hand. Each such file is made a card, board
// or saved filter of its own.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "store/project_store.hpp"
#include "store/store_documents.hpp"
#include "store/store_log.hpp"

namespace norvi::store {

// The name form of a sync tool's conflict copy: `pattern` matches the whole stem of the copy.
struct ConflictCopyForm {
  std::string_view tool;
  std::string_view pattern;
};
// Every form recognised, one row per tool.
const std::vector<ConflictCopyForm>& conflict_copy_forms();
// Whether a card file's stem is a conflict copy's name in one of those forms.
bool is_conflict_copy_stem(std::string_view stem);

// What the title of a card (the name of a board or filter) that lost its id to another file
// gets, so that the author sees which one it is.
inline constexpr std::string_view kConflictCopyTitleSuffix = " (conflict copy)";

// Of the files holding one id, the place (in `stems`) of the one that keeps it: among the
// files whose name is no conflict copy's (all of them when none or every one is), the one whose
// stem is its card's title as the store names files, else the one of the greatest stem (the
// file an id already named where several held it).
std::size_t file_keeping_id(const std::vector<std::string_view>& stems, const std::vector<std::string_view>& titles);

// `project.cards[i]` read from the file of stem `stems[i]`. Every card whose id a card of
// another file holds too, other than the one keeping it (`file_keeping_id`), gets a fresh id
// and its title the suffix above; its file is rewritten with them before anything else, then
// the card is placed beside the one that kept the id on every board holding that one, and the
// files are saved as any change is (the card's file renamed after its new title, the boards
// written, the index rows added). Each such card is logged once: from then on its id is its own.
StoreStatus settle_shared_card_ids(const std::filesystem::path& root, const std::vector<std::string>& stems,
                                   model::Project& project, const StoreLog& log);

// The folders whose files each hold one JSON record with an "id" and a "name", and where the
// project's documents hold them.
struct NamedRecordFolder {
  std::string_view folder;
  std::map<std::string, json::Value> ProjectDocuments::*documents;
};
const std::vector<NamedRecordFolder>& named_record_folders();

// For each of those folders, every document (stem -> parsed file) whose string "id" a document
// of another file holds too, other than the one keeping it (`file_keeping_id`, by "name"), gets a
// fresh id and its name the suffix above, written into its file with everything else in it as it
// was, before the documents are decoded; and in a board document, each column after the first of
// an id gets a fresh one. Answers the stems of the files so rewritten, by folder; each is logged
// once, and from then on its ids are its own.
StoreResult<std::map<std::string_view, std::vector<std::string>>> settle_shared_record_ids(
    const std::filesystem::path& root, ProjectDocuments& documents, const StoreLog& log);

}  // namespace norvi::store
