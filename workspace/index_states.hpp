#pragma once

// The search-index status of each project folder and the count of the writes into its project
// files and index, kept under one lock of their own (the index-state lock of workspace.hpp's
// lock order), by the path key of the root.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/records/project_wire_project.hpp"
#include "workspace/poisoning_mutex.hpp"

namespace norvi::workspace {

class IndexStates {
 public:
  IndexStates() = default;
  IndexStates(const IndexStates&) = delete;
  IndexStates& operator=(const IndexStates&) = delete;

  // Records the index status of a project folder.
  void set_status(const std::filesystem::path& root, records::SearchIndexStatus status);
  // The status recorded last for the folder; none before the first.
  std::optional<records::SearchIndexStatus> recorded_status(const std::filesystem::path& root);
  // Counts a write into the folder's project files and index, so that a rebuild from an older
  // copy can tell that it raced a save.
  void note_written(const std::filesystem::path& root);
  std::uint64_t writes(const std::filesystem::path& root);

 private:
  PoisoningMutex lock_{"workspace lock poisoned"};
  std::map<std::string, records::SearchIndexStatus> statuses_;
  std::map<std::string, std::uint64_t> writes_;
};

}  // namespace norvi::workspace
