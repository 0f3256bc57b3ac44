#include "import/html_import.hpp"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/folder_walk.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "import/xhtml_markdown.hpp"
#include "import/xhtml_tree.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;
using records::ImportAsset;
using records::ImportColumn;

std::string lowered_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string out;
  base::push_ascii_lowercase(name.substr(dot + 1), out);
  return out;
}

bool is_html_file_path(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(path, ec))) return false;
  const std::string extension = lowered_extension(path);
  return extension == "htm" || extension == "html";
}

bool is_ordinary_page(const fs::path& path) {
  std::string name;
  base::push_ascii_lowercase(path.filename().string(), name);
  return name != "nav.htm" && name != "nav.html" && name != "index.htm" && name != "index.html";
}

// The whole file as UTF-8 text, or the read's message.
Result<std::string> read_text_file(const fs::path& path) {
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  if (!base::is_valid_utf8(*bytes)) return make_error("stream did not contain valid UTF-8");
  return bytes;
}

std::vector<ImportColumn> story_columns_by_matter(std::vector<ImportCard> cards) {
  std::vector<ImportCard> front, body, back;
  for (ImportCard& card : cards) {
    switch (matter_kind(card.title)) {
      case MatterKind::Front: front.push_back(std::move(card)); break;
      case MatterKind::Body: body.push_back(std::move(card)); break;
      case MatterKind::Back: back.push_back(std::move(card)); break;
    }
  }
  std::vector<ImportColumn> columns;
  if (!front.empty()) columns.push_back({"Frontmatter", std::move(front)});
  columns.push_back({"Story", std::move(body)});
  if (!back.empty()) columns.push_back({"Backmatter", std::move(back)});
  return columns;
}

ImportPlan html_plan(std::string title) {
  ImportPlan plan;
  plan.source = ImportSourceKind::Html;
  plan.title = std::move(title);
  return plan;
}

ImportCard card_of(std::string title, std::string body) {
  ImportCard card;
  card.title = std::move(title);
  card.body = std::move(body);
  return card;
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
  std::move(more.begin(), more.end(), std::back_inserter(to));
}

fs::path folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? path : parent;
}

std::string section_markup(const std::vector<XhtmlElement>& nodes) {
  std::string out = "<div>";
  for (const XhtmlElement& node : nodes) out += element_to_xhtml(node);
  return out + "</div>";
}

ImportPlan import_html_document(std::string_view text, const fs::path& document_path, const fs::path& fallback) {
  ImportPlan plan = html_plan(html_title(text).value_or(import_title_from_path(document_path)));
  const XhtmlElement tree = parse_xhtml_tree(text);
  const std::vector<const XhtmlElement*> bodies = descendants_named(tree, "body");
  const XhtmlElement& container = bodies.empty() ? tree : *bodies.front();

  struct Section {
    std::string title;
    std::string markup;
  };
  std::vector<Section> sections;
  std::string title;
  bool heading = false;
  std::vector<XhtmlElement> pending;
  const auto close = [&] {
    if (heading || !pending.empty()) sections.push_back({title, section_markup(pending)});
    pending.clear();
  };
  for (const XhtmlElement& child : container.children) {
    if (child.name == "h1") {
      close();
      title = std::string(model::trim_white_space(element_text_content(child)));
      heading = true;
    } else {
      pending.push_back(child);
    }
  }
  close();

  std::set<std::string> used_names;
  std::vector<ImportCard> cards;
  for (const Section& section : sections) {
    const std::string markup = section.markup.find("<html") != std::string::npos
                                   ? section.markup
                                   : "<html><body>" + section.markup + "</body></html>";
    ConvertedBody converted = html_document_to_markdown(markup, document_path, fallback, nullptr, plan.assets, used_names);
    append(plan.warnings, std::move(converted.warnings));
    const bool titled = !model::trim_white_space(section.title).empty();
    cards.push_back(card_of(titled ? section.title : plan.title, std::move(converted.markdown)));
  }
  if (sections.empty()) {
    ConvertedBody converted = html_document_to_markdown(text, document_path, fallback, nullptr, plan.assets, used_names);
    append(plan.warnings, std::move(converted.warnings));
    cards.push_back(card_of(plan.title, std::move(converted.markdown)));
  }
  plan.boards.push_back({"Story", story_columns_by_matter(std::move(cards)), std::nullopt});
  return plan;
}

Result<ImportPlan> import_html_file(const fs::path& path) {
  Result<std::string> text = read_text_file(path);
  if (!text) return text.error();
  return import_html_document(*text, path, folder_of(path));
}

Result<ImportPlan> import_html_folder(const fs::path& folder) {
  std::vector<fs::path> pages;
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return make_error(os_error_text(ec));
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    if (is_html_file_path(entries->path())) pages.push_back(entries->path());
  }
  if (pages.empty()) return make_error("no .html or .htm files were found in that folder");
  std::stable_sort(pages.begin(), pages.end(), [](const fs::path& a, const fs::path& b) {
    const bool a_first = !is_ordinary_page(a);
    const bool b_first = !is_ordinary_page(b);
    if (a_first != b_first) return a_first;
    return a < b;
  });

  const std::string default_title = import_title_from_path(folder);
  ImportPlan plan = html_plan(default_title);
  std::set<std::string> used_names;
  std::vector<ImportCard> cards;
  for (const fs::path& page : pages) {
    if (!platform::resolves_inside(page, folder)) {
      plan.skipped.push_back(import_error(page, std::string(kLinkLeadsOutside)));
      continue;
    }
    Result<std::string> text = read_text_file(page);
    if (!text) {
      plan.skipped.push_back(import_error(page, text.message()));
      continue;
    }
    const std::optional<std::string> title = html_title(*text);
    if (title && plan.title == default_title) plan.title = *title;
    ConvertedBody converted = html_document_to_markdown(*text, page, folder, nullptr, plan.assets, used_names);
    append(plan.warnings, std::move(converted.warnings));
    cards.push_back(card_of(title.value_or(import_title_from_path(page)), std::move(converted.markdown)));
  }
  plan.boards.push_back({"Story", story_columns_by_matter(std::move(cards)), std::nullopt});
  return plan;
}

