#include "import/epub_import.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/import_budget.hpp"
#include "import/plan_builders.hpp"
#include "import/xhtml_markdown.hpp"
#include "import/xhtml_tree.hpp"
#include "import/xml_tree.hpp"
#include "import/zip_package.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;
using records::ImportBoard;
using records::ImportColumn;
using records::ImportSectionColumns;
using records::ImportSectionItems;
using records::ImportSectionNode;

constexpr std::string_view kDrm = "this EPUB appears DRM-protected or encrypted and cannot be imported";

// ---- Paths inside the package

std::string folder_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = base::hex_digit_value(text[i + 1]);
      const int low = base::hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// ---- The book

struct TocEntry {
  std::string label;
  std::optional<std::string> href;  // a path of the package (no leading "/"), with its fragment
  std::string type;                 // the structural-semantics type, empty for none
  std::vector<TocEntry> children;
};

struct Landmark {
  std::string type;
  std::string href;
};

struct ManifestItem {
  std::string id;
  std::string href;  // a path of the package
  std::string media_type;
  std::string properties;
};

// An opened book: its package, its package document's folder, metadata, manifest, spine, table
// of contents and landmarks.
class Book final : public PackageFiles {
 public:
  explicit Book(ZipPackage package) : package_(std::move(package)) {}

  Status open() {
    Result<std::string> container = package_.read_text("META-INF/container.xml");
    if (!container) return container.error();
    Result<XmlElement> container_tree = parse_xml_tree(*container);
    if (!container_tree) return container_tree.error();
    const XmlElement* rootfile = first_descendant_named(*container_tree, "rootfile");
    const std::optional<std::string> full_path = rootfile ? attribute_value(*rootfile, "full-path") : std::nullopt;
    if (!full_path) return make_error("the container names no package document");
    opf_path_ = join_package_path("", *full_path);
    opf_folder_ = folder_part(opf_path_);
    Result<std::string> opf = package_.read_text(opf_path_);
    if (!opf) return opf.error();
    Result<XmlElement> tree = parse_xml_tree(*opf);
    if (!tree) return tree.error();
    read_package_document(*tree);
    read_navigation();
    return {};
  }

  // "/x" from the package root, anything else from the package document's folder.
  Result<std::string> read_bytes(std::string_view path) override {
    return package_.read_bytes(package_path(path));
  }
  Result<std::string> read_text(std::string_view path) { return package_.read_text(package_path(path)); }

  std::string package_path(std::string_view path) const {
    if (path.starts_with('/')) return join_package_path("", path);
    return join_package_path(opf_folder_, path);
  }

  std::optional<std::string> main_title;
  std::vector<std::string> titles, creators, descriptions, identifiers, languages;
  std::string cover_meta;
  std::vector<ManifestItem> manifest;
  std::vector<std::string> spine;
  std::optional<TocEntry> toc;  // the root
  std::vector<Landmark> landmarks;

  const ManifestItem* item(std::string_view id) const {
    for (const ManifestItem& found : manifest) {
      if (found.id == id) return &found;
    }
    return nullptr;
  }

