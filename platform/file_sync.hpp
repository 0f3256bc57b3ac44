#pragma once

// Writing many files and making them durable together, instead of one flush per file.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::platform {

// As write_file_atomically, except that neither the file's content nor its rename is flushed:
// readers still see the old file or the whole new one, but a crash may lose it. For many files
// written together, then made durable at once with `sync_written_files`.
Status write_file_atomically_unsynced(const std::filesystem::path& target, std::string_view bytes);

// Writes a file that is not there yet, without flushing it, as an unnamed file of the folder that
// is given `target`'s name once all its bytes are in: one change of the folder per file, and a
// failure or a crash leaves no temporary file behind. Answers false, leaving the file alone,
// when a file of that name is there already or was made meanwhile. Where the file system makes
// no unnamed files, it is written as write_file_atomically_unsynced writes it (then a file made
// meanwhile is replaced).
Result<bool> write_new_file_unsynced(const std::filesystem::path& target, std::string_view bytes);

// Makes files written with write_file_atomically_unsynced or write_new_file_unsynced into
// `folder` durable together: each flushed on its own when they are few or the file system's
// syncfs does not make them durable, else the whole file system holding the folder at once
// (syncfs), then the folder itself, once. Fails, with the system's text, when a file or the
// folder is no longer there.
Status sync_written_files(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files);

// Whether one syncfs makes the files of a file system of this type (statfs's f_type) durable:
// only the local disk file systems known to flush every file with it, not FUSE mounts or
// network shares, nor any type not known here.
bool syncfs_makes_files_durable(std::uint64_t file_system_type);

}  // namespace norvi::platform
