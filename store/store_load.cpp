#include "store/store_load.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/read_ahead.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/read_budgets.hpp"
#include "core/records/project_file_board.hpp"
#include "core/records/project_file_card.hpp"
#include "core/records/project_file_fields.hpp"
#include "core/records/project_file_filter.hpp"
#include "core/records/project_file_manifest.hpp"
#include "platform/files.hpp"
#include "platform/unread_files.hpp"
#include "store/card_file.hpp"
#include "store/conflict_copies.hpp"
#include "store/folder_files_cache.hpp"
#include "store/migrations.hpp"
#include "store/search_index.hpp"
#include "store/store_fields.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// Keeps the current catalogue file beside itself as "fields.json.corrupt" (the latest one),
// unless an identical copy is there already.
void keep_unreadable_fields(const fs::path& root, const StoreLog& log) {
  const fs::path path = fields_path(root);
  const std::uint64_t bound = model::read_budget(model::ProjectFileKind::fields);
  Result<std::string> bytes = platform::read_regular_file(path, bound);
  if (!bytes) return;
  fs::path corrupt = path;
  corrupt += ".corrupt";
  if (Result<std::string> kept = platform::read_regular_file(corrupt, bound); kept && *kept == *bytes) return;
  Status written = platform::write_file_inside(root, corrupt, *bytes);
  if (log) {
    log(written ? "project store: " + path.string() + " is not a field catalogue; kept a copy as " +
                      corrupt.string()
                : "project store: " + path.string() + " is not a field catalogue; keeping a copy failed: " +
                      written.message());
  }
}

StoreStatus index_status(const fs::path& root, Status status) {
  if (!status) return ProjectStoreError::from_index_error(root, status.error());
  return {};
}

}  // namespace

std::optional<std::string> timeline_problem(const model::Board& board) {
  if (!board.timeline) return std::nullopt;
  std::set<std::string_view> labels;
  std::set<std::string_view> cards;
  for (const model::TimelineItem& item : board.timeline->items) {
    if (const auto* label = std::get_if<model::TimelineLabel>(&item)) {
      if (label->id.empty() || !labels.insert(label->id).second) {
        return "timeline label ids must be non-empty and unique";
      }
      if (model::trim_white_space(label->text).empty()) return "timeline label text is required";
    } else if (const auto* card = std::get_if<model::TimelineCardItem>(&item)) {
      if (!cards.insert(card->card_id).second) return "a card can occur only once on a timeline";
    }
  }
  return std::nullopt;
}

