#pragma once

// Card files that hold the id another card file holds: the copy a sync tool keeps beside a file
// changed on two machines, or a file copied by hand. Each such file is made a card of its own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "store/project_store.hpp"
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

// What the title of a card that lost its id to another file gets, so that the board shows it.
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

}  // namespace norvi::store
