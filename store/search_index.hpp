#pragma once

// The project's search index, ".norvi/search.sqlite": the full-text rows of the cards, the
// mention postings of trackable cards and the mentions the author dismissed.
//
// The queries open the file, work and close it. The maintenance operations and the dismissals
// work on a connection kept from their last use in the store's index connections (given as
// `connections`, or as those of `caches`; none keeps no connection: it closes after use).
// Operations on one project may run at once on different threads (the indexing worker's full
// rebuild beside a save); SQLite's file locks serialise their writes, each connection waits up
// to 5000 ms on a locked database, and every write transaction takes the write lock before its
// first statement, so two writers queue instead of deadlocking.
//
// Every failure answers the index error, whose message reads
//   "cannot access <root>/.norvi/search.sqlite: <the database engine's text>"
// (or, when the ".norvi" folder cannot be created, "cannot access <root>/.norvi: <system text>").
// A failed rebuild or update leaves the database as it was before its transaction.
//
// An index file that is not a database or is damaged is derived data: the rebuilds, the update
// after a save and the check on load set it aside as "search.sqlite.corrupt" (the latest one),
// start a new file and leave one line in the diagnostic log, so such a file never keeps a
// project from opening. Its dismissals are lost with it.
//
// The write transactions find a card's full-text rows through a map from card id to row id
// that the store keeps per index file (the index rows cache of store/store_caches.hpp, given as
// `caches`; none keeps nothing), trusted only while the file is unchanged since the store last
// wrote it (see `CardRows` in store/search_index_db.hpp); the rows and answers are those that
// deleting by card id gives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "aids/text/mentions.hpp"
#include "core/base/result.hpp"
#include "core/model/card.hpp"
#include "core/model/project.hpp"
#include "core/records/project_wire_project.hpp"  // CardSearchHit
#include "core/records/side_mentions.hpp"         // MentionDismissal
#include "store/project_store.hpp"  // LoadedCardFiles
#include "store/store_changes.hpp"
#include "store/sqlite/sqlite.hpp"
#include "store/store_log.hpp"

namespace norvi::store {

using aids::MentionPosting;
using records::CardSearchHit;
using records::MentionDismissal;

// "<root>/.norvi/search.sqlite".
std::filesystem::path search_index_path(const std::filesystem::path& root);

// At most this many hits come back from `search_cards`.
inline constexpr int kMaxSearchHits = 30;

// One open connection to a project's index; closes it when destroyed. Move-only.
class SearchIndexConnection {
 public:
  SearchIndexConnection(sqlite::Database db, std::filesystem::path path);

  sqlite3* handle() const { return db_.handle(); }
  sqlite::Database& database() { return db_; }
  const sqlite::Database& database() const { return db_; }
  const std::filesystem::path& path() const { return path_; }
  // The index error for the connection's last failure ("cannot access <path>: <text>").
  Error error() const;

