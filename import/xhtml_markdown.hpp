#pragma once

// (X)HTML as card Markdown: headings, paragraphs, emphasis, links, lists, rules, pictures taken
// in as assets, and footnote references with their definitions after the body. What cannot be
// carried over becomes a warning; a page never makes an import fail.
//
// Pictures come only from the book's package, or from the page's own folder or the import's
// folder (no absolute paths, no "..", no addresses of the network), and only when they are
// images, so nothing else of the machine reaches "attachments/". A "<" in the page's text is escaped, so imported text never
// opens markup in a card body.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

// The files of a package (an EPUB book): a path that starts with "/" from the package root, any
// other from the folder of the package document.
class PackageFiles {
 public:
  virtual ~PackageFiles() = default;
  virtual Result<std::string> read_bytes(std::string_view path) = 0;
};

struct ConvertedBody {
  std::string markdown;
  std::vector<std::string> warnings;
};

// With a package, pictures are read from it (the document path is then a path of the package);
// without one, from the folders on disk.
ConvertedBody html_document_to_markdown(std::string_view text, const std::filesystem::path& document_path,
                                        const std::filesystem::path& fallback_folder, PackageFiles* package,
                                        std::vector<records::ImportAsset>& assets, std::set<std::string>& used_names);

// Every run of white space as one space; nothing trimmed.
std::string squeeze_whitespace(std::string_view text);

}  // namespace norvi::import
