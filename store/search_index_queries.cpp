// The queries of the index: whether it is ready, the card search, the mentions of a card and
// where a trackable card appears, and the dismissals of mentions.

#include "store/search_index_db.hpp"

#include "platform/files.hpp"
#include "store/search_index_sql.hpp"

#include <system_error>

namespace norvi::store {

namespace fs = std::filesystem;
using namespace search_index_db;

namespace {

// Opens the index and runs a query of one text parameter, reading every row with `read_row`.
template <class T, class ReadRow>
Result<std::vector<T>> run_query(const fs::path& root, std::string_view sql, std::string_view parameter,
                                 ReadRow&& read_row) {
  // Opening creates the file and its tables when they are missing, so reading can write to the
  // project folder. Damage comes back as an ordinary error here: nothing is set aside or rebuilt.
  auto index = open_index(root, nullptr);
  if (!index) return index.error();
  auto query = prepare_statement(*index, sql, 1);
  if (!query) return query.error();
  if (!query->bind(1, parameter)) return index->error();
  return collect_rows<T>(*index, *query, read_row);
}

// The column numbers follow the select list of the mention query: three texts, the two offsets,
// then the excerpt. A change of that list has to be made here too.
Result<MentionPosting> read_mention_posting_row(SearchIndexConnection& index, sqlite3_stmt* row) {
  MentionPosting posting;
  if (Status read = read_text_columns(index, row, 0, {&posting.source_card, &posting.trackable_card, &posting.term});
      !read) {
    return read.error();
  }
  auto start = column_offset(index, row, 3);
  if (!start) return start.error();
  auto end = column_offset(index, row, 4);
  if (!end) return end.error();
  posting.start = *start;
  posting.end = *end;
  if (Status read = read_text_columns(index, row, 5, {&posting.excerpt}); !read) return read.error();
  return posting;
}

Result<CardSearchHit> read_search_hit_row(SearchIndexConnection& index, sqlite3_stmt* row) {
  CardSearchHit hit;
  if (Status read = read_text_columns(index, row, 0, {&hit.card, &hit.title, &hit.preview}); !read) {
    return read.error();
  }
  return hit;
}

// The filter is SQL text with ?1 standing for the card id. Callers pass fixed strings and the id
// is only ever bound, so no id becomes part of the statement.
Result<std::vector<MentionPosting>> query_mentions(const fs::path& root, std::string_view filter,
                                                   std::string_view card_id) {
  return run_query<MentionPosting>(root, mention_query(filter), card_id, read_mention_posting_row);
}

// Dismissing and taking it back bind the same five values in the same order, so both statements
// must number their parameters alike. The offsets are part of what names a mention, beside the two
// cards and the term.
Status write_dismissal(const fs::path& root, std::string_view sql, const MentionDismissal& dismissal,
                       sqlite::ConnectionCache* connections) {
  return to_status(with_index(root, connections, [&](SearchIndexConnection& index) {
    return execute(index, sql, 5, dismissal.source_card, dismissal.trackable_card, dismissal.term, dismissal.start,
                   dismissal.end);
  }));
}

}  // namespace

// ---- Queries

bool index_ready(const fs::path& root) {
  // Asking must not create an index, hence the check for a file and the mode that opens only an
  // existing one. Every failure on the way, from a path leading outside the project to an
  // unreadable table, counts as not ready.
  const fs::path absolute = absolute_root(root);
  const fs::path path = search_index_path(absolute);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || !platform::resolves_inside(path, absolute)) return false;
  auto index = open_connection(path, path, OpenMode::ExistingOnly, nullptr);
  if (!index) return false;
  // The key is written in the same transaction as a full rebuild, after the rows and postings, so
  // a rebuild that was cut short does not show as ready.
  auto built = read_meta(*index);
  return built.ok() && *built;
}

// Each word becomes a quoted prefix term, so that full-text operators typed by the user are
// searched as text. Quotes inside a word are doubled: the input say "hi gives "say"* and """hi"*.
std::vector<std::string> collect_search_terms(std::string_view query) {
  std::vector<std::string> terms;
  for (const std::string_view word : aids::split_at_white_space(query)) {
    std::string term = "\"";
    for (const char c : word) {
      if (c == '"') term.push_back('"');
      term.push_back(c);
    }
    term += "\"*";
    terms.push_back(std::move(term));
  }
  return terms;
}

// Every word has to match: red fo becomes "red"* AND "fo"*, which finds a card with "red" and
// "fox". A query of white space only gives an empty string.
std::string search_match_expression(std::string_view query) {
  return fmt::format("{}", fmt::join(collect_search_terms(query), " AND "));
}

Result<std::vector<CardSearchHit>> search_cards(const fs::path& root, std::string_view query) {
  const std::string match = search_match_expression(query);
  // Without a word to look for there are no hits, and the index is neither opened nor created.
  if (match.empty()) return std::vector<CardSearchHit>{};
  return run_query<CardSearchHit>(root, kSearch, match, read_search_hit_row);
}

Result<std::vector<MentionPosting>> mentions_for_source(const fs::path& root, std::string_view card_id) {
  return query_mentions(root, "p.source_card = ?1", card_id);
}

// The second condition leaves out a card's mentions of itself, so the list holds only other cards.
Result<std::vector<MentionPosting>> appears_in(const fs::path& root, std::string_view card_id) {
  return query_mentions(root, "p.trackable_card = ?1 AND p.source_card <> p.trackable_card", card_id);
}

Status dismiss_mention(const fs::path& root, const MentionDismissal& dismissal,
                       sqlite::ConnectionCache* connections) {
  return write_dismissal(root, kDismiss, dismissal, connections);
}

Status undismiss_mention(const fs::path& root, const MentionDismissal& dismissal,
                         sqlite::ConnectionCache* connections) {
  return write_dismissal(root, kUndismiss, dismissal, connections);
}

}  // namespace norvi::store
