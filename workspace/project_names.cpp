// The rule of project and template names.

#include "workspace/project_names.hpp"

#include "aids/text/file_stems.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::workspace {

WorkspaceResult<std::string> check_project_name(std::string_view name, NameUse use) {
  const bool for_template = use == NameUse::Template;
  const std::string_view trimmed = model::trim_white_space(name);
  if (trimmed.empty()) {
    return WorkspaceError::message(for_template ? "Template name is required" : "Project name is required");
  }
  const std::string what = for_template ? "template name" : "project name";
  if (trimmed.find_first_of("<>:\"/\\|?*") != std::string_view::npos) {
    return WorkspaceError::message(what + " cannot contain filesystem punctuation");
  }
  // The name is a folder's, kept to the rule of the names the program makes for files, so that
  // the folder can be copied to Windows, macOS and Linux.
  if (aids::portable_file_name_from(trimmed) != trimmed) {
    if (trimmed.back() == '.') return WorkspaceError::message(what + " cannot end with a dot");
    if (aids::reserved_device_name(trimmed)) {
      return WorkspaceError::message(what + " cannot be a device name Windows reserves (such as CON, NUL or COM1)");
    }
    return WorkspaceError::message(what + " cannot contain control characters");
  }
  if (Status bounded = model::check_typed_name_length(trimmed, for_template ? "Template name" : "Project name");
      !bounded) {
    return bounded.error();
  }
  return std::string(trimmed);
}

}  // namespace norvi::workspace
