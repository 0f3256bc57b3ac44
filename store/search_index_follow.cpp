// Bringing the index to the card files as a load found them: the cards whose files are new,
// changed or gone since the index last followed them, found by the stamps of their files.

#include "store/search_index_db.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/search_index_sql.hpp"
#include "store/store_caches.hpp"

namespace norvi::store::search_index_db {

namespace {

// The engine's integers are signed: unsigned numbers are kept by their bits.
long long as_column(std::uint64_t number) { return static_cast<long long>(number); }

// The stamps the index holds, by card id; a row that does not read as written vouches for
// nothing and is left out.
Result<std::unordered_map<std::string, LoadedCardFile>> read_card_files(SearchIndexConnection& index) {
  auto query = prepare_statement(index, kAllCardFiles, 0);
  if (!query) return query.error();
  std::unordered_map<std::string, LoadedCardFile> files;
  for (;;) {
    const int rc = query->step();
    if (rc == SQLITE_DONE) return files;
    if (rc != SQLITE_ROW) return index.error();
    sqlite3_stmt* row = query->get();
    const auto card = sqlite::column_text(row, 0);
    const auto name = sqlite::column_text(row, 1);
    const auto device = sqlite::column_integer(row, 2), inode = sqlite::column_integer(row, 3),
               size = sqlite::column_integer(row, 4), modified = sqlite::column_integer(row, 5),
               changed = sqlite::column_integer(row, 6);
    if (!card || !name || !device || !inode || !size || !modified || !changed) continue;
    files.insert_or_assign(
        std::string(*card),
        LoadedCardFile{std::string(*name),
                       platform::FileIdentity{static_cast<std::uint64_t>(*device), static_cast<std::uint64_t>(*inode)},
                       static_cast<std::uint64_t>(*size), static_cast<std::int64_t>(*modified),
                       static_cast<std::int64_t>(*changed)});
  }
}

Outcome follow_once(const fs::path& root, const model::Project& project, const LoadedCardFiles& files,
                    sqlite::ConnectionCache* connections, StoreCaches* caches) {
  return with_index(root, connections, [&](SearchIndexConnection& index) {
    return in_rows_transaction(index, caches, [&](CardRows& rows) -> Outcome {
      auto recorded = read_card_files(index);
      if (!recorded) return failure_with(index, recorded.error());
      if (Outcome failed = rows.know()) return failed;

      // A card is looked at unless its file has the stamp the index holds for it; one whose
      // row is not what it holds now is indexed again.
      std::vector<const model::Card*> indexed;
      std::vector<std::size_t> stamped;  // the places whose stamps are to be written
      std::unordered_set<std::string_view> ids;
      ids.reserve(project.cards.size());
      for (std::size_t place = 0; place < project.cards.size(); ++place) {
        const model::Card& card = project.cards[place];
        ids.insert(std::string_view(card.id));
        const std::optional<LoadedCardFile>* file = place < files.size() ? &files[place] : nullptr;
        const auto held = recorded->find(card.id.str());
        if (file != nullptr && *file && held != recorded->end() && held->second == **file) continue;
        Result<bool> holds = rows.hold(card);
        if (!holds) return failure_with(index, holds.error());
        if (!*holds) indexed.push_back(&card);
        if (file != nullptr && *file) stamped.push_back(place);
      }
      std::vector<std::string> gone;
      for (const auto& [id, row_ids] : rows.known()) {
        if (!ids.contains(id)) gone.push_back(id);
      }
      for (const model::Card* card : indexed) {
        if (Outcome failed = rows.remove(card->id)) return failed;
        if (Outcome failed = rows.insert(*card)) return failed;
      }
      for (const std::string& id : gone) {
        if (Outcome failed = rows.remove(id)) return failed;
      }

      // The postings: all of them again when the terms are not those they were found with,
      // else those of the cards indexed again and of the cards gone.
      std::vector<aids::TrackableTerm> terms = aids::collect_trackable_terms(project);
      auto kept_terms = read_terms_text(index);
      if (!kept_terms) return failure_with(index, kept_terms.error());
      if (*kept_terms != terms_text(terms)) {
        if (Outcome failed = replace_all_postings(index, project)) return failed;
      } else if (!indexed.empty() || !gone.empty()) {
        auto remove_postings = prepare_statement(index, kDeleteSourcePostings, 1);
        if (!remove_postings) return failure_with(index, remove_postings.error());
        for (const std::string& id : gone) {
          if (!bind_all(*remove_postings, std::string_view(id)) || !remove_postings->execute()) {
            return failure_of(index);
          }
        }
        auto writer = PostingWriter::prepare(index, std::move(terms));
        if (!writer) return failure_with(index, writer.error());
        for (const model::Card* card : indexed) {
          if (!bind_all(*remove_postings, card->id) || !remove_postings->execute()) return failure_of(index);
          if (Outcome failed = writer->insert(*card)) return failed;
        }
      }

      // The stamps: the files just looked at, written; those of cards gone or without a
      // settled stamp now, dropped.
      if (!stamped.empty()) {
        auto write = prepare_statement(index, kWriteCardFile, 7);
        if (!write) return failure_with(index, write.error());
        for (const std::size_t place : stamped) {
          const LoadedCardFile& file = *files[place];
          if (!bind_all(*write, project.cards[place].id, std::string_view(file.name), as_column(file.identity.device),
                        as_column(file.identity.inode), as_column(file.size), static_cast<long long>(file.modified_ns),
                        static_cast<long long>(file.changed_ns)) ||
              !write->execute()) {
            return failure_of(index);
          }
        }
      }
      std::vector<std::string_view> unvouched;
      for (const auto& [id, file] : *recorded) {
        if (!ids.contains(id)) unvouched.emplace_back(id);
      }
      for (std::size_t place = 0; place < project.cards.size(); ++place) {
        if (place < files.size() && files[place]) continue;
        if (recorded->contains(project.cards[place].id.str())) unvouched.emplace_back(project.cards[place].id);
      }
      if (!unvouched.empty()) {
        auto remove = prepare_statement(index, kDeleteCardFile, 1);
        if (!remove) return failure_with(index, remove.error());
        for (const std::string_view id : unvouched) {
          if (!bind_all(*remove, id) || !remove->execute()) return failure_of(index);
        }
      }
      return std::nullopt;
    });
  });
}

}  // namespace

}  // namespace norvi::store::search_index_db

namespace norvi::store {

using namespace search_index_db;

Status follow_card_files(const std::filesystem::path& root, const model::Project& project,
                         const LoadedCardFiles& files, const StoreLog& log, sqlite::ConnectionCache* connections,
                         StoreCaches* caches) {
  if (caches != nullptr && connections == nullptr) connections = kept_connections(caches);
  // A new file in place of a damaged one is made whole: every card indexed, the key set.
  return recovering(
      root, log, [&] { return follow_once(root, project, files, connections, caches); },
      [&]() -> Outcome {
        if (Outcome failed = follow_once(root, project, files, connections, nullptr)) return failed;
        return with_index(root, connections, [&](SearchIndexConnection& index) {
          return in_transaction(index, [&] { return write_meta(index); });
        });
      });
}

}  // namespace norvi::store
