#pragma once

// The per-project side files in the ".norvi" folder: one JSON document each, replaced whole on
// every write, read as their default when missing or unreadable. A file that cannot be read
// back is kept as "<name>.corrupt" before a write replaces it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "core/model/project_layout.hpp"
#include "core/records/side_expansions.hpp"
#include "core/records/side_spelling.hpp"
#include "core/records/side_word_count.hpp"
#include "platform/diagnostic_log.hpp"
#include "store/project_store.hpp"

namespace norvi::workspace {

using model::layout::kUiSessionFile;
using model::layout::kWordCountFile;
using model::layout::kSpellingFile;
using model::layout::kGrammarHighlightingFile;
using model::layout::kExpansionsFile;

// root/.norvi/<name>
std::filesystem::path side_file_path(const std::filesystem::path& root, std::string_view name);

// The file's whole text; none when it does not exist or is not UTF-8 text (its record's defaults
// serve); "cannot access {path}: {reason}" otherwise.
store::StoreResult<std::optional<std::string>> read_side_file(const std::filesystem::path& root,
                                                              std::string_view name);

// Whether a side file's text reads back as its record.
using SideFileCheck = std::function<bool(std::string_view text)>;

// Creates ".norvi" when missing and replaces the file with `text`. An existing file that
// `readable` refuses is first moved to "<name>.corrupt" (the latest one) with a line to `log`.
// Every failure is "cannot access {path}: {reason}" for the file's path.
store::StoreStatus write_side_file(const std::filesystem::path& root, std::string_view name, std::string_view text,
                                   const SideFileCheck& readable, platform::DiagnosticLog* log);

// ---- Leftovers of interrupted writes

// Deletes the temporary files that atomic writes interrupted before this process started left
// anywhere in the project folder (platform::remove_stale_write_temps), with one line to `log`
// when there were any. Files written since the start, by this process or another, stay.
void remove_write_leftovers(const std::filesystem::path& root, platform::DiagnosticLog* log);

// ---- The user interface's session document

// The document as stored: an object, or {} when the file is missing, unparsable or not an object
// (such a file is noted among the files not read, platform/unread_files.hpp).
store::StoreResult<json::Value> read_ui_session(const std::filesystem::path& root);
// The document of a stored text: an object, or {} when the text is unparsable or not an object.
json::Value ui_session_of_text(std::string_view text);
// Any JSON value, pretty-printed with every object's keys sorted, no final line break.
std::string ui_session_text(const json::Value& document);
store::StoreStatus write_ui_session(const std::filesystem::path& root, const json::Value& document,
                                    platform::DiagnosticLog* log = nullptr);
// The same for a text of ui_session_text.
store::StoreStatus write_ui_session_text(const std::filesystem::path& root, std::string_view text,
                                         platform::DiagnosticLog* log = nullptr);
// The first document of a new project: the default board (else the first board) as the last
// selection. A project without boards gets no file; a failure is ignored.
void write_initial_ui_session(const std::filesystem::path& root, const model::Project& project,
                              platform::DiagnosticLog* log = nullptr);

// ---- Word counts

store::StoreStatus write_word_count_state(const std::filesystem::path& root, const records::WordCountState& state,
                                          platform::DiagnosticLog* log = nullptr);
// The first board named "story" in any ASCII case, else the first board; none without boards.
std::vector<std::string> default_manuscript_board_ids(const std::vector<model::Board>& boards);

// ---- Spelling lists, grammar-highlighting switches, text expansions: read as their default
// state when missing, unreadable or malformed

records::SpellingProjectState read_spelling_state(const std::filesystem::path& root);
store::StoreStatus write_spelling_state(const std::filesystem::path& root, const records::SpellingProjectState& state,
                                        platform::DiagnosticLog* log = nullptr);
records::GrammarHighlightingState read_grammar_highlighting_state(const std::filesystem::path& root);
store::StoreStatus write_grammar_highlighting_state(const std::filesystem::path& root,
                                                    const records::GrammarHighlightingState& state,
                                                    platform::DiagnosticLog* log = nullptr);
records::ProjectExpansionsState read_expansions_state(const std::filesystem::path& root);
store::StoreStatus write_expansions_state(const std::filesystem::path& root,
                                          const records::ProjectExpansionsState& state,
                                          platform::DiagnosticLog* log = nullptr);

}  // namespace norvi::workspace
