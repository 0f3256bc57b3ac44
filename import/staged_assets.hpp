#pragma once

// The pictures of an import plan kept in a file each between the preview and the apply.
//
// A preview answers the plan to the page, which sends it back to be applied: a picture of
// hundreds of megabytes would cross the bridge twice as Base64 text. So the preview writes each
// picture's bytes to a file of its own in the program's cache folder and the plan names that
// file by a token of random letters; the apply reads the file back (only a token of that form,
// only from that folder, never a path the page made). The files stay after the apply, so that
// the same plan can be applied again (it adds its cards once more); a later preview removes them
// once they are a day old. A plan applied after that is refused with a message that says so.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

// "<cache>/norvi-import": where staged pictures are kept.
std::filesystem::path staged_assets_folder(const std::filesystem::path& cache_folder);

inline constexpr std::string_view kStagedPictureGone =
    "the pictures of this import preview are no longer kept (a preview keeps them for a day): preview the file "
    "again to import it";

// Whether `token` has the form stage_asset gives ("staged-" and 20 letters, digits, "_" or "-").
bool is_staged_token(std::string_view token);

// Writes the bytes to a new file of the folder; answers its token.
Result<std::string> stage_asset(const std::filesystem::path& folder, std::string_view bytes);

// The bytes of a staged file, read as a project's attachment is read (a regular file within the
// attachment's bound); a token of another form is refused, and a file no longer kept is
// kStagedPictureGone.
Result<std::string> read_staged_asset(const std::filesystem::path& folder, std::string_view token);

// Moves every asset's bytes of the plan into staged files, each Base64 text given back once its
// file is written. Staged files of the folder older than a day are removed first.
Status stage_plan_assets(const std::filesystem::path& folder, records::ImportPlan& plan);

// The bytes an asset of a plan stands for: its staged file's, or its Base64 text decoded.
Result<std::string> asset_bytes(const std::filesystem::path& folder, const records::ImportAsset& asset);

}  // namespace norvi::import
