// Migrating a project folder on disk: read its documents, run the format steps, and write the
// folder back in the current form without ever leaving an author's text only in memory.
//
// Order of the rewrite:
// 1. Everything is decoded and rendered before the first byte is written; a folder that
//    cannot be decoded is left as it was.
// 2. The field catalogue, then every board, filter and card file is replaced atomically under
//    its new stem. A file is never replaced while it still holds another entity that has not
//    been written yet: that entity is written first, and in a cycle of such files (two titles
//    swapped by hand) one is parked under a spare stem until its own file is written.
// 3. An entity's previous file (and its parked copy) is removed right after its new file is in
//    place, unless that path holds a file written in this pass.
// 4. The manifest, stating the current format version, is written last. Until then the
//    folder reads as its old version and the whole migration runs again on the next open;
//    the steps leave documents that are already in the current form as they are.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "aids/text/file_stems.hpp"
#include "core/base/text.hpp"
#include "core/json/writer.hpp"
#include "core/model/fields.hpp"
#include "core/model/read_budgets.hpp"
#include "core/records/project_file_board.hpp"
#include "core/records/project_file_card.hpp"
#include "core/records/project_file_fields.hpp"
#include "core/records/project_file_filter.hpp"
#include "core/records/project_file_manifest.hpp"
#include "platform/files.hpp"
#include "platform/unread_files.hpp"
#include "store/card_file.hpp"
#include "store/migrations.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// A folder's documents with the files they were read from.
struct ReadFolder {
  ProjectDocuments documents;
  StemPaths board_files;
  StemPaths filter_files;
  StemPaths card_files;
  std::set<std::string> skipped_filter_stems;  // filter files that are not part of the project
};

// A file the migration writes in its current form, named by its file name in a refusal.
platform::WriteBound migrated_file_bound(model::ProjectFileKind kind, const fs::path& path) {
  return {kind, platform::named_for_refusal("the file", path.filename().string())};
}

// One entity file to write: where it came from, its stem base and its rendered text.
struct PendingFile {
  std::string id;
  std::string base;
  std::vector<fs::path> sources;  // the files it was read from (more than one: identical copies)
  std::string text;
};

struct KindFiles {
  fs::path folder;
  std::string_view extension;
  model::ProjectFileKind kind = model::ProjectFileKind::card;
  std::vector<PendingFile> files;
  std::set<std::string> reserved;  // stems (`stem_key`) of files that are no entity: never replaced

  // Adds an entity file; an identical copy of one already added (same id, same content, as an
  // interrupted earlier run leaves behind) is written once and both files count as its own.
  void add(std::string id, std::string base, fs::path source, std::string text) {
    for (PendingFile& file : files) {
      if (file.id == id && file.text == text) {
        file.sources.push_back(std::move(source));
        return;
      }
    }
    files.push_back({std::move(id), std::move(base), {std::move(source)}, std::move(text)});
  }
};

std::string with_line_feed(std::string text) {
  text.push_back('\n');
  return text;
}

// Each listed file's document into `into` by stem: the one `known` answers, else `read`'s. The
// stems come in order, so each goes in at the end.
template <class Document, class Read>
StoreStatus read_each(const StemPaths& files, const KnownDocument<Document>& known, Read&& read,
                      std::map<std::string, Document>& into) {
  for (const auto& [stem, path] : files) {
    if (known) {
      if (std::optional<Document> taken = known(stem, path)) {
        into.emplace_hint(into.end(), stem, std::move(*taken));
        continue;
      }
    }
    StoreResult<Document> document = read(path);
    if (!document) return document.error();
    into.emplace_hint(into.end(), stem, std::move(*document));
  }
  return {};
}

