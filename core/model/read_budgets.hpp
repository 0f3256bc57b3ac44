#pragma once

// How much of each kind of file read from a project folder is read at most. A project folder
// comes from outside (a sync tool, a copy, an archive, another program), so every reader of it
// takes regular files only and refuses one past its kind's bound before reading it, the way it
// refuses a file it cannot read. The bounds stand far above what a real project holds, so that
// only a broken or hostile file meets them; they exist so that a link to a device or a runaway
// file cannot take the program's memory.
//
// Every reader of a project file names its kind here; the table is the one list of them. The
// program's own files in the user's folders have a table of their own below.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace norvi::model {

enum class ProjectFileKind {
  card,
  board,
  filter,
  manifest,
  fields,
  side_file,
  comment_file,
  conversation,
  conversation_index,
  memory_facts,
  memory_summary,
  memory_state,
  memory_evidence,
  history_record,
  attachment,
};

// What a kind of file holds. Text is read without any byte-order mark before it (another editor
// or a copy from another system puts one there); bytes are read as they are.
enum class FileContent { text, bytes };

template <class Kind>
struct Budget {
  Kind kind;
  std::string_view name;  // for messages and tests
  std::uint64_t max_bytes;
  FileContent content = FileContent::text;
};

using ReadBudget = Budget<ProjectFileKind>;

inline constexpr std::uint64_t kMebibyte = 1024 * 1024;

inline constexpr ReadBudget kReadBudgets[] = {
    // A card file holds one card's text: a whole novel's manuscript pasted into one card is a
    // few megabytes, so 64 MB leaves room for anything written by hand.
    {ProjectFileKind::card, "card", 64 * kMebibyte},
    // A board lists its columns and card places: thousands of cards take well under 1 MB.
    {ProjectFileKind::board, "board", 16 * kMebibyte},
    // A saved filter is a query of a few hundred bytes.
    {ProjectFileKind::filter, "filter", 16 * kMebibyte},
    // The manifest names the project and its settings: a few kilobytes.
    {ProjectFileKind::manifest, "manifest", 16 * kMebibyte},
    // The field catalogue lists field definitions and their choices: kilobytes.
    {ProjectFileKind::fields, "fields", 16 * kMebibyte},
    // The JSON side files beside the records (UI session, word-count state and history,
    // spelling words, highlighting, expansions): the word-count history of years of daily
    // writing is a few megabytes.
    {ProjectFileKind::side_file, "side file", 16 * kMebibyte},
    // One card's inline comments (or the comments' meta file): text notes, kilobytes.
    {ProjectFileKind::comment_file, "comment file", 16 * kMebibyte},
    // One AI conversation with its messages and cut tool results: a long chat is a few
    // megabytes.
    {ProjectFileKind::conversation, "conversation", 64 * kMebibyte},
    // The list of conversation ids.
    {ProjectFileKind::conversation_index, "conversation index", 16 * kMebibyte},
    // The memory handbook (MEMORY.md), one line per remembered fact.
    {ProjectFileKind::memory_facts, "memory facts", 16 * kMebibyte},
    // The memory summary, cut to a few thousand characters when written.
    {ProjectFileKind::memory_summary, "memory summary", 16 * kMebibyte},
    // The memory pass's state: one short entry per conversation examined.
    {ProjectFileKind::memory_state, "memory state", 16 * kMebibyte},
    // One conversation's evidence note: at most a few signal messages.
    {ProjectFileKind::memory_evidence, "memory evidence", 16 * kMebibyte},
    // One history record (operation, cursor, checkpoint, tag, format): the operation of a
    // change to thousands of cards names each card's blob, well under 16 MB.
    {ProjectFileKind::history_record, "history record", 16 * kMebibyte},
    // A picture or file under attachments/ (a card's image, the cover, an imported picture):
    // photographs and scans are tens of megabytes, a short clip a few hundred.
    {ProjectFileKind::attachment, "attachment", 512 * kMebibyte, FileContent::bytes},
};

// The table holds each kind once, in the order of its enumeration.
template <class Kind, std::size_t N>
constexpr bool budgets_in_kind_order(const Budget<Kind> (&table)[N], Kind last) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(table[i].kind) != i || table[i].max_bytes == 0) return false;
  }
  return static_cast<std::size_t>(last) + 1 == N;
}
static_assert(budgets_in_kind_order(kReadBudgets, ProjectFileKind::attachment));

// The files the program keeps for itself in the user's data, configuration and cache folders.
// They are its own, but a folder of a user's home is synced, restored from a backup, or edited by
// hand like any other, so their readers follow the project files' rule: regular files only, and
// nothing past the kind's bound, where an unusable file reads as a missing one.
enum class DataFileKind {
  preferences,
  recent_projects,
  shortcuts,
  window_placements,
  ai_providers,
  log,
  installation_id,
  telemetry_queue,
  history_origin_id,
  scheme_handler_entry,
  dialog_answers,
};

using DataReadBudget = Budget<DataFileKind>;

inline constexpr std::uint64_t kKibibyte = 1024;

inline constexpr DataReadBudget kDataReadBudgets[] = {
    // The application preferences: a few kilobytes of settings.
    {DataFileKind::preferences, "preferences", 16 * kMebibyte},
    // The recently opened projects, a few dozen paths.
    {DataFileKind::recent_projects, "recent projects", 16 * kMebibyte},
    // The author's changed keyboard shortcuts.
    {DataFileKind::shortcuts, "shortcuts", 16 * kMebibyte},
    // Each window's place and size on the screen.
    {DataFileKind::window_placements, "window placements", 16 * kMebibyte},
    // The AI providers' settings (their secrets are kept elsewhere).
    {DataFileKind::ai_providers, "AI providers", 16 * kMebibyte},
    // The program's log, cut to its last 5 MB when it is written.
    {DataFileKind::log, "log", 16 * kMebibyte},
    // The installation's identifier: a few dozen characters.
    {DataFileKind::installation_id, "installation id", 64 * kKibibyte},
    // The usage events waiting to be sent.
    {DataFileKind::telemetry_queue, "telemetry queue", 16 * kMebibyte},
    // The history's id of this installation: a few dozen characters.
    {DataFileKind::history_origin_id, "history origin id", 64 * kKibibyte},
    // The desktop entry that makes the program the handler of its link scheme.
    {DataFileKind::scheme_handler_entry, "scheme handler entry", kMebibyte},
    // The answers a test gives to the native dialogs, one per dialog.
    {DataFileKind::dialog_answers, "dialog answers", 16 * kMebibyte},
};
static_assert(budgets_in_kind_order(kDataReadBudgets, DataFileKind::dialog_answers));

// The bound of a kind, from its table.
template <class Kind, std::size_t N>
constexpr std::uint64_t budget_in(const Budget<Kind> (&table)[N], Kind kind) {
  for (const Budget<Kind>& budget : table) {
    if (budget.kind == kind) return budget.max_bytes;
  }
  return 0;
}

constexpr std::uint64_t read_budget(ProjectFileKind kind) { return budget_in(kReadBudgets, kind); }

// Whether a kind of project file is text (every kind but the attachments).
constexpr bool holds_text(ProjectFileKind kind) {
  for (const ReadBudget& budget : kReadBudgets) {
    if (budget.kind == kind) return budget.content == FileContent::text;
  }
  return false;
}
constexpr std::uint64_t read_budget(DataFileKind kind) { return budget_in(kDataReadBudgets, kind); }

}  // namespace norvi::model
