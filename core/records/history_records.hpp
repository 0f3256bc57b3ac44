#pragma once

// The history store's own files and blobs, inside a project's ".norvi/history" folder:
//
//   "format-v3.json"     HistoryFormat        pretty, no final line feed
//   "operations/*.json"  HistoryOperation     pretty, no final line feed
//   "cursors/*.json"     HistoryCursor        pretty, no final line feed
//   "tags/*.json"        HistorySnapshotTag   pretty, no final line feed
//   manifest blobs       SnapshotManifest     compact
//   "shell" objects      HistoryShell         compact
//
// and HistoryAvailability, the undo/redo flags that travel compact to the windows.
//
// All of them are read from JSON text only (the store reads whole files and blobs). Times
// ("createdAt") are Unix milliseconds written as a decimal string; the readers take any string.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/app_record_support.hpp"

namespace norvi::records {

// The format marker of a history folder.
struct HistoryFormat {
  std::uint32_t version = 0;
  friend bool operator==(const HistoryFormat&, const HistoryFormat&) = default;
};

// The format this system writes into "format-v3.json".
inline constexpr std::uint32_t kHistoryFormatVersion = 3;

// One recorded change of the project.
struct HistoryOperation {
  std::string id;
  std::string origin_id;
  std::optional<std::string> parent_id;  // none for the first operation; written as null
  std::string label;
  std::string before_blob;
  std::string after_blob;
  std::string created_at;
  friend bool operator==(const HistoryOperation&, const HistoryOperation&) = default;
};

// Where one origin (installation) stands in the history: the state it stands on is the
// after-state of `operation_id` (none before the first operation), and `redo_operation_ids`
// are the steps it can take forward again. A cursor is "aligned" when the project moved on
// without an undo step (a save the history accepts as it is, or a change of settings alone):
// `aligned_blob` then names the snapshot of the state it really stands on, which wins over the
// operation's after-state until the next step (recorded, undone or redone) clears it.
struct HistoryCursor {
  std::string id;
  std::string origin_id;
  std::uint64_t sequence = 0;
  std::optional<std::string> operation_id;  // written as null when none
  std::vector<std::string> redo_operation_ids;
  std::optional<std::string> aligned_blob;  // left out when none
  std::string created_at;
  friend bool operator==(const HistoryCursor&, const HistoryCursor&) = default;
};

// A named snapshot of the project state.
struct HistorySnapshotTag {
  std::string id;
  std::string name;
  std::string created_at;
  std::string origin_id;
  std::string target_blob;
  std::optional<std::string> note;  // left out when none
  friend bool operator==(const HistorySnapshotTag&, const HistorySnapshotTag&) = default;
};

// The manifest version written; versions 2 and 3 are read alike.
inline constexpr std::uint32_t kSnapshotManifestVersion = 3;

// The list of objects of one snapshot, in full or as a delta against a base manifest.
struct SnapshotManifest {
  std::uint32_t version = kSnapshotManifestVersion;
  std::optional<std::string> base;             // left out when none
  std::map<std::string, std::string> objects;  // object name -> blob id, ascending byte order
  std::vector<std::string> removed;            // left out when empty
  friend bool operator==(const SnapshotManifest&, const SnapshotManifest&) = default;
};

// "hard" and "wide": the absent values of "lineBreaks" and "pageWidth", shared with the project
// manifest (defined with the manifest records, core/records/project_file_manifest.cpp).
std::string default_page_width();
std::string default_line_breaks();

// The project-level part of a snapshot: identity, settings, board order and the ids of the
// records kept as objects of their own. The settings mirror the project's members of the same
// names (core/records/history_shell_project.hpp converts).
struct HistoryShell {
  std::string id;
  std::string name;
  std::optional<std::string> default_board_id;  // written as null when none
  bool screenplay_mode = false;
  bool industry_screenplay_typography = true;
  bool always_open_cards_as_tabs = false;
  std::string line_breaks = default_line_breaks();
  bool paragraph_indent = false;
  std::string page_width = default_page_width();
  std::optional<bool> comment_shortcuts;                // left out when none
  std::optional<std::string> color_theme_id;            // left out when none
  std::optional<std::string> cover_image;               // left out when none
  std::optional<std::vector<std::string>> board_order;  // left out when none; [] is an empty order
  std::vector<std::string> card_ids;
  std::vector<std::string> board_ids;
  std::vector<std::string> filter_ids;
  friend bool operator==(const HistoryShell&, const HistoryShell&) = default;
};

// Whether undo and redo are possible; and, for a history that a newer version of the program
// wrote (which this one neither reads nor records into), the version of its format.
struct HistoryAvailability {
  bool can_undo = false;
  bool can_redo = false;
  std::optional<std::uint32_t> newer_format = std::nullopt;  // left out when none
  friend bool operator==(const HistoryAvailability&, const HistoryAvailability&) = default;
};

// --- readers (whole documents; only white space may follow the record) ---------------------

Result<HistoryFormat> history_format_from_json(std::string_view text);
Result<HistoryOperation> history_operation_from_json(std::string_view text);
Result<HistoryCursor> history_cursor_from_json(std::string_view text);
Result<HistorySnapshotTag> history_snapshot_tag_from_json(std::string_view text);
// Takes any version in range; see check_snapshot_manifest_version.
Result<SnapshotManifest> snapshot_manifest_from_json(std::string_view text);
Result<HistoryShell> history_shell_from_json(std::string_view text);

// Accepts the manifest versions this system reads (2 and 3); otherwise
// "unsupported history snapshot version <n>".
Status check_snapshot_manifest_version(const SnapshotManifest& manifest);

// --- writers (never fail) ------------------------------------------------------------------

std::string write_history_format(const HistoryFormat& format);
std::string write_history_operation_pretty(const HistoryOperation& operation);
std::string write_history_cursor_pretty(const HistoryCursor& cursor);
std::string write_history_snapshot_tag_pretty(const HistorySnapshotTag& tag);
std::string write_snapshot_manifest_compact(const SnapshotManifest& manifest);
std::string write_history_shell_compact(const HistoryShell& shell);
std::string write_history_availability_compact(const HistoryAvailability& availability);
json::Value history_availability_to_value(const HistoryAvailability& availability);

// --- key matchers: the member's position in declaration order, none for a key to skip ------

std::optional<std::size_t> history_operation_field_key(std::string_view key);
std::optional<std::size_t> history_cursor_field_key(std::string_view key);
std::optional<std::size_t> history_shell_field_key(std::string_view key);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::HistoryFormat> {
  using R = records::HistoryFormat;
  static constexpr std::string_view name = "HistoryFormat";
  static constexpr auto fields = std::tuple{field("version", &R::version)};
};

template <>
struct RecordDecl<records::HistoryOperation> {
  using R = records::HistoryOperation;
  static constexpr std::string_view name = "HistoryOperation";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("originId", &R::origin_id),
      field("parentId", &R::parent_id).optional().write_null(),
      field("label", &R::label),
      field("beforeBlob", &R::before_blob),
      field("afterBlob", &R::after_blob),
      field("createdAt", &R::created_at),
  };
};

