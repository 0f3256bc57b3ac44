/*
 * Stores inline comments by reading a whole JSON file, changing the list in memory and writing the
 * whole file back. Calls that know the card go straight to the file its id names; the project-wide
 * listing and updates by comment id walk through the folder instead. That walk gives repeated
 * comment ids a fresh one and saves it, so even a listing may write. Card ids are checked before
 * they become part of a path, and the folder is prepared before a file is written.
 */
#include "aids/comments/comment_store.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "aids/comments/anchors.hpp"
#include "aids/words/timestamps.hpp"
#include "core/json/read.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::aids {

namespace fs = std::filesystem;

namespace {

using records::InlineComment;

constexpr std::string_view kMetaFile = "meta.json";

std::string failure_at(const fs::path& path, std::string_view reason) {
  return path.string() + ": " + std::string(reason);
}

// Joins the id into the path unchecked, so callers run `check_card_id` first.
fs::path card_file(const fs::path& root, std::string_view card_id) {
  return comments_folder(root) / (std::string(card_id) + ".json");
}

// The comments of one file; a missing file holds none.
Result<std::vector<InlineComment>> read_comment_file(const fs::path& file) {
  std::error_code ec;
  // `exists` answers false both for a missing file and for a failed lookup; `ec` tells them apart.
  // Without that, a file that could not be looked up would pass for an empty list, and the next
  // write would be built on that.
  if (!fs::exists(file, ec)) {
    if (!ec) return std::vector<InlineComment>{};
    return make_error(failure_at(file, ec.message()));
  }
  Result<std::string> text = platform::read_project_file(file, model::ProjectFileKind::comment_file);
  if (!text) return make_error(failure_at(file, text.error().message));
  Result<std::vector<InlineComment>> parsed = records::parse_inline_comments_json(*text);
  if (!parsed) return make_error(failure_at(file, parsed.message()));
  return std::move(parsed).value();
}

// The comments folder, made when missing; refused when it leads outside the project.
Status prepare_folder(const fs::path& root) {
  const fs::path folder = comments_folder(root);
  if (Status made = platform::create_folders_inside(folder, root); !made) {
    return make_error(failure_at(folder, made.message()));
  }
  return {};
}

// The comments of one card (or the comments' meta file), named by the file in a refusal.
platform::WriteBound comment_file_bound(const fs::path& file) {
  return {model::ProjectFileKind::comment_file,
          platform::named_for_refusal("the comments file", file.filename().string())};
}

Status write_file(const fs::path& root, const fs::path& file, std::string_view text) {
  // The message already carries the folder's path, so it is passed on as it is.
  if (Status prepared = prepare_folder(root); !prepared) return prepared;
  if (Status written = platform::write_file_inside(root, file, text, comment_file_bound(file)); !written) {
    return make_error(failure_at(file, written.error().message));
  }
  return {};
}

Status write_comment_file(const fs::path& root, const fs::path& file, const std::vector<InlineComment>& comments) {
  return write_file(root, file, json::to_pretty(comments));
}

Status write_meta(const fs::path& root, records::CommentTag tag) {
  const fs::path file = comments_folder(root) / std::string(kMetaFile);
  // Prepared here as well as in `write_file`, because setting an unreadable file aside comes
  // before that call.
  if (Status prepared = prepare_folder(root); !prepared) return prepared;
  (void)platform::keep_unreadable_aside_inside(
      root, file, model::read_budget(model::ProjectFileKind::comment_file),
      [](std::string_view text) { return json::from_text<records::CommentsMeta>(text).ok(); });
  return write_file(root, file, json::to_pretty(records::CommentsMeta{tag}));
}

// Keeps an id from naming a path outside the comments folder or a file of another form: "../x",
// "a/b", "a.b" and an empty id are refused.
Status check_card_id(std::string_view card_id) {
  if (!platform::is_file_name_part(card_id)) return make_error(std::string(kInvalidCardIdText));
  return {};
}

// The comment files of the folder by name: extension exactly "json", name not "meta.json" and no
// other program's file (`platform::left_by_other_programs`: the "._" file a Mac writes beside each
// one it copied, an editor's lock).
// A missing folder has none.
Result<std::vector<fs::path>> comment_files(const fs::path& root) {
  const fs::path folder = comments_folder(root);
  auto entries = platform::list_folder(folder);
  if (!entries) return make_error(failure_at(folder, entries.message()));
  std::vector<fs::path> files;
  for (const platform::FolderEntry& entry : entries.entries) {
    const fs::path path = folder / entry.name;
    // Names are compared with their case: "notes.JSON" is skipped, while "Meta.json" is read as a
    // comment file.
    if (path.extension() != ".json" || path.filename() == kMetaFile || platform::left_by_other_programs(entry.name)) {
      continue;
    }
    files.push_back(path);
  }
  return files;
}

// Every comment file with its comments: the files the store names after a card first, then any
// other (a sync tool's conflict copy, "<card> (conflicted copy 2026-12-30).json"), each in name
// order. A comment that holds the id of one read before it (the copy of a comment changed on two
// machines) is given a fresh id, written into its file, so that both stay and each is changed as
// itself; before, a change of one reached whichever file came first.
using CommentFile = std::pair<fs::path, std::vector<InlineComment>>;
Result<std::vector<CommentFile>> read_comment_files(const fs::path& root) {
  Result<std::vector<fs::path>> files = comment_files(root);
  if (!files) return files.error();
  // The file read first keeps its ids, so the card's own file has to come before its copies. Plain
  // name order would put "card-1 (conflicted copy 2026-12-30).json" ahead of "card-1.json", since
  // a space sorts before a dot. The partition is stable, so each group keeps the order of the
  // listing.
  std::stable_partition(files->begin(), files->end(),
                        [](const fs::path& file) { return platform::is_file_name_part(file.stem().string()); });
  std::vector<CommentFile> read;
  std::unordered_set<std::string> ids;
  for (const fs::path& file : *files) {
    Result<std::vector<InlineComment>> comments = read_comment_file(file);
    // One unreadable file ends the whole read, so the caller gets an error instead of a list that
    // silently lacks some comments.
    if (!comments) return comments.error();
    bool renewed = false;
    for (InlineComment& comment : *comments) {
      // `insert` reports false for an id already seen, whether in an earlier file or earlier in
      // this one. The fresh id is recorded too, so later comments are compared with it as well.
      if (ids.insert(comment.id).second) continue;
      comment.id = "comment-" + model::new_record_id();
      ids.insert(comment.id);
      renewed = true;
    }
    // Saved at once, because `update_comment` reads the files anew and must find the id that a
    // listing handed out. Files without a repeated id are not rewritten.
    if (renewed) {
      if (Status written = write_comment_file(root, file, *comments); !written) return written.error();
    }
    read.emplace_back(file, std::move(comments).value());
  }
  return read;
}

void sort_comments(std::vector<InlineComment>& comments) {
  std::stable_sort(comments.begin(), comments.end(), [](const InlineComment& a, const InlineComment& b) {
    if (a.anchor.start != b.anchor.start) return a.anchor.start < b.anchor.start;
    // Times are compared as text, which follows the clock as long as the stamps share one
    // fixed-width ISO form.
    return a.created_at < b.created_at;
  });
}

}  // namespace

