#pragma once

// Web pages as an import plan: a folder of pages (one card each), a single page or the page of a
// web archive (.mht, .mhtml; one card per top-level "h1"), sorted into front matter, story and
// back matter by the cards' titles.

#include <filesystem>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

Result<records::ImportPlan> import_html_source(const std::filesystem::path& path);

// The bytes of a quoted-printable body.
std::string decode_quoted_printable(std::string_view body);

}  // namespace norvi::import
