/*
 * Reads Markdown notes into import plans. Every note passes through obsidian_note_to_card, which
 * looks for a title in the front matter and for links in the body. A vault becomes one column: its
 * notes are held in a map by normalized path, those named in a longform index are moved out in
 * index order, and the rest follow in key order. A Ulysses export makes boards and columns of its
 * first two folder levels, or one card of a single file. In a folder, a note that fails is listed
 * as skipped and the others go on.
 */
#include "import/markdown_import.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "aids/links/wiki_links.hpp"
#include "core/base/text.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/yaml.hpp"
#include "import/folder_walk.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

// The path below the root as "/"-separated text; the whole path when it lies elsewhere.
std::string relative_text(const fs::path& root, const fs::path& file) {
  const fs::path relative = file.lexically_relative(root);
  // For a file outside the root lexically_relative gives an empty path or one that starts with
  // ".."; below it, "vault/a/b.md" under "vault" gives "a/b.md".
  const fs::path shown = relative.empty() || *relative.begin() == ".." ? file : relative;
  return base::replace_all(path_display_text(shown), "\\", "/");
}

// The value under the first "scenes" key (ASCII case ignored), depth first.
const json::Value* longform_scenes_value(const json::Value& value) {
  if (value.is_object()) {
    for (const auto& member : value.as_object()) {
      // The key is tested before its value is searched, so an outer "scenes" wins over one nested
      // inside it.
      if (base::equals_ignoring_ascii_case(member.first, "scenes")) return &member.second;
      if (const json::Value* found = longform_scenes_value(member.second)) return found;
    }
  } else if (value.is_array()) {
    for (const json::Value& element : value.as_array()) {
      if (const json::Value* found = longform_scenes_value(element)) return found;
    }
  }
  return nullptr;
}

// Flattens nested lists in order. In an object only three keys are followed, so a list of "One"
// and {file: "Two.md", title: "X"} gives "One" and "Two.md".
void longform_scene_names(const json::Value& value, std::vector<std::string>& names) {
  if (value.is_string()) {
    names.push_back(value.as_string());
  } else if (value.is_array()) {
    for (const json::Value& element : value.as_array()) longform_scene_names(element, names);
  } else if (value.is_object()) {
    for (const auto& member : value.as_object()) {
      if (member.first == "scene" || member.first == "file" || member.first == "path") {
        longform_scene_names(member.second, names);
      }
    }
  }
}

// The first index file that exists settles the matter: if it can't be read or parsed, the later
// ones are not tried and no names are answered, which leaves the notes in key order.
std::vector<std::string> scene_names(const fs::path& vault) {
  std::vector<std::string> names;
  for (const fs::path& index : {vault / ".longform" / "index.yaml", vault / ".longform" / "index.yml",
                                vault / "longform" / "index.yaml"}) {
    std::error_code ec;
    if (!fs::is_regular_file(index, ec)) continue;
    if (!platform::resolves_inside(index, vault)) return names;  // a link out of the vault is not read
    Result<std::string> text = read_whole_file(index);
    if (!text || !base::is_valid_utf8(*text)) return names;
    Result<json::Value> parsed = yaml::parse_yaml_value(*text);
    if (!parsed) return names;
    if (const json::Value* scenes = longform_scenes_value(*parsed)) longform_scene_names(*scenes, names);
    return names;
  }
  return names;
}

std::string_view last_component(std::string_view key) {
  const std::size_t slash = key.find_last_of("/\\");
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

}  // namespace

// Only the first component below the root is looked at: ".trash/a.png" is hidden, "notes/.a.png"
// is not.
bool is_hidden_entry(const fs::path& root, const fs::path& file) {
  const fs::path relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return false;
  return relative.begin()->string().starts_with('.');
}

// Brings file paths and the names in an index to one form so that they can be compared: "./Part
// 1/Scene.md" and "Part 1/Scene" both give "Part 1/Scene".
std::string normalize_note_key(std::string_view text) {
  std::string_view key = model::trim_white_space(text);
  while (key.starts_with("./")) key.remove_prefix(2);
  while (key.ends_with(".md")) key.remove_suffix(3);
  return base::replace_all(std::string(key), "\\", "/");
}

Result<records::ImportCard> obsidian_note_to_card(const fs::path& file) {
  Result<std::string> text = read_whole_file(file);
  if (!text) return text.error();
  if (!base::is_valid_utf8(*text)) return make_error(base::not_utf8_message(*text));
  std::string title = import_title_from_path(file);
  std::string_view body = *text;
  if (body.starts_with("---\n")) {
    const std::size_t close = body.find("\n---", 4);
    // Without a closing marker the text stays whole, opening dashes included.
    if (close != std::string_view::npos) {
      // For "---\ntitle: X\n---\nText" the closing marker is found at 12, the front matter is the
      // 8 characters from 4, and the body starts at 16, where its leading line break is then
      // dropped.
      const std::string_view front = body.substr(4, close - 4);
      // Front matter that is not a YAML mapping, or has no text title, leaves the title taken from
      // the path; the block is cut from the body all the same.
      if (Result<json::Value> parsed = yaml::parse_yaml_value(front); parsed && parsed->is_object()) {
        if (const json::Value* found = parsed->as_object().find("title"); found != nullptr && found->is_string()) {
          title = found->as_string();
        }
      }
      body = body.substr(close + 4);
      while (body.starts_with('\n')) body.remove_prefix(1);
    }
  }
  records::ImportCard card = new_import_card(title, body);
  card.links = aids::extract_wiki_link_targets(card.body);
  return card;
}