StoreResult<model::Project> decode_project_documents(const fs::path& root, ProjectDocuments documents,
                                                     bool* fields_unreadable, KeptRecords* kept,
                                                     PassedOverCards* passed_over) {
  Result<records::ManifestDto> manifest = records::manifest_from_value(documents.manifest);
  if (!manifest) return ProjectStoreError::invalid("a Norvi manifest", manifest_path(root), manifest.message());
  model::Project project = model::Project::create(manifest->name);
  records::apply_manifest(*manifest, project);

  Result<records::FieldsCatalogDto> catalog = records::fields_catalog_from_value(documents.fields);
  if (catalog) {
    project.fields = std::move(catalog->fields);
  } else {
    platform::note_unread_file(fields_path(root), model::ProjectFileKind::fields, catalog.message());
  }
  if (fields_unreadable != nullptr) *fields_unreadable = !catalog.ok();

  for (auto& [stem, value] : documents.boards) {
    std::optional<BoardRecord> record;
    if (kept != nullptr) {
      if (const auto found = kept->boards.find(stem); found != kept->boards.end()) record = std::move(found->second);
    }
    if (!record) {
      Result<records::BoardDto> dto = records::board_dto_from_value(value);
      if (!dto) return ProjectStoreError::invalid("a board file", board_file_path(root, stem), dto.message());
      std::vector<model::FieldSchema> schemas = std::move(dto->field_schemas);
      record = BoardRecord{records::board_from_dto(std::move(dto).value()), std::move(schemas)};
    }
    merge_field_schemas(project.fields, record->field_schemas);
    model::Board board = std::move(record->board);
    if (board.is_timeline()) {
      board.sections.reset();
    } else if (!board.sections) {
      std::vector<std::string> column_ids;
      column_ids.reserve(board.columns.size());
      for (const model::Column& column : board.columns) column_ids.push_back(column.id);
      board.sections = model::SectionNode::implied_root(board.id, std::move(column_ids));
    }
    if (std::optional<std::string> problem = timeline_problem(board)) {
      return ProjectStoreError::access(board_file_path(root, stem), std::move(*problem));
    }
    project.boards.push_back(std::move(board));
  }
  project.apply_board_order();

  for (auto& [stem, value] : documents.filters) {
    Result<records::FilterDto> dto = records::filter_dto_from_value(value);
    if (dto) {
      project.filters.push_back(records::saved_filter_from_dto(std::move(dto).value()));
    } else {
      // A saved filter that is no filter record is left as it is, and named to the author.
      platform::note_unread_file(filter_file_path(root, stem), model::ProjectFileKind::filter, dto.message());
    }
  }

  project.cards.reserve(documents.cards.size());
  std::optional<StemCursor<CachedCardBody>> kept_bodies;
  if (kept != nullptr) kept_bodies.emplace(kept->cards);
  for (auto& [stem, document] : documents.cards) {
    CachedCardBody* known = nullptr;
    if (kept_bodies) {
      CachedCardBody* found = kept_bodies->find(stem);
      if (found != nullptr && found->body == document.body) known = found;
    }
    model::Card card;
    if (known != nullptr && known->card) {
      card = std::move(*known->card);
    } else {
      Result<records::CardFrontmatterDto> frontmatter = records::card_frontmatter_from_value(document.frontmatter);
      if (!frontmatter) {
        ProjectStoreError error =
            ProjectStoreError::invalid("card frontmatter", card_file_path(root, stem), frontmatter.message());
        if (passed_over == nullptr) return error;
        passed_over->add(stem, std::move(error));
        continue;
      }
      card = records::card_from_file(std::move(frontmatter).value(),
                                     known != nullptr ? base::SharedText() : std::move(document.body));
      if (known != nullptr) {
        card.body = known->body;
        card.body_excerpt = known->excerpt;
        card.body_word_count = known->word_count;
      }
    }
    normalize_card_fields(project.fields, card.fields);
    project.cards.push_back(std::move(card));
  }
  return project;
}

