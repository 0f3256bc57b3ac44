// The maintenance of the index: the full rebuild, the rebuild of the postings, the check on
// load, the update after a save and the purge of a card.

#include "store/search_index_db.hpp"

#include <system_error>

#include "store/search_index_sql.hpp"
#include "store/store_caches.hpp"

namespace norvi::store::search_index_db {

Outcome write_meta(SearchIndexConnection& index) {
  return execute(index, kWriteMeta, 2, kMetaKey, std::string_view("1"));
}

Result<bool> read_meta(SearchIndexConnection& index) {
  auto query = prepare_statement(index, kReadMeta, 1);
  if (!query) return query.error();
  if (!query->bind(1, kMetaKey)) return index.error();
  const int rc = query->step();
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) return index.error();
  auto value = column_text(index, query->get(), 0);
  if (!value) return value.error();
  return true;
}

namespace {

Outcome rebuild_tables_once(const fs::path& root, const model::Project& project, sqlite::ConnectionCache* connections,
                            StoreCaches* caches) {
  return with_index(root, connections, [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, caches, [&](CardRows& rows) -> Outcome {
      if (Outcome failed = execute_batch(index, "DELETE FROM cards_fts")) return failed;
      rows.cleared();
      for (const model::Card& card : project.cards) {
        if (Outcome failed = rows.insert(card)) return failed;
      }
      if (Outcome failed = replace_all_postings(index, project)) return failed;
      return write_meta(index);
    });
  });
}

Outcome rebuild_postings_once(const fs::path& root, const model::Project& project,
                              sqlite::ConnectionCache* connections) {
  return with_index(root, connections, [&](SearchIndexConnection& index) {
    return in_transaction(index, [&]() -> Outcome {
      if (Outcome failed = replace_all_postings(index, project)) return failed;
      return write_meta(index);
    });
  });
}

// What the check on load has to do, decided on its first connection.
enum class LoadCheck { Done, RebuildPostings };

Outcome check_once(const fs::path& root, sqlite::ConnectionCache* connections, LoadCheck& next) {
  next = LoadCheck::Done;
  return with_index(root, connections, [&](SearchIndexConnection& index) -> Outcome {
    auto built = read_meta(index);
    if (!built) return failure_with(index, built.error());
    if (*built) return std::nullopt;
    auto count = prepare_statement(index, "SELECT COUNT(*) FROM mention_postings", 0);
    if (!count) return failure_with(index, count.error());
    if (count->step() != SQLITE_ROW) return failure_of(index);
    if (sqlite3_column_int64(count->get(), 0) < 1) {
      next = LoadCheck::RebuildPostings;
      return std::nullopt;
    }
    return in_transaction(index, [&] { return write_meta(index); });
  });
}

// Whether the two projects have the same trackable terms. When the cards pair up in order and
// no trackable board and no title or "aliases" of a changed card changed, the terms are made
// of the same data and are equal without being collected; otherwise both lists are collected
// and compared.
bool same_terms(const model::Project& before, const model::Project& after, const EntityChanges<model::Card>& changes) {
  if (changes.aligned && aids::same_trackable_boards(before, after)) {
    bool same_sources = true;
    for (std::size_t i = 0; i < after.cards.size() && same_sources; ++i) {
      if (changes.changed[i]) same_sources = aids::same_term_sources(*changes.earlier[i], after.cards[i]);
    }
    if (same_sources) return true;
  }
  return aids::collect_trackable_terms(before) == aids::collect_trackable_terms(after);
}

// Whether the card's row and postings are those of the card it was: the same id, title and body
// (a change of its face, fields or formatting only).
bool same_row(const model::Card* earlier, const model::Card& card) {
  return earlier != nullptr && earlier->id == card.id && earlier->title == card.title && earlier->body == card.body;
}

// Whether the change leaves every row and posting of the index as it is. Only where each id
// stands once on both sides: an id held twice has a row of each.
bool leaves_index(const model::Project& after, const model::Project& before, const EntityChanges<model::Card>& changes) {
  if (!changes.aligned || !changes.gone.empty()) return false;
  for (std::size_t i = 0; i < after.cards.size(); ++i) {
    if (changes.changed[i] && !same_row(changes.earlier[i], after.cards[i])) return false;
  }
  return same_terms(before, after, changes);
}

