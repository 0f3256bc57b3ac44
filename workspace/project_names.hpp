#pragma once

// The rule of the names given to new projects and templates.

#include <string>
#include <string_view>

#include "workspace/errors.hpp"

namespace norvi::workspace {

// The project-name rule: trimmed of Unicode white space; empty fails with "Project name is
// required" ("Template name is required"); any of < > : " / \ | ? * fails with "project name
// cannot contain filesystem punctuation" ("template name ..."); a name that otherwise breaks the
// rule of aids::portable_file_name fails with "project name cannot end with a dot", "... cannot
// be a device name Windows reserves (such as CON, NUL or COM1)" or "... cannot contain control
// characters". Answers the trimmed name.
enum class NameUse { Project, Template };
WorkspaceResult<std::string> check_project_name(std::string_view name, NameUse use = NameUse::Project);

}  // namespace norvi::workspace