struct MhtImage {
  std::string location;
  std::string bytes;
};

std::string decode_part(std::string_view body, const std::optional<std::string>& encoding) {
  std::string lowered;
  if (encoding) base::push_ascii_lowercase(*encoding, lowered);
  if (lowered == "quoted-printable") return decode_quoted_printable(body);
  if (lowered == "base64") {
    std::string packed;
    packed.reserve(body.size());
    std::size_t at = 0;
    while (at < body.size()) {
      const std::size_t length = base::utf8_char_length(body, at);
      if (!model::trim_white_space(body.substr(at, length)).empty()) packed.append(body.substr(at, length));
      at += length;
    }
    if (Result<std::string> decoded = base::base64_decode(packed)) return std::move(decoded).value();
  }
  return std::string(body);
}

Result<ImportPlan> import_mht(const fs::path& path) {
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  const std::string text = base::replace_invalid_utf8(*bytes);

  std::optional<std::string> boundary;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t mark = line.find("boundary=");
    if (mark != std::string_view::npos) {
      std::string_view value = model::trim_white_space(line.substr(mark + 9));
      while (value.starts_with('"')) value.remove_prefix(1);
      while (value.ends_with('"')) value.remove_suffix(1);
      boundary = std::string(value);
      break;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (!boundary) return make_error("MHTML is missing a MIME boundary");

  const std::string delimiter = "--" + *boundary;
  std::optional<std::string> page;
  std::vector<MhtImage> images;
  std::size_t at = text.find(delimiter);
  while (at != std::string::npos) {
    const std::size_t start = at + delimiter.size();
    const std::size_t next = delimiter.empty() ? std::string::npos : text.find(delimiter, start);
    const std::string_view piece =
        std::string_view(text).substr(start, next == std::string::npos ? std::string::npos : next - start);
    at = next;
    if (model::trim_white_space(piece).starts_with("--")) break;
    std::size_t split = piece.find("\r\n\r\n");
    std::size_t gap = 4;
    if (split == std::string_view::npos) {
      split = piece.find("\n\n");
      gap = 2;
    }
    const std::string_view headers = split == std::string_view::npos ? std::string_view() : piece.substr(0, split);
    std::string_view body = split == std::string_view::npos ? piece : piece.substr(split + gap);
    while (body.ends_with("--")) body.remove_suffix(2);
    body = model::trim_white_space(body);
    const std::optional<std::string> type = mime_header_value(headers, "Content-Type");
    if (!type) continue;
    std::string content = decode_part(body, mime_header_value(headers, "Content-Transfer-Encoding"));
    std::string lowered;
    base::push_ascii_lowercase(*type, lowered);
    if (lowered.find("text/html") != std::string::npos && !page) {
      page = base::replace_invalid_utf8(content);
    } else if (lowered.starts_with("image/")) {
      images.push_back({mime_header_value(headers, "Content-Location").value_or(""), std::move(content)});
    }
  }
  if (!page) return make_error("MHTML did not contain an HTML part");

  ImportPlan plan = import_html_document(*page, path, folder_of(path));
  for (MhtImage& image : images) {
    std::string_view location = image.location;
    while (!location.empty() && (location.back() == '/' || location.back() == '\\')) location.remove_suffix(1);
    const std::size_t slash = location.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? location : location.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") name = "embedded.bin";
    std::set<std::string> taken;
    for (const ImportAsset& asset : plan.assets) taken.insert(asset.file_name);
    if (taken.contains(name)) continue;
    const std::string file_name = asset_file_name(name, taken);
    for (records::ImportBoard& board : plan.boards) {
      for (ImportColumn& column : board.columns) {
        for (ImportCard& card : column.cards) {
          card.body = base::replace_all(std::move(card.body), "attachments/" + name, "attachments/" + file_name);
        }
      }
    }
    plan.assets.push_back({file_name, base::base64_encode(image.bytes)});
  }
  return plan;
}

}  // namespace

std::string decode_quoted_printable(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '=') {
      out += c;
      continue;
    }
    if (body.substr(i + 1).starts_with("\r\n")) {
      i += 2;
    } else if (i + 1 < body.size() && (body[i + 1] == '\r' || body[i + 1] == '\n')) {
      i += 1;
    } else if (i + 2 < body.size()) {
      // Two characters read as an unsigned hexadecimal number ("+A" reads as 10).
      const char high = body[i + 1];
      const char low = body[i + 2];
      const int h = high == '+' ? 0 : base::hex_digit_value(high);
      const int l = base::hex_digit_value(low);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

Result<ImportPlan> import_html_source(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(fs::status(path, ec))) return import_html_folder(path);
  const std::string extension = lowered_extension(path);
  if (extension == "mht" || extension == "mhtml") return import_mht(path);
  if (extension == "htm" || extension == "html") return import_html_file(path);
  if (fs::is_regular_file(fs::status(path, ec))) return import_html_file(path);
  return make_error("expected an .html, .htm, .mhtml, or .mht file, or an HTML folder");
}

}  // namespace norvi::import