 private:
  void read_package_document(const XmlElement& tree) {
    std::map<std::string, std::string> title_types;  // title id -> refined title type
    for (const XmlElement* meta : descendants_named_xml(tree, "meta")) {
      if (attribute_value(*meta, "property") == std::optional<std::string>("title-type")) {
        std::string refines = attribute_value(*meta, "refines").value_or("");
        if (refines.starts_with('#')) refines.erase(0, 1);
        title_types[refines] = std::string(model::trim_white_space(meta->text));
      }
      if (attribute_value(*meta, "name") == std::optional<std::string>("cover")) {
        cover_meta = attribute_value(*meta, "content").value_or("");
      }
    }
    if (const XmlElement* metadata = first_descendant_named(tree, "metadata")) {
      for (const XmlElement& child : metadata->children) {
        const std::string text = element_text_content(child);
        if (child.name == "title") {
          titles.push_back(text);
          const std::string id = attribute_value(child, "id").value_or("");
          if (!main_title && !id.empty() && title_types[id] == "main") main_title = text;
        } else if (child.name == "creator") {
          creators.push_back(text);
        } else if (child.name == "description") {
          descriptions.push_back(text);
        } else if (child.name == "identifier") {
          identifiers.push_back(text);
        } else if (child.name == "language") {
          languages.push_back(text);
        }
      }
    }
    if (!main_title && !titles.empty()) main_title = titles.front();
    for (const XmlElement* entry : descendants_named_xml(tree, "item")) {
      ManifestItem found;
      found.id = attribute_value(*entry, "id").value_or("");
      found.href = join_package_path(opf_folder_, attribute_value(*entry, "href").value_or(""));
      found.media_type = attribute_value(*entry, "media-type").value_or("");
      found.properties = attribute_value(*entry, "properties").value_or("");
      manifest.push_back(std::move(found));
    }
    if (const XmlElement* spine_element = first_descendant_named(tree, "spine")) {
      toc_id_ = attribute_value(*spine_element, "toc").value_or("");
      for (const XmlElement* itemref : descendants_named_xml(*spine_element, "itemref")) {
        spine.push_back(attribute_value(*itemref, "idref").value_or(""));
      }
    }
    for (const XmlElement* reference : descendants_named_xml(tree, "reference")) {
      const std::optional<std::string> href = attribute_value(*reference, "href");
      if (!href) continue;
      guide_.push_back({guide_type(attribute_value(*reference, "type").value_or("")), join_package_path(opf_folder_, *href)});
    }
  }

  // The older guide types under the names of the structural semantics.
  static std::string guide_type(std::string type) {
    if (type == "title-page") return "titlepage";
    if (type == "text") return "bodymatter";
    if (type == "acknowledgements") return "acknowledgments";
    return type;
  }

  void read_navigation() {
    for (const ManifestItem& candidate : manifest) {
      if (candidate.properties.find("nav") == std::string::npos) continue;
      Result<std::string> text = package_.read_text(candidate.href);
      if (!text) continue;
      read_nav_document(parse_xhtml_tree(*text), folder_part(candidate.href));
      if (toc) return;
    }
    landmarks = guide_;
    const ManifestItem* ncx = item(toc_id_);
    if (ncx == nullptr) {
      for (const ManifestItem& candidate : manifest) {
        if (candidate.media_type == "application/x-dtbncx+xml") ncx = &candidate;
      }
    }
    if (ncx == nullptr) return;
    Result<std::string> text = package_.read_text(ncx->href);
    if (!text) return;
    Result<XmlElement> tree = parse_xml_tree(*text);
    if (!tree) return;
    const XmlElement* nav_map = first_descendant_named(*tree, "navmap");
    if (nav_map == nullptr) return;
    toc = TocEntry{};
    read_nav_points(*nav_map, folder_part(ncx->href), *toc);
  }

  static void read_nav_points(const XmlElement& parent, const std::string& folder, TocEntry& into) {
    for (const XmlElement* point : children_named(parent, "navpoint")) {
      TocEntry entry;
      if (const XmlElement* label = first_descendant_named(*point, "navlabel")) entry.label = element_text_content(*label);
      const std::vector<const XmlElement*> content = children_named(*point, "content");
      if (!content.empty()) {
        if (std::optional<std::string> src = attribute_value(*content.front(), "src")) entry.href = resolve(folder, *src);
      }
      entry.type = attribute_value(*point, "class").value_or("");
      read_nav_points(*point, folder, entry);
      into.children.push_back(std::move(entry));
    }
  }

  // An href of a navigation document as a path of the package, its fragment kept.
  static std::string resolve(const std::string& folder, std::string_view href) {
    const std::size_t hash = href.find('#');
    const std::string path = join_package_path(folder, href.substr(0, hash));
    return hash == std::string_view::npos ? path : path + std::string(href.substr(hash));
  }