StoreResult<ReadFolder> read_folder(const fs::path& root, const KnownBoardDocument& known_board = {},
                                    const CardDocumentsSource& cards = {}) {
  std::error_code ec;
  const fs::path manifest_file = manifest_path(root);
  if (!fs::is_regular_file(manifest_file, ec)) return ProjectStoreError::not_a_project(root);

  ReadFolder read;
  StoreResult<json::Value> manifest = read_json_document(manifest_file, model::ProjectFileKind::manifest);
  if (!manifest) return manifest.error();
  read.documents.manifest = std::move(*manifest);
  read.documents.fields = empty_fields_document();
  if (fs::is_regular_file(fields_path(root), ec)) {
    StoreResult<json::Value> fields = read_json_document(fields_path(root), model::ProjectFileKind::fields);
    if (!fields) return fields.error();
    read.documents.fields = std::move(*fields);
  }

  struct Listing {
    std::string_view folder;
    std::string_view extension;
    StemPaths ReadFolder::*files;
  };
  static constexpr Listing kListings[] = {
      {kBoardsFolder, kJsonExtension, &ReadFolder::board_files},
      {kFiltersFolder, kJsonExtension, &ReadFolder::filter_files},
      {kCardsFolder, kCardExtension, &ReadFolder::card_files},
  };
  for (const Listing& listing : kListings) {
    StoreResult<fs::path> folder = project_folder(root, listing.folder);
    if (!folder) return folder.error();
    if (cards && listing.files == &ReadFolder::card_files) continue;
    StoreResult<StemPaths> files = list_entity_files(*folder, listing.extension);
    if (!files) return files.error();
    read.*listing.files = std::move(*files);
  }

  const auto read_board = [](const fs::path& path) {
    return read_json_document(path, model::ProjectFileKind::board);
  };
  if (StoreStatus boards = read_each(read.board_files, known_board, read_board, read.documents.boards); !boards) {
    return boards.error();
  }
  for (auto it = read.filter_files.begin(); it != read.filter_files.end();) {
    StoreResult<json::Value> filter = read_json_document(it->second, model::ProjectFileKind::filter);
    const json::Value* id = filter ? filter->find("id") : nullptr;
    if (!id || !id->is_string()) {
      // Not part of the project, and named to the author (a failed read is named by its reader).
      if (filter) platform::note_unread_file(it->second, model::ProjectFileKind::filter, "holds no filter id");
      if (!filter && filter.error().kind() == ProjectStoreError::Kind::Invalid) {
        platform::note_unread_file(it->second, model::ProjectFileKind::filter, filter.error().text());
      }
      read.skipped_filter_stems.insert(stem_key(it->first));
      it = read.filter_files.erase(it);  // not part of the project; its file is left alone
      continue;
    }
    read.documents.filters.emplace(it->first, std::move(*filter));
    ++it;
  }
  StoreStatus cards_read = cards ? cards(read.documents.cards)
                                 : read_each(read.card_files, KnownDocument<CardDocument>(), read_card_file,
                                             read.documents.cards);
  if (!cards_read) return cards_read.error();
  return read;
}

// The catalogue's fields, or none when the document is not a catalogue.
std::optional<std::vector<model::FieldSchema>> decode_fields(const json::Value& document) {
  Result<records::FieldsCatalogDto> catalog = records::fields_catalog_from_value(document);
  if (!catalog) return std::nullopt;
  return std::move(catalog->fields);
}

// Board, filter and card files rendered in the current form, and the catalogue with the
// board-level field schemas merged into it.
struct RenderedFolder {
  std::string manifest;
  std::string fields;
  bool fields_unreadable = false;  // the old catalogue did not decode: keep a copy
  KindFiles boards;
  KindFiles filters;
  KindFiles cards;
};

