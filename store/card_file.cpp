/*
 * Converts between a card and the text of its file. Reading cuts the text at its two fence lines,
 * parses the part between them as YAML and normalizes what follows into the body. Writing turns
 * the card into YAML and joins it to the body. When the file's earlier text is given and its body
 * is unchanged, the join reuses the bytes after the earlier front matter. Both directions share
 * the same cutting and body rules, so the comparison of bodies agrees with what a read would
 * return.
 */
#include "store/card_file.hpp"

#include <algorithm>

#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"

#include "core/model/text_rules.hpp"
#include "core/records/project_file_card.hpp"
#include "core/records/yaml.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFence = "---";
constexpr std::string_view kNotFenced = "expected YAML frontmatter fenced by --- lines";

// White space after the dashes is accepted, white space before them is not.
bool is_fence(std::string_view line) { return model::trim_end_white_space(line) == kFence; }

// Reads one line at `at`: the text up to the next LF without it and without one CR before it;
// `at` moves past the LF, or to npos after the last line.
std::string_view next_line(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  if (end == std::string_view::npos) {
    at = std::string_view::npos;
    return line;
  }
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A card file cut at its fences: the front matter's lines (each ending in LF), whatever follows
// the closing fence's line as it is, and whether the opening fence's line ends in CR LF.
struct FencedFile {
  std::string frontmatter;
  // A view into the text given to cut_at_fences, which must outlive this struct.
  std::string_view rest;
  bool crlf = false;
};

std::optional<FencedFile> cut_at_fences(std::string_view text) {
  text = base::without_byte_order_marks(text);
  if (text.empty()) return std::nullopt;

  std::size_t at = 0;
  // A text that ends with its first line has no room for a closing fence, so it is refused as
  // well.
  if (!is_fence(next_line(text, at)) || at == std::string_view::npos) return std::nullopt;

  FencedFile fenced;
  // `at` is just past the LF, so the character two back is the one before it: "---\r\n" gives at =
  // 5 and text[3] is the CR.
  fenced.crlf = at >= 2 && text[at - 2] == '\r';
  bool closed = false;
  while (at != std::string_view::npos) {
    std::string_view line = next_line(text, at);
    if (is_fence(line)) {
      closed = true;
      break;
    }
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // next_line drops one CR, and only before an LF; the loop above takes any others, so no front
    // matter line ends in CR.
    fenced.frontmatter.append(line).append("\n");
  }
  if (!closed) return std::nullopt;
  // A closing fence on the last line without an LF leaves `at` at npos and the rest empty.
  if (at != std::string_view::npos) fenced.rest = text.substr(at);
  return fenced;
}

// The body that follows the front matter: CR LF read as LF, trimmed as the format says; a rest
// without CR (as this program writes them) is taken as it is, in one copy.
std::string body_of_rest(std::string_view rest) {
  if (rest.find('\r') == std::string_view::npos) return std::string(model::stored_card_body(rest));
  std::string body;
  body.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') continue;
    body.push_back(rest[i]);
  }
  return std::string(model::stored_card_body(body));
}

}  // namespace

std::string join_card_file(std::string_view frontmatter, std::string_view body) {
  std::string text;
  const std::string_view yaml = model::trim_end_white_space(frontmatter);
  const std::string_view kept = model::stored_card_body(body);
  // The extra 16 bytes cover both fences and the line ends added here, 11 bytes at most.
  text.reserve(yaml.size() + kept.size() + 16);
  text.append(kFence).append("\n").append(yaml).append("\n").append(kFence).append("\n");
  if (!kept.empty()) text.append("\n").append(kept).append("\n");
  return text;
}

std::string join_card_file(std::string_view frontmatter, std::string_view body, std::string_view previous) {
  std::optional<FencedFile> fenced = cut_at_fences(previous);
  // Bodies are compared in their normalized form, so a difference in line ends alone still counts
  // as the same body. An empty or unfenced `previous` gets the standard layout.
  if (!fenced || body_of_rest(fenced->rest) != model::stored_card_body(body)) return join_card_file(frontmatter, body);
  const std::string_view end = fenced->crlf ? "\r\n" : "\n";
  const std::string_view yaml = model::trim_end_white_space(frontmatter);
  std::string text;
  text.reserve(yaml.size() + fenced->rest.size() + 16);
  text.append(kFence).append(end);
  // With <= the last line gets its line end too, and an empty YAML text gives one empty line. For
  // "a: 1\nb: 2" (9 characters) `at` goes 0, 5, 10 and the loop stops after two lines.
  for (std::size_t at = 0; at <= yaml.size();) {
    const std::size_t next = std::min(yaml.find('\n', at), yaml.size());
    text.append(yaml.substr(at, next - at)).append(end);
    at = next + 1;
  }
  // The rest starts after the closing fence's line, so it brings its own blank line and final line
  // end, if it had them.
  text.append(kFence).append(end).append(fenced->rest);
  return text;
}

std::optional<CardFileParts> split_card_file(std::string_view text) {
  std::optional<FencedFile> fenced = cut_at_fences(text);
  if (!fenced) return std::nullopt;
  return CardFileParts{std::move(fenced->frontmatter), body_of_rest(fenced->rest)};
}

StoreResult<CardDocument> read_card_file(const fs::path& path) {
  StoreResult<std::string> text = read_utf8_file(path, model::ProjectFileKind::card);
  if (!text) return text.error();
  return card_file_document(path, *text);
}

// The path serves only to name the file in errors; nothing is read from disk here.
StoreResult<CardDocument> card_file_document(const fs::path& path, std::string_view text) {
  std::optional<CardFileParts> parts = split_card_file(text);
  if (!parts) return ProjectStoreError::invalid("a card file", path, with_foreign_text_trait(std::string(kNotFenced), text));
  Result<json::Value> frontmatter = yaml::parse_yaml_value(parts->frontmatter);
  if (!frontmatter) return ProjectStoreError::invalid("YAML frontmatter", path, frontmatter.message());
  return CardDocument{std::move(frontmatter).value(), std::move(parts->body)};
}

// An unreadable file, a missing fence, bad YAML and an id that is not a string all give none, so a
// caller cannot tell them apart.
std::optional<std::string> read_card_file_id(const fs::path& path) {
  StoreResult<CardDocument> document = read_card_file(path);
  if (!document) return std::nullopt;
  const json::Value* id = document->frontmatter.find("id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->as_string();
}

// Nothing is written here: the path goes into the error only, and `previous` decides whether the
// old body bytes are kept.
StoreResult<std::string> card_file_text(const fs::path& path, const model::Card& card, std::string_view previous) {
  Result<std::string> yaml = records::write_card_frontmatter(records::frontmatter_from_card(card));
  if (!yaml) return ProjectStoreError::invalid("card frontmatter", path, yaml.message());
  return join_card_file(*yaml, card.body, previous);
}

StoreStatus write_card_file(const fs::path& root, const fs::path& path, const model::Card& card) {
  // No earlier text is passed, so the file is laid out afresh with LF line ends, even where the
  // body has not changed.
  StoreResult<std::string> text = card_file_text(path, card);
  if (!text) return text.error();
  return write_text_file(root, path, *text,
                         {model::ProjectFileKind::card, platform::named_for_refusal("the card", card.title.str())});
}

}  // namespace norvi::store