namespace {

// The folder's documents, the card and board files read through the kept files (a file read
// whole is taken as kept; any other is read as without them), or read directly when the
// folders cannot be listed so. `bodies` receives the kept body and summary of each card document taken
// from the kept files; the summary is made there once, so that putting the bodies back later
// needs no recount.
// Reads a card file as `read_card_file`; with `passed_over`, a file that does not read is named
// there and answers none.
std::optional<StoreResult<CardDocument>> read_card_or_pass_over(std::string_view stem, const fs::path& path,
                                                                PassedOverCards* passed_over) {
  StoreResult<CardDocument> read = read_card_file(path);
  if (read || passed_over == nullptr) return read;
  passed_over->add(std::string(stem), read.error());
  return std::nullopt;
}

// The folder's documents read directly; with `passed_over`, a card file that does not read is
// named there and left out.
StoreResult<ProjectDocuments> read_documents(const fs::path& root, PassedOverCards* passed_over,
                                             const KnownBoardDocument& known_board = {},
                                             const CardDocumentsSource& cards = {}) {
  if (passed_over == nullptr || cards) return read_project_documents(root, known_board, cards);
  const CardDocumentsSource passing_over = [&](std::map<std::string, CardDocument>& into) -> StoreStatus {
    StoreResult<fs::path> folder = project_folder(root, kCardsFolder);
    if (!folder) return folder.error();
    StoreResult<StemPaths> listed = list_entity_files(*folder, kCardExtension);
    if (!listed) return listed.error();
    for (const auto& [stem, path] : *listed) {
      std::optional<StoreResult<CardDocument>> read = read_card_or_pass_over(stem, path, passed_over);
      if (!read) continue;
      if (!*read) return read->error();
      into.emplace_hint(into.end(), stem, std::move(*read).value());
    }
    return {};
  };
  return read_project_documents(root, known_board, passing_over);
}

StoreResult<ProjectDocuments> read_documents_keeping(const fs::path& root, FolderFilesCaches& kept,
                                                    KeptRecords& records, PassedOverCards* passed_over) {
  CardBodyCache& bodies = records.cards;
  std::optional<StoreResult<ProjectDocuments>> documents;
  StoreResult<fs::path> cards = project_folder(root, kCardsFolder);
  StoreResult<fs::path> boards = project_folder(root, kBoardsFolder);
  if (!cards || !boards) return read_documents(root, passed_over);
  // The board files read through their kept files too, so that the first hydration after this
  // load reads none of them again; a board whose document was handed over already is read.
  const BoardFilesCache* board_files = nullptr;
  const KnownBoardDocument known_board = [&](std::string_view stem,
                                             const fs::path& path) -> std::optional<json::Value> {
    if (board_files == nullptr) return std::nullopt;
    const auto found = board_files->by_stem().find(stem);
    if (found == board_files->by_stem().end() || found->second.path != path || !found->second.whole ||
        !found->second.content.sound || !found->second.content.document) {
      return std::nullopt;
    }
    std::optional<json::Value> taken = std::move(found->second.content.document);
    found->second.content.document.reset();
    if (found->second.content.record) {
      records.boards.insert_or_assign(std::string(stem), std::move(*found->second.content.record));
      found->second.content.record.reset();
    }
    return taken;
  };
  // Both folders are brought up to date side by side: the few board files, each listing every
  // card it places, are read while the many card files are.
  const auto read_keeping_cards = [&](const CardFilesCache& files) {
    // The kept files are the folder's listing as of now: it is not taken again, and each
    // file read whole is taken as kept; any other is read as without them.
    const CardDocumentsSource cards_kept = [&](std::map<std::string, CardDocument>& into) -> StoreStatus {
      bodies.reserve(files.by_stem().size());
      records.card_files.reserve(files.by_stem().size());
      for (const auto& [stem, file] : files.by_stem()) {
        if (!file.whole || !file.content.readable) {
          std::optional<StoreResult<CardDocument>> read = read_card_or_pass_over(stem, file.path, passed_over);
          if (!read) continue;
          if (!*read) return read->error();
          into.emplace_hint(into.end(), stem, std::move(*read).value());
          continue;
        }
        if (file.trusted && file.stamp) {
          const FileStamp& stamp = *file.stamp;
          records.card_files.emplace_back(stem, LoadedCardFile{file.name, stamp.identity, stamp.size,
                                                               stamp.modified_ns, stamp.changed_ns});
        }
        const CardFileContent& content = file.content;
        const CardFileContent::Summary& summary = content.summary();
        CachedCardBody& body =
            bodies.emplace_back(stem, CachedCardBody{content.body, summary.excerpt, summary.word_count, std::nullopt})
                .second;
        // A card made with the read is handed over, and the front matter not copied.
        if (!content.card) {
          into.emplace_hint(into.end(), stem, CardDocument{content.frontmatter, content.body});
          continue;
        }
        body.card = std::move(content.card);
        content.card.reset();
        into.emplace_hint(into.end(), stem, CardDocument{json::Value(), content.body});
      }
      return {};
    };
    documents = read_project_documents(root, known_board, cards_kept);
  };
  kept.with_both<BoardFileContent, CardFileContent>(
      *boards, kJsonExtension, *cards, kCardExtension,
      [&](const BoardFilesCache* kept_boards, const CardFilesCache* kept_cards) {
        board_files = kept_boards;
        if (kept_cards != nullptr) read_keeping_cards(*kept_cards);
      });
  const auto read_again = [&] {
    if (passed_over != nullptr) *passed_over = {};
    return read_documents(root, passed_over);
  };
  if (!documents) return read_again();
  // Documents of an older format are upgraded from their front matter: read as without the
  // kept files, whose records describe the files as they are.
  if (*documents && read_schema_version((*documents)->manifest) < PROJECT_FORMAT_VERSION) {
    records = {};
    return read_again();
  }
  return std::move(*documents);
}

}  // namespace

