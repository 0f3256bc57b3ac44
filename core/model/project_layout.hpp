#pragma once

// The names of a project folder's entries, spelled once:
//
//   <root>/.norvi/project.json      the manifest
//   <root>/.norvi/fields.json       the field definitions
//   <root>/.norvi/search.sqlite     the search index (derived, rebuilt when lost)
//   <root>/.norvi/ui-session.json   the UI session; word-count.json the word-count state
//   <root>/.norvi/comments/         inline comments; memories/, conversations/ of the AI
//   <root>/.norvi/history/          the history: operations/, cursors/, checkpoints/, tags/, blobs/
//   <root>/boards/*.json  <root>/filters/*.json  <root>/cards/*.md  <root>/attachments/

#include <string_view>

namespace norvi::model::layout {

// Folders directly in the project folder.
inline constexpr std::string_view kSideFolder = ".norvi";
inline constexpr std::string_view kBoardsFolder = "boards";
inline constexpr std::string_view kFiltersFolder = "filters";
inline constexpr std::string_view kCardsFolder = "cards";
inline constexpr std::string_view kAttachmentsFolder = "attachments";

// Entries of the side folder.
inline constexpr std::string_view kManifestFile = "project.json";
inline constexpr std::string_view kFieldsFile = "fields.json";
inline constexpr std::string_view kSearchIndexFile = "search.sqlite";
inline constexpr std::string_view kUiSessionFile = "ui-session.json";
inline constexpr std::string_view kWordCountFile = "word-count.json";
inline constexpr std::string_view kSpellingFile = "spelling.json";
inline constexpr std::string_view kGrammarHighlightingFile = "grammar-highlighting.json";
inline constexpr std::string_view kExpansionsFile = "expansions.json";
inline constexpr std::string_view kCommentsFolder = "comments";
inline constexpr std::string_view kMemoriesFolder = "memories";
inline constexpr std::string_view kConversationsFolder = "conversations";
inline constexpr std::string_view kHistoryFolder = "history";

// Folders of the history folder.
inline constexpr std::string_view kHistoryOperationsFolder = "operations";
inline constexpr std::string_view kHistoryCursorsFolder = "cursors";
inline constexpr std::string_view kHistoryCheckpointsFolder = "checkpoints";
inline constexpr std::string_view kHistoryTagsFolder = "tags";
inline constexpr std::string_view kHistoryBlobsFolder = "blobs";

// Paths relative to the project folder, "/"-separated, as messages and snapshot keys spell them.
inline constexpr std::string_view kManifestPath = ".norvi/project.json";
inline constexpr std::string_view kFieldsPath = ".norvi/fields.json";
inline constexpr std::string_view kCommentsPath = ".norvi/comments";

// Every folder and file the program keeps in a project folder, by its "/"-separated path from the
// project folder: what a writer there must keep inside the project (a link at any of them, or at a
// folder on the way, must not lead a write, a rename or a delete outside).
enum class EntryKind { folder, file };
struct ProjectEntry {
  std::string_view path;
  EntryKind kind;
};
inline constexpr ProjectEntry kProjectEntries[] = {
    {kSideFolder, EntryKind::folder},
    {kManifestPath, EntryKind::file},
    {kFieldsPath, EntryKind::file},
    {".norvi/search.sqlite", EntryKind::file},
    {".norvi/ui-session.json", EntryKind::file},
    {".norvi/word-count.json", EntryKind::file},
    {".norvi/spelling.json", EntryKind::file},
    {".norvi/grammar-highlighting.json", EntryKind::file},
    {".norvi/expansions.json", EntryKind::file},
    {kCommentsPath, EntryKind::folder},
    {".norvi/memories", EntryKind::folder},
    {".norvi/conversations", EntryKind::folder},
    {".norvi/history", EntryKind::folder},
    {kBoardsFolder, EntryKind::folder},
    {kFiltersFolder, EntryKind::folder},
    {kCardsFolder, EntryKind::folder},
    {kAttachmentsFolder, EntryKind::folder},
};

// The entry that a "/"-separated path from the project folder is or lies in; none for a path the
// program keeps nothing at (a file beside the project's folders). Of entries inside one another
// (the side folder and its files), the narrowest is named.
constexpr const ProjectEntry* entry_holding(std::string_view relative) {
  const ProjectEntry* found = nullptr;
  for (const ProjectEntry& entry : kProjectEntries) {
    const bool holds = relative == entry.path ||
                       (entry.kind == EntryKind::folder && relative.size() > entry.path.size() &&
                        relative.starts_with(entry.path) && relative[entry.path.size()] == '/');
    if (holds && (found == nullptr || entry.path.size() > found->path.size())) found = &entry;
  }
  return found;
}
static_assert(entry_holding("cards/One.md") == &kProjectEntries[15]);
static_assert(entry_holding(".norvi/history/blobs/x.zip") == &kProjectEntries[12]);
static_assert(entry_holding("Book.docx") == nullptr && entry_holding("cardsX/a.md") == nullptr);

namespace detail {
constexpr bool is_side_path(std::string_view path, std::string_view name) {
  return path.size() == kSideFolder.size() + 1 + name.size() && path.starts_with(kSideFolder) &&
         path[kSideFolder.size()] == '/' && path.ends_with(name);
}
}  // namespace detail
static_assert(detail::is_side_path(kManifestPath, kManifestFile));
static_assert(detail::is_side_path(kFieldsPath, kFieldsFile));
static_assert(detail::is_side_path(kCommentsPath, kCommentsFolder));
static_assert(detail::is_side_path(kProjectEntries[3].path, kSearchIndexFile));
static_assert(detail::is_side_path(kProjectEntries[4].path, kUiSessionFile));
static_assert(detail::is_side_path(kProjectEntries[5].path, kWordCountFile));
static_assert(detail::is_side_path(kProjectEntries[6].path, kSpellingFile));
static_assert(detail::is_side_path(kProjectEntries[7].path, kGrammarHighlightingFile));
static_assert(detail::is_side_path(kProjectEntries[8].path, kExpansionsFile));
static_assert(detail::is_side_path(kProjectEntries[10].path, kMemoriesFolder));
static_assert(detail::is_side_path(kProjectEntries[11].path, kConversationsFolder));
static_assert(detail::is_side_path(kProjectEntries[12].path, kHistoryFolder));

}  // namespace norvi::model::layout
