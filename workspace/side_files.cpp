/*
 * Reads and writes the small JSON documents kept beside a project, through one pair of functions:
 * read_side_file and write_side_file. Typed records go through two templates, and the session
 * document and word counts bring their own parsers. Each writer passes a check built on a parser,
 * so an earlier file which that parser refuses is moved aside before the new text lands. Reads of
 * typed records never fail outward, but the session document passes access errors to its caller.
 * No state is held between calls; the project root is handed in each time.
 */
#include "workspace/side_files.hpp"

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/json/read.hpp"
#include "core/json/writer.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "platform/unread_files.hpp"
#include "workspace/paths.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

namespace {

using model::layout::kSideFolder;

// Moves an unreadable file aside so that the write about to replace it keeps a copy.
void keep_unreadable(const fs::path& root, const fs::path& file, const SideFileCheck& readable,
                     platform::DiagnosticLog* log) {
  // The side-file budget is handed over along with the check, and the call yields a line only when
  // there is something to report.
  std::optional<std::string> line = platform::keep_unreadable_aside_inside(
      root, file, model::read_budget(model::ProjectFileKind::side_file), readable);
  // The log is optional, and a line that cannot be appended is dropped: logging must not stop the
  // write that follows.
  if (line && log != nullptr) (void)log->append_log_line(*line);
}

// A side record: the default when the file is missing or does not read.
template <class R>
R read_side_record(const fs::path& root, std::string_view name) {
  store::StoreResult<std::optional<std::string>> text = read_side_file(root, name);
  // An access error and a missing file both end here as the default record, so a caller cannot
  // tell them apart. Only text that was read and then failed to parse goes on to be noted below.
  if (!text || !text->has_value()) return R{};
  Result<R> parsed = json::from_text<R>(**text);
  if (parsed) return std::move(parsed).value();
  platform::note_unread_file(side_file_path(root, name), model::ProjectFileKind::side_file, parsed.message());
  return R{};
}

// The record pretty-printed over the file; an unreadable earlier file is kept aside.
template <class R>
store::StoreStatus write_side_record(const fs::path& root, std::string_view name, const R& record,
                                     platform::DiagnosticLog* log) {
  // The check is the same parse that read_side_record uses, so a file that would have been read as
  // defaults is the one moved aside, and a readable one is simply replaced.
  const SideFileCheck reads = [](std::string_view text) { return json::from_text<R>(text).ok(); };
  return write_side_file(root, name, json::to_pretty(record), reads, log);
}

}  // namespace

fs::path side_file_path(const fs::path& root, std::string_view name) {
  return root / kSideFolder / std::string(name);
}

void remove_write_leftovers(const fs::path& root, platform::DiagnosticLog* log) {
  // The start time of the process is the cut-off, which keeps temporaries of writes now in
  // progress out of the sweep.
  const std::vector<fs::path> removed = platform::remove_stale_write_temps(root, platform::process_start_time());
  if (removed.empty() || log == nullptr) return;
  (void)log->append_log_line(
      fmt::format("removed {} temporary file(s) of interrupted writes from {}", removed.size(), root.string()));
}

store::StoreResult<std::optional<std::string>> read_side_file(const fs::path& root, std::string_view name) {
  const fs::path file = side_file_path(root, name);
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling link counts as present and goes on to the
  // check below. A failure other than "no such file", such as a folder that may not be searched,
  // also falls through and is reported instead of passing for a missing file.
  if (!fs::exists(fs::symlink_status(file, ec))) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  }
  // Checked before the file is opened, so that a link leading out of the project is refused with
  // its content unread.
  if (!platform::resolves_inside(file, root)) {
    return store::ProjectStoreError::access(file, "the file lies outside the project folder");
  }
  Result<std::string> text = platform::read_project_file(file, model::ProjectFileKind::side_file);
  // A side file that is not UTF-8 text holds no record this program reads: its defaults serve, as
  // for any file that does not parse, and the next write keeps the file aside.
  if (!text && text.message().starts_with(base::kNotUtf8)) return std::optional<std::string>{};
  if (!text) return store::ProjectStoreError::access(file, text.error().message);
  return std::optional<std::string>(std::move(text).value());
}

store::StoreStatus write_side_file(const fs::path& root, std::string_view name, std::string_view text,
                                   const SideFileCheck& readable, platform::DiagnosticLog* log) {
  const fs::path file = side_file_path(root, name);
  // The folder comes first, because both the copy kept aside and the new file need it.
  if (Status made = platform::create_folders_inside(file.parent_path(), root); !made) {
    return store::ProjectStoreError::access(file, made.message());
  }
  // Must run before the write below: once the file is replaced, its old text is gone.
  keep_unreadable(root, file, readable, log);
  // A link at the file is replaced, never written through.
  const platform::WriteBound bound{model::ProjectFileKind::side_file, platform::named_for_refusal("the file", name)};
  if (Status written = platform::write_file_inside(root, file, text, bound); !written) {
    return store::ProjectStoreError::access(file, written.error().message);
  }
  return {};
}

// ---- UI session