StoreResult<RenderedFolder> render_folder(const fs::path& root, ReadFolder& read) {
  ProjectDocuments& documents = read.documents;
  RenderedFolder out;
  out.boards = {root / kBoardsFolder, kJsonExtension, model::ProjectFileKind::board, {}, {}};
  out.filters = {root / kFiltersFolder, kJsonExtension, model::ProjectFileKind::filter, {}, read.skipped_filter_stems};
  out.cards = {root / kCardsFolder, kCardExtension, model::ProjectFileKind::card, {}, {}};

  Result<records::ManifestDto> manifest = records::manifest_from_value(documents.manifest);
  if (!manifest) return ProjectStoreError::invalid("a Norvi manifest", manifest_path(root), manifest.message());
  manifest->schema_version = PROJECT_FORMAT_VERSION;
  out.manifest = with_line_feed(records::manifest_to_pretty_text(*manifest));

  std::optional<std::vector<model::FieldSchema>> decoded = decode_fields(documents.fields);
  out.fields_unreadable = !decoded.has_value();
  records::FieldsCatalogDto catalog{decoded ? std::move(*decoded) : std::vector<model::FieldSchema>{}};

  for (const auto& [stem, value] : documents.boards) {
    Result<records::BoardDto> board = records::board_dto_from_value(value);
    if (!board) return ProjectStoreError::invalid("a board file", board_file_path(root, stem), board.message());
    model::merge_board_field_schemas(catalog.fields, board->field_schemas);
    if (board->kind == model::BoardKind::Timeline) {
      board->sections.reset();
    } else if (!board->sections) {
      std::vector<std::string> column_ids;
      for (const records::ColumnDto& column : board->columns) column_ids.push_back(column.id);
      board->sections = model::SectionNode::columns_root(std::move(column_ids));
    }
    out.boards.add(board->id, aids::sanitize_file_stem(board->name), read.board_files.at(stem),
                   with_line_feed(records::board_dto_to_pretty_text(*board)));
  }
  for (const auto& [stem, value] : documents.filters) {
    Result<records::FilterDto> filter = records::filter_dto_from_value(value);
    if (!filter) {  // not part of the project; its file is left alone
      out.filters.reserved.insert(stem_key(stem));
      continue;
    }
    out.filters.add(filter->id, aids::sanitize_file_stem(filter->name), read.filter_files.at(stem),
                    with_line_feed(records::filter_dto_to_pretty_text(*filter)));
  }
  for (const auto& [stem, card] : documents.cards) {
    const fs::path path = card_file_path(root, stem);
    Result<records::CardFrontmatterDto> frontmatter = records::card_frontmatter_from_value(card.frontmatter);
    if (!frontmatter) return ProjectStoreError::invalid("card frontmatter", path, frontmatter.message());
    frontmatter->links.clear();
    Result<std::string> yaml = records::write_card_frontmatter(*frontmatter);
    if (!yaml) return ProjectStoreError::invalid("card frontmatter", path, yaml.message());
    out.cards.add(frontmatter->id, aids::sanitize_file_stem(frontmatter->title), read.card_files.at(stem),
                  join_card_file(*yaml, card.body));
  }
  out.fields = with_line_feed(records::fields_catalog_to_pretty_text(catalog));
  return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  const std::optional<FileIdentity> ia = file_identity(a);
  return ia && ia == file_identity(b);
}

// Writes one kind's files. A file is never replaced while it still holds an entity that is not
// written yet, and an entity's previous file goes only once its new file is in place (and
// never when that path holds a file written in this pass).
class KindWriter {
 public:
  KindWriter(const fs::path& root, KindFiles& kind, const MigrationWriteGate& gate, WrittenFiles& pass)
      : root_(root), kind_(kind), gate_(gate), pass_(pass) {
    std::vector<StemEntry> entries;
    for (const PendingFile& file : kind_.files) entries.push_back({file.id, file.base});
    const std::vector<std::string> stems = assign_file_stems(entries, kind_.reserved);
    for (const std::string& stem : stems) {
      targets_.push_back(kind_.folder / fmt::format("{}.{}", stem, kind_.extension));
      taken_.insert(stem_key(stem));
    }
    state_.assign(kind_.files.size(), State::todo);
    parked_.resize(kind_.files.size());
  }

  StoreStatus write_all() {
    for (std::size_t i = 0; i < kind_.files.size(); ++i) {
      if (StoreStatus written = write(i); !written) return written;
    }
    return {};
  }

 private:
  enum class State { todo, writing, parked, done };

  bool holds_unwritten(std::size_t j, const fs::path& path) const {
    for (const fs::path& source : kind_.files[j].sources) {
      if (same_file(source, path)) return true;
    }
    return false;
  }

  StoreStatus write(std::size_t i) {
    if (state_[i] == State::done) return {};
    state_[i] = State::writing;
    for (std::size_t j = 0; j < kind_.files.size(); ++j) {
      if (j == i || state_[j] == State::done || state_[j] == State::parked) continue;
      if (!holds_unwritten(j, targets_[i])) continue;
      StoreStatus saved = state_[j] == State::todo ? write(j) : park(j);
      if (!saved) return saved;
    }
    if (StoreStatus put = put_file(targets_[i], kind_.files[i].text); !put) return put;
    pass_.add(targets_[i]);
    state_[i] = State::done;
    std::vector<fs::path> previous = kind_.files[i].sources;
    if (parked_[i]) previous.push_back(*parked_[i]);
    for (const fs::path& path : previous) {
      if (StoreStatus removed = remove_previous(path); !removed) return removed;
    }
    return {};
  }