Outcome update_once(const fs::path& root, const model::Project& after, const model::Project& before,
                    const EntityChanges<model::Card>& changes, StoreCaches* caches) {
  // A missing index is made by the update below, which writes the changed cards' rows into it.
  std::error_code ec;
  if (leaves_index(after, before, changes) && fs::is_regular_file(search_index_path(absolute_root(root)), ec)) {
    return std::nullopt;
  }
  return with_index(root, kept_connections(caches), [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, caches, [&](CardRows& rows) -> Outcome {
      // A card whose rows change here is vouched for by no stamp of its file any more.
      auto unvouch = prepare_statement(index, kDeleteCardFile, 1);
      if (!unvouch) return failure_with(index, unvouch.error());
      const auto rewritten = [&](const model::Card& card) -> Outcome {
        if (!bind_all(*unvouch, card.id) || !unvouch->execute()) return failure_of(index);
        return rows.remove(card.id);
      };
      std::vector<const model::Card*> new_bodies;  // new cards and cards whose body changed
      for (std::size_t i = 0; i < after.cards.size(); ++i) {
        if (!changes.changed[i]) continue;
        const model::Card& card = after.cards[i];
        const model::Card* earlier = changes.earlier[i];
        if (!earlier || earlier->body != card.body) new_bodies.push_back(&card);
        if (Outcome failed = rewritten(card)) return failed;
        if (Outcome failed = rows.insert(card)) return failed;
      }
      for (const model::Card* card : changes.gone) {
        if (Outcome failed = rewritten(*card)) return failed;
      }

      if (!same_terms(before, after, changes)) return replace_all_postings(index, after);
      auto remove_postings = prepare_statement(index, kDeleteSourcePostings, 1);
      if (!remove_postings) return failure_with(index, remove_postings.error());
      if (!new_bodies.empty()) {
        auto writer = PostingWriter::prepare(index, aids::collect_trackable_terms(after));
        if (!writer) return failure_with(index, writer.error());
        for (const model::Card* card : new_bodies) {
          if (!bind_all(*remove_postings, card->id) || !remove_postings->execute()) return failure_of(index);
          if (Outcome failed = writer->insert(*card)) return failed;
        }
      }
      for (const model::Card* card : changes.gone) {
        if (!bind_all(*remove_postings, card->id) || !remove_postings->execute()) return failure_of(index);
      }
      return std::nullopt;
    });
  });
}

}  // namespace

}  // namespace norvi::store::search_index_db

namespace norvi::store {

namespace fs = std::filesystem;
using namespace search_index_db;

// ---- Maintenance

Status rebuild_search_index_tables(const fs::path& root, const model::Project& project, const StoreLog& log,
                                   StoreCaches* caches) {
  const auto attempt = [&] { return rebuild_tables_once(root, project, kept_connections(caches), caches); };
  return recovering(root, log, attempt, attempt);
}

Status rebuild_index(const fs::path& root, const model::Project& project, const StoreLog& log, StoreCaches* caches) {
  return rebuild_search_index_tables(root, project, log, caches);
}

Status rebuild_mention_postings(const fs::path& root, const model::Project& project, const StoreLog& log,
                                sqlite::ConnectionCache* connections) {
  // A new file has no full-text rows either, so recovery rebuilds everything.
  return recovering(
      root, log, [&] { return rebuild_postings_once(root, project, connections); },
      [&] { return rebuild_tables_once(root, project, connections, nullptr); });
}

Status check_mentions_built(const fs::path& root, const model::Project& project, const StoreLog& log,
                            sqlite::ConnectionCache* connections) {
  LoadCheck next = LoadCheck::Done;
  Status checked = recovering(
      root, log, [&] { return check_once(root, connections, next); },
      [&] { return rebuild_tables_once(root, project, connections, nullptr); });
  if (!checked || next == LoadCheck::Done) return checked;
  return rebuild_mention_postings(root, project, log, connections);
}

bool load_check_done(const fs::path& root, sqlite::ConnectionCache* connections) {
  bool done = false;
  const Outcome checked = with_index(root, connections, [&](SearchIndexConnection& index) -> Outcome {
    auto built = read_meta(index);
    if (!built) return failure_with(index, built.error());
    done = *built;
    return std::nullopt;
  });
  return !checked && done;
}

Status update_index_for_changes(const fs::path& root, const model::Project& after, const model::Project& before,
                                const StoreLog& log, StoreCaches* caches) {
  return update_index_for_changes(root, after, before, entity_changes(before.cards, after.cards, caches, root), log,
                                  caches);
}

Status update_index_for_changes(const fs::path& root, const model::Project& after, const model::Project& before,
                                const EntityChanges<model::Card>& changes, const StoreLog& log, StoreCaches* caches) {
  return recovering(
      root, log, [&] { return update_once(root, after, before, changes, caches); },
      [&] { return rebuild_tables_once(root, after, kept_connections(caches), caches); });
}

void keep_index_rows(const fs::path& root, StoreCaches* caches) {
  if (caches == nullptr || !caches->on()) return;
  // Only an index that is there already: loading a folder (a template listed, a project not yet
  // indexed) never creates one.
  std::error_code ec;
  if (!fs::is_regular_file(search_index_path(absolute_root(root)), ec)) return;
  (void)with_index(root, kept_connections(caches), [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, caches, [](CardRows& rows) { return rows.know(); });
  });
}

Status purge_card_from_index(const fs::path& root, std::string_view card_id, StoreCaches* caches) {
  return to_status(with_index(root, kept_connections(caches), [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, caches, [&](CardRows& rows) -> Outcome {
      if (Outcome failed = rows.remove(std::string(card_id))) return failed;
      for (const std::string_view sql : kPurgeStatements) {
        if (Outcome failed = execute(index, sql, 1, card_id)) return failed;
      }
      return std::nullopt;
    });
  }));
}

Status insert_mention_postings(SearchIndexConnection& index, const model::Project& project,
                               const std::vector<const model::Card*>& cards) {
  return to_status(insert_postings(index, project, cards));
}

Status write_index_meta(SearchIndexConnection& index) { return to_status(write_meta(index)); }

Result<bool> read_index_meta(SearchIndexConnection& index) { return read_meta(index); }

}  // namespace norvi::store