namespace {

// The document of a stored text: a JSON object, or why the text holds none.
Result<json::Value> parse_ui_session(std::string_view text) {
  // A byte-order mark before the JSON (the file saved by another editor) is no part of it.
  Result<json::Value> parsed = json::parse_json_value(base::without_byte_order_marks(text));
  // Text such as "[1]" is valid JSON but no session document, so it fails here like broken JSON
  // does. The readers and the write check share this rule.
  if (parsed && !parsed->is_object()) return make_error("expected a JSON object");
  return parsed;
}

}  // namespace

store::StoreResult<json::Value> read_ui_session(const fs::path& root) {
  store::StoreResult<std::optional<std::string>> text = read_side_file(root, kUiSessionFile);
  // Unlike the typed records, an access error is passed on here. Only missing or unreadable text
  // turns into an empty object.
  if (!text) return text.error();
  if (!text->has_value()) return json::Value(json::Object{});
  Result<json::Value> parsed = parse_ui_session(**text);
  if (parsed) return std::move(parsed).value();
  // The window starts without its tabs and layout, and the author is told why.
  platform::note_unread_file(side_file_path(root, kUiSessionFile), model::ProjectFileKind::side_file, parsed.message());
  return json::Value(json::Object{});
}

json::Value ui_session_of_text(std::string_view text) {
  // Works on text alone: with no file involved, a failed parse leaves no note.
  Result<json::Value> parsed = parse_ui_session(text);
  return parsed ? std::move(parsed).value() : json::Value(json::Object{});
}

std::string ui_session_text(const json::Value& document) { return json::to_pretty_text(document); }

store::StoreStatus write_ui_session(const fs::path& root, const json::Value& document, platform::DiagnosticLog* log) {
  return write_ui_session_text(root, ui_session_text(document), log);
}

store::StoreStatus write_ui_session_text(const fs::path& root, std::string_view text, platform::DiagnosticLog* log) {
  // A stored text that parses but is no object counts as unreadable too, so it is kept aside
  // before the replacement.
  const SideFileCheck parses = [](std::string_view stored) { return parse_ui_session(stored).ok(); };
  return write_side_file(root, kUiSessionFile, text, parses, log);
}

void write_initial_ui_session(const fs::path& root, const model::Project& project, platform::DiagnosticLog* log) {
  std::string board;
  // The default board's id is taken as it is, without looking it up among the boards. With boards
  // b1 and b2 and no default, b1 is chosen.
  if (project.default_board_id) {
    board = *project.default_board_id;
  } else if (!project.boards.empty()) {
    board = project.boards.front().id;
  } else {
    return;
  }
  json::Object selection;
  selection.set("id", json::Value(std::move(board)));
  selection.set("kind", json::Value("board"));
  json::Object document;
  document.set("lastSelection", json::Value(std::move(selection)));
  document.set("recentOpenedCardIds", json::Value(json::Array{}));
  document.set("sessions", json::Value(json::Object{}));
  (void)write_ui_session(root, json::Value(std::move(document)), log);
}

// ---- Word counts

store::StoreStatus write_word_count_state(const fs::path& root, const records::WordCountState& state,
                                          platform::DiagnosticLog* log) {
  // Word counts have a parser of their own, so the check calls it directly instead of going
  // through write_side_record.
  const SideFileCheck reads = [](std::string_view text) { return records::parse_word_count_state_json(text).ok(); };
  return write_side_file(root, kWordCountFile, json::to_pretty(state), reads, log);
}

std::vector<std::string> default_manuscript_board_ids(const std::vector<model::Board>& boards) {
  for (const model::Board& board : boards) {
    // The whole name must match: "STORY" does, "Story 2" does not. The first match in board order
    // ends the search, so the result holds one id at most.
    if (equals_ignoring_ascii_case(board.name, "story")) return {board.id};
  }
  if (boards.empty()) return {};
  return {boards.front().id};
}

// ---- Spelling, grammar highlighting, expansions

records::SpellingProjectState read_spelling_state(const fs::path& root) {
  return read_side_record<records::SpellingProjectState>(root, kSpellingFile);
}

store::StoreStatus write_spelling_state(const fs::path& root, const records::SpellingProjectState& state,
                                        platform::DiagnosticLog* log) {
  return write_side_record(root, kSpellingFile, state, log);
}

records::GrammarHighlightingState read_grammar_highlighting_state(const fs::path& root) {
  return read_side_record<records::GrammarHighlightingState>(root, kGrammarHighlightingFile);
}

store::StoreStatus write_grammar_highlighting_state(const fs::path& root,
                                                    const records::GrammarHighlightingState& state,
                                                    platform::DiagnosticLog* log) {
  return write_side_record(root, kGrammarHighlightingFile, state, log);
}

records::ProjectExpansionsState read_expansions_state(const fs::path& root) {
  return read_side_record<records::ProjectExpansionsState>(root, kExpansionsFile);
}

store::StoreStatus write_expansions_state(const fs::path& root, const records::ProjectExpansionsState& state,
                                          platform::DiagnosticLog* log) {
  return write_side_record(root, kExpansionsFile, state, log);
}

}  // namespace norvi::workspace
