/*
 * Implements the project store over a folder by handing each call to the free functions that load,
 * write, remove and search, together with one set of caches, one log and one recycle bin. A load
 * reads the folder, then prepares the search index, the card stems and the card file tables for
 * the calls that follow. Whole-project writes, saves and card removals change the files first and
 * the index after, so the files lead and the index catches up. Index errors reach callers as store
 * errors naming the project folder. The functions at the end make the store and wrap it for code
 * that needs just its connections or its loading.
 */
#include <utility>

#include "core/base/at_once.hpp"
#include "platform/unread_files.hpp"
#include "store/project_store.hpp"
#include "store/record_marks.hpp"
#include "store/folder_files_cache.hpp"
#include "store/store_caches.hpp"
#include "store/store_changes.hpp"
#include "store/search_index.hpp"
#include "store/store_load.hpp"
#include "store/store_writes.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// Turns an index failure into a store error about `root`; success becomes an empty status.
StoreStatus from_index(const fs::path& root, Status status) {
  if (!status) return ProjectStoreError::from_index_error(root, status.error());
  return {};
}

template <typename T>
StoreResult<T> from_index(const fs::path& root, Result<T> result) {
  if (!result) return ProjectStoreError::from_index_error(root, result.error());
  return std::move(result).value();
}

class FolderProjectStore final : public ProjectStore {
 public:
  // `trash` may be null: moving a file to the recycle bin then answers an error, while the delete
  // calls still work.
  FolderProjectStore(std::shared_ptr<platform::Trash> trash, StoreLog log,
                     std::shared_ptr<const platform::FolderWatcher> watcher, StoreCaching caching)
      : trash_(std::move(trash)), log_(std::move(log)), caches_(caching, std::move(watcher)) {}