  void read_nav_document(const XhtmlElement& tree, const std::string& folder) {
    for (const XhtmlElement* nav : descendants_named(tree, "nav")) {
      const auto type = nav->attributes.find("type");
      const std::string kind = type == nav->attributes.end() ? std::string() : type->second;
      if (kind.find("landmarks") != std::string::npos) {
        for (const XhtmlElement* link : descendants_named(*nav, "a")) {
          const auto href = link->attributes.find("href");
          const auto link_type = link->attributes.find("type");
          if (href == link->attributes.end()) continue;
          landmarks.push_back({link_type == link->attributes.end() ? std::string() : link_type->second, resolve(folder, href->second)});
        }
      } else if (kind.find("toc") != std::string::npos && !toc) {
        const std::vector<const XhtmlElement*> lists = descendants_named(*nav, "ol");
        if (lists.empty()) continue;
        toc = TocEntry{};
        read_nav_list(*lists.front(), folder, *toc);
      }
    }
  }

  static void read_nav_list(const XhtmlElement& list, const std::string& folder, TocEntry& into) {
    for (const XhtmlElement& item : list.children) {
      if (item.name != "li") continue;
      TocEntry entry;
      for (const XhtmlElement& child : item.children) {
        if (child.name == "a" || child.name == "span") {
          if (entry.label.empty()) entry.label = element_text_content(child);
          if (child.name == "a") {
            if (const auto href = child.attributes.find("href"); href != child.attributes.end() && !entry.href) {
              entry.href = resolve(folder, href->second);
            }
            if (const auto type = child.attributes.find("type"); type != child.attributes.end()) entry.type = type->second;
          }
        } else if (child.name == "ol") {
          read_nav_list(child, folder, entry);
        }
      }
      into.children.push_back(std::move(entry));
    }
  }

  ZipPackage package_;
  std::string opf_path_;
  std::string opf_folder_;
  std::string toc_id_;
  std::vector<Landmark> guide_;
};

// ---- Matter

using LandmarkMatterMap = std::map<std::string, MatterKind>;

std::optional<MatterKind> matter_of_type(std::string_view types) {
  static constexpr std::array<std::string_view, 11> kFront = {"copyright-page", "cover", "dedication", "epigraph",
                                                              "foreword", "frontmatter", "introduction", "preamble",
                                                              "preface", "titlepage", "toc"};
  static constexpr std::array<std::string_view, 5> kBody = {"bodymatter", "chapter", "part", "prologue", "volume"};
  static constexpr std::array<std::string_view, 20> kBack = {
      "acknowledgments", "afterword", "appendix", "backmatter", "bibliography", "colophon", "conclusion",
      "contributors",    "endnotes",  "epilogue", "errata",     "footnotes",   "glossary", "imprint",
      "index",           "loi",       "loa",      "lot",        "lov",         "qna"};
  // An attribute may hold several types; the first one the table knows decides.
  std::size_t at = 0;
  while (at < types.size()) {
    while (at < types.size() && types[at] == ' ') ++at;
    const std::size_t end = std::min(types.find(' ', at), types.size());
    const std::string_view type = types.substr(at, end - at);
    at = end;
    if (std::find(kFront.begin(), kFront.end(), type) != kFront.end()) return MatterKind::Front;
    if (std::find(kBody.begin(), kBody.end(), type) != kBody.end()) return MatterKind::Body;
    if (std::find(kBack.begin(), kBack.end(), type) != kBack.end()) return MatterKind::Back;
  }
  return std::nullopt;
}

LandmarkMatterMap landmark_matter_map(const Book& book) {
  LandmarkMatterMap map;
  for (const Landmark& landmark : book.landmarks) {
    if (const std::optional<MatterKind> matter = matter_of_type(landmark.type)) {
      map.insert_or_assign(normalize_archive_path(landmark.href).path, *matter);
    }
  }
  return map;
}

struct ReadingEntry {
  std::string title;
  std::string href;
  MatterKind matter = MatterKind::Body;
};

std::optional<ReadingEntry> reading_entry_for_toc_entry(const TocEntry& entry, const LandmarkMatterMap& map) {
  if (!entry.href || entry.href->empty()) return std::nullopt;
  ReadingEntry reading{model::collapse_white_space(entry.label), *entry.href, MatterKind::Body};
  const auto landmark = map.find(normalize_archive_path(*entry.href).path);
  if (landmark != map.end()) {
    reading.matter = landmark->second;
  } else if (const std::optional<MatterKind> by_type = matter_of_type(entry.type)) {
    reading.matter = *by_type;
  } else {
    reading.matter = matter_kind(entry.label);
  }
  return reading;
}