  // Writes entity j under a spare stem, so that the file it was read from may be replaced.
  StoreStatus park(std::size_t j) {
    const std::string base = fmt::format("{}-{}-parked", targets_[j].stem().string(),
                                         base::take_chars(kind_.files[j].id, 6));
    std::string stem = base;
    auto path_of = [&](const std::string& s) { return kind_.folder / fmt::format("{}.{}", s, kind_.extension); };
    std::error_code ec;
    for (unsigned n = 2; taken_.count(stem_key(stem)) != 0 || fs::exists(path_of(stem), ec); ++n) {
      stem = fmt::format("{}-{}", base, n);
    }
    taken_.insert(stem_key(stem));
    if (StoreStatus put = put_file(path_of(stem), kind_.files[j].text); !put) return put;
    parked_[j] = path_of(stem);
    state_[j] = State::parked;
    return {};
  }

  StoreStatus put_file(const fs::path& path, std::string_view text) {
    if (gate_) {
      if (Status allowed = gate_(path); !allowed) return io_error_at_path(path, allowed.message());
    }
    return write_text_file(root_, path, text, migrated_file_bound(kind_.kind, path));
  }

  StoreStatus remove_previous(const fs::path& path) {
    const std::optional<FileIdentity> identity = file_identity(path);
    if (!identity || pass_.holds(*identity)) return {};
    for (std::size_t j = 0; j < kind_.files.size(); ++j) {
      if (state_[j] != State::done && state_[j] != State::parked && holds_unwritten(j, path)) return {};
    }
    const std::error_code ec = platform::remove_file_inside(root_, path);
    if (ec && ec != std::errc::no_such_file_or_directory) return io_error_at_path(path, ec.message());
    return {};
  }

  const fs::path& root_;
  KindFiles& kind_;
  const MigrationWriteGate& gate_;
  WrittenFiles& pass_;
  std::vector<fs::path> targets_;
  std::set<std::string> taken_;
  std::vector<State> state_;
  std::vector<std::optional<fs::path>> parked_;
};

StoreStatus write_gated(const fs::path& root, const MigrationWriteGate& gate, const fs::path& path,
                        std::string_view text, model::ProjectFileKind kind) {
  if (gate) {
    if (Status allowed = gate(path); !allowed) return io_error_at_path(path, allowed.message());
  }
  return write_text_file(root, path, text, migrated_file_bound(kind, path));
}

// Keeps a catalogue that did not decode beside the new one, so no field definition is lost.
StoreStatus keep_unreadable_fields(const fs::path& root) {
  const fs::path path = fields_path(root);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  Result<std::string> old = platform::read_regular_file(path, model::read_budget(model::ProjectFileKind::fields));
  if (!old) return io_error_at_path(path, old.message());
  fs::path corrupt = path;
  corrupt += ".corrupt";
  return write_text_file(root, corrupt, *old, migrated_file_bound(model::ProjectFileKind::fields, corrupt));
}

StoreStatus rewrite_folder(const fs::path& root, RenderedFolder& folder, const MigrationWriteGate& gate) {
  if (StoreStatus made = ensure_project_folders(root); !made) return made;
  if (folder.fields_unreadable) {
    if (StoreStatus kept = keep_unreadable_fields(root); !kept) return kept;
  }
  if (StoreStatus fields =
          write_gated(root, gate, fields_path(root), folder.fields, model::ProjectFileKind::fields);
      !fields) {
    return fields;
  }

  WrittenFiles pass;
  for (KindFiles* kind : {&folder.boards, &folder.filters, &folder.cards}) {
    if (StoreStatus written = KindWriter(root, *kind, gate, pass).write_all(); !written) return written;
  }
  return write_gated(root, gate, manifest_path(root), folder.manifest, model::ProjectFileKind::manifest);
}

}  // namespace

StoreResult<ProjectDocuments> read_project_documents(const fs::path& root, const KnownBoardDocument& known_board,
                                                     const CardDocumentsSource& cards) {
  StoreResult<ReadFolder> read = read_folder(root, known_board, cards);
  if (!read) return read.error();
  return std::move(read->documents);
}

StoreResult<std::vector<std::string>> migrate_project_folder(const fs::path& root,
                                                             const MigrationWriteGate& before_write) {
  StoreResult<ReadFolder> read = read_folder(root);
  if (!read) return read.error();
  MigrationRun run = run_migrations(read->documents);
  if (const MigrationError* failed = std::get_if<MigrationError>(&run)) {
    return ProjectStoreError::migration(failed->text());
  }
  std::vector<std::string> applied = std::move(std::get<std::vector<std::string>>(run));
  if (applied.empty()) return applied;

  StoreResult<RenderedFolder> rendered = render_folder(root, *read);
  if (!rendered) return rendered.error();
  if (StoreStatus written = rewrite_folder(root, *rendered, before_write); !written) return written.error();
  return applied;
}

}  // namespace norvi::store