StoreResult<model::Project> load_project(const fs::path& root, const StoreLog& log, FolderFilesCaches* kept,
                                         sqlite::ConnectionCache* connections, LoadedCardFiles* files,
                                         const LoadUse& use) {
  KeptRecords kept_records;
  PassedOverCards* passed_over = use.passed_over;
  StoreResult<ProjectDocuments> documents = kept != nullptr
                                                ? read_documents_keeping(root, *kept, kept_records, passed_over)
                                                : read_documents(root, passed_over);
  if (!documents) return documents.error();
  MigrationRun run = run_migrations(*documents);
  if (const MigrationError* failed = std::get_if<MigrationError>(&run)) {
    return ProjectStoreError::migration(failed->text());
  }
  const bool migrated = !std::get<std::vector<std::string>>(run).empty();
  if (migrated) {
    // The folder is rewritten in the current form (manifest last) and read again.
    StoreResult<std::vector<std::string>> rewritten = migrate_project_folder(root);
    if (!rewritten) return rewritten.error();
    documents = read_project_documents(root);
    if (!documents) return documents.error();
    MigrationRun again = run_migrations(*documents);
    if (const MigrationError* failed = std::get_if<MigrationError>(&again)) {
      return ProjectStoreError::migration(failed->text());
    }
  }

  // Board and filter files holding another's id are given their own before anything reads them;
  // a board record kept from such a file before it was rewritten is the one of the id it lost.
  StoreResult<std::map<std::string_view, std::vector<std::string>>> settled_records =
      settle_shared_record_ids(root, *documents, log);
  if (!settled_records) return settled_records.error();
  if (const auto boards = settled_records->find(kBoardsFolder); boards != settled_records->end()) {
    for (const std::string& stem : boards->second) kept_records.boards.erase(stem);
  }

  // The stem of each card's file, in the order the cards are decoded.
  std::vector<std::string> card_stems;
  card_stems.reserve(documents->cards.size());
  for (const auto& [stem, document] : documents->cards) card_stems.push_back(stem);

  bool fields_unreadable = false;
  const std::size_t passed_before = passed_over != nullptr ? passed_over->stems.size() : 0;
  StoreResult<model::Project> project =
      decode_project_documents(root, std::move(documents).value(), &fields_unreadable,
                               migrated ? nullptr : &kept_records, passed_over);
  if (!project) return project;
  if (passed_over != nullptr && passed_over->stems.size() > passed_before) {
    // The stems of the cards decoded, in their order.
    const std::set<std::string_view> left_out(passed_over->stems.begin() + static_cast<std::ptrdiff_t>(passed_before),
                                              passed_over->stems.end());
    std::erase_if(card_stems, [&](const std::string& stem) { return left_out.contains(stem); });
  }
  if (fields_unreadable && !migrated) keep_unreadable_fields(root, log);
  // The ids before they are settled: a card that gets a new one had its file rewritten since
  // its stamp was taken.
  std::vector<base::SharedText> ids_read;
  if (files != nullptr) {
    ids_read.reserve(project->cards.size());
    for (const model::Card& card : project->cards) ids_read.push_back(card.id);
  }
  if (StoreStatus settled = settle_shared_card_ids(root, card_stems, *project, log); !settled) {
    return settled.error();
  }
  if (files != nullptr) {
    files->assign(project->cards.size(), std::nullopt);
    StemCursor<LoadedCardFile> kept_files(kept_records.card_files);
    for (std::size_t place = 0; !migrated && place < project->cards.size() && place < card_stems.size(); ++place) {
      LoadedCardFile* found = kept_files.find(card_stems[place]);
      if (found == nullptr || !(project->cards[place].id == ids_read[place])) continue;
      (*files)[place] = std::move(*found);
    }
  }

  if (migrated) {
    if (StoreStatus built = index_status(root, rebuild_search_index_tables(root, *project, log)); !built) {
      return built.error();
    }
  } else if (StoreStatus checked = index_status(root, check_mentions_built(root, *project, log, connections)); !checked) {
    return checked.error();
  }
  return project;
}

std::vector<StoreResult<CardDocument>> read_cards(const fs::path& root, const std::vector<std::string>& card_ids,
                                                  FolderFilesCaches& kept) {
  std::vector<StoreResult<CardDocument>> answers;
  answers.reserve(card_ids.size());
  const auto fail_all = [&](const ProjectStoreError& error) {
    answers.assign(card_ids.size(), StoreResult<CardDocument>(error));
    return answers;
  };
  StoreResult<fs::path> folder = project_folder(root, kCardsFolder);
  if (!folder) return fail_all(folder.error());
  // One refresh for the whole batch: the kept files are the files as they are now (those that
  // may have changed read again), so each card is answered from what was kept.
  StoreStatus looked = with_kept_card_files(kept, *folder, [&](const CardFilesCache& files) -> StoreStatus {
    const std::vector<const CachedCardFile*> found = card_files_of(files, card_ids);
    for (std::size_t at = 0; at < card_ids.size(); ++at) {
      if (found[at] == nullptr) {
        answers.emplace_back(io_error_at_path(*folder, "card " + card_ids[at] + " has no markdown file"));
      } else {
        answers.emplace_back(CardDocument{found[at]->content.frontmatter, found[at]->content.body});
      }
    }
    return {};
  });
  if (!looked) return fail_all(looked.error());
  return answers;
}

