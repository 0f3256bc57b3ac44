#pragma once

// The recently opened projects: "recents.json" in the local application-data folder (pretty, no
// final line feed), read from its text only; and the list answered by list_recent_projects
// (compact), which adds each entry's "missing" flag.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"

namespace norvi::records {

struct RecentProject {
  std::string path;
  std::optional<std::string> display_name;  // left out when none
  std::int64_t last_opened_at = 0;          // Unix milliseconds; negative values are kept
  friend bool operator==(const RecentProject&, const RecentProject&) = default;
};

struct RecentProjects {
  std::optional<std::string> last_project_path;  // written as null when none
  std::vector<RecentProject> recent_projects;    // newest first, as stored
  friend bool operator==(const RecentProjects&, const RecentProjects&) = default;
};

// An entry of list_recent_projects: the stored entry and whether its folder could not be looked
// up at the moment of the call. "missing" is never stored.
struct RecentProjectListing {
  std::string path;
  std::optional<std::string> display_name;
  std::int64_t last_opened_at = 0;
  bool missing = false;
  friend bool operator==(const RecentProjectListing&, const RecentProjectListing&) = default;
};

RecentProjectListing recent_project_listing(const RecentProject& project, bool missing);

// The whole text of "recents.json"; only white space may follow.
Result<RecentProjects> recent_projects_from_json(std::string_view text);
// One entry given alone as a whole document.
Result<RecentProject> recent_project_from_json(std::string_view text);

std::string write_recent_projects_pretty(const RecentProjects& recents);
std::string write_recent_project_listings_compact(const std::vector<RecentProjectListing>& entries);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::RecentProject> {
  using R = records::RecentProject;
  static constexpr std::string_view name = "RecentProject";
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("displayName", &R::display_name).defaulted(),
      field("lastOpenedAt", &R::last_opened_at),
  };
};

template <>
struct RecordDecl<records::RecentProjects> {
  using R = records::RecentProjects;
  static constexpr std::string_view name = "RecentProjects";
  static constexpr auto fields = std::tuple{
      field("lastProjectPath", &R::last_project_path).defaulted().write_null(),
      field("recentProjects", &R::recent_projects).defaulted(),
  };
};

template <>
struct RecordDecl<records::RecentProjectListing> {
  using R = records::RecentProjectListing;
  static constexpr std::string_view name = "RecentProjectListing";
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("displayName", &R::display_name).defaulted(),
      field("lastOpenedAt", &R::last_opened_at),
      field("missing", &R::missing),
  };
};

}  // namespace norvi::json
