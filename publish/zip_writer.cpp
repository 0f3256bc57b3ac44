/*
 * Queues entries in a libzip archive and has them compressed and written in one go. An add only
 * registers a view of the bytes, which the writer itself holds. The finish then closes the
 * archive, and that is when libzip reads them. A null archive pointer marks a writer that is done,
 * whether the close succeeded or failed.
 */
#include "publish/zip_writer.hpp"

#include <zip.h>

#include "publish/output_file.hpp"

namespace norvi::publish {

namespace {

// 1980-01-01 00:00:00 in MS-DOS form.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;

}  // namespace

Result<std::unique_ptr<ZipWriter>> ZipWriter::create(const std::filesystem::path& path) {
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return output_file_error(path, text);
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<ZipWriter>(new ZipWriter(archive, path));
}

ZipWriter::~ZipWriter() {
  // Still set only when finish was not reached; discarding drops the queued entries and leaves the
  // target as it was.
  if (archive_ != nullptr) zip_discard(archive_);
}

std::string ZipWriter::error_text() const { return zip_strerror(archive_); }

Status ZipWriter::add(std::string_view name, std::string bytes, ZipMethod method) {
  if (archive_ == nullptr) return make_error("the archive is already written");
  // The source made below points into this string without copying it. A deque's push_back leaves
  // earlier elements in place, where a growing vector would move short strings and leave their
  // sources dangling.
  contents_.push_back(std::move(bytes));
  const std::string& content = contents_.back();
  zip_source_t* source = zip_source_buffer(archive_, content.data(), content.size(), 0);
  if (source == nullptr) return make_error(error_text());
  const std::string entry_name(name);
  const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes over the source only when the entry is added; after a failure it is still ours
    // to free.
    zip_source_free(source);
    return make_error(error_text());
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive_, entry, method == ZipMethod::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_dostime(archive_, entry, kDosTime, kDosDate, 0) != 0) {
    return make_error(error_text());
  }
  return {};
}

Status ZipWriter::finish() {
  if (archive_ == nullptr) return make_error("the archive is already written");
  if (zip_close(archive_) != 0) {
    // The text is copied first because it belongs to the archive, which a failed zip_close leaves
    // open and zip_discard then frees.
    std::string text = error_text();
    zip_discard(archive_);
    archive_ = nullptr;
    return output_file_error(path_, text);
  }
  archive_ = nullptr;
  contents_.clear();
  return {};
}

}  // namespace norvi::publish