Result<records::ImportPlan> import_obsidian_vault(const fs::path& vault) {
  std::error_code ec;
  if (!fs::is_directory(fs::status(vault, ec))) return make_error("an Obsidian vault must be a folder");
  std::vector<fs::path> outside;
  Result<std::vector<fs::path>> files = collect_folder_files(vault, &outside);
  if (!files) return files.error();
  std::map<std::string, records::ImportCard> notes;
  records::ImportPlan plan = build_story_board_plan(ImportSourceKind::Obsidian, import_title_from_path(vault));
  skip_outside_links(plan.skipped, outside);
  for (const fs::path& file : *files) {
    if (has_extension(file, {"md"})) {
      Result<records::ImportCard> card = obsidian_note_to_card(file);
      if (!card) {
        plan.skipped.push_back(import_error(file, card.message()));
        continue;
      }
      notes.insert_or_assign(normalize_note_key(relative_text(vault, file)), std::move(card).value());
    } else if (!is_hidden_entry(vault, file)) {
      plan.skipped.push_back(import_error(file, "unsupported attachment"));
    }
  }
  std::vector<records::ImportCard>& column = plan.boards.front().columns.front().cards;
  // The notes by their file names, so that a scene named without its folders finds the first of
  // that name without going through all the notes.
  std::map<std::string, std::set<std::string>, std::less<>> by_name;
  for (const auto& [key, card] : notes) by_name[std::string(last_component(key))].insert(key);
  for (const std::string& name : scene_names(vault)) {
    const std::string key = normalize_note_key(name);
    auto found = notes.find(key);
    // The whole key is tried first, then its file name alone. The names are kept sorted, so
    // "Scene" finds "Part 1/Scene" before "Part 2/Scene".
    if (found == notes.end() && !last_component(key).empty()) {
      const auto named = by_name.find(last_component(key));
      if (named != by_name.end() && !named->second.empty()) found = notes.find(*named->second.begin());
    }
    if (found == notes.end()) continue;
    // The index entry goes first, as found->first is gone once the note is erased. A bare name
    // listed twice then takes the next note of that name the second time.
    by_name[std::string(last_component(found->first))].erase(found->first);
    column.push_back(std::move(found->second));
    notes.erase(found);
  }
  for (auto& [key, card] : notes) column.push_back(std::move(card));
  return plan;
}

Result<records::ImportPlan> import_ulysses_source(const fs::path& path) {
  std::error_code ec;
  // Anything that is not a folder is read as one note whatever its extension, and here a note that
  // can't be read fails the import.
  if (!fs::is_directory(fs::status(path, ec))) {
    Result<records::ImportCard> card = obsidian_note_to_card(path);
    if (!card) return card.error();
    records::ImportPlan plan = build_story_board_plan(ImportSourceKind::Ulysses, import_title_from_path(path));
    plan.boards.front().columns.front().cards.push_back(std::move(card).value());
    return plan;
  }
  std::vector<fs::path> outside;
  Result<std::vector<fs::path>> files = collect_folder_files(path, &outside);
  if (!files) return files.error();
  records::ImportPlan plan;
  plan.source = ImportSourceKind::Ulysses;
  plan.title = import_title_from_path(path);
  skip_outside_links(plan.skipped, outside);
  std::map<std::string, std::map<std::string, std::vector<records::ImportCard>>> groups;
  for (const fs::path& file : *files) {
    if (!has_extension(file, {"md", "markdown"})) {
      if (!is_hidden_entry(path, file)) plan.skipped.push_back(import_error(file, "unsupported export item"));
      continue;
    }
    Result<records::ImportCard> card = obsidian_note_to_card(file);
    if (!card) {
      plan.skipped.push_back(import_error(file, card.message()));
      continue;
    }
    std::vector<std::string> parts;
    // A file directly in the export gives "." and so no parts, and goes to "Story". "Book/a.md"
    // gives board and column "Book"; "Book/Act 1/x/a.md" gives board "Book" and column "Act 1",
    // with deeper folders left out.
    for (const fs::path& part : file.parent_path().lexically_relative(path)) {
      if (part != ".") parts.push_back(path_display_text(part));
    }
    const std::string board = parts.empty() ? "Story" : parts[0];
    const std::string column = parts.size() >= 2 ? parts[1] : board;
    // The maps order boards and columns by name, while the cards of a column keep the order in
    // which the files were listed.
    groups[board][column].push_back(std::move(card).value());
  }
  for (auto& [board, columns] : groups) {
    records::ImportBoard made{board, {}, std::nullopt};
    for (auto& [column, cards] : columns) made.columns.push_back({column, std::move(cards)});
    plan.boards.push_back(std::move(made));
  }
  return plan;
}

}  // namespace norvi::import