fs::path comments_folder(const fs::path& root) {
  return root / std::string(model::layout::kSideFolder) / std::string(model::layout::kCommentsFolder);
}

Result<std::vector<InlineComment>> list_comments(const fs::path& root, const std::optional<std::string>& card_id) {
  std::vector<InlineComment> comments;
  // With a card id only that card's own file is read, and no ids are renewed. Comments in a
  // conflict copy therefore appear just in the project-wide list.
  if (card_id) {
    if (Status checked = check_card_id(*card_id); !checked) return checked.error();
    Result<std::vector<InlineComment>> read = read_comment_file(card_file(root, *card_id));
    if (!read) return read.error();
    comments = std::move(read).value();
  } else {
    Result<std::vector<CommentFile>> files = read_comment_files(root);
    if (!files) return files.error();
    for (CommentFile& file : *files) {
      comments.insert(comments.end(), std::make_move_iterator(file.second.begin()),
                      std::make_move_iterator(file.second.end()));
    }
  }
  sort_comments(comments);
  return comments;
}

Result<records::CommentsMeta> read_comments_meta(const fs::path& root) {
  const fs::path file = comments_folder(root) / std::string(kMetaFile);
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    // No meta file yet is the normal state of a new project and gives a default value without a
    // last tag. A file that exists but cannot be parsed is an error here, whereas `write_meta`
    // goes on to replace it.
    if (!ec) return records::CommentsMeta{};
    return make_error(failure_at(file, ec.message()));
  }
  Result<std::string> text = platform::read_project_file(file, model::ProjectFileKind::comment_file);
  if (!text) return make_error(failure_at(file, text.error().message));
  Result<records::CommentsMeta> meta = json::from_text<records::CommentsMeta>(*text);
  if (!meta) return make_error(failure_at(file, meta.message()));
  return std::move(meta).value();
}