void collect_toc_leaf_entries(const TocEntry& entry, const LandmarkMatterMap& map, std::vector<ReadingEntry>& out) {
  for (const TocEntry& child : entry.children) {
    if (!child.children.empty()) {
      collect_toc_leaf_entries(child, map, out);
    } else if (std::optional<ReadingEntry> reading = reading_entry_for_toc_entry(child, map)) {
      out.push_back(std::move(*reading));
    }
  }
}

bool is_cover_document(const Book& book, std::string_view href) {
  const std::string path = normalize_archive_path(href).path;
  for (const Landmark& landmark : book.landmarks) {
    if (landmark.type.find("cover") != std::string::npos && normalize_archive_path(landmark.href).path == path) {
      return true;
    }
  }
  return path.find("cover.xhtml") != std::string::npos || path.ends_with("/cover.html");
}

// ---- Cards

struct Conversion {
  Book& book;
  const std::vector<ReadingEntry>& entries;
  ImportPictures& pictures;
  std::vector<std::string>& warnings;
  std::map<std::string, XhtmlElement> trees;  // the documents read so far, by path
};

bool has_own_anchor(const XhtmlElement& element, std::string_view value) {
  for (const char* key : {"id", "name"}) {
    const auto found = element.attributes.find(key);
    if (found != element.attributes.end() && found->second == value) return true;
  }
  return false;
}

// The child indices from `node` down to the first element, in document order, that carries the
// anchor.
bool anchor_path(const XhtmlElement& node, std::string_view anchor, std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    path.push_back(i);
    if (has_own_anchor(node.children[i], anchor) || anchor_path(node.children[i], anchor, path)) return true;
    path.pop_back();
  }
  return false;
}

using PathView = std::span<const std::size_t>;  // empty: no such edge

// The children of `node` from the one the start path leads to up to, not including, the one the
// end path leads to; a path of more than one step cuts inside that child the same way, so the
// content between two anchors is taken however deep they stand. No start: from the first child;
// no end: to the last.
std::vector<XhtmlElement> clip_children(const XhtmlElement& node, PathView start, PathView end) {
  std::vector<XhtmlElement> out;
  const std::size_t first = start.empty() ? 0 : start.front();
  std::size_t stop = node.children.size();  // one past the last child taken
  if (!end.empty()) stop = std::min(stop, end.size() > 1 ? end.front() + 1 : end.front());
  for (std::size_t i = first; i < stop; ++i) {
    const bool start_inside = !start.empty() && i == start.front() && start.size() > 1;
    const bool end_inside = !end.empty() && i == end.front() && end.size() > 1;
    const XhtmlElement& child = node.children[i];
    if (!start_inside && !end_inside) {
      out.push_back(child);
      continue;
    }
    XhtmlElement shell;
    shell.name = child.name;
    shell.attributes = child.attributes;
    shell.children = clip_children(child, start_inside ? start.subspan(1) : PathView(), end_inside ? end.subspan(1) : PathView());
    out.push_back(std::move(shell));
  }
  return out;
}

// The part of a document's body between a start and an end anchor, with the notes it refers to
// (wherever the document keeps them) and without the notes of the other parts.
std::vector<XhtmlElement> document_part(const XhtmlElement& container, const std::optional<std::string>& start_anchor,
                                        const std::optional<std::string>& end_anchor) {
  std::vector<std::size_t> start_path, end_path;
  const bool has_start = start_anchor && anchor_path(container, *start_anchor, start_path);
  const bool has_end = end_anchor && anchor_path(container, *end_anchor, end_path);
  // An end that does not come after the start (before it, or around it) leaves the start's own
  // top-level block.
  if (has_start && has_end && !std::lexicographical_compare(start_path.begin(), start_path.end(), end_path.begin(), end_path.end())) {
    end_path = {start_path.front() + 1};
  }
  std::vector<XhtmlElement> part =
      clip_children(container, has_start ? PathView(start_path) : PathView(), has_end ? PathView(end_path) : PathView());

  gather_notes(part, container);
  return part;
}

