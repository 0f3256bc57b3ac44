// Writing the mention postings of cards.

#include "store/search_index_db.hpp"

#include "store/search_index_sql.hpp"

namespace norvi::store::search_index_db {

Result<PostingWriter> PostingWriter::prepare(SearchIndexConnection& index, std::vector<aids::TrackableTerm> terms) {
  auto insert = prepare_statement(index, kInsertPosting, 6);
  if (!insert) return insert.error();
  return PostingWriter(index, std::move(insert).value(), std::move(terms));
}

Outcome PostingWriter::insert(const model::Card& card) {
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

Outcome insert_postings(SearchIndexConnection& index, const model::Project& project,
                        const std::vector<const model::Card*>& cards) {
  auto writer = PostingWriter::prepare(index, aids::collect_trackable_terms(project));
  if (!writer) return failure_with(index, writer.error());
  for (const model::Card* card : cards) {
    if (Outcome failed = writer->insert(*card)) return failed;
  }
  return std::nullopt;
}

std::vector<const model::Card*> all_cards(const model::Project& project) {
  std::vector<const model::Card*> cards;
  cards.reserve(project.cards.size());
  for (const model::Card& card : project.cards) cards.push_back(&card);
  return cards;
}

}  // namespace norvi::store::search_index_db
