/*
 * Finds the XML outline of a binder project, parses it, and walks the tree to build boards,
 * columns and cards, fetching each leaf's text from disk as the walk reaches it. Faults come in
 * two kinds: an outline that is missing, unreadable or malformed ends the import with an error,
 * while a content file that cannot be used is listed in the plan's skipped files and its card
 * stays, with an empty body. The helpers pass pointers into the parsed tree, so the tree has to
 * outlive the walk.
 */
#include "import/binder_import.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/text.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "import/folder_walk.hpp"
#include "import/markdown_text.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "import/rtf_text.hpp"
#include "import/xml_tree.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

// The error code keeps a path that cannot be examined from throwing; it counts as no file.
// `status` follows links, so a link to a regular file passes here, and where it leads is left to
// `resolves_inside`.
bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

// One path component naming a folder below "Data": no separator, no drive, not "." or "..".
bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  // On Windows, appending a path with a drive of its own can replace the folder it is appended to,
  // so "C:x" is refused, by the same test on every platform.
  return !(name.size() >= 2 && name[1] == ':');
}

Result<fs::path> find_binder_file(const fs::path& path, const fs::path& root) {
  // A binder file named directly is taken as given; for any other path, the first binder in the
  // walk's order that resolves inside the root wins.
  if (is_file(path) && has_extension(path, {"scrivx"})) return path;
  Result<std::vector<fs::path>> files = collect_folder_files(root);
  if (!files) return files.error();
  for (const fs::path& file : *files) {
    if (has_extension(file, {"scrivx"}) && platform::resolves_inside(file, root)) return file;
  }
  return make_error("no .scrivx binder was found");
}

std::vector<const XmlElement*> child_items(const XmlElement& item) {
  const std::vector<const XmlElement*> lists = children_named(item, "children");
  // An empty answer is what marks an item as a leaf for `append_item_cards`.
  if (lists.empty()) return {};
  return children_named(*lists.front(), "binderitem");
}

// The text of a document, read from the first of its content files that exists.
std::string document_body(const XmlElement& item, const fs::path& root, std::vector<ImportSkip>& skipped) {
  const std::optional<std::string> id = attribute_value(item, "uuid");
  const fs::path folder = root / "Files" / "Data" / (id && is_plain_name(*id) ? fs::path(*id) : fs::path());
  // The first file that exists decides: if "content.rtf" exists but cannot be used, "content.txt"
  // is not tried. If neither exists, the body is empty and nothing is listed as skipped.
  for (const char* name : {"content.rtf", "content.txt"}) {
    const fs::path candidate = folder / name;
    if (!is_file(candidate)) continue;
    if (!platform::resolves_inside(candidate, root)) {
      skipped.push_back(import_error(candidate, "the file lies outside the project folder"));
      return "";
    }
    Result<std::string> text = read_whole_file(candidate);
    if (text && !base::is_valid_utf8(*text)) text = make_error(base::not_utf8_message(*text));
    if (!text) {
      skipped.push_back(import_error(candidate, text.message()));
      return "";
    }
    return has_extension(candidate, {"rtf"}) ? rtf_to_markdown(*text) : markdown_text(*text);
  }
  return "";
}

// Appends the cards of one item: the item itself when it is a leaf, else the leaves below it.
void append_item_cards(const XmlElement& item, const fs::path& root, std::vector<ImportCard>& cards,
                       std::vector<ImportSkip>& skipped) {
  // An item with children gives no card of its own, and cards are appended in binder order at any
  // depth.
  const std::vector<const XmlElement*> children = child_items(item);
  if (!children.empty()) {
    for (const XmlElement* child : children) append_item_cards(*child, root, cards, skipped);
    return;
  }
  ImportCard card = new_import_card(child_text_named(item, "title").value_or("Untitled"),
                                    document_body(item, root, skipped));
  for (const char* field : {"synopsis", "label", "notes"}) {
    std::optional<std::string> text = child_text_named(item, field);
    if (text && !text->empty()) card.fields.insert_or_assign(field, std::move(*text));
  }
  cards.push_back(std::move(card));
}

}  // namespace

Result<records::ImportPlan> import_binder_project(const fs::path& path) {
  const bool given_file = is_file(path);
  const fs::path root = given_file && path.has_parent_path() ? path.parent_path() : path;
  Result<fs::path> binder_file = find_binder_file(path, root);
  if (!binder_file) return binder_file.error();
  Result<std::string> text = read_whole_file(*binder_file);
  if (!text) return text.error();
  if (!base::is_valid_utf8(*text)) return make_error(base::not_utf8_message(*text));
  Result<XmlElement> tree = parse_xml_tree(*text);
  if (!tree) return tree.error();
  const XmlElement* binder = first_descendant_named(*tree, "binder");
  if (binder == nullptr) return make_error("the Scrivener binder is missing");

  ImportPlan plan;
  plan.source = ImportSourceKind::Scrivener;
  plan.title = import_title_from_path(root);
  for (const XmlElement* top : children_named(*binder, "binderitem")) {
    records::ImportBoard board{child_text_named(*top, "title").value_or("Story"), {}, std::nullopt};
    std::vector<ImportCard> loose;
    for (const XmlElement* item : child_items(*top)) {
      const std::optional<std::string> type = attribute_value(*item, "type");
      // An item of another type, or of none, puts its leaves in `loose`, even when it has
      // children.
      if (type && base::equals_ignoring_ascii_case(*type, "folder")) {
        records::ImportColumn column{child_text_named(*item, "title").value_or("Story"), {}};
        append_item_cards(*item, root, column.cards, plan.skipped);
        board.columns.push_back(std::move(column));
      } else {
        append_item_cards(*item, root, loose, plan.skipped);
      }
    }
    // This keeps every board at one column or more. Folders A and B with a loose document between
    // them give the columns Story, A, B; a top-level item with nothing inside gives one empty
    // "Story".
    if (!loose.empty() || board.columns.empty()) {
      board.columns.insert(board.columns.begin(), records::ImportColumn{"Story", std::move(loose)});
    }
    plan.boards.push_back(std::move(board));
  }
  if (plan.boards.empty()) return make_error("the Scrivener binder contains no top-level items");
  return plan;
}

}  // namespace norvi::import
