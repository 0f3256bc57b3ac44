#pragma once

// Reading a project folder into the model: loading (with the format upgrade and the index
// check), decoding the documents, reading one card, and putting dropped card bodies back.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/shared_text.hpp"
#include "core/model/project.hpp"
#include "core/records/project_file_card.hpp"
#include "store/folder_files_cache.hpp"
#include "store/project_store.hpp"
#include "store/store_documents.hpp"
#include "store/store_log.hpp"

namespace norvi::sqlite {
class ConnectionCache;
}

namespace norvi::store {

// Reads, upgrades when older (rewriting the folder and rebuilding the index), decodes. A field
// catalogue that is JSON but no catalogue loads as no fields and is first kept beside itself as
// "fields.json.corrupt", so that no later write replaces the only copy. With `kept`, the card
// files are read through the kept files, which keep what was read for the next hydration. The
// index is checked on a connection kept in `connections` (none: one opened for the check). A
// card file holding the id of another is made a card of its own first (conflict_copies.hpp).
// `files`, when given, receives the file of each card as the kept files vouch for it
// (LoadedCardFile); without `kept` it vouches for none.
// How a load treats a card file that does not read as a card.
struct PassedOverCards;
struct LoadUse {
  // None: such a file fails the load (an opening). Given (a load while the project is open):
  // such a file is left as it is, no card, and named here.
  PassedOverCards* passed_over = nullptr;
};
StoreResult<model::Project> load_project(const std::filesystem::path& root, const StoreLog& log = {},
                                         FolderFilesCaches* kept = nullptr,
                                         sqlite::ConnectionCache* connections = nullptr,
                                         LoadedCardFiles* files = nullptr, const LoadUse& use = {});

// The card files a load passed over, each with what reading it as a card said, in stem order;
// beside them their stems.
struct PassedOverCards {
  std::vector<ProjectStoreError> errors;
  std::vector<std::string> stems;
  void add(std::string stem, ProjectStoreError error) {
    stems.push_back(std::move(stem));
    errors.push_back(std::move(error));
  }
};

// The card bodies a load takes from the kept files (folder_files_cache.hpp), each with its
// summary, by the stem of its file; a card takes one only for the very body its document holds.
// Beside it, when the kept file handed it over, the card it makes before its fields are fitted
// to the catalogue (the document then holds no front matter).
struct CachedCardBody {
  base::SharedText body;
  base::SharedText excerpt;
  std::int64_t word_count = 0;
  std::optional<model::Card> card;
};
// Values by file stem, in stem order, each stem once: looked up by a pass over the stems in the
// same order (`StemCursor`), as the documents of a folder are.
template <class Value>
using InStemOrder = std::vector<std::pair<std::string, Value>>;
using CardBodyCache = InStemOrder<CachedCardBody>;

// Finds the values of ever greater stems in one pass over an `InStemOrder`.
template <class Value>
class StemCursor {
 public:
  explicit StemCursor(InStemOrder<Value>& values) : values_(values) {}
  // The value of `stem`, none of it when the stem has none; `stem` is greater than the one
  // asked for before.
  Value* find(std::string_view stem) {
    while (at_ < values_.size() && std::string_view(values_[at_].first) < stem) ++at_;
    return at_ < values_.size() && values_[at_].first == stem ? &values_[at_].second : nullptr;
  }

 private:
  InStemOrder<Value>& values_;
  std::size_t at_ = 0;
};

// What a load through the kept files took from them, by file stem: the card bodies, and the
// records of the board files whose documents they handed over.
struct KeptRecords {
  CardBodyCache cards;
  std::unordered_map<std::string, BoardRecord> boards;
  // The card files read whole with a settled stamp.
  InStemOrder<LoadedCardFile> card_files;
};

// The project of the documents; `root` only names files in errors. `fields_unreadable`, when
// given, tells whether the catalogue could not be read (the project then has no fields). A card
// whose document's body is the one `kept` holds for its stem takes the kept text and summary
// instead of summarising its body anew, and the kept card (taken from `kept`) instead of
// converting its front matter (`kept` holds them in stem order); a board whose record `kept`
// holds takes it (taken) instead of converting its document.
// With `passed_over`, a card whose front matter is no card record is left out and named there.
StoreResult<model::Project> decode_project_documents(const std::filesystem::path& root,
                                                     ProjectDocuments documents,
                                                     bool* fields_unreadable = nullptr,
                                                     KeptRecords* kept = nullptr,
                                                     PassedOverCards* passed_over = nullptr);

// The board's timeline items checked in order: the first problem's text, or none.
std::optional<std::string> timeline_problem(const model::Board& board);

// The current file of the card; `Access` "card {} has no markdown file" for the "cards" folder
// when no file carries the id. `kept` holds what was read of the folder before
// (folder_files_cache.hpp).
StoreResult<CardDocument> read_card(const std::filesystem::path& root, std::string_view card_id,
                                    FolderFilesCaches& kept);
// `read_card` of each id, in order, from the kept files brought up to date once: a file that
// did not change is not read again. A folder that cannot be listed is every answer's error.
std::vector<StoreResult<CardDocument>> read_cards(const std::filesystem::path& root,
                                                  const std::vector<std::string>& card_ids, FolderFilesCaches& kept);

// After a load through `kept`, where a watch keeps the card files: makes the kept card files'
// table of cards by id and finds the project's cards in it, so that the first hydration of
// these cards looks none of them up, and their table of stems by key, which the first save
// checks the names it writes against.
void keep_card_file_tables(const std::filesystem::path& root, const model::Project& project, FolderFilesCaches& kept);

// Fills every empty body of `project` as a fresh load of the folder would, passing over a card
// file that does not read as a card (the project is open: no change fails for such a file,
// `ProjectStore::reload_project`); a filled body that is
// not empty comes with its summary (excerpt and word count, as `refresh_body_summary` makes
// them). On failure the project is unchanged.
StoreStatus hydrate_card_bodies(const std::filesystem::path& root, model::Project& project, FolderFilesCaches& kept,
                                const StoreLog& log = {}, sqlite::ConnectionCache* connections = nullptr);

}  // namespace norvi::store