ImportCard read_entry_card(Conversion& conversion, const ReadingEntry& entry) {
  const ArchivePath start = normalize_archive_path(entry.href);
  std::optional<std::string> end_anchor;
  const auto self = std::find_if(conversion.entries.begin(), conversion.entries.end(), [&](const ReadingEntry& other) {
    return other.href == entry.href && other.title == entry.title;
  });
  if (self != conversion.entries.end()) {
    for (auto later = std::next(self); later != conversion.entries.end(); ++later) {
      const ArchivePath other = normalize_archive_path(later->href);
      if (other.path == start.path && other.fragment) {
        end_anchor = other.fragment;
        break;
      }
    }
  }
  std::string body;
  auto tree = conversion.trees.find(start.path);
  if (tree == conversion.trees.end()) {
    Result<std::string> text = conversion.book.read_text(start.path);
    if (!text) {
      conversion.warnings.push_back(fmt::format("{}: {}", entry.title, text.message()));
    } else {
      bool complete = true;
      XhtmlElement read = parse_xhtml_tree(*text, &complete);
      if (!complete) {
        // Not well-formed: read by HTML's rules rather than lose what follows the fault.
        conversion.warnings.push_back(fmt::format("{} is not well-formed XHTML and was read as HTML", start.path));
        read = parse_html_tree(*text);
      }
      tree = conversion.trees.emplace(start.path, std::move(read)).first;
    }
  }
  if (tree != conversion.trees.end()) {
    const std::vector<const XhtmlElement*> bodies = descendants_named(tree->second, "body");
    const XhtmlElement& container = bodies.empty() ? tree->second : *bodies.front();
    ConvertedBody converted =
        start.fragment || end_anchor
            ? html_nodes_to_markdown(document_part(container, start.fragment, end_anchor), start.path, fs::path(),
                                     &conversion.book, conversion.pictures)
            : html_nodes_to_markdown(container.children, start.path, fs::path(), &conversion.book, conversion.pictures);
    std::move(converted.warnings.begin(), converted.warnings.end(), std::back_inserter(conversion.warnings));
    body = std::move(converted.markdown);
  }
  ImportCard card;
  card.title = std::string(model::trim_white_space(entry.title));
  if (card.title.empty()) card.title = "Untitled";
  card.body = std::move(body);
  return card;
}

// The chapter's text and trees are freed once its card is made: what the card and its pictures
// keep stays charged to the import's budget.
ImportCard card_for_toc_entry(Conversion& conversion, const ReadingEntry& entry) {
  const ImportBudgetMark start;
  const std::size_t assets_before = conversion.pictures.assets.size();
  ImportCard card = read_entry_card(conversion, entry);
  start.give_back();
  std::uint64_t kept = sizeof(ImportCard) + card.title.size() + card.body.size();
  for (std::size_t i = assets_before; i < conversion.pictures.assets.size(); ++i) {
    kept += sizeof(records::ImportAsset) + conversion.pictures.assets[i].file_name.size() + conversion.pictures.assets[i].content_base64.size();
  }
  charge_import_memory(kept);
  return card;
}

// ---- The board after the table of contents

std::string unique_column_name(const std::string& base, const std::vector<ImportColumn>& columns) {
  const auto taken = [&](const std::string& name) {
    return std::any_of(columns.begin(), columns.end(), [&](const ImportColumn& column) { return column.name == name; });
  };
  if (!taken(base)) return base;
  for (int n = 2;; ++n) {
    const std::string candidate = fmt::format("{} {}", base, n);
    if (!taken(candidate)) return candidate;
  }
}

ImportSectionNode columns_node(std::string name, std::vector<std::string> columns) {
  return ImportSectionNode{std::move(name), ImportSectionColumns{std::move(columns)}};
}

struct Walk {
  Conversion& conversion;
  const LandmarkMatterMap& map;
  bool skip_cover;
  std::vector<ImportCard>& front;
  std::vector<ImportCard>& back;

