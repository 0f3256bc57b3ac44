// The rule of project and template names.

#include "workspace/project_names.hpp"

#include "core/model/text_rules.hpp"

namespace norvi::workspace {

WorkspaceResult<std::string> check_project_name(std::string_view name, NameUse use) {
  const bool for_template = use == NameUse::Template;
  const std::string_view trimmed = model::trim_white_space(name);
  if (trimmed.empty()) {
    return WorkspaceError::message(for_template ? "Template name is required" : "Project name is required");
  }
  if (trimmed.find_first_of("<>:\"/\\|?*") != std::string_view::npos) {
    return WorkspaceError::message(for_template ? "template name cannot contain filesystem punctuation"
                                                : "project name cannot contain filesystem punctuation");
  }
  if (Status bounded = model::check_typed_name_length(trimmed, for_template ? "Template name" : "Project name");
      !bounded) {
    return bounded.error();
  }
  return std::string(trimmed);
}

}  // namespace norvi::workspace
