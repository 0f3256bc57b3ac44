// The search-index status of each project folder, the rebuild the index worker runs, the
// queries of the index, and card bodies read from their files.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "store/card_file.hpp"
#include "store/store_files.hpp"
#include "workspace/paths.hpp"
#include "workspace/search_index.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

// Two sources answer in a fixed order: a status recorded for the session's folder wins, and the
// store is asked only when there is none.
WorkspaceResult<SearchIndexStatus> search_index_status(Workspace& workspace, std::string_view window) {
  return guarded([&]() -> WorkspaceResult<SearchIndexStatus> {
    return workspace.read_session(
        window, [&](const fs::path& root, const model::Project&) -> WorkspaceResult<SearchIndexStatus> {
          if (std::optional<SearchIndexStatus> recorded = workspace.index_states().recorded_status(root)) {
            return *recorded;
          }
          // The store's answer is not recorded here, so until something records a status for this
          // folder the next call asks the store again.
          return workspace.store().index_ready(root) ? SearchIndexStatus::Ready : SearchIndexStatus::Building;
        });
  });
}

// The rebuild works from a copy without the workspace lock. A change saved meanwhile may have
// had its index rows replaced by the copy's older ones; the folder's write count tells, and then
// the index is rebuilt once more from the current project, this time under the workspace lock so
// that no save can come between.
WorkspaceStatus rebuild_search_index(Workspace& workspace, std::string_view window) {
  return guarded([&]() -> WorkspaceStatus {
    // Held to the end: the window may close meanwhile, and its folder be removed or replaced.
    const std::shared_ptr<const FolderStanding> standing = workspace.folder_standing(window);
    const store::ProjectStore& store = workspace.store();
    IndexStates& states = workspace.index_states();
    // Declared outside the read below because the rebuild goes on using them after that read has
    // ended.
    fs::path root;
    model::Project copy;
    std::uint64_t writes_seen = 0;
    WorkspaceStatus copied = workspace.read_session(
        window, [&](const fs::path& session_root, const model::Project& project) -> WorkspaceStatus {
          root = session_root;
          copy = project;
          // Taken in the same read as the copy, so that number and copy belong together. Read
          // later, it could already include a save the copy lacks, and the comparison at the end
          // would miss it.
          writes_seen = states.writes(root);
          return {};
        });
    if (!copied) return copied.error();
    // A session's cards can have empty bodies while their text is in the card files. The copy is
    // filled from there first, so that the index is built from the full text.
    if (store::StoreStatus hydrated = store.hydrate_card_bodies(root, copy); !hydrated) return hydrated.error();
    // From here the queries refuse. An error on the way returns before Ready is recorded, so the
    // status stays Building and the queries go on refusing.
    states.set_status(root, SearchIndexStatus::Building);
    if (store::StoreStatus rebuilt = store.rebuild_index(root, copy); !rebuilt) return rebuilt.error();

    // The folder is named by the root kept from the copy, as the window may have closed since. The
    // session passed in can therefore be null.
    return workspace.read_folder_session(window, root, [&](const model::Project* session) -> WorkspaceStatus {
      // If the count was 7 at the copy and is 7 now, the first rebuild stands. If it is 8, a save
      // came between and the rebuild is repeated.
      if (states.writes(root) != writes_seen) {
        // An open session gives the current project. Without one the project is loaded from its
        // folder, and a failed load ends the rebuild with its error.
        store::StoreResult<model::Project> current =
            session != nullptr ? store::StoreResult<model::Project>(*session) : store.load_project(root);
        if (!current) return current.error();
        if (store::StoreStatus hydrated = store.hydrate_card_bodies(root, *current); !hydrated) return hydrated.error();
        if (store::StoreStatus rebuilt = store.rebuild_index(root, *current); !rebuilt) return rebuilt.error();
      }
      // Recorded in the same step as the comparison of the counts. Set after this read, it could
      // call an index ready that a save had meanwhile overtaken.
      states.set_status(root, SearchIndexStatus::Ready);
      return {};
    });
  });
}

// Success means the index may be queried. A status that cannot be found out, as for a window
// without a project, is passed on as its own error and not as "not ready".
WorkspaceStatus refuse_while_building(Workspace& workspace, std::string_view window) {
  WorkspaceResult<SearchIndexStatus> status = search_index_status(workspace, window);
  if (!status) return status.error();
  if (*status == SearchIndexStatus::Building) return WorkspaceError::message(std::string(kIndexNotReadyText));
  return {};
}

namespace {

// The answer of an index query, once the index of the window's project is ready.
template <class T, class Query>
WorkspaceResult<T> when_ready(const WorkspaceStatus& ready, const WorkspaceResult<fs::path>& root, Query&& query) {
  // The readiness is tested before the root, so its error wins when both failed. The query runs
  // only once both are good, which is what makes the dereference of the root valid.
  if (!ready) return ready.error();
  if (!root) return root.error();
  store::StoreResult<T> answer = query(*root);
  if (!answer) return answer.error();
  return std::move(answer).value();
}

}  // namespace

WorkspaceResult<std::vector<CardSearchHit>> search_cards(Workspace& workspace, std::string_view window,
                                                         std::string_view query) {
  // The result type is written out because it appears only in the return type and cannot be
  // deduced. The lambda may capture by reference, since it runs before this call returns.
  return when_ready<std::vector<CardSearchHit>>(
      refuse_while_building(workspace, window), workspace.project_root_for_window(window),
      [&](const fs::path& root) { return workspace.store().search_cards(root, query); });
}

WorkspaceResult<std::vector<aids::MentionPosting>> mentions_for_source(Workspace& workspace, std::string_view window,
                                                                       std::string_view source) {
  return when_ready<std::vector<aids::MentionPosting>>(
      refuse_while_building(workspace, window), workspace.project_root_for_window(window),
      [&](const fs::path& root) { return workspace.store().mentions_for_source(root, source); });
}