StoreResult<CardDocument> read_card(const fs::path& root, std::string_view card_id, FolderFilesCaches& kept) {
  return std::move(read_cards(root, {std::string(card_id)}, kept).front());
}

bool BoardFileContent::read(const fs::path& path) {
  document.reset();
  record.reset();
  StoreResult<json::Value> value = read_json_document(path, model::ProjectFileKind::board);
  if (!value) return false;
  Result<records::BoardDto> dto = records::board_dto_from_value(*value);
  sound = false;
  if (!dto) return false;
  std::vector<model::FieldSchema> schemas = std::move(dto->field_schemas);
  BoardRecord converted{records::board_from_dto(std::move(dto).value()), std::move(schemas)};
  sound = !timeline_problem(converted.board);
  if (sound) {
    document = std::move(value).value();
    record = std::move(converted);
  }
  return sound;
}

namespace {

// Puts a body back into a card that holds none. A body that is not empty brings its summary,
// as summarising the card would make it; an empty one leaves the card's summary as it is.
void fill_body(model::Card& card, const base::SharedText& body, const base::SharedText& excerpt,
               std::int64_t word_count) {
  card.body = body;
  if (body.empty()) return;
  // Taking the text is cheaper than comparing it, and leaves the card holding the kept one; a
  // card that holds it already (as a load leaves it) is not touched, which would fetch its count.
  if (!card.body_excerpt.shares_with(excerpt)) card.body_excerpt = excerpt;
  card.body_word_count = word_count;
}

// The failure that sends a hydration from the kept files back to the whole load.
StoreStatus not_sound(const fs::path& path) { return io_error_at_path(path, "not as a whole load takes it"); }

// The card files by the id of the card record each reads as. A file that is no card record
// is passed over, as a load while the project is open passes it over; one whose id another
// file holds too makes the whole load give it an id of its own: `unsound` names the first such,
// and the hydration is left to the load.
struct BodiesByCard {
  ById<const CardFileContent*> by_card;
  ById<std::string> card_of_stem;  // the id each stem's file gave `by_card`
  const fs::path* unsound = nullptr;
  // The cards of the last hydration through this table by place, each with what its id found.
  // Used by one hydration at a time, as the kept folder is.
  mutable std::vector<std::pair<base::SharedText, const CardFileContent*>> last;
  // The place of each id in `last`, made when first looked up after `last` was; none when
  // `last` holds an id twice.
  mutable std::optional<ById<std::size_t>> last_places;
  mutable bool places_made = false;

  // What each of `cards` finds by place (null where no file carries its id): those of the last
  // hydration where these are its cards (their ids the very same texts in the same places),
  // else found by id now and kept for the next one. As many cards as last time are looked at
  // place by place: an id equal to the one last held there finds what it found (a state read
  // back from the history holds most ids as other texts of the same words), any other is
  // looked up alone.
  const std::vector<std::pair<base::SharedText, const CardFileContent*>>& by_place(
      const std::vector<model::Card>& cards) const {
    if (last.size() != cards.size() || cards.empty()) {
      forget_last();
      last.reserve(cards.size());
      for (const model::Card& card : cards) last.emplace_back(card.id, find(card.id));
      return last;
    }
    bool ids_moved = false;
    base::for_each_reading_ahead(
        0, cards.size(), [&](std::size_t i) { base::read_soon(cards[i].id.holder()); },
        [&](std::size_t i) {
          auto& [id, content] = last[i];
          const base::SharedText& card_id = cards[i].id;
          if (id.shares_with(card_id)) return;
          if (std::string_view(id) != std::string_view(card_id)) {
            ids_moved = true;
            content = find(card_id);
          }
          id = card_id;
        });
    // The places of the ids stand only where every id kept its place.
    if (ids_moved) {
      last_places.reset();
      places_made = false;
    }
    return last;
  }

  void forget_last() const {
    last.clear();
    last_places.reset();
    places_made = false;
  }