 private:
  sqlite::Database db_;
  std::filesystem::path path_;
};

// ---- Opening

// Creates "<root>/.norvi" when missing, opens (creating) "search.sqlite" read-write and runs
// the schema script, which changes nothing in an existing file. Refuses an index path that
// resolves outside the project root (a ".norvi" or "search.sqlite" that links elsewhere).
Result<SearchIndexConnection> open_search_index(const std::filesystem::path& root);

// ---- Maintenance (called by the project store)

// Every maintenance operation below that finds the index file damaged sets it aside, builds a
// new one and sends one line to `log`.

// Full rebuild, one transaction: every card's full-text row and every mention posting from
// `project` (bodies loaded), then the "mentions_built" key. Dismissals are kept.
Status rebuild_search_index_tables(const std::filesystem::path& root, const model::Project& project,
                                   const StoreLog& log = {}, StoreCaches* caches = nullptr);

// `ProjectStore::rebuild_index`: the full rebuild above.
Status rebuild_index(const std::filesystem::path& root, const model::Project& project, const StoreLog& log = {},
                     StoreCaches* caches = nullptr);

// Replaces the mention postings alone and sets "mentions_built"; the full-text rows stay.
Status rebuild_mention_postings(const std::filesystem::path& root, const model::Project& project,
                                const StoreLog& log = {}, sqlite::ConnectionCache* connections = nullptr);

// Run after a load that migrated nothing: nothing when "mentions_built" is set; otherwise
// rebuilds the postings when there are none, or only sets the key when some exist. A damaged
// index file is set aside and rebuilt whole from `project`.
Status check_mentions_built(const std::filesystem::path& root, const model::Project& project,
                            const StoreLog& log = {}, sqlite::ConnectionCache* connections = nullptr);

// Run after a load (the store runs it beside what it keeps for the calls after one), so that
// the index follows the card files also where they were written while no store of this program
// wrote them (a sync tool, another editor, a card file dropped in): a card is looked at unless its file is
// the one the index holds a stamp of (`files`, as the load vouches for them, place by place;
// none or a shorter list vouches for fewer), and a card looked at whose row is not its id,
// title and body is indexed again; the rows of ids no card has go. The postings of those cards
// are found again, or all of them when the trackable terms are not those they were found with.
// The stamps of the files looked at are kept for the next load, in the same transaction. An
// unchanged folder costs one read of the stamps and no write.
Status follow_card_files(const std::filesystem::path& root, const model::Project& project,
                         const LoadedCardFiles& files, const StoreLog& log = {},
                         sqlite::ConnectionCache* connections = nullptr, StoreCaches* caches = nullptr);

// Whether `check_mentions_built` has nothing to do now: the index opens as that check opens it
// and holds "mentions_built". False in every other case (the check would then set the key,
// rebuild the postings, set a damaged file aside or fail); never fails itself.
bool load_check_done(const std::filesystem::path& root, sqlite::ConnectionCache* connections = nullptr);

// With `caches` switched on, reads where each card's full-text rows are and keeps that for the
// index file's state (the index rows cache of store_caches.hpp), unless a map for that state is
// kept already, so that the first save after an opening finds the rows of its cards without
// reading every row then. Never fails: an index that cannot be read now is the save's to tell.
void keep_index_rows(const std::filesystem::path& root, StoreCaches* caches);

// Run by a save after its files are written, one transaction: the full-text rows of the cards
// that are new, changed or gone, and the postings of the cards whose bodies changed (all
// postings when the trackable terms changed). The meta key and dismissals are not touched.
Status update_index_for_changes(const std::filesystem::path& root, const model::Project& after,
                                const model::Project& before, const StoreLog& log = {},
                                StoreCaches* caches = nullptr);
// The same with the changes among the cards already found (`entity_changes(before.cards,
// after.cards)`).
Status update_index_for_changes(const std::filesystem::path& root, const model::Project& after,
                                const model::Project& before, const EntityChanges<model::Card>& changes,
                                const StoreLog& log = {}, StoreCaches* caches = nullptr);

// Removes the card's full-text row, its postings (as source or as trackable card) and its
// dismissals, in one transaction.
Status purge_card_from_index(const std::filesystem::path& root, std::string_view card_id,
                             StoreCaches* caches = nullptr);

// Inserts (or replaces) the postings of `cards` found with the terms of `project`.
Status insert_mention_postings(SearchIndexConnection& index, const model::Project& project,
                               const std::vector<const model::Card*>& cards);

// Sets "mentions_built" to "1".
Status write_index_meta(SearchIndexConnection& index);
// Whether "mentions_built" is present.
Result<bool> read_index_meta(SearchIndexConnection& index);

// ---- Queries (called by the project store)

// Whether the index holds "mentions_built". Never creates a folder or a file and never fails:
// a missing, unreadable or damaged index answers false.
bool index_ready(const std::filesystem::path& root);

// Every white-space-separated word of the query as an FTS5 prefix string: the word between
// double quotes, each double quote in it doubled, followed by "*".
std::vector<std::string> collect_search_terms(std::string_view query);
// The words above joined by " AND " (the text bound to MATCH; never part of the SQL).
std::string search_match_expression(std::string_view query);

// At most 30 hits, best first, each with a body snippet whose matched words stand between
// "<mark>" and "</mark>". A blank query answers nothing without opening the index.
Result<std::vector<CardSearchHit>> search_cards(const std::filesystem::path& root, std::string_view query);

// The postings found in that card's body, dismissed ones left out, ordered by source, start.
Result<std::vector<MentionPosting>> mentions_for_source(const std::filesystem::path& root,
                                                        std::string_view card_id);
// The postings of that trackable card in other cards' bodies, dismissed ones left out.
Result<std::vector<MentionPosting>> appears_in(const std::filesystem::path& root, std::string_view card_id);

// Hides a mention (again: no change) / shows it again (never hidden: no change).
Status dismiss_mention(const std::filesystem::path& root, const MentionDismissal& dismissal,
                       sqlite::ConnectionCache* connections = nullptr);
Status undismiss_mention(const std::filesystem::path& root, const MentionDismissal& dismissal,
                         sqlite::ConnectionCache* connections = nullptr);

}  // namespace norvi::store