  StoreResult<model::Project> load_project(const fs::path& root) const override {
    LoadedCardFiles files;
    StoreResult<model::Project> loaded = read_project(root, &files);
    // A failed load prepares nothing, since there is no project to match the index and the tables
    // to.
    if (loaded) keep_for_next_calls(root, *loaded, files);
    return loaded;
  }
  StoreResult<model::Project> load_project_meanwhile(const fs::path& root,
                                                     const LoadedMeanwhile& meanwhile) const override {
    LoadedCardFiles files;
    StoreResult<model::Project> loaded = read_project(root, &files);
    // Leaving here means `meanwhile` is not called for a project that failed to load.
    if (!loaded) return loaded;
    // Both only read the project; the store's part keeps what it makes in its own caches.
    const model::Project& project = *loaded;
    // Gives `files` exactly one entry per card, so that `meanwhile` can look a card's file up by
    // the card's place. Places the load did not fill get an empty entry.
    files.resize(project.cards.size());
    // Both sides hold references to `loaded` and `files`, so neither may outlive this call or
    // change them; `loaded` is handed back once both are done.
    base::both_at_once([&] { meanwhile(project, files); }, [&] { keep_for_next_calls(root, project, files); });
    return loaded;
  }
  StoreResult<model::Project> reload_project(const fs::path& root) const override {
    PassedOverCards passed_over;
    LoadedCardFiles files;
    StoreResult<model::Project> loaded = read_project(root, &files, &passed_over);
    // Runs before the result is looked at, so the files passed over are reported even when the
    // load then fails for another reason.
    for (const ProjectStoreError& error : passed_over.errors) {
      // An error without a path cannot be noted against a file and goes to the log alone.
      if (!error.path().empty()) platform::note_unread_file(error.path(), model::ProjectFileKind::card, error.text());
      if (log_) log_("project store: " + error.text() + "; the file is left as it is and read as no card");
    }
    if (loaded) keep_for_next_calls(root, *loaded, files);
    return loaded;
  }
  StoreResult<CardDocument> read_card(const fs::path& root, std::string_view card_id) const override {
    // The `store::` is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return store::read_card(root, card_id, caches_.files());
  }
  std::vector<StoreResult<CardDocument>> read_cards(const fs::path& root,
                                                    const std::vector<std::string>& card_ids) const override {
    return store::read_cards(root, card_ids, caches_.files());
  }
  StoreStatus hydrate_card_bodies(const fs::path& root, model::Project& project) const override {
    return store::hydrate_card_bodies(root, project, caches_.files(), log_, &caches_.connections());
  }
  StoreStatus write_project(const fs::path& root, const model::Project& project) const override {
    StoreResult<WrittenProject> written = write_project_files(root, project, {});
    if (!written) return written.error();
    // The files are written by now, so an index failure does not fail the call. It is logged and
    // the folder marked as behind, which makes the next save take in every card instead of just
    // the changed ones.
    index_follows_files(root, rebuild_search_index_tables(root, project, log_, &caches_), log_, &caches_);
    return {};
  }
  StoreStatus write_project_with_progress(const fs::path& root, const model::Project& project,
                                          const ProgressSink& progress) const override {
    StoreResult<WrittenProject> written = write_project_files(root, project, progress);
    if (!written) return written.error();
    // The index is left as it was; `rebuild_index` brings it to the files written here.
    return {};
  }
  StoreStatus rebuild_index(const fs::path& root, const model::Project& project) const override {
    // Here the index is the whole task, so its failure is the answer, unlike in `write_project`.
    return from_index(root, store::rebuild_index(root, project, log_, &caches_));
  }
  bool index_ready(const fs::path& root) const override { return store::index_ready(root); }
  StoreStatus save_changes(const fs::path& root, const model::Project& before, const model::Project& after,
                           const model::ProjectChange* change = nullptr) const override {
    // Without `change`, the settings and every kind of record are compared between `before` and
    // `after`. With it, parts it describes as unchanged are skipped, so a change that leaves
    // something out leaves that unsaved.
    return store::save_changes(root, before, after, log_, &caches_, change);
  }
  StoreStatus trash_card_files(const fs::path& root, std::string_view card_id) const override {
    // Once the file is gone the card is also purged from the index, which is why this takes the
    // log and the caches while the board and filter removals do not.
    return remove_card_file(root, card_id, Removal::Trash, trash_.get(), log_, &caches_);
  }
  StoreStatus delete_card_files(const fs::path& root, std::string_view card_id) const override {
    return remove_card_file(root, card_id, Removal::Delete, trash_.get(), log_, &caches_);
  }
  StoreStatus delete_board_file(const fs::path& root, std::string_view board_id) const override {
    return remove_board_file(root, board_id, Removal::Delete, trash_.get());
  }
  StoreStatus delete_filter_file(const fs::path& root, std::string_view filter_id) const override {
    return remove_filter_file(root, filter_id, Removal::Delete, trash_.get());
  }
  StoreStatus trash_board_file(const fs::path& root, std::string_view board_id) const override {
    return remove_board_file(root, board_id, Removal::Trash, trash_.get());
  }
  StoreStatus trash_filter_file(const fs::path& root, std::string_view filter_id) const override {
    return remove_filter_file(root, filter_id, Removal::Trash, trash_.get());
  }
  // Takes the path as given, with no search for an id.
  StoreStatus trash_project_file(const fs::path& file) const override { return move_file_to_trash(file, trash_.get()); }
  StoreResult<std::vector<records::CardSearchHit>> search_cards(const fs::path& root,
                                                                std::string_view query) const override {
    return from_index(root, store::search_cards(root, query));
  }
  StoreResult<std::vector<aids::MentionPosting>> mentions_for_source(const fs::path& root,
                                                                     std::string_view card_id) const override {
    return from_index(root, store::mentions_for_source(root, card_id));
  }
  StoreResult<std::vector<aids::MentionPosting>> appears_in(const fs::path& root,
                                                            std::string_view card_id) const override {
    return from_index(root, store::appears_in(root, card_id));
  }
  StoreStatus dismiss_mention(const fs::path& root, const records::MentionDismissal& dismissal) const override {
    return from_index(root, store::dismiss_mention(root, dismissal, &caches_.connections()));
  }
  StoreStatus undismiss_mention(const fs::path& root,
                                const records::MentionDismissal& dismissal) const override {
    return from_index(root, store::undismiss_mention(root, dismissal, &caches_.connections()));
  }
  StoreResult<RecordMark> mark_record_files(const fs::path& root) const override {
    // With caching off, null stands for the kept files, as in `read_project`.
    return store::mark_record_files(root, caches_.on() ? &caches_.files() : nullptr);
  }
  void forget_project(const fs::path& root) const override { caches_.forget_project(root); }
  sqlite::ConnectionCache& history_index_connections() const override { return caches_.history_index_connections(); }

