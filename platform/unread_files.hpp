#pragma once

// The project files the program could not read and went on without: a conversation left out of
// the list, a history record left out of the timeline, a memory note passed over, a side file
// read as its defaults. The author is told of each (the window's "Files not read" notice asks
// for them), so that no file drops out of sight without a word. read_project_file notes every
// file it refuses; a reader that refuses what it read (a record that does not parse) notes the
// file itself. Nothing here reads or changes a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/read_budgets.hpp"

namespace norvi::platform {

struct UnreadFile {
  std::filesystem::path path;
  model::ProjectFileKind kind;
  std::string reason;  // the reader's refusal, without the path
};

// Notes that the file at `path`, of `kind`, could not be read, in the reader's words. A file
// noted again takes the later words.
void note_unread_file(const std::filesystem::path& path, model::ProjectFileKind kind, std::string_view reason);

// The file at `path` was read whole: it is no longer noted.
void note_file_read(const std::filesystem::path& path);

// The file at `from`, noted, was just moved to `to` to keep it aside (a write is to replace it):
// it is noted at `to` from now on, in the same words, so that the notice names the copy that
// holds the author's bytes until it changes or goes. Nothing is noted when `from` was not.
void note_file_kept_as(const std::filesystem::path& from, const std::filesystem::path& to);

// The noted files at or below `root`, in path order, each as long as it is as it was when noted:
// a file changed, replaced or removed since is no longer noted (its next read notes it again when
// it still does not read).
std::vector<UnreadFile> unread_files_within(const std::filesystem::path& root);

// A number that changes whenever a file is noted, noted in other words, or no longer noted.
std::uint64_t unread_files_generation();

}  // namespace norvi::platform