Result<InlineComment> create_comment(const fs::path& root, const records::CreateInlineCommentInput& input) {
  if (Status checked = check_card_id(input.card_id); !checked) return checked.error();
  const std::string now = now_iso_timestamp();
  // The values are matched by position, so they must follow the field order of `InlineComment`:
  // false is `resolved`, the two `now` are the creation and update times, which start out equal,
  // and the empty optional is `resolved_at`.
  InlineComment comment{"comment-" + model::new_record_id(),
                        input.card_id,
                        input.tag,
                        input.body,
                        false,
                        now,
                        now,
                        std::nullopt,
                        input.anchor};
  const fs::path file = card_file(root, input.card_id);
  Result<std::vector<InlineComment>> comments = read_comment_file(file);
  // Stops before the write: the file is replaced as a whole, so going on without its old comments
  // would drop them.
  if (!comments) return comments.error();
  comments->push_back(comment);
  if (Status written = write_comment_file(root, file, *comments); !written) return written.error();
  if (Status meta = write_meta(root, comment.tag); !meta) return meta.error();
  return comment;
}

Result<std::optional<InlineComment>> update_comment(const fs::path& root, std::string_view id,
                                                    const records::UpdateInlineCommentPatch& patch) {
  // The id does not tell which card holds the comment, so all files are read. Repeated ids have
  // been renewed by then, so the first match is the only one.
  Result<std::vector<CommentFile>> files = read_comment_files(root);
  if (!files) return files.error();
  for (auto& [file, held] : *files) {
    std::vector<InlineComment>* comments = &held;
    auto found = std::find_if(comments->begin(), comments->end(), [&](const InlineComment& c) { return c.id == id; });
    if (found == comments->end()) continue;
    const std::string now = now_iso_timestamp();
    if (patch.body) found->body = *patch.body;
    if (patch.tag) {
      found->tag = *patch.tag;
      if (Status meta = write_meta(root, *patch.tag); !meta) return meta.error();
    }
    if (patch.resolved) {
      found->resolved = *patch.resolved;
      // Resolving stamps the time, anew even if the comment was resolved before, and reopening
      // clears it. A patch without `resolved` leaves both fields alone.
      found->resolved_at = *patch.resolved ? std::optional<std::string>(now) : std::nullopt;
    }
    // An empty patch counts as a change too: the time moves on and the file is rewritten.
    found->updated_at = now;
    InlineComment updated = *found;
    if (Status written = write_comment_file(root, file, *comments); !written) return written.error();
    return std::optional<InlineComment>(std::move(updated));
  }
  return std::optional<InlineComment>{};
}

// Reads both files and works out both new lists before the first write, so an invalid id, an
// unreadable file or an oversized target leaves both files as they were.
Result<std::vector<InlineComment>> migrate_comments_on_split(const fs::path& root,
                                                             const records::MigrateInlineCommentsInput& input) {
  if (Status checked = check_card_id(input.source_card_id); !checked) return checked.error();
  if (Status checked = check_card_id(input.new_card_id); !checked) return checked.error();
  const fs::path source_file = card_file(root, input.source_card_id);
  Result<std::vector<InlineComment>> source = read_comment_file(source_file);
  if (!source) return source.error();
  const std::string now = now_iso_timestamp();
  SplitComments shared = split_comments_between_cards(input.source_body_before, input.prefix_body, input.suffix_body,
                                                      input.source_card_id, input.new_card_id, *source, now);
  const fs::path new_file = card_file(root, input.new_card_id);
  // A new card usually has no file and starts from an empty list; comments it already holds stay
  // ahead of the ones that move in.
  Result<std::vector<InlineComment>> target = read_comment_file(new_file);
  if (!target) return target.error();
  target->insert(target->end(), shared.moving.begin(), shared.moving.end());
  // The file the comments move to grows: refused there, neither file changes.
  const std::string moved_to = json::to_pretty(*target);
  if (Status within = platform::check_write_bound(moved_to.size(), comment_file_bound(new_file)); !within) {
    return make_error(failure_at(new_file, within.message()));
  }
  // Both files are written even when nothing moves; for a source card without comments and a new
  // card without any, each then holds "[]".
  if (Status written = write_comment_file(root, source_file, shared.staying); !written) return written.error();
  if (Status written = write_file(root, new_file, moved_to); !written) return written.error();
  return list_comments(root, std::nullopt);
}

}  // namespace norvi::aids
