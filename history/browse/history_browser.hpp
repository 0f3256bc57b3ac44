#pragma once

// The reading side of a project's history: the timeline of every recorded step, the search of
// old card texts, the project as it was at a point, snapshot tags, and copying the history that
// leads to a point into another project folder. Every call reads the history folder afresh;
// what one call caches (the object maps of manifests) is dropped when it returns.
//
// A history point is named by an operation id, or by "tag:" followed by a snapshot tag's id.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "core/records/history_views.hpp"
#include "history/files/history_error.hpp"
#include "history/snapshots/project_snapshot.hpp"

namespace norvi::history {

using records::HistoryEntry;
using records::HistorySearchHit;

class HistoryBrowser {
 public:
  virtual ~HistoryBrowser() = default;

  // Every operation of every origin (undone ones and abandoned branches included) with the
  // cards and boards it changed, and every snapshot tag; newest first.
  virtual HistoryResult<std::vector<HistoryEntry>> list_timeline(const std::filesystem::path& root) = 0;
  // The project and its side files as recorded at the point.
  virtual HistoryResult<ProjectSnapshot> project_at_history_point(const std::filesystem::path& root,
                                                                  std::string_view entry) = 0;
  // Names the state the cursor stands on (or a fresh full snapshot of `project`, whose cards
  // carry their bodies, when the cursor stands on none). A name blank once trimmed fails with
  // "a snapshot needs a name". Callers hold the history write lock.
  virtual HistoryResult<HistoryEntry> create_snapshot_tag(const std::filesystem::path& root, std::string_view name,
                                                          const model::Project& project) = 0;
  // The places where the phrase occurs in the cards each operation changed, newest first; a
  // card whose text around the phrase stays the same is reported once, at its newest change.
  virtual HistoryResult<std::vector<HistorySearchHit>> search_history(const std::filesystem::path& root,
                                                                      std::string_view phrase) = 0;
  // Gives `target` (a project folder no window has open) the history up to the point: the
  // operations leading to it, the blobs they and the point need, the tags on those blobs and a
  // new cursor of this installation, which stands on the point's step and names `written`, the
  // state the target's files hold (the point's project under an id and a name of its own), so
  // that opening the target finds nothing changed from outside.
  virtual HistoryStatus copy_history_to_project(const std::filesystem::path& root, std::string_view entry,
                                                const std::filesystem::path& target,
                                                const ProjectSnapshot& written) = 0;
};

}  // namespace norvi::history