  // The leaf's card in its list; the body matter's list is `story`. Answers the reading entry
  // of a body card (for naming its column), none otherwise.
  std::optional<ReadingEntry> place_leaf(const TocEntry& entry, std::vector<ImportCard>& story) {
    std::optional<ReadingEntry> reading = reading_entry_for_toc_entry(entry, map);
    if (!reading) return std::nullopt;
    if (skip_cover && is_cover_document(conversion.book, reading->href)) return std::nullopt;
    ImportCard card = card_for_toc_entry(conversion, *reading);
    switch (reading->matter) {
      case MatterKind::Front: front.push_back(std::move(card)); return std::nullopt;
      case MatterKind::Back: back.push_back(std::move(card)); return std::nullopt;
      case MatterKind::Body: story.push_back(std::move(card)); return reading;
    }
    return std::nullopt;
  }

  static bool has_grandchildren(const TocEntry& entry) {
    return std::any_of(entry.children.begin(), entry.children.end(), [](const TocEntry& c) { return !c.children.empty(); });
  }

  void build(const TocEntry& entry, int level, std::vector<ImportColumn>& columns, std::vector<ImportSectionNode>& sections,
             std::vector<ImportCard>& loose, bool root) {
    if (root) {
      for (const TocEntry& child : entry.children) build(child, level, columns, sections, loose, false);
      return;
    }
    const std::string label = model::collapse_white_space(entry.label);
    if (entry.children.empty()) {
      place_leaf(entry, loose);
      return;
    }
    if (level >= 4) {
      std::vector<ImportColumn> merged;
      merge_deep(entry, merged);
      if (merged.empty()) return;
      std::vector<std::string> names;
      for (const ImportColumn& column : merged) names.push_back(column.name);
      sections.push_back(columns_node(label.empty() ? "Story" : label, std::move(names)));
      std::move(merged.begin(), merged.end(), std::back_inserter(columns));
      return;
    }
    if (has_grandchildren(entry)) {
      std::vector<ImportSectionNode> child_sections;
      std::vector<ImportCard> own;
      for (const TocEntry& child : entry.children) {
        if (!child.children.empty()) {
          build(child, level + 1, columns, child_sections, loose, false);
        } else {
          place_leaf(child, own);
        }
      }
      if (!own.empty()) {
        const std::string name = unique_column_name(label.empty() ? "Story" : label, columns);
        columns.push_back({name, std::move(own)});
        child_sections.push_back(columns_node("", {name}));
      }
      if (child_sections.empty()) return;
      if (label.empty()) {
        std::move(child_sections.begin(), child_sections.end(), std::back_inserter(sections));
      } else {
        sections.push_back(ImportSectionNode{label, ImportSectionItems{std::move(child_sections)}});
      }
      return;
    }
    std::vector<ImportCard> own;
    for (const TocEntry& child : entry.children) place_leaf(child, own);
    if (own.empty()) return;
    const std::string name = unique_column_name(label.empty() ? "Story" : label, columns);
    columns.push_back({name, std::move(own)});
    sections.push_back(columns_node(label, {name}));
  }

  void merge_deep(const TocEntry& entry, std::vector<ImportColumn>& columns) {
    const std::string label = model::collapse_white_space(entry.label);
    if (!has_grandchildren(entry)) {
      std::vector<ImportCard> own;
      for (const TocEntry& child : entry.children) place_leaf(child, own);
      if (!own.empty()) columns.push_back({unique_column_name(label.empty() ? "Story" : label, columns), std::move(own)});
      return;
    }
    for (const TocEntry& child : entry.children) {
      if (!child.children.empty()) {
        merge_deep(child, columns);
        continue;
      }
      std::vector<ImportCard> own;
      if (std::optional<ReadingEntry> reading = place_leaf(child, own)) {
        columns.push_back({unique_column_name(reading->title, columns), std::move(own)});
      }
    }
  }
};

// Trimmed values, empty ones dropped, joined with ", ".
std::string joined_values(const std::vector<std::string>& values) {
  std::vector<std::string> kept;
  for (const std::string& value : values) {
    const std::string_view trimmed = model::trim_white_space(value);
    if (!trimmed.empty()) kept.emplace_back(trimmed);
  }
  return fmt::format("{}", fmt::join(kept, ", "));
}

