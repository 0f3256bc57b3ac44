#pragma once

// A prepared manuscript written to a file in one of the four formats. Every file is assembled
// beside the target and renamed over it, so a failed publish leaves the earlier file (or
// nothing) in place. The answer is the list of pictures left out, as warnings.

#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "publish/manuscript.hpp"

namespace norvi::publish {

Result<std::vector<std::string>> publish_manuscript_file(const std::string& path, PublishFormat format,
                                                         const std::vector<ManuscriptEntry>& entries,
                                                         const PublishRenderContext& context);

Result<std::vector<std::string>> write_publish_epub(const std::string& path,
                                                    const std::vector<ManuscriptEntry>& entries,
                                                    const PublishRenderContext& context);
Result<std::vector<std::string>> write_publish_docx(const std::string& path,
                                                    const std::vector<ManuscriptEntry>& entries,
                                                    const PublishRenderContext& context);
Status write_publish_pdf(const std::string& path, const std::vector<ManuscriptEntry>& entries,
                         const PublishRenderContext& context);

}  // namespace norvi::publish
