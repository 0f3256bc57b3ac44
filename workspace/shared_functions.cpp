// The functions the operations share: comparing projects and folders, the project root and
// the text it is shown as, new sessions, timestamps and the rules of project names.

#include "workspace/workspace.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "aids/words/timestamps.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "workspace/paths.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

bool project_equals(const model::Project& a, const model::Project& b) { return a == b; }

// Identical native strings answer at once. Otherwise two spellings count as one path when path_key
// gives both the same key.
bool same_path(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  return path_key(a.native()) == path_key(b.native());
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

fs::path normalize_project_root(const fs::path& path) {
  std::error_code ec;
  // canonical needs the path to exist. When it fails, the path is used as given, so a root that
  // cannot be resolved still gets a value.
  fs::path resolved = fs::canonical(path, ec);
  if (ec) resolved = path;
  std::string text = resolved.string();
  // root_display_text changes only bytes that are not valid UTF-8, so a difference means the text
  // cannot be edited as text, and the path is returned with its bytes intact.
  if (root_display_text(text) != text) return resolved;  // not valid UTF-8
  constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kVerbatim = "\\\\?\\";
  if (text.starts_with(kVerbatimUnc)) return fs::path("\\\\" + text.substr(kVerbatimUnc.size()));
  // "\\?\C:\Novel" has a letter at 4 and a colon at 5, so it becomes "C:\Novel". Any other
  // verbatim path keeps its prefix, as it may have no shorter spelling.
  if (text.starts_with(kVerbatim) && text.size() >= 6 && is_ascii_letter(text[4]) && text[5] == ':') {
    return fs::path(text.substr(kVerbatim.size()));
  }
  return resolved;
}

std::string root_display_text(const fs::path& root) {
  const std::string& raw = root.native();
  std::string shown;
  shown.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = base::utf8_valid_length(raw, at);
    if (length == 0) {
      // Each invalid sequence shows as one U+FFFD, and the position then moves past it by the
      // length utf8_char_length gives.
      shown += "\xEF\xBF\xBD";
      at += base::utf8_char_length(raw, at);
    } else {
      shown.append(raw, at, length);
      at += length;
    }
  }
  return shown;
}

ProjectSession new_project_session(fs::path root, model::Project project) {
  // The cards are summarised before the project is moved into the session, since `project` is
  // spent afterwards.
  records::summarize_cards(project);
  return ProjectSession{std::move(root), std::move(project)};
}

std::string now_timestamp() { return aids::now_iso_timestamp(); }

WorkspaceResult<std::string> check_project_name(std::string_view name, NameUse use) {
  const bool for_template = use == NameUse::Template;
  const std::string_view trimmed = model::trim_white_space(name);
  if (trimmed.empty()) {
    return WorkspaceError::message(for_template ? "Template name is required" : "Project name is required");
  }
  // The test runs on the trimmed name, which is also what is returned: " Act 1 " passes as "Act
  // 1", while "Act 1/2" is refused.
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
