#include "import/epub_import.hpp"

#include <algorithm>
#include <array>
#include <functional>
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

std::string last_segment(std::string_view href) {
  href = href.substr(0, std::min(href.find('?'), href.find('#')));
  const std::size_t slash = href.rfind('/');
  return std::string(slash == std::string_view::npos ? href : href.substr(slash + 1));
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
    for (std::string& name : package_.entry_names()) names_.insert(std::move(name));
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

  // Whether the package holds a file at this "/"-prefixed path.
  bool holds(std::string_view path) const { return path.starts_with('/') && names_.contains(std::string(path.substr(1))); }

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
  std::set<std::string> names_;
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

bool is_cover_document(const Book& book, std::string_view href) {
  const std::string path = normalize_archive_path(href).path;
  for (const Landmark& landmark : book.landmarks) {
    if (landmark.type.find("cover") != std::string::npos && normalize_archive_path(landmark.href).path == path) {
      return true;
    }
  }
  return path.find("cover.xhtml") != std::string::npos || path.ends_with("/cover.html");
}

// ---- The reading order

// One card's place in the book: a table of contents entry, or a document of the reading order
// that no entry names. The cards are made in the order of the spine, and each takes the text from
// its anchor up to the next card's anchor in the same document.
struct ReadingItem {
  const TocEntry* entry = nullptr;  // none: a spine document no entry names
  std::string title;
  std::string path;                      // "/"-prefixed path of the package; empty: no document
  std::optional<std::string> fragment;   // the anchor the text starts at
  std::vector<std::size_t> anchor;       // where that anchor stands in the document's body
  MatterKind matter = MatterKind::Body;
  std::vector<const TocEntry*> groups;   // the entries with sub-entries it lies in, outermost first
  std::size_t spine_index = 0;
  std::size_t order = 0;                 // the entry's place in the table of contents
  bool has_text = false;                 // it starts a part of a document
};

// ---- Cards

using AnchorPath = std::vector<std::size_t>;  // child indices from a document's body down to an element

// A document of the package as read once for all the entries that name it: however many parts
// it is cut into, its body, its anchors and its notes are each found in one walk.
struct Document {
  XhtmlElement tree;
  const XhtmlElement* body = nullptr;
  const std::set<std::string>* wanted_by_entries = nullptr;  // the anchors the entries name in it
  std::set<std::string> searched;             // the anchors looked for so far
  std::map<std::string, AnchorPath> anchors;  // of those, the ones found, each where it first stands
  std::optional<DocumentNotes> notes;
};

struct Conversion {
  Book& book;
  ImportPictures& pictures;
  std::vector<std::string>& warnings;
  std::map<std::string, Document> documents;            // the documents read so far, by path
  std::map<std::string, std::set<std::string>> wanted;  // document -> the anchors the entries name in it
};

// For each of the anchors, the child indices from `node` down to the first element, in document
// order, that carries it; one walk for all of them.
void collect_anchor_paths(const XhtmlElement& node, const std::set<std::string>& anchors, AnchorPath& path,
                          std::map<std::string, AnchorPath>& found) {
  for (std::size_t i = 0; i < node.children.size() && found.size() < anchors.size(); ++i) {
    const XhtmlElement& child = node.children[i];
    path.push_back(i);
    for (const char* key : {"id", "name"}) {
      const auto value = child.attributes.find(key);
      if (value != child.attributes.end() && anchors.contains(value->second)) found.try_emplace(value->second, path);
    }
    collect_anchor_paths(child, anchors, path, found);
    path.pop_back();
  }
}

// Where the anchor first stands in the document's body. The anchors the entries name are all
// found in the first call's walk; another is looked for on its own.
bool anchor_path(Document& document, const std::string& anchor, AnchorPath& path) {
  if (!document.searched.contains(anchor)) {
    std::set<std::string> anchors = {anchor};
    if (document.searched.empty()) {
      if (const auto wanted = document.wanted_by_entries; wanted != nullptr) anchors.insert(wanted->begin(), wanted->end());
    }
    AnchorPath walk;
    std::map<std::string, AnchorPath> found;
    collect_anchor_paths(*document.body, anchors, walk, found);
    document.searched.insert(anchors.begin(), anchors.end());
    document.anchors.merge(found);
  }
  const auto found = document.anchors.find(anchor);
  if (found == document.anchors.end()) return false;
  path = found->second;
  return true;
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
std::vector<XhtmlElement> document_part(Document& document, const std::optional<std::string>& start_anchor,
                                        const std::optional<std::string>& end_anchor) {
  const XhtmlElement& container = *document.body;
  AnchorPath start_path, end_path;
  const bool has_start = start_anchor && anchor_path(document, *start_anchor, start_path);
  const bool has_end = end_anchor && anchor_path(document, *end_anchor, end_path);
  // An end that does not come after the start (before it, or around it) leaves the start's own
  // top-level block.
  if (has_start && has_end && !std::lexicographical_compare(start_path.begin(), start_path.end(), end_path.begin(), end_path.end())) {
    end_path = {start_path.front() + 1};
  }
  std::vector<XhtmlElement> part =
      clip_children(container, has_start ? PathView(start_path) : PathView(), has_end ? PathView(end_path) : PathView());

  if (!document.notes) document.notes.emplace(container);
  document.notes->gather(part);
  return part;
}

// A document of the package, read once; none (with a warning) when it cannot be read.
Document* read_document(Conversion& conversion, const std::string& path, std::string_view title) {
  auto document = conversion.documents.find(path);
  if (document == conversion.documents.end()) {
    Result<std::string> text = conversion.book.read_text(path);
    if (!text) {
      conversion.warnings.push_back(fmt::format("{}: {}", title, text.message()));
      return nullptr;
    }
    bool complete = true;
    XhtmlElement read = parse_xhtml_tree(*text, &complete);
    if (!complete) {
      // Not well-formed: read by HTML's rules rather than lose what follows the fault.
      conversion.warnings.push_back(fmt::format("{} is not well-formed XHTML and was read as HTML", path));
      read = parse_html_tree(*text);
    }
    document = conversion.documents.emplace(path, Document{std::move(read), nullptr, {}, {}, {}, std::nullopt}).first;
    Document& made = document->second;
    const std::vector<const XhtmlElement*> bodies = descendants_named(made.tree, "body");
    made.body = bodies.empty() ? &made.tree : bodies.front();
    if (const auto wanted = conversion.wanted.find(path); wanted != conversion.wanted.end()) {
      made.wanted_by_entries = &wanted->second;
    }
  }
  return &document->second;
}

// The card of one item: its part of its document, from its anchor (the document's start for the
// first part) up to `end_anchor`, its opening heading left out when it is the title.
ImportCard read_item_card(Conversion& conversion, const ReadingItem& item, bool first_of_document,
                          const std::optional<std::string>& end_anchor) {
  ImportCard card;
  card.title = std::string(model::trim_white_space(item.title));
  if (item.has_text) {
    if (Document* document = read_document(conversion, item.path, card.title)) {
      const std::optional<std::string> start = first_of_document ? std::nullopt : item.fragment;
      std::vector<XhtmlElement> part =
          start || end_anchor ? document_part(*document, start, end_anchor) : document->body->children;
      if (card.title.empty()) {
        if (const XhtmlElement* heading = leading_heading(part)) card.title = model::collapse_white_space(element_text_content(*heading));
      }
      drop_title_heading(part, card.title);
      ConvertedBody converted = html_nodes_to_markdown(part, item.path, fs::path(), &conversion.book, conversion.pictures);
      std::move(converted.warnings.begin(), converted.warnings.end(), std::back_inserter(conversion.warnings));
      card.body = std::move(converted.markdown);
    }
  }
  if (card.title.empty()) card.title = "Untitled";
  return card;
}

// The chapter's text and trees are freed once its card is made: what the card and its pictures
// keep stays charged to the import's budget.
ImportCard card_for_item(Conversion& conversion, const ReadingItem& item, bool first_of_document,
                         const std::optional<std::string>& end_anchor) {
  const ImportBudgetMark start;
  const std::size_t assets_before = conversion.pictures.assets.size();
  ImportCard card = read_item_card(conversion, item, first_of_document, end_anchor);
  start.give_back();
  std::uint64_t kept = sizeof(ImportCard) + card.title.size() + card.body.size();
  for (std::size_t i = assets_before; i < conversion.pictures.assets.size(); ++i) {
    kept += sizeof(records::ImportAsset) + conversion.pictures.assets[i].file_name.size() + conversion.pictures.assets[i].content_base64.size();
  }
  charge_import_memory(kept);
  return card;
}

// The file name of a path, percent escapes decoded.
std::string decoded_file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return percent_decoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The items of the table of contents and of the spine, in reading order.
std::vector<ReadingItem> reading_items(Book& book, Conversion& conversion, const LandmarkMatterMap& map) {
  std::vector<std::string> spine;                 // the documents, each once
  std::map<std::string, std::size_t> spine_places;  // document -> its place in `spine`
  for (const std::string& idref : book.spine) {
    const ManifestItem* item = book.item(idref);
    if (item == nullptr) continue;
    std::string path = normalize_archive_path(item->href).path;
    if (spine_places.try_emplace(path, spine.size()).second) spine.push_back(std::move(path));
  }
  const auto spine_index = [&](const std::string& path) -> std::optional<std::size_t> {
    const auto found = spine_places.find(path);
    if (found == spine_places.end()) return std::nullopt;
    return found->second;
  };
  // The document an entry names: its path as resolved against the contents file, the same with
  // its escapes decoded, else the one spine document of that file name.
  const auto document_of = [&](const std::string& path) -> std::optional<std::string> {
    if (book.holds(path)) return path;
    const std::string decoded = percent_decoded(path);
    if (book.holds(decoded)) return decoded;
    const std::string name = decoded_file_name(path);
    std::optional<std::string> match;
    for (const std::string& candidate : spine) {
      if (decoded_file_name(candidate) != name) continue;
      if (match) return std::nullopt;  // two of that name: none is guessed
      match = candidate;
    }
    return match;
  };

  std::vector<ReadingItem> items;
  std::set<std::string> named;
  std::vector<const TocEntry*> groups;
  const std::function<void(const TocEntry&)> visit = [&](const TocEntry& parent) {
    for (const TocEntry& entry : parent.children) {
      ReadingItem item;
      item.entry = &entry;
      item.title = model::collapse_white_space(entry.label);
      item.groups = groups;
      item.order = items.size();
      if (entry.href && !entry.href->empty()) {
        const ArchivePath target = normalize_archive_path(*entry.href);
        if (const std::optional<std::string> path = document_of(target.path)) {
          if (*path != target.path && !book.holds(percent_decoded(target.path))) {
            conversion.warnings.push_back(fmt::format(
                "the table of contents names {} for \"{}\", which the book does not hold: its text was read from {}",
                target.path.substr(1), item.title, path->substr(1)));
          }
          item.path = *path;
          item.fragment = target.fragment;
          item.has_text = true;
          named.insert(*path);
        } else {
          conversion.warnings.push_back(
              fmt::format("the table of contents names {} for \"{}\", which the book does not hold: its text, if the "
                          "book has it, is in the cards read from the book's reading order",
                          target.path.substr(1), item.title));
        }
        const auto landmark = map.find(item.path.empty() ? target.path : item.path);
        if (landmark != map.end()) {
          item.matter = landmark->second;
        } else if (const std::optional<MatterKind> by_type = matter_of_type(entry.type)) {
          item.matter = *by_type;
        } else {
          item.matter = matter_kind(entry.label);
        }
      } else {
        item.matter = matter_of_type(entry.type).value_or(matter_kind(entry.label));
      }
      // An entry with neither a document nor sub-entries holds nothing.
      if (item.has_text || !entry.children.empty()) items.push_back(std::move(item));
      if (!entry.children.empty()) {
        groups.push_back(&entry);
        visit(entry);
        groups.pop_back();
      }
    }
  };
  if (book.toc) visit(*book.toc);
  for (const ReadingItem& item : items) {
    if (item.has_text && item.fragment) conversion.wanted[item.path].insert(*item.fragment);
  }

  // Where each item stands: its document's place in the spine and its anchor's in the document.
  // An item in no spine document, or whose anchor its document lacks, follows the item before it.
  std::size_t last_spine = 0;
  std::vector<std::size_t> last_anchor;
  for (ReadingItem& item : items) {
    const std::optional<std::size_t> index = item.has_text ? spine_index(item.path) : std::nullopt;
    bool placed = false;
    if (index) {
      item.spine_index = *index;
      if (!item.fragment) {
        placed = true;
      } else if (Document* document = read_document(conversion, item.path, item.title)) {
        placed = anchor_path(*document, *item.fragment, item.anchor);
      }
    }
    if (!placed) {
      item.spine_index = last_spine;
      item.anchor = last_anchor;
      if (index && item.fragment) {
        conversion.warnings.push_back(fmt::format("\"{}\": {} has no anchor \"{}\"; its text is in the card before it",
                                                  item.title, item.path.substr(1), *item.fragment));
        item.has_text = false;
      }
    }
    last_spine = item.spine_index;
    last_anchor = item.anchor;
  }
  // Every spine document no entry names is a card of its own, in its place.
  for (std::size_t i = 0; i < spine.size(); ++i) {
    if (named.contains(spine[i])) continue;
    ReadingItem item;
    item.path = spine[i];
    item.spine_index = i;
    item.has_text = true;
    const auto landmark = map.find(item.path);
    if (landmark != map.end()) item.matter = landmark->second;
    items.push_back(std::move(item));
  }
  std::stable_sort(items.begin(), items.end(), [](const ReadingItem& a, const ReadingItem& b) {
    if (a.spine_index != b.spine_index) return a.spine_index < b.spine_index;
    if (a.anchor != b.anchor) return std::lexicographical_compare(a.anchor.begin(), a.anchor.end(), b.anchor.begin(), b.anchor.end());
    if ((a.entry == nullptr) != (b.entry == nullptr)) return a.entry == nullptr;
    return a.order < b.order;
  });
  // A document no entry names lies among the cards before it, and in their matter when the
  // entries around it agree on it (or it closes the book after the back matter).
  for (std::size_t i = 0; i < items.size(); ++i) {
    ReadingItem& item = items[i];
    if (item.entry != nullptr || i == 0) continue;
    item.groups = items[i - 1].groups;
    if (items[i - 1].entry != nullptr && !items[i - 1].entry->children.empty()) item.groups.push_back(items[i - 1].entry);
    if (map.contains(item.path)) continue;
    const auto previous = std::find_if(items.rbegin() + static_cast<std::ptrdiff_t>(items.size() - i), items.rend(),
                                       [](const ReadingItem& other) { return other.entry != nullptr; });
    const auto next = std::find_if(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(),
                                   [](const ReadingItem& other) { return other.entry != nullptr; });
    if (previous == items.rend()) continue;
    if (next == items.end() ? previous->matter == MatterKind::Back : next->matter == previous->matter) {
      item.matter = previous->matter;
    }
  }
  return items;
}

// The name a document gets when neither an entry nor a heading names it: its file stem.
std::string file_stem_title(std::string_view path) {
  std::string name = last_segment(path);
  while (name.ends_with(".xhtml")) name.resize(name.size() - 6);
  while (name.ends_with(".html")) name.resize(name.size() - 5);
  return name.empty() ? "Untitled" : name;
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

// A card of the body matter with the entries it lies in.
struct PlacedCard {
  ImportCard card;
  std::vector<const TocEntry*> groups;
};

// Entries nested deeper than this give no sections of their own: their cards join the column
// of the entry at this depth.
constexpr std::size_t kDeepestSection = 3;

// The cards of [begin, end), all inside the groups of depth `depth` (the last of them named
// `label`), as columns in reading order: each run of cards directly in the group is a column, and
// each entry with sub-entries a section of its own.
void place_cards(std::vector<PlacedCard>& cards, std::size_t begin, std::size_t end, std::size_t depth,
                 const std::string& label, bool root, std::vector<ImportColumn>& columns,
                 std::vector<ImportSectionNode>& sections) {
  std::vector<ImportSectionNode> inner;
  std::vector<ImportCard> run;
  const std::string base_name = label.empty() ? "Story" : label;
  const auto flush = [&] {
    if (run.empty()) return;
    const std::string name = unique_column_name(base_name, columns);
    columns.push_back({name, std::move(run)});
    inner.push_back(columns_node("", {name}));
    run.clear();
  };
  for (std::size_t i = begin; i < end;) {
    if (cards[i].groups.size() <= depth || depth >= kDeepestSection) {
      run.push_back(std::move(cards[i].card));
      ++i;
      continue;
    }
    const TocEntry* group = cards[i].groups[depth];
    std::size_t j = i;
    while (j < end && cards[j].groups.size() > depth && cards[j].groups[depth] == group) ++j;
    flush();
    place_cards(cards, i, j, depth + 1, model::collapse_white_space(group->label), false, columns, inner);
    i = j;
  }
  flush();
  const auto plain = [](const ImportSectionNode& node) {
    return node.name.empty() && std::holds_alternative<ImportSectionColumns>(node.children);
  };
  if (root || label.empty()) {
    std::move(inner.begin(), inner.end(), std::back_inserter(sections));
  } else if (inner.size() == 1 && plain(inner.front())) {
    inner.front().name = label;
    sections.push_back(std::move(inner.front()));
  } else if (!inner.empty()) {
    sections.push_back(ImportSectionNode{label, ImportSectionItems{std::move(inner)}});
  }
}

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
    fields.insert_or_assign(key, std::move(text));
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
  Conversion conversion{book, pictures, plan.warnings, {}, {}};
  std::vector<ReadingItem> items = reading_items(book, conversion, map);
  if (std::none_of(items.begin(), items.end(), [](const ReadingItem& item) { return item.has_text; })) {
    return make_error("this EPUB has no readable content documents");
  }

  std::vector<ImportCard> front, back;
  std::vector<PlacedCard> story;
  std::set<std::string> started;  // the documents whose first part is taken
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ReadingItem& item = items[i];
    if (!item.has_text) continue;
    if (cover_card && is_cover_document(book, item.path)) continue;
    // The part ends where the next item of the same document starts; one that starts at the
    // same place leaves this one no text of its own.
    std::optional<std::string> end_anchor;
    bool empty = false;
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (!items[j].has_text || items[j].path != item.path) continue;
      if (items[j].anchor == item.anchor) {
        empty = true;
      } else {
        end_anchor = items[j].fragment;
      }
      break;
    }
    const bool first = started.insert(item.path).second;
    ReadingItem titled = item;
    if (item.entry == nullptr && empty) continue;
    if (empty) titled.has_text = false;
    ImportCard card = card_for_item(conversion, titled, first, end_anchor);
    if (item.entry == nullptr && model::trim_white_space(item.title).empty() && card.title == "Untitled") {
      card.title = file_stem_title(item.path);
    }
    const bool group = item.entry != nullptr && !item.entry->children.empty();
    // An entry with sub-entries is a card only for the text it has before them.
    if (group && card.body.empty()) continue;
    switch (item.matter) {
      case MatterKind::Front: front.push_back(std::move(card)); break;
      case MatterKind::Back: back.push_back(std::move(card)); break;
      case MatterKind::Body: {
        std::vector<const TocEntry*> groups = item.groups;
        if (group) groups.push_back(item.entry);
        story.push_back({std::move(card), std::move(groups)});
        break;
      }
    }
  }

  std::vector<ImportColumn> columns;
  std::vector<ImportSectionNode> nodes;
  ImportBoard board{"Story", {}, std::nullopt};
  place_cards(story, 0, story.size(), 0, "", true, columns, nodes);
  if (!front.empty()) {
    columns.insert(columns.begin(), {"Frontmatter", std::move(front)});
    nodes.insert(nodes.begin(), columns_node("", {"Frontmatter"}));
  }
  if (!back.empty()) {
    columns.push_back({"Backmatter", std::move(back)});
    nodes.push_back(columns_node("", {"Backmatter"}));
  }
  const bool from_toc = std::any_of(items.begin(), items.end(), [](const ReadingItem& item) { return item.entry != nullptr; });
  if (!from_toc && std::none_of(columns.begin(), columns.end(), [](const ImportColumn& column) { return column.name == "Story"; })) {
    // A book without contents keeps its "Story" column between its matters.
    const auto at = std::find_if(columns.begin(), columns.end(), [](const ImportColumn& c) { return c.name == "Backmatter"; });
    columns.insert(at, {"Story", {}});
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