  // What the cards of the last hydration with one of `ids` find now.
  void find_again(const std::vector<std::string>& ids) const {
    if (!places_made) {
      places_made = true;
      last_places.emplace();
      last_places->reserve(last.size());
      for (std::size_t place = 0; place < last.size(); ++place) {
        if (!last_places->emplace(last[place].first.str(), place).second) {
          last_places.reset();
          break;
        }
      }
    }
    if (!last_places) {
      for (auto& [id, content] : last) {
        const std::string_view card_id = id;
        if (std::find(ids.begin(), ids.end(), card_id) != ids.end()) content = find(card_id);
      }
      return;
    }
    for (const std::string& id : ids) {
      if (const auto place = last_places->find(id); place != last_places->end()) last[place->second].second = find(id);
    }
  }

  const CardFileContent* find(std::string_view card_id) const {
    const auto found = by_card.find(card_id);
    return found == by_card.end() ? nullptr : found->second;
  }

  // Takes in the file of `stem` as it is now; false when it makes the table unsound.
  bool take(std::string_view stem, const CachedCardFile& file) {
    if (!file.content.card_id) return true;
    if (!by_card.emplace(*file.content.card_id, &file.content).second) return false;
    card_of_stem.emplace(stem, *file.content.card_id);
    return true;
  }
};

BodiesByCard bodies_by_card(const CardFilesCache::ByStem& files) {
  BodiesByCard bodies;
  bodies.by_card.reserve(files.size());
  bodies.card_of_stem.reserve(files.size());
  for (const auto& [stem, file] : files) {
    if (!bodies.take(stem, file)) {
      bodies.unsound = &file.path;
      break;
    }
  }
  return bodies;
}

// `bodies_by_card` of the files as they are now, from the table made before they changed at
// `stems`: their ids taken out and those they carry now taken in, and the cards of the last
// hydration that had or have one of those ids found again. A table that is or becomes unsound
// is made anew, so that it names the file a whole pass names.
bool update_bodies_by_card(BodiesByCard& bodies, const CardFilesCache::ByStem& files,
                           const std::vector<std::string_view>& stems) {
  if (bodies.unsound != nullptr) return false;
  std::vector<std::string> ids;
  for (const std::string_view stem : stems) {
    const auto had = bodies.card_of_stem.find(stem);
    if (had == bodies.card_of_stem.end()) continue;
    bodies.by_card.erase(had->second);
    ids.push_back(std::move(had->second));
    bodies.card_of_stem.erase(had);
  }
  for (const std::string_view stem : stems) {
    const auto file = files.find(stem);
    if (file == files.end()) continue;
    if (!bodies.take(stem, file->second)) return false;
    if (file->second.content.card_id) ids.push_back(*file->second.content.card_id);
  }
  // A card whose id is none of these finds what it found: its file kept its place.
  constexpr std::size_t kLookedAtOneByOne = 16;
  if (ids.size() > kLookedAtOneByOne) {
    bodies.forget_last();
    return true;
  }
  bodies.find_again(ids);
  return true;
}

const BodiesByCard& kept_bodies_by_card(const CardFilesCache& files) {
  return files.derived<BodiesByCard>(bodies_by_card, update_bodies_by_card);
}

// The same, taking `made` (`bodies_by_card` of the kept files as they are now, made beforehand)
// where it would make it.
const BodiesByCard& kept_bodies_by_card(const CardFilesCache& files, BodiesByCard made) {
  return files.derived<BodiesByCard>([&](const CardFilesCache::ByStem&) { return std::move(made); },
                                     update_bodies_by_card);
}

// Fills the empty bodies as a whole load of the folder would, when that load would read every
// file, migrate nothing, set nothing aside, leave the index as it is and fail nowhere: the
// manifest and the catalogue read now, the board and card files as kept (read again where
// they changed). Answers whether it could tell so; the project is unchanged when it could not.
bool hydrate_from_kept_files(const fs::path& root, model::Project& project, FolderFilesCaches& kept,
                             sqlite::ConnectionCache* connections) {
  std::error_code ec;
  if (!fs::is_regular_file(manifest_path(root), ec)) return false;
  StoreResult<json::Value> manifest = read_json_document(manifest_path(root), model::ProjectFileKind::manifest);
  if (!manifest || read_schema_version(*manifest) != PROJECT_FORMAT_VERSION ||
      !records::manifest_from_value(*manifest)) {
    return false;
  }
  if (fs::is_regular_file(fields_path(root), ec)) {
    StoreResult<json::Value> fields = read_json_document(fields_path(root), model::ProjectFileKind::fields);
    if (!fields || !records::fields_catalog_from_value(*fields)) return false;
  }
  StoreResult<fs::path> boards = project_folder(root, kBoardsFolder);
  StoreResult<fs::path> filters = project_folder(root, kFiltersFolder);
  StoreResult<fs::path> cards = project_folder(root, kCardsFolder);
  if (!boards || !filters || !cards || !list_entity_files(*filters, kJsonExtension)) return false;
  bool sound = kept.with<BoardFileContent>(*boards, kJsonExtension, [](const auto& files) -> StoreStatus {
                    for (const auto& [stem, file] : files.by_stem()) {
                      if (!file.content.sound) return not_sound(file.path);
                    }
                    return {};
                  }).ok();
  if (!sound || !load_check_done(root, connections)) return false;
  return with_kept_card_files(kept, *cards, [&](const CardFilesCache& files) -> StoreStatus {
           const BodiesByCard& bodies = kept_bodies_by_card(files);
           if (bodies.unsound != nullptr) return not_sound(*bodies.unsound);
           const auto& found = bodies.by_place(project.cards);
           // The cards whose kept file has its summary made are filled on a few threads; the
           // others then on this one, in order: two cards of one id (a card file copied in the
           // folder) find one kept file, whose summary is made the first time it is asked for.
           const std::vector<std::size_t> unsummarized = base::places_failing_at_once(
               found.size(), base::kRecordsPerRun,
               [&](std::size_t place) {
                 if (const CardFileContent* content = found[place].second) base::read_soon(&content->body);
               },
               [&](std::size_t place) {
                 model::Card& card = project.cards[place];
                 const CardFileContent* content = found[place].second;
                 if (content == nullptr || !card.body.empty()) return true;
                 const CardFileContent::Summary* summary = content->made_summary();
                 if (summary == nullptr) return false;
                 fill_body(card, content->body, summary->excerpt, summary->word_count);
                 return true;
               });
           for (const std::size_t place : unsummarized) {
             const CardFileContent& content = *found[place].second;
             fill_body(project.cards[place], content.body, content.summary().excerpt, content.summary().word_count);
           }
           return {};
         })
      .ok();
}

}  // namespace

