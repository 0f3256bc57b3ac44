#include "publish/markdown.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/model/text_rules.hpp"
#include "publish/sanitize.hpp"

namespace norvi::publish {

namespace {

constexpr int kParseOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE;
constexpr int kRenderOptions =
    CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE | CMARK_OPT_SOURCEPOS | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;
constexpr const char* kExtensions[] = {"table", "strikethrough", "tasklist"};

void register_extensions() {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// Takes a trailing "{#id .class ...}" off the heading's last text and answers what it named.
bool take_attribute_block(cmark_node* heading, HeadingAttributes& attributes) {
  cmark_node* last = cmark_node_last_child(heading);
  if (last == nullptr || cmark_node_get_type(last) != CMARK_NODE_TEXT) return false;
  const std::string text = cmark_node_get_literal(last) ? cmark_node_get_literal(last) : "";
  const std::string_view trimmed = model::trim_end_white_space(text);
  if (!trimmed.ends_with('}')) return false;
  const std::size_t open = trimmed.rfind('{');
  if (open == std::string_view::npos) return false;
  const std::string_view inner = trimmed.substr(open + 1, trimmed.size() - open - 2);
  std::size_t at = 0;
  while (at < inner.size()) {
    while (at < inner.size() && inner[at] == ' ') ++at;
    std::size_t end = inner.find(' ', at);
    if (end == std::string_view::npos) end = inner.size();
    const std::string_view token = inner.substr(at, end - at);
    if (token.size() > 1 && token[0] == '#') attributes.id = std::string(token.substr(1));
    if (token.size() > 1 && token[0] == '.') attributes.classes.emplace_back(token.substr(1));
    at = end;
  }
  const std::string kept(model::trim_end_white_space(trimmed.substr(0, open)));
  cmark_node_set_literal(last, kept.c_str());
  return true;
}

std::string source_position(cmark_node* node) {
  return fmt::format("{}:{}-{}:{}", cmark_node_get_start_line(node), cmark_node_get_start_column(node),
                     cmark_node_get_end_line(node), cmark_node_get_end_column(node));
}

}  // namespace

MarkdownDocument::MarkdownDocument(std::string_view text) {
  register_extensions();
  cmark_parser* parser = cmark_parser_new(kParseOptions);
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser, extension);
    }
  }
  cmark_parser_feed(parser, text.data(), text.size());
  root_ = cmark_parser_finish(parser);
  cmark_parser_free(parser);

  cmark_iter* iter = cmark_iter_new(root_);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_HEADING) continue;
    HeadingAttributes attributes;
    attributes.heading = node;
    if (take_attribute_block(node, attributes)) headings_.push_back(std::move(attributes));
  }
  cmark_iter_free(iter);
}

MarkdownDocument::~MarkdownDocument() { cmark_node_free(root_); }

int HeadingOutline::level(int written) {
  while (!open_.empty() && open_.back().first >= written) open_.pop_back();
  const int given = std::min(open_.empty() ? title_level_ + 1 : open_.back().second + 1, 6);
  open_.emplace_back(written, given);
  return given;
}

std::string DocumentIds::claim(std::string_view id) {
  std::string given(id);
  if (given_.insert(given).second) return given;
  // The suffixes below the one remembered are taken already (ids are never given back), so a
  // note id that every card repeats is not tried from "-2" again each time.
  int& n = next_suffix_.try_emplace(given, 2).first->second;
  do {
    given = fmt::format("{}-{}", id, n++);
  } while (!given_.insert(given).second);
  return given;
}

std::string render_markdown_html(std::string_view text, MarkdownHtmlScope scope) {
  if (model::trim_white_space(text).empty()) return {};
  MarkdownDocument document(text);
  cmark_parser* parser = cmark_parser_new(kParseOptions);
  cmark_llist* extensions = nullptr;
  cmark_mem* memory = cmark_get_default_mem_allocator();
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      extensions = cmark_llist_append(memory, extensions, extension);
    }
  }
  char* rendered = cmark_render_html(document.root(), kRenderOptions, extensions);
  cmark_llist_free(memory, extensions);
  cmark_parser_free(parser);
  const std::string html = rendered ? rendered : "";
  std::free(rendered);

  // The renderer marks every block with its source position; a heading that carried an
  // attribute block gets its id and classes in place of the mark, every other mark goes.
  std::map<std::string, const HeadingAttributes*> by_position;
  for (const HeadingAttributes& heading : document.heading_attributes()) {
    by_position.emplace(source_position(heading.heading), &heading);
  }
  // Each id the segment writes, as written and as claimed in the document (its first
  // occurrence, which the segment's own links reach).
  std::map<std::string, std::string> claimed_ids;
  SanitizeOptions options;
  options.adjust = [&](std::string_view, std::vector<HtmlAttribute>& attributes) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
      if (it->name != "data-sourcepos") continue;
      auto found = by_position.find(it->value);
      attributes.erase(it);
      if (found != by_position.end()) {
        const HeadingAttributes& heading = *found->second;
        if (!heading.id.empty()) attributes.push_back({"id", heading.id});
        if (!heading.classes.empty()) {
          std::string joined;
          for (const std::string& name : heading.classes) joined += (joined.empty() ? "" : " ") + name;
          attributes.push_back({"class", joined});
        }
      }
      break;
    }
    if (scope.ids == nullptr) return;
    for (HtmlAttribute& attribute : attributes) {
      if (attribute.name != "id") continue;
      std::string claimed = scope.ids->claim(attribute.value);
      claimed_ids.emplace(attribute.value, claimed);
      attribute.value = std::move(claimed);
    }
  };
  if (scope.outline != nullptr) options.heading_level = [&](int level) { return scope.outline->level(level); };
  std::string out = sanitize_html(html, options);
  // A link is written before the note it reaches: the segment's links to ids it renamed are
  // turned to the new names once the whole segment is written. Text holds no "<" of its own and
  // attribute values no ">", so each "<a " up to the next ">" is one link's start tag.
  std::map<std::string, std::string> renamed;
  for (const auto& [written, claimed] : claimed_ids) {
    if (written != claimed) renamed.emplace(escape_html_attribute(written), escape_html_attribute(claimed));
  }
  if (renamed.empty()) return out;
  constexpr std::string_view kLocalHref = " href=\"#";
  std::string linked;
  linked.reserve(out.size());
  std::size_t done = 0;
  for (std::size_t at = out.find("<a "); at != std::string::npos; at = out.find("<a ", at + 1)) {
    const std::size_t tag_end = out.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t href = std::string_view(out).substr(at, tag_end - at).find(kLocalHref);
    if (href == std::string_view::npos) continue;
    const std::size_t value = at + href + kLocalHref.size();
    const std::size_t value_end = out.find('"', value);
    const auto found = renamed.find(out.substr(value, value_end - value));
    if (found == renamed.end()) continue;
    linked.append(out, done, value - done);
    linked.append(found->second);
    done = value_end;
  }
  linked.append(out, done, std::string::npos);
  return linked;
}

}  // namespace norvi::publish