std::string strip_markup_text(std::string_view text) {
  std::string out;
  bool in_tag = false;
  for (char c : text) {
    if (in_tag) {
      if (c == '>') in_tag = false;
    } else if (c == '<') {
      in_tag = true;
    } else if (c != '>') {
      out += c;
    }
  }
  return model::collapse_white_space(out);
}

std::string last_segment(std::string_view href) {
  href = href.substr(0, std::min(href.find('?'), href.find('#')));
  const std::size_t slash = href.rfind('/');
  return std::string(slash == std::string_view::npos ? href : href.substr(slash + 1));
}

}  // namespace

ArchivePath normalize_archive_path(std::string_view href) {
  href = model::trim_white_space(href);
  const std::size_t hash = href.find('#');
  std::string_view path_part = href.substr(0, hash);
  path_part = model::trim_white_space(path_part.substr(0, path_part.find('?')));
  ArchivePath out;
  out.path = base::replace_all(std::string(path_part), "\\", "/");
  if (!out.path.starts_with('/')) out.path.insert(0, "/");
  if (hash != std::string_view::npos) {
    std::string_view fragment = href.substr(hash + 1);
    fragment = model::trim_white_space(fragment.substr(0, fragment.find('?')));
    std::string decoded = percent_decoded(fragment);
    if (!base::is_valid_utf8(decoded)) decoded = std::string(fragment);
    if (!decoded.empty()) out.fragment = std::move(decoded);
  }
  return out;
}

