// Writing the mention postings of cards.

#include "store/search_index_db.hpp"

#include "core/json/writer.hpp"
#include "store/search_index_sql.hpp"

namespace norvi::store::search_index_db {

// The insert statement is prepared once here and bound anew for each posting. The writer keeps a
// pointer to the connection, so the connection must outlive it.
Result<PostingWriter> PostingWriter::prepare(SearchIndexConnection& index, std::vector<aids::TrackableTerm> terms) {
  auto insert = prepare_statement(index, kInsertPosting, 6);
  if (!insert) return insert.error();
  return PostingWriter(index, std::move(insert).value(), std::move(terms));
}

// Only adds rows. Whoever calls this for a card already in the index first deletes the postings it
// is the source of, as the update and the follow do.
Outcome PostingWriter::insert(const model::Card& card) {
  // Only the body is scanned for mentions, which is why a card with a new title but the same body
  // needs no new postings while the terms stay the same.
  for (const MentionPosting& posting : aids::scan_mentions(card, card.body, terms_)) {
    if (!bind_all(insert_, posting.source_card, posting.trackable_card, posting.term, posting.start, posting.end,
                  posting.excerpt) ||
        !insert_.execute()) {
      return failure_of(*index_);
    }
  }
  return std::nullopt;
}

PostingWriter::PostingWriter(SearchIndexConnection& index, Statement insert, std::vector<aids::TrackableTerm> terms)
    : index_(&index), insert_(std::move(insert)), terms_(std::move(terms)) {}

// The terms come from the whole project even when few cards are given, since a card can mention a
// card outside the list. Earlier postings are not removed and the terms text is not written.
Outcome insert_postings(SearchIndexConnection& index, const model::Project& project,
                        const std::vector<const model::Card*>& cards) {
  auto writer = PostingWriter::prepare(index, aids::collect_trackable_terms(project));
  if (!writer) return failure_with(index, writer.error());
  for (const model::Card* card : cards) {
    if (Outcome failed = writer->insert(*card)) return failed;
  }
  return std::nullopt;
}

// One JSON array of [card id, term] pairs, so two lists can be compared as plain text: card "c1"
// with the term "Ada" gives [["c1","Ada"]], and no terms give []. Order counts: the same pairs in
// another order read as different terms.
std::string terms_text(const std::vector<aids::TrackableTerm>& terms) {
  std::string text = "[";
  for (const aids::TrackableTerm& term : terms) {
    if (text.size() > 1) text += ',';
    text += '[';
    json::append_json_string(text, term.card_id);
    text += ',';
    json::append_json_string(text, term.term);
    text += ']';
  }
  text += ']';
  return text;
}

Outcome replace_all_postings(SearchIndexConnection& index, const model::Project& project) {
  if (Outcome failed = execute_batch(index, "DELETE FROM mention_postings")) return failed;
  std::vector<aids::TrackableTerm> terms = aids::collect_trackable_terms(project);
  // Taken before the terms are moved into the writer, which leaves the vector without a dependable
  // content.
  const std::string written_terms = terms_text(terms);
  auto writer = PostingWriter::prepare(index, std::move(terms));
  if (!writer) return failure_with(index, writer.error());
  for (const model::Card& card : project.cards) {
    if (Outcome failed = writer->insert(card)) return failed;
  }
  // The text must describe the terms these postings were found with, as the follow trusts it to
  // decide whether unchanged cards can keep theirs. Callers hold a transaction, so postings and
  // text change together.
  return execute(index, kWriteMeta, 2, kTermsKey, std::string_view(written_terms));
}

// No stored row gives an empty optional, not an error. It is unequal to every text, even [], so
// the follow then replaces all postings.
Result<std::optional<std::string>> read_terms_text(SearchIndexConnection& index) {
  auto query = prepare_statement(index, kReadMeta, 1);
  if (!query) return query.error();
  if (!query->bind(1, kTermsKey)) return index.error();
  const int rc = query->step();
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return index.error();
  auto value = column_text(index, query->get(), 0);
  if (!value) return value.error();
  return std::optional<std::string>(std::move(value).value());
}

// The pointers lead into project.cards and hold only while that vector is neither changed nor
// destroyed.
std::vector<const model::Card*> all_cards(const model::Project& project) {
  std::vector<const model::Card*> cards;
  cards.reserve(project.cards.size());
  for (const model::Card& card : project.cards) cards.push_back(&card);
  return cards;
}

}  // namespace norvi::store::search_index_db
