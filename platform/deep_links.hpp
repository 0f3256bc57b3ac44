#pragma once

// Links of the program's own URL scheme ("norvi://..."): reading them from a command line,
// recognising the sign-in callback among them, and the desktop entry that makes the desktop
// hand such links to the program.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::platform {

// A URL of a non-special scheme, split as the URL standard does: the scheme lower-cased, the
// host kept as written (none when the URL has no "//" authority), the path with its dot
// segments resolved, the query and the fragment without their "?" and "#" (none when absent).
struct ParsedLink {
  std::string scheme;
  std::optional<std::string> host;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  friend bool operator==(const ParsedLink&, const ParsedLink&) = default;
};

// None when the text is not an absolute URL (no valid scheme before ":").
std::optional<ParsedLink> parse_link(std::string_view text);

// The query read as form-encoded pairs ("+" is a space, percent escapes decoded); of two
// pairs with one key the later stays.
std::map<std::string, std::string> form_pairs(std::string_view query);

// The link of a command line: only a command line of exactly two items (the program and one
// argument) whose argument is a URL of one of the schemes carries one.
std::optional<std::string> link_from_arguments(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& schemes);

struct SignInCallback {
  std::string code;
  std::string state;
  friend bool operator==(const SignInCallback&, const SignInCallback&) = default;
};

// The completion of a browser sign-in, "norvi://ai/oauth/callback?code=...&state=...": the
// scheme "norvi", the host exactly "ai", the path exactly "/oauth/callback", and both "code"
// and "state" in the query (empty values count). Every other link answers none.
std::optional<SignInCallback> sign_in_callback(std::string_view link);

// The text of a desktop entry that starts `executable` with the link for each scheme
// ("x-scheme-handler/<scheme>"); fails for a path that an entry cannot carry.
Result<std::string> scheme_handler_entry(std::string_view product_name, std::string_view executable,
                                         const std::vector<std::string>& schemes);

}  // namespace norvi::platform