void keep_card_file_tables(const fs::path& root, const model::Project& project, FolderFilesCaches& kept) {
  StoreResult<fs::path> cards = project_folder(root, kCardsFolder);
  if (!cards) return;
  // Only where a watch tells what changed since the load: otherwise bringing the kept files up
  // to date would look at every file again, which the first hydration does anyway.
  (void)with_watched_card_files(kept, *cards, [&](const CardFilesCache& files) -> StoreStatus {
    // Both tables are made of the kept files alone, which stay as they are meanwhile: they are
    // made side by side, then kept (a table kept already stays, and is brought up to date).
    BodiesByCard bodies_made;
    StemsByKey stems_made;
    base::both_at_once(
        [&] {
          bodies_made = bodies_by_card(files.by_stem());
          if (bodies_made.unsound == nullptr) (void)bodies_made.by_place(project.cards);
        },
        [&] { stems_made = stems_by_key(files.by_stem()); });
    const BodiesByCard& bodies = kept_bodies_by_card(files, std::move(bodies_made));
    if (bodies.unsound == nullptr) (void)bodies.by_place(project.cards);
    // What the first save checks the names it writes against.
    (void)kept_stems_by_key(files, std::move(stems_made));
    return {};
  });
}

StoreStatus hydrate_card_bodies(const fs::path& root, model::Project& project, FolderFilesCaches& kept,
                                const StoreLog& log, sqlite::ConnectionCache* connections) {
  if (hydrate_from_kept_files(root, project, kept, connections)) return {};
  // The project is open: a card file that does not read keeps no change from being made, and
  // was named as the change that brought it was taken in.
  PassedOverCards passed_over;
  StoreResult<model::Project> loaded = load_project(root, log, nullptr, connections, nullptr, LoadUse{&passed_over});
  if (!loaded) return loaded.error();
  std::unordered_map<std::string, const model::Card*> by_id;
  for (const model::Card& card : loaded->cards) by_id[card.id] = &card;  // a later duplicate wins
  for (model::Card& card : project.cards) {
    if (!card.body.empty()) continue;
    if (auto found = by_id.find(card.id); found != by_id.end()) {
      const model::Card& read = *found->second;
      fill_body(card, read.body, read.body_excerpt, read.body_word_count);
    }
  }
  return {};
}

}  // namespace norvi::store
