#pragma once

// The search index's schema and statements, for the files of the index alone
// (search_index_*.cpp).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace norvi::store::search_index_db {

constexpr std::string_view kMetaKey = "mentions_built";
// The trackable terms the mention postings were last found with, as written by `terms_text`.
constexpr std::string_view kTermsKey = "mention_terms";

// The schema, run as one batch on every open; every statement leaves an existing file as it is.
constexpr std::string_view kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS cards_fts USING fts5(card UNINDEXED, title, body);\n"
    "             CREATE TABLE IF NOT EXISTS mention_postings (\n"
    "               source_card TEXT NOT NULL,\n"
    "               trackable_card TEXT NOT NULL,\n"
    "               term TEXT NOT NULL,\n"
    "               start INTEGER NOT NULL,\n"
    "               end INTEGER NOT NULL,\n"
    "               excerpt TEXT NOT NULL,\n"
    "               PRIMARY KEY (source_card, trackable_card, term, start, end)\n"
    "             );\n"
    "             CREATE INDEX IF NOT EXISTS mention_postings_trackable\n"
    "               ON mention_postings(trackable_card);\n"
    "             CREATE TABLE IF NOT EXISTS mention_dismissals (\n"
    "               source_card TEXT NOT NULL,\n"
    "               trackable_card TEXT NOT NULL,\n"
    "               term TEXT NOT NULL,\n"
    "               start INTEGER NOT NULL,\n"
    "               end INTEGER NOT NULL,\n"
    "               PRIMARY KEY (source_card, trackable_card, term, start, end)\n"
    "             );\n"
    "             CREATE TABLE IF NOT EXISTS norvi_index_meta (\n"
    "               key TEXT PRIMARY KEY,\n"
    "               value TEXT NOT NULL\n"
    "             );";
static_assert(kSchema.size() == 1087);

// Beside the schema, run with it: the card files the full-text rows and postings of each card
// were last made from or checked against, by the stamp the load took of each (store_files.hpp).
// A row here vouches that the card's rows hold what its file held with that stamp.
constexpr std::string_view kCardFilesSchema =
    "CREATE TABLE IF NOT EXISTS card_files (\n"
    "  card TEXT PRIMARY KEY,\n"
    "  file TEXT NOT NULL,\n"
    "  device INTEGER NOT NULL,\n"
    "  inode INTEGER NOT NULL,\n"
    "  size INTEGER NOT NULL,\n"
    "  modified_ns INTEGER NOT NULL,\n"
    "  changed_ns INTEGER NOT NULL\n"
    ");";
constexpr std::string_view kAllCardFiles =
    "SELECT card, file, device, inode, size, modified_ns, changed_ns FROM card_files";
constexpr std::string_view kWriteCardFile =
    "INSERT OR REPLACE INTO card_files (card, file, device, inode, size, modified_ns, changed_ns)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view kDeleteCardFile = "DELETE FROM card_files WHERE card = ?1";

constexpr std::string_view kInsertCardRow = "INSERT INTO cards_fts (card, title, body) VALUES (?1, ?2, ?3)";
constexpr std::string_view kDeleteRowById = "DELETE FROM cards_fts WHERE rowid = ?1";
constexpr std::string_view kCardOfRow = "SELECT card FROM cards_fts WHERE rowid = ?1";
constexpr std::string_view kRowText = "SELECT card, title, body FROM cards_fts WHERE rowid = ?1";
constexpr std::string_view kAllCardRows = "SELECT rowid, card FROM cards_fts";
// The same rows read from the table where the full-text table keeps its columns' values
// ("id" is the row id, "c0" the card column), without the full-text table reading every
// column of every row.
constexpr std::string_view kAllCardRowsStored = "SELECT id, c0 FROM cards_fts_content";
constexpr std::string_view kDeleteSourcePostings = "DELETE FROM mention_postings WHERE source_card = ?1";
constexpr std::string_view kInsertPosting =
    "INSERT OR REPLACE INTO mention_postings\n"
    "             (source_card, trackable_card, term, start, end, excerpt)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr std::string_view kWriteMeta = "INSERT OR REPLACE INTO norvi_index_meta (key, value) VALUES (?1, ?2)";
constexpr std::string_view kReadMeta = "SELECT value FROM norvi_index_meta WHERE key = ?1";
constexpr std::string_view kSearch =
    "SELECT card, title, snippet(cards_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16) FROM cards_fts "
    "WHERE cards_fts MATCH ? ORDER BY rank LIMIT 30";
constexpr std::string_view kDismiss =
    "INSERT OR IGNORE INTO mention_dismissals\n"
    "                 (source_card, trackable_card, term, start, end)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kUndismiss =
    "DELETE FROM mention_dismissals\n"
    "                 WHERE source_card = ?1 AND trackable_card = ?2\n"
    "                   AND term = ?3 AND start = ?4 AND end = ?5";
// After the card's full-text rows.
constexpr std::string_view kPurgeStatements[] = {
    "DELETE FROM mention_postings WHERE source_card = ?1 OR trackable_card = ?1",
    "DELETE FROM mention_dismissals WHERE source_card = ?1 OR trackable_card = ?1",
    kDeleteCardFile,
};

inline std::string mention_query(std::string_view filter) {
  return fmt::format(
      "SELECT p.source_card, p.trackable_card, p.term, p.start, p.end, p.excerpt\n"
      "         FROM mention_postings p\n"
      "         WHERE {}\n"
      "           AND NOT EXISTS (\n"
      "             SELECT 1 FROM mention_dismissals d\n"
      "             WHERE d.source_card = p.source_card\n"
      "               AND d.trackable_card = p.trackable_card\n"
      "               AND d.term = p.term AND d.start = p.start AND d.end = p.end\n"
      "           )\n"
      "         ORDER BY p.source_card, p.start",
      filter);
}

}  // namespace norvi::store::search_index_db
