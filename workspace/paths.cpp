/*
 * Compares, normalizes and checks paths given as text, and puts new folders into place in one
 * step. The text functions treat both slashes as separators and know the Windows prefixes on any
 * platform. path_key reduces a path to a comparison key without touching the disk, while
 * normalize_project_root asks the file system for the real location. StagingFolder works in order:
 * the constructor makes a hidden sibling, the caller fills it, and commit renames it; without a
 * successful commit the destructor removes it.
 */
#include "workspace/paths.hpp"


#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/ids.hpp"
#include "platform/files.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
using base::ascii_upper;
using base::is_ascii_letter;

// The next component of `rest` (up to a separator), consumed with its separators.
std::string_view take_component(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !is_separator(rest[end])) ++end;
  std::string_view component = rest.substr(0, end);
  rest.remove_prefix(end);
  while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  return component;
}

// "server\share" of a UNC prefix, consumed from `rest`.
std::string take_share(std::string_view& rest) {
  // The server is taken in a statement of its own, because the operands of + may be evaluated in
  // either order and both calls consume `rest`.
  std::string server(take_component(rest));
  return server + "\\" + std::string(take_component(rest));
}

// The prefix of a path (drive, UNC share, device or verbatim form) as a tagged text, consuming
// it from `rest`; empty when the path has none. A prefix other than a bare drive implies a root.
std::string take_prefix(std::string_view& rest, bool& implied_root) {
  implied_root = false;
  // This form is recognized with backslashes only; "//?/" falls through to the UNC case below.
  if (rest.size() >= 4 && rest.substr(0, 4) == "\\\\?\\") {
    rest.remove_prefix(4);
    implied_root = true;
    if (rest.size() >= 4 && rest.substr(0, 4) == "UNC\\") {
      rest.remove_prefix(4);
      return "verbatim-unc:" + take_share(rest);
    }
    // The tag keeps the verbatim form apart from the plain one: "\\?\c:\x" gives "verbatim-disk:C"
    // but "c:\x" gives "disk:C", so their keys differ.
    if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
      std::string drive{ascii_upper(rest[0])};
      rest.remove_prefix(2);
      return "verbatim-disk:" + drive;
    }
    return "verbatim:" + std::string(take_component(rest));
  }
  // A third separator rules this case out, so "///a" is an ordinary rooted path with no prefix.
  if (rest.size() >= 3 && is_separator(rest[0]) && is_separator(rest[1]) && !is_separator(rest[2])) {
    if (rest.size() >= 4 && rest[2] == '.' && is_separator(rest[3])) {
      rest.remove_prefix(4);
      implied_root = true;
      return "device:" + std::string(take_component(rest));
    }
    rest.remove_prefix(2);
    implied_root = true;
    return "unc:" + take_share(rest);
  }
  if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
    std::string drive{ascii_upper(rest[0])};
    rest.remove_prefix(2);
    return "disk:" + drive;
  }
  return {};
}

}  // namespace

// "/a//b/./c/" and "/a/b/c" give the same key. Letter case is kept except in the drive letter, and
// ".." stays as a component, since resolving it could be wrong across a symbolic link.
std::string path_key(std::string_view path) {
  std::string_view rest = path;
  bool implied_root = false;
  std::string key = take_prefix(rest, implied_root);
  bool root = implied_root;
  if (!rest.empty() && is_separator(rest.front())) root = true;
  // Keeps "c:x", relative to the drive's current folder, apart from "c:\x": the first gives
  // "disk:C|", the second "disk:C|/".
  key += root ? "|/" : "|";
  while (!rest.empty()) {
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::string_view component = take_component(rest);
    if (component == ".") continue;
    key += '\0';
    key.append(component);
  }
  return key;
}

bool same_path(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  return path_key(a.native()) == path_key(b.native());
}

fs::path normalize_project_root(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  // For a path that cannot be resolved, such as one not yet made, the given text is used.
  if (ec) resolved = path;
  std::string text = resolved.string();
  if (root_display_text(text) != text) return resolved;  // not valid UTF-8
  constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kVerbatim = "\\\\?\\";
  // "\\?\UNC\srv\share" becomes "\\srv\share".
  if (text.starts_with(kVerbatimUnc)) return fs::path("\\\\" + text.substr(kVerbatimUnc.size()));
  if (text.starts_with(kVerbatim) && text.size() >= 6 && is_ascii_letter(text[4]) && text[5] == ':') {
    return fs::path(text.substr(kVerbatim.size()));
  }
  return resolved;
}

// For showing only: a name with invalid bytes comes out changed and no longer opens the folder.
std::string root_display_text(const fs::path& root) {
  const std::string& raw = root.native();
  std::string shown;
  shown.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = base::utf8_valid_length(raw, at);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      at += base::utf8_char_length(raw, at);
    } else {
      shown.append(raw, at, length);
      at += length;
    }
  }
  return shown;
}

// Purely textual, so links are not followed. "a/./b" gives a/b; "..", an absolute path, a drive
// and "." alone give none.
std::optional<fs::path> checked_relative_path(std::string_view text) {
  if (text.empty() || is_separator(text.front())) return std::nullopt;
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') return std::nullopt;
  fs::path checked;
  std::string_view rest = text;
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    if (component.empty() || component == ".." || component.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    if (component != ".") checked /= std::string(component);
    if (end == rest.size()) break;
    // Steps over exactly one separator, so "a//b" and "a/" leave an empty component and are
    // refused.
    rest.remove_prefix(end + 1);
  }
  if (checked.empty()) return std::nullopt;
  return checked;
}

std::string_view final_component(std::string_view text) {
  const std::size_t last = text.find_last_of("/\\");
  return last == std::string_view::npos ? text : text.substr(last + 1);
}

StagingFolder::StagingFolder(fs::path target) : target_(std::move(target)) {
  // A sibling of the target, so that the commit is a rename within one parent folder; the new id
  // keeps two attempts at the same name apart.
  staging_ = target_.parent_path() /
             fmt::format(".{}.creating-{}", target_.filename().string(), model::new_record_id());
  // Made now, so that what is written into the new project takes it as its root; a folder that
  // cannot be made fails the first write into it.
  (void)platform::create_folders_inside(staging_, target_.parent_path());
}

StagingFolder::~StagingFolder() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

Status StagingFolder::commit() {
  if (std::error_code ec = rename_no_replace(staging_, target_)) {
    if (ec == std::errc::file_exists || ec == std::errc::directory_not_empty) {
      return make_error(fmt::format("{} already exists", target_.string()));
    }
    return make_error(fmt::format("rename {} \u2192 {}: {}", staging_.string(), target_.string(), ec.message()));
  }
  // Set only after the rename succeeds, so a refused commit still has its staging folder removed.
  committed_ = true;
  return {};
}

}  // namespace norvi::workspace
