/*
 * Splits link text into its parts, and uses that one parser both to accept a link from the command
 * line and to recognise the sign-in callback. parse_link trims and cuts the text while encode and
 * resolve_path normalise the pieces; sign_in_callback then compares exact parts and reads the
 * query through form_pairs. The desktop entry is built separately and shares only the scheme
 * check, but its Exec line produces the two-item command line that link_from_arguments expects.
 * The functions work on their arguments alone and keep no state.
 */
#include "platform/deep_links.hpp"

#include <algorithm>
#include <cstdio>

#include "core/base/text.hpp"

namespace norvi::platform {

namespace {

using base::ascii_lower;
using base::is_ascii_digit;
using base::is_ascii_letter;

bool valid_scheme(std::string_view scheme) {
  // Empty text is refused before front() is read. The first character must be a letter, so "2go"
  // fails while "x-go.2" passes.
  if (scheme.empty() || !is_ascii_letter(scheme.front())) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; });
}

// Percent-encodes the C0 controls, the bytes above 0x7E and the extra characters given.
std::string encode(std::string_view text, std::string_view extra) {
  std::string out;
  for (char c : text) {
    // Unsigned, so that a UTF-8 byte such as 0xC3 prints as %C3 and not as a sign-extended
    // negative number. None of the extra sets used here holds "%", so escapes already in the text
    // are not encoded twice.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || extra.find(c) != std::string_view::npos) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool is_dot(std::string_view segment) { return segment == "." || segment == "%2e" || segment == "%2E"; }

bool is_double_dot(std::string_view segment) {
  // The longest spelling, "%2e%2e", has six characters, so longer segments skip the lower-casing.
  if (segment.size() < 2 || segment.size() > 6) return false;
  const std::string lowered = ascii_lower(segment);
  return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// A path that begins with "/", its dot segments resolved.
std::string resolve_path(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = path.find('/', start);
    const bool last = end == std::string_view::npos;
    const std::string_view segment = path.substr(start, last ? std::string_view::npos : end - start);
    if (is_double_dot(segment)) {
      // Climbing above the root is ignored: "/../a" becomes "/a".
      if (!segments.empty()) segments.pop_back();
      // A final dot segment leaves an empty one behind to keep the trailing slash: "/a/b/.."
      // becomes "/a/", not "/a".
      if (last) segments.emplace_back();
    } else if (is_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(encode(segment, " \"<>`{}"));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out.empty() ? "/" : out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // "%4a" gives 4 * 16 + 10 = 74, the letter J. A "%" without two hex digits after it is kept
      // as it stands.
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The path as an argument of a desktop entry's Exec key: quoted when it holds a reserved
// character, "%" doubled, and every backslash doubled again for the key's string escapes.
Result<std::string> exec_argument(std::string_view path) {
  if (path.empty()) return make_error("the program's path is empty");
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return make_error("the program's path holds a control character");
    }
  }
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // A percent sign alone does not call for quotes, as doubling it is enough.
  const bool quote = path.find_first_of(kReserved) != std::string_view::npos;
  std::string argument;
  if (quote) argument.push_back('"');
  for (char c : path) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument.push_back('\\');
    if (c == '%') argument.push_back('%');
    argument.push_back(c);
  }
  if (quote) argument.push_back('"');
  // A second pass, because it must also double the backslashes that quoting has just added: $
  // became \$ above and becomes \\$ here, and a backslash in the path ends up as four.
  std::string escaped;
  for (char c : argument) {
    if (c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

}  // namespace

std::optional<ParsedLink> parse_link(std::string_view input) {
  // Leading and trailing controls and spaces go, tabs and line breaks anywhere.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string text;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
  }

  const std::size_t colon = text.find(':');
  // The first colon ends the scheme, so "/home/a:b" is refused because of its slashes.
  if (colon == std::string::npos || !valid_scheme(std::string_view(text).substr(0, colon))) return std::nullopt;
  ParsedLink link;
  link.scheme = ascii_lower(std::string_view(text).substr(0, colon));
  std::string_view rest = std::string_view(text).substr(colon + 1);

  // Cut off before the query is looked for, as a "?" after "#" belongs to the fragment: "x:a#b?c"
  // has the fragment "b?c" and no query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    link.fragment = encode(rest.substr(hash + 1), " \"<>`");
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    link.query = encode(rest.substr(question + 1), " \"#<>");
    rest = rest.substr(0, question);
  }

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // User information, up to the last "@", is dropped.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A colon starts a port only when no "]" follows it, so "[::1]" keeps its colons and
    // "[::1]:80" loses ":80". An empty port passes; the digits are checked but not kept in the
    // link.
    if (const std::size_t port_colon = authority.rfind(':');
        port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
      const std::string_view port = authority.substr(port_colon + 1);
      if (!std::all_of(port.begin(), port.end(), is_ascii_digit)) return std::nullopt;
      host = authority.substr(0, port_colon);
    }
    // The length is given because the set ends in a null byte, which would otherwise be taken as
    // the end of the literal.
    if (host.find_first_of(std::string_view(" <>@\\^|\0", 8)) != std::string_view::npos) return std::nullopt;
    link.host = encode(host, "");
    link.path = rest.empty() ? std::string() : resolve_path(rest);
  } else if (!rest.empty() && rest.front() == '/') {
    link.path = resolve_path(rest);
  } else {
    link.path = encode(rest, "");  // an opaque path
  }
  return link;
}

std::map<std::string, std::string> form_pairs(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Empty pieces, as in "a=1&&b=2", are skipped. Splitting comes before decoding, so an escaped
    // "%26" or "%3D" stays part of its name or value; a piece without "=" gets an empty value.
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      std::string name = form_decode(pair.substr(0, equals));
      std::string value = equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
      pairs[std::move(name)] = std::move(value);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

std::optional<std::string> link_from_arguments(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& schemes) {
  if (arguments.size() != 2) return std::nullopt;
  const std::optional<ParsedLink> link = parse_link(arguments[1]);
  // The parsed scheme is lower-case, so the entries of `schemes` must be too.
  if (!link || std::find(schemes.begin(), schemes.end(), link->scheme) == schemes.end()) return std::nullopt;
  // Handed back as it was written, not in the parser's normalised form.
  return arguments[1];
}

std::optional<SignInCallback> sign_in_callback(std::string_view text) {
  const std::optional<ParsedLink> link = parse_link(text);
  if (!link || link->scheme != "norvi" || link->host != "ai" || link->path != "/oauth/callback") return std::nullopt;
  const auto pairs = form_pairs(link->query.value_or(""));
  const auto code = pairs.find("code");
  const auto state = pairs.find("state");
  if (code == pairs.end() || state == pairs.end()) return std::nullopt;
  return SignInCallback{code->second, state->second};
}

Result<std::string> scheme_handler_entry(std::string_view product_name, std::string_view executable,
                                         const std::vector<std::string>& schemes) {
  Result<std::string> exec = exec_argument(executable);
  if (!exec) return exec.error();
  std::string mime_types;
  for (const auto& scheme : schemes) {
    // Also keeps out ";" and line breaks, which would split the MimeType list or the entry itself.
    if (!valid_scheme(scheme)) return make_error("not a URL scheme: " + scheme);
    mime_types += "x-scheme-handler/" + scheme + ";";
  }
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + std::string(product_name) + "\n";
  // %u stands for the single URL the desktop passes; it is added after exec_argument so that its
  // percent sign is not doubled.
  entry += "Exec=" + *exec + " %u\n";
  entry += "Terminal=false\nNoDisplay=true\n";
  entry += "MimeType=" + mime_types + "\n";
  return entry;
}

}  // namespace norvi::platform