 private:
  // Shared by the three loads. Just `reload_project` gives `passed_over`; the openings leave it
  // null, so a card file that does not read as a card fails them.
  StoreResult<model::Project> read_project(const fs::path& root, LoadedCardFiles* files = nullptr,
                                           PassedOverCards* passed_over = nullptr) const {
    return store::load_project(root, log_, caches_.on() ? &caches_.files() : nullptr, &caches_.connections(), files,
                               LoadUse{passed_over});
  }
  // The index brought to the card files as the load read them (`files`: the stamps it vouches
  // for), beside what the first hydration and the first save after an opening would otherwise
  // make. Each is kept in a cache of its own (the index's rows map among them, which the index
  // keeps as it follows the files), so they are made side by side, and beside the history's
  // preparation of an opening. The load checked the index already: a failure here is left to
  // the next save and named in the log.
  void keep_for_next_calls(const fs::path& root, const model::Project& project, const LoadedCardFiles& files) const {
    // Two nested pairs make three tasks: the index, the stems and the card file tables. A task
    // added here must not touch what another one fills.
    base::both_at_once(
        [&] {
          base::both_at_once(
              [&] {
                if (Status followed = follow_card_files(root, project, files, log_, nullptr, &caches_);
                    !followed && log_) {
                  log_("project store: the search index could not follow the card files: " + followed.message());
                }
              },
              [&] { keep_card_stems(root, project, caches_); });
        },
        [&] {
          // The index is followed even with caching off, and `keep_card_stems` makes this check
          // itself.
          if (!caches_.on()) return;
          // Both calls here are made for what they leave in the caches. The second compares the
          // card list with itself, and its answer is dropped.
          keep_card_file_tables(root, project, caches_.files());
          (void)same_ids_in_place(project.cards, project.cards, &caches_, root);
        });
  }

  std::shared_ptr<platform::Trash> trash_;
  // May be empty, so it is tested before each direct call. It can be called while a load's
  // `meanwhile` is running.
  StoreLog log_;
  // Everything the store keeps between calls (store_caches.hpp).
  mutable StoreCaches caches_;
};

}  // namespace

std::shared_ptr<ProjectStore> make_project_store(std::shared_ptr<platform::Trash> trash,
                                                 std::function<void(std::string_view)> log,
                                                 std::shared_ptr<const platform::FolderWatcher> watcher,
                                                 StoreCaching caching) {
  return std::make_shared<FolderProjectStore>(std::move(trash), std::move(log), std::move(watcher), caching);
}

std::shared_ptr<sqlite::ConnectionCache> history_index_connections(const std::shared_ptr<const ProjectStore>& store) {
  // The pointer shares ownership of the store but points at the connections inside it, so holding
  // it keeps the whole store alive. `store` must not be null.
  return std::shared_ptr<sqlite::ConnectionCache>(store, &store->history_index_connections());
}

model::ProjectLoader project_loader(std::shared_ptr<const ProjectStore> store) {
  // The loader holds its own share of the store and so can outlive the caller's.
  return [store = std::move(store)](const fs::path& folder) -> std::variant<model::Project, model::ProjectOpenError> {
    StoreResult<model::Project> loaded = store->load_project(folder);
    if (!loaded) return loaded.error().to_open_error();
    return std::move(loaded).value();
  };
}

}  // namespace norvi::store
