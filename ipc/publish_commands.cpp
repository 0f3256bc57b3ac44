/*
 * Turns a board into a manuscript, either as preview HTML or as a file, and opens files published
 * this way. Preview and publish share one path: the project is loaded from the window's session or
 * from a history entry, then its entries and render settings are prepared. Publishing adds the
 * format and target checks, writes the file and notes its path under the window's label. Opening
 * relies on that note, so it works after a successful publish from the same window in the same
 * run.
 */
#include "ipc/publish_commands.hpp"

#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "history/blobs/blob_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "core/model/project_layout.hpp"
#include "platform/files.hpp"
#include "publish/attachments.hpp"
#include "publish/html.hpp"
#include "publish/manuscript.hpp"
#include "publish/publish_file.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ipc {

namespace fs = std::filesystem;

namespace {

// Holds its own project, so card bodies can be filled in here without changing the session's.
struct PublishSource {
  model::Project project;
  fs::path root;
};

// The project at a history entry: the state recorded after that operation or snapshot tag, the
// operation looked up on the history index connections the store keeps.
Result<model::Project> project_at_history_point(const store::ProjectStore& store, const fs::path& root,
                                                std::string_view entry) {
  // Two steps: the entry is first resolved to a manifest, then the project is rebuilt from it. A
  // failure in either ends the load with its message.
  auto manifest = history::resolve_history_point(root, entry, &store.history_index_connections());
  if (!manifest) return make_error(manifest.message());
  auto snapshot = history::materialize_snapshot(root, *manifest);
  if (!snapshot) return make_error(snapshot.message());
  return std::move(snapshot->project);
}

// The window's project (or the one at the history entry) with the full bodies of the cards
// the board places.
Result<PublishSource> load_publish_source(const CommandContext& context, const std::optional<std::string>& entry,
                                          std::string_view board_id) {
  auto workspace = workspace_of(context);
  if (!workspace) return workspace.error();
  const records::WorkspaceState state = (*workspace)->session_for_window(context.window_label);
  const auto* open = state.open();
  if (open == nullptr) return make_error("Open a project before publishing.");
  auto root = (*workspace)->project_root_for_window(context.window_label);
  if (!root) return make_error("Open a project before publishing.");
  // A history entry returns here with the project as the snapshot gives it; the loading of bodies
  // from the workspace below serves the current project alone.
  if (entry) {
    auto project = project_at_history_point((*workspace)->store(), *root, *entry);
    if (!project) return project.error();
    return PublishSource{std::move(*project), *root};
  }
  PublishSource source{open->project(), *root};
  const model::Board* board = source.project.board_by_id(board_id);
  // An unknown board is not an error yet: prepare looks it up again and answers for both sources.
  if (board == nullptr) return source;
  // The bodies of the board's cards; a placement whose card the project no longer has (its file
  // deleted outside the program) is no card of the manuscript, as it is none of the board shown.
  std::set<std::string> placed;
  for (const model::Column& column : board->columns) {
    for (const model::Placement& placement : column.placements) {
      if (source.project.card_by_id(placement.card) != nullptr) placed.insert(placement.card);
    }
  }
  auto bodies = workspace::load_card_bodies(**workspace, context.window_label,
                                               std::vector<std::string>(placed.begin(), placed.end()));
  if (!bodies) return make_error(bodies.message());
  for (records::CardBodyEntry& body : *bodies) {
    // Bodies are matched by card id, so their order does not matter. Cards that are not on the
    // board keep the body they had.
    if (model::Card* card = source.project.card_by_id(body.card_id)) card->body = std::move(body.body);
  }
  return source;
}

// What rendering needs, for the preview and the file alike, so both show the same manuscript for
// the same options.
struct Prepared {
  std::vector<publish::ManuscriptEntry> entries;
  publish::PublishRenderContext render;
};

Result<Prepared> prepare(const CommandContext& context, std::string_view board_id,
                         const records::PublishOptions& options, const std::optional<std::string>& entry) {
  auto source = load_publish_source(context, entry, board_id);
  if (!source) return source.error();
  // Points into source, which therefore has to stay in place until the board's id is read at the
  // end.
  const model::Board* board = source->project.board_by_id(board_id);
  if (board == nullptr) return make_error("Board not found.");
  Prepared prepared;
  prepared.entries = publish::collect_manuscript_entries(source->project, *board, options);
  const std::string root = source->root.string();
  std::optional<publish::PublishCover> cover = publish::read_publish_cover(root, source->project.cover_image);
  // Both stay empty when no cover was read, and the render context is then made without one.
  std::optional<std::string> cover_bytes, cover_extension;
  if (cover) {
    cover_bytes = std::move(cover->bytes);
    cover_extension = std::move(cover->extension);
  }
  prepared.render = publish::publish_render_context(options, root, std::move(cover_bytes), std::move(cover_extension));
  // Built from ids and not from titles, so renaming a board keeps its identity: project p1 and
  // board b2 give "p1/b2".
  prepared.render.book_identity = source->project.id + "/" + board->id;
  return prepared;
}

// The files each window has published in this run, by window label and path text.
class PublishedFiles {
 public:
  void add(std::string_view window, std::string_view path) {
    std::lock_guard held(lock_);
    // Publishing to the same path again adds nothing, as the set holds each pair once.
    files_.emplace(std::string(window), std::string(path));
  }
  bool contains(std::string_view window, std::string_view path) {
    std::lock_guard held(lock_);
    // An exact text match: "out/a.html" and "out/./a.html" count as different, so the page has to
    // send back the path it published with.
    return files_.contains({std::string(window), std::string(path)});
  }