Result<ImportPlan> import_epub(const fs::path& path) {
  Result<ZipPackage, PackageError> opened = ZipPackage::open(path);
  if (!opened) {
    if (opened.error().kind == PackageError::Kind::Zip) {
      return make_error("this EPUB could not be opened (unreadable or not a ZIP package): " + opened.message());
    }
    return make_error(opened.message());
  }
  Result<std::vector<std::string>> names = opened->check_entries();
  if (!names) return names.error();
  for (const std::string& name : *names) {
    std::string lowered;
    base::push_ascii_lowercase(base::replace_all(name, "\\", "/"), lowered);
    if (lowered == "meta-inf/encryption.xml" || lowered.ends_with("/encryption.xml")) return make_error(std::string(kDrm));
  }

  Book book(std::move(opened).value());
  if (Status read = book.open(); !read) {
    std::string lowered;
    base::push_ascii_lowercase(read.message(), lowered);
    if (lowered.find("encrypt") != std::string::npos || lowered.find("drm") != std::string::npos) {
      return make_error(std::string(kDrm));
    }
    return make_error("this EPUB could not be read: " + read.message());
  }

  ImportPlan plan;
  plan.source = ImportSourceKind::Epub;
  const std::string title = book.main_title ? std::string(model::trim_white_space(*book.main_title)) : std::string();
  plan.title = title.empty() ? import_title_from_path(path) : title;

  model::CardFields fields;
  const auto add_field = [&](const char* key, const char* label, std::string text) {
    if (text.empty()) return;
    plan.field_schemas.push_back({key, label});
    fields[key] = std::move(text);
  };
  add_field("author", "Author", joined_values(book.creators));
  add_field("description", "Description", book.descriptions.empty() ? "" : strip_markup_text(book.descriptions.front()));
  add_field("identifier", "Identifier", joined_values(book.identifiers));
  add_field("language", "Language", joined_values(book.languages));

  std::set<std::string> used_names;
  ImportPictures pictures(plan.assets, used_names);
  std::string cover_body;
  const ManifestItem* cover = nullptr;
  for (const ManifestItem& candidate : book.manifest) {
    if (candidate.properties.find("cover-image") != std::string::npos) {
      cover = &candidate;
      break;
    }
  }
  if (cover == nullptr && !book.cover_meta.empty()) cover = book.item(book.cover_meta);
  if (cover != nullptr) {
    Result<std::string> bytes = book.read_bytes("/" + cover->href);
    if (bytes) {
      const std::string name = asset_file_name(last_segment(cover->href), used_names);
      plan.assets.push_back({name, base::base64_encode(*bytes)});
      pictures.taken.emplace("package:/" + cover->href, name);
      cover_body = "![](attachments/" + name + ")";
    } else {
      plan.warnings.push_back("cover image could not be read: " + bytes.message());
    }
  }
  const bool cover_card = !fields.empty() || !cover_body.empty();

  const LandmarkMatterMap map = landmark_matter_map(book);
  std::vector<ReadingEntry> entries;
  if (book.toc) collect_toc_leaf_entries(*book.toc, map, entries);
  const bool from_toc = !entries.empty();
  if (!from_toc) {
    for (const std::string& idref : book.spine) {
      const ManifestItem* item = book.item(idref);
      if (item == nullptr) continue;
      const std::string href = item->href.substr(0, std::min(item->href.find('?'), item->href.find('#')));
      std::string name = last_segment(href);
      while (name.ends_with(".xhtml")) name.resize(name.size() - 6);
      while (name.ends_with(".html")) name.resize(name.size() - 5);
      const auto matter = map.find(normalize_archive_path(href).path);
      entries.push_back({name.empty() ? "Untitled" : name, href, matter == map.end() ? MatterKind::Body : matter->second});
    }
  }
  if (entries.empty()) return make_error("this EPUB has no readable content documents");

  Conversion conversion{book, entries, pictures, plan.warnings, {}};
  std::vector<ImportCard> front, back;
  std::vector<ImportColumn> columns;
  std::vector<ImportSectionNode> nodes;
  ImportBoard board{"Story", {}, std::nullopt};
  if (!from_toc) {
    std::vector<ImportCard> story;
    for (const ReadingEntry& entry : entries) {
      if (cover_card && is_cover_document(book, entry.href)) continue;
      ImportCard card = card_for_toc_entry(conversion, entry);
      (entry.matter == MatterKind::Front ? front : entry.matter == MatterKind::Back ? back : story).push_back(std::move(card));
    }
    if (!front.empty()) board.columns.push_back({"Frontmatter", std::move(front)});
    board.columns.push_back({"Story", std::move(story)});
    if (!back.empty()) board.columns.push_back({"Backmatter", std::move(back)});
  } else {
    std::vector<ImportCard> loose;
    Walk walk{conversion, map, cover_card, front, back};
    walk.build(*book.toc, 1, columns, nodes, loose, true);
    if (!loose.empty()) {
      const std::string name = unique_column_name("Story", columns);
      columns.insert(columns.begin(), {name, std::move(loose)});
      nodes.insert(nodes.begin(), columns_node("", {name}));
    }
    if (!front.empty()) {
      columns.insert(columns.begin(), {"Frontmatter", std::move(front)});
      nodes.insert(nodes.begin(), columns_node("", {"Frontmatter"}));
    }
    if (!back.empty()) {
      columns.push_back({"Backmatter", std::move(back)});
      nodes.push_back(columns_node("", {"Backmatter"}));
    }
    if (columns.empty()) columns.push_back({"Story", {}});
    const auto plain = [](const ImportSectionNode& node) {
      return node.name.empty() && std::holds_alternative<ImportSectionColumns>(node.children);
    };
    if (nodes.size() == 1 && !plain(nodes.front())) {
      board.sections = std::move(nodes.front());
    } else if (nodes.size() > 1 && !std::all_of(nodes.begin(), nodes.end(), plain)) {
      board.sections = ImportSectionNode{"", ImportSectionItems{std::move(nodes)}};
    }
    board.columns = std::move(columns);
  }

  if (cover_card) {
    ImportCard card;
    card.title = "Cover";
    if (cover_body.empty()) {
      std::vector<std::string> lines;
      if (!book.titles.empty()) lines.push_back("Title: " + book.main_title.value_or(book.titles.front()));
      for (const std::string& creator : book.creators) lines.push_back("Author: " + creator);
      cover_body = fmt::format("{}", fmt::join(lines, "\n"));
    }
    card.body = std::move(cover_body);
    card.fields = std::move(fields);
    auto target = std::find_if(board.columns.begin(), board.columns.end(),
                               [](const ImportColumn& column) { return column.name == "Frontmatter"; });
    if (target == board.columns.end()) target = board.columns.begin();
    target->cards.insert(target->cards.begin(), std::move(card));
  }
  plan.boards.push_back(std::move(board));
  return plan;
}

}  // namespace norvi::import
