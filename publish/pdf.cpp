#include "publish/publish_file.hpp"

namespace norvi::publish {

Status write_publish_pdf(const std::string&, const std::vector<ManuscriptEntry>&, const PublishRenderContext&) {
  return make_error("Publishing as PDF is not available in this build");
}

}  // namespace norvi::publish