 private:
  // Guards files_; both methods hold it for their whole run.
  std::mutex lock_;
  std::set<std::pair<std::string, std::string>> files_;
};

// One set for all windows, made on first use and kept until the program ends. The language makes
// that first construction thread-safe.
PublishedFiles& published_files() {
  static PublishedFiles files;
  return files;
}

// A manuscript is never written over a file the program keeps in a project folder (a card, a
// board, the history), this project's or another's: the save dialog opens where the author last
// was, and a name taken there replaces what it names without a trace in any history.
Status refuse_project_file_target(const std::string& path) {
  std::error_code ec;
  // Resolves links and dots in the part that exists, so the target file itself need not exist yet
  // and a linked folder is judged by its real place.
  const fs::path target = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) return {};
  // Walks up to, but not into, the file system's root. It goes on past a project whose entries do
  // not hold the target, so an outer project around it is checked too.
  for (fs::path folder = target.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
    // A folder counts as a project just when the manifest file is in it.
    if (!fs::is_regular_file(folder / model::layout::kManifestPath, ec)) continue;
    // With the project at /p and the target /p/sub/x.docx this is "sub/x.docx". A file in a
    // project folder that no entry holds is allowed.
    const std::string relative = target.lexically_relative(folder).generic_string();
    if (const model::layout::ProjectEntry* entry = model::layout::entry_holding(relative)) {
      return make_error("the output path \"" + path + "\" " +
                        (relative == entry->path ? "is the project's own file \"" : "lies in the project's folder \"") +
                        std::string(entry->path) + "\": choose a place outside it");
    }
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> publish_board(const CommandContext& context, std::string board,
                                               records::PublishOptions options, std::string format,
                                               std::string path, std::optional<std::string> history_entry) {
  auto prepared = prepare(context, board, options, history_entry);
  if (!prepared) return prepared.error();
  std::vector<std::string> warnings;
  // Compared as text before the format is parsed; an unknown format gets no warnings here and is
  // refused on the next step.
  if (format == "epub") warnings = publish::kindle_publish_warnings(prepared->entries);
  auto parsed = publish::parse_publish_format(format);
  if (!parsed) return parsed.error();
  // Both target checks come before the write, so a refused path leaves what is there untouched.
  if (Status placed = platform::check_target_path(path, "output path"); !placed) return placed.error();
  if (Status placed = refuse_project_file_target(path); !placed) return placed.error();
  auto written = publish::publish_manuscript_file(path, *parsed, prepared->entries, prepared->render);
  if (!written) return written.error();
  warnings.insert(warnings.end(), written->begin(), written->end());
  // Noted after the write succeeded, so a failed publish does not make the path openable. The text
  // is stored as given, since open_published_file compares it that way.
  published_files().add(context.window_label, path);

  json::Object props;
  props.set("format", json::Value(format));
  props.set("theme", options.theme_id ? json::Value(*options.theme_id) : json::Value());
  // Always "ok": failures have returned earlier and send no event.
  props.set("result", json::Value("ok"));
  track_app_event(context.services, "project_publish", json::Value(std::move(props)));
  return warnings;
}

Result<std::string> preview_publish_html(const CommandContext& context, std::string board,
                                         records::PublishOptions options, std::optional<std::string> history_entry) {
  // Writes no file and notes no path, so a preview gives open_published_file nothing to open.
  auto prepared = prepare(context, board, options, history_entry);
  if (!prepared) return prepared.error();
  return publish::render_publish_html(prepared->entries, prepared->render);
}

Status open_published_file(const CommandContext& context, std::string path, bool folder) {
  // Tested before the disk is touched, so a refused path is not even looked up.
  if (!published_files().contains(context.window_label, path)) {
    return make_error(path + " was not published from this window");
  }
  const fs::path file(path);
  std::error_code ec;
  // Published earlier does not mean still present. A status error reads as missing, and the file
  // has to exist even when just its folder is wanted.
  if (!fs::is_regular_file(fs::status(file, ec))) return make_error(path + " is no longer there");
  return on_workspace(context,
                      [&](auto& w) { return w.open_with_default_application(folder ? file.parent_path() : file); });
}

}  // namespace norvi::ipc
