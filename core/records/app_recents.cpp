/*
 * Converts the stored list of recent projects from and to JSON and builds the listing entries sent
 * as an answer.
 */
#include "core/records/app_recents.hpp"

namespace norvi::records {

// Members are filled by position, so this order must follow the declaration of
// RecentProjectListing; the caller determines `missing`.
RecentProjectListing recent_project_listing(const RecentProject& project, bool missing) {
  return RecentProjectListing{project.path, project.display_name, project.last_opened_at, missing};
}

Result<RecentProjects> recent_projects_from_json(std::string_view text) {
  return json::from_text<RecentProjects>(text);
}
Result<RecentProject> recent_project_from_json(std::string_view text) {
  return json::from_text<RecentProject>(text);
}

std::string write_recent_projects_pretty(const RecentProjects& recents) { return json::to_pretty(recents); }
std::string write_recent_project_listings_compact(const std::vector<RecentProjectListing>& entries) {
  return json::to_compact(entries);
}

}  // namespace norvi::records