template <>
struct RecordDecl<records::HistoryCursor> {
  using R = records::HistoryCursor;
  static constexpr std::string_view name = "HistoryCursor";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("originId", &R::origin_id),
      field("sequence", &R::sequence),
      field("operationId", &R::operation_id).optional().write_null(),
      field("redoOperationIds", &R::redo_operation_ids).defaulted(),
      field("alignedBlob", &R::aligned_blob).defaulted(),
      field("createdAt", &R::created_at),
  };
};

template <>
struct RecordDecl<records::HistorySnapshotTag> {
  using R = records::HistorySnapshotTag;
  static constexpr std::string_view name = "HistorySnapshotTag";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("createdAt", &R::created_at),
      field("originId", &R::origin_id),
      field("targetBlob", &R::target_blob),
      field("note", &R::note).defaulted(),
  };
};

template <>
struct RecordDecl<records::SnapshotManifest> {
  using R = records::SnapshotManifest;
  static constexpr std::string_view name = "SnapshotManifest";
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("base", &R::base).defaulted(),
      field("objects", &R::objects),
      field("removed", &R::removed).defaulted().omit_when(records::is_empty_list),
  };
};

template <>
struct RecordDecl<records::HistoryShell> {
  using R = records::HistoryShell;
  static constexpr std::string_view name = "HistoryShell";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("defaultBoardId", &R::default_board_id).defaulted().write_null(),
      field("screenplayMode", &R::screenplay_mode).defaulted(),
      field("industryScreenplayTypography", &R::industry_screenplay_typography).defaulted(),
      field("alwaysOpenCardsAsTabs", &R::always_open_cards_as_tabs).defaulted(),
      field("lineBreaks", &R::line_breaks).defaulted(),
      field("paragraphIndent", &R::paragraph_indent).defaulted(),
      field("pageWidth", &R::page_width).defaulted(),
      field("commentShortcuts", &R::comment_shortcuts).defaulted(),
      field("colorThemeId", &R::color_theme_id).defaulted(),
      field("coverImage", &R::cover_image).defaulted(),
      field("boardOrder", &R::board_order).defaulted(),
      field("cardIds", &R::card_ids),
      field("boardIds", &R::board_ids),
      field("filterIds", &R::filter_ids),
  };
};

template <>
struct RecordDecl<records::HistoryAvailability> {
  using R = records::HistoryAvailability;
  static constexpr std::string_view name = "HistoryAvailability";
  static constexpr auto fields = std::tuple{
      field("canUndo", &R::can_undo),
      field("canRedo", &R::can_redo),
      field("newerFormat", &R::newer_format).defaulted(),
  };
};

}  // namespace norvi::json