WorkspaceResult<std::vector<aids::MentionPosting>> appears_in(Workspace& workspace, std::string_view window,
                                                              std::string_view trackable) {
  return when_ready<std::vector<aids::MentionPosting>>(
      refuse_while_building(workspace, window), workspace.project_root_for_window(window),
      [&](const fs::path& root) { return workspace.store().appears_in(root, trackable); });
}

WorkspaceStatus dismiss_mention(Workspace& workspace, std::string_view window,
                                const records::MentionDismissal& dismissal) {
  // The root comes first because the store finds the project by its folder. A window that yields
  // no root ends here, before the store is touched.
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  if (store::StoreStatus done = workspace.store().dismiss_mention(*root, dismissal); !done) return done.error();
  return {};
}

WorkspaceStatus undismiss_mention(Workspace& workspace, std::string_view window,
                                  const records::MentionDismissal& dismissal) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  if (store::StoreStatus done = workspace.store().undismiss_mention(*root, dismissal); !done) return done.error();
  return {};
}

namespace {

// The bodies of the cards in order: the one held in memory, else its file's; the files of one
// call are read from one listing of the cards folder. The first card the project lacks, or the
// first file that cannot be read, is the answer.
WorkspaceResult<std::vector<CardBodyEntry>> read_card_bodies(const store::ProjectStore& store, const fs::path& root,
                                                             const model::Project& project, model::CardPlaces& places,
                                                             const std::vector<std::string>& cards) {
  // Pointers into the project's cards, valid only while the project stays unchanged. Both callers
  // run this inside a session read.
  std::vector<const model::Card*> known;
  known.reserve(cards.size());
  std::vector<std::string> from_disk;
  for (const std::string& id : cards) {
    const model::Card* card = places.find(project.cards, id);
    // The search stops at the first unknown id, which leaves this list shorter than the request
    // and so marks the place of the error. For a, x, b with x unknown it holds one card, and b is
    // neither looked up nor read.
    if (card == nullptr) break;
    known.push_back(card);
    // An empty body may be one not loaded or one truly empty. Memory cannot tell them apart, so
    // both are read from the file. An id asked for twice is listed twice, to keep one answer for
    // each place.
    if (card->body.empty()) from_disk.push_back(id);
  }
  std::vector<store::StoreResult<store::CardDocument>> read;
  // When memory holds the bodies of all the known cards, the folder is not read at all.
  if (!from_disk.empty()) read = store.read_cards(root, from_disk);
  std::vector<CardBodyEntry> bodies;
  bodies.reserve(cards.size());
  std::size_t next_read = 0;
  for (std::size_t at = 0; at < cards.size(); ++at) {
    // Must come before the list is indexed, as it has no entry at this place. A file error at an
    // earlier place has already been returned by then, so the first failure in request order is
    // the answer.
    if (at == known.size()) return WorkspaceError::message("card not found");
    if (!known[at]->body.empty()) {
      bodies.push_back({cards[at], known[at]->body});
      continue;
    }
    // Moves on only for cards read from disk, in step with the list of ids sent to the store. With
    // bodies "text", empty, empty, the second card takes answer 0 and the third answer 1.
    store::StoreResult<store::CardDocument>& document = read[next_read++];
    if (!document) return document.error();
    bodies.push_back({cards[at], std::move(document->body)});
  }
  return bodies;
}

}  // namespace

WorkspaceResult<std::string> load_card_body(Workspace& workspace, std::string_view window, std::string_view card) {
  return guarded([&]() -> WorkspaceResult<std::string> {
    return workspace.read_session_cards(
        window,
        [&](const fs::path& root, const model::Project& project, model::CardPlaces& places) -> WorkspaceResult<std::string> {
          WorkspaceResult<std::vector<CardBodyEntry>> bodies =
              read_card_bodies(workspace.store(), root, project, places, {std::string(card)});
          if (!bodies) return bodies.error();
          // One id gives exactly one entry on success, so there is a front to take the body from.
          return std::move(bodies->front().body);
        });
  });
}

WorkspaceResult<std::vector<CardBodyEntry>> load_card_bodies(Workspace& workspace, std::string_view window,
                                                             const std::vector<std::string>& cards) {
  return guarded([&]() -> WorkspaceResult<std::vector<CardBodyEntry>> {
    // The entries own their text, so the answer stays valid after the session read has ended. An
    // empty list of cards gives an empty answer.
    return workspace.read_session_cards(window, [&](const fs::path& root, const model::Project& project, model::CardPlaces& places) {
      return read_card_bodies(workspace.store(), root, project, places, cards);
    });
  });
}

WorkspaceResult<std::string> card_file_path(Workspace& workspace, std::string_view window, std::string_view card) {
  return guarded([&]() -> WorkspaceResult<std::string> {
    return workspace.read_session(window, [&](const fs::path& root, const model::Project& project) -> WorkspaceResult<std::string> {
      // Asked of the project first, so that an unknown id is told apart from a known card without
      // a file, and the folder is not searched for it.
      if (project.card_by_id(card) == nullptr) return WorkspaceError::message("card not found");
      store::StoreResult<store::IdPaths> files =
          store::entity_files_by_id(root / store::kCardsFolder, store::kCardExtension, &store::read_card_file_id);
      if (!files) return files.error();
      const auto found = files->find(std::string(card));
      // Reached when the project knows the card but no file found in the cards folder carries its
      // id.
      if (found == files->end()) return WorkspaceError::message(fmt::format("card {} has no markdown file", card));
      return found->second.string();
    });
  });
}

}  // namespace norvi::workspace
