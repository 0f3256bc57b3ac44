#include "publish/publish_file.hpp"

namespace norvi::publish {

Result<std::vector<std::string>> write_publish_docx(const std::string&, const std::vector<ManuscriptEntry>&,
                                                    const PublishRenderContext&) {
  return make_error("Publishing as DOCX is not available in this build");
}

}  // namespace norvi::publish
