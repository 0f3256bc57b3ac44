#include "history/blob_archive.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace norvi::history {

namespace {

// The entry of a blob archive: name, Deflate level and the DOS date 1980-01-01 00:00.
constexpr const char* kEntryName = "o";
constexpr zip_uint32_t kDeflateLevel = 6;
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint32_t kEntryUnixMode = S_IFREG | 0644;

struct ErrorGuard {
  zip_error_t error;
  ErrorGuard() { zip_error_init(&error); }
  ~ErrorGuard() { zip_error_fini(&error); }
  std::string text() { return zip_error_strerror(&error); }
};

struct SourceCloser {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceCloser>;

struct ArchiveDiscarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

}  // namespace

Result<std::string> encode_blob_archive(std::string_view content) {
  ErrorGuard error;
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error.error));
  if (!buffer) return make_error(error.text());
  zip_source_keep(buffer.get());  // the archive releases its reference on close
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.error));
  if (!archive) {
    zip_source_free(buffer.get());  // the reference the archive did not take
    return make_error(error.text());
  }
  zip_source_t* data = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
  if (data == nullptr) return make_error(zip_strerror(archive.get()));
  const zip_int64_t index = zip_file_add(archive.get(), kEntryName, data, 0);
  if (index < 0) {
    zip_source_free(data);
    return make_error(zip_strerror(archive.get()));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive.get(), entry, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(archive.get(), entry, 0, ZIP_OPSYS_UNIX, kEntryUnixMode << 16) != 0) {
    return make_error(zip_strerror(archive.get()));
  }
  if (zip_close(archive.get()) != 0) return make_error(zip_strerror(archive.get()));
  (void)archive.release();  // closed

  zip_source_t* source = buffer.get();
  if (zip_source_open(source) != 0) return make_error(zip_error_strerror(zip_source_error(source)));
  std::string bytes;
  if (zip_source_seek(source, 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(source);
    if (size > 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (zip_source_read(source, bytes.data(), bytes.size()) != size) bytes.clear();
    }
  }
  zip_source_close(source);
  if (bytes.empty()) return make_error(zip_error_strerror(zip_source_error(source)));
  return bytes;
}

Result<std::string> decode_blob_archive(const std::string& bytes, std::uint64_t max_content_bytes,
                                        bool* out_of_proportion) {
  auto disproportionate = [&](std::string text) {
    if (out_of_proportion != nullptr) *out_of_proportion = true;
    return make_error(std::move(text));
  };
  // The compressed data cannot be larger than the archive that holds it.
  auto inflates_too_far = [&](std::uint64_t content_size, std::uint64_t compressed_size) {
    return content_size > kInflationCheckFloorBytes &&
           content_size / kMaxInflationRatio >= std::max<std::uint64_t>(compressed_size, 1);
  };
  ErrorGuard error;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
  if (source == nullptr) return make_error(error.text());
  ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY, &error.error));
  if (!archive) {
    zip_source_free(source);
    return make_error(error.text());
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), 0, 0, &stat) != 0) return make_error(zip_strerror(archive.get()));
  const bool size_declared = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (size_declared && stat.size > max_content_bytes) {
    return make_error(fmt::format("blob entry of {} bytes exceeds the limit of {} bytes", stat.size,
                                  max_content_bytes));
  }
  const std::uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) != 0
                                       ? std::min<std::uint64_t>(stat.comp_size, bytes.size())
                                       : bytes.size();
  if (size_declared && inflates_too_far(stat.size, compressed)) {
    return disproportionate(fmt::format("blob entry of {} bytes from {} compressed bytes is out of proportion",
                                        stat.size, compressed));
  }
  EntryPtr entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return make_error(zip_strerror(archive.get()));
  std::string content;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (got < 0) return make_error(zip_file_strerror(entry.get()));
    if (got == 0) break;
    const std::uint64_t total = content.size() + static_cast<std::uint64_t>(got);
    if (total > max_content_bytes) {
      return make_error(fmt::format("blob entry exceeds the limit of {} bytes", max_content_bytes));
    }
    if (size_declared && total > stat.size) {
      return disproportionate(fmt::format("blob entry holds more than the {} bytes it declares", stat.size));
    }
    if (inflates_too_far(total, bytes.size())) {
      return disproportionate(
          fmt::format("blob entry inflates past {} times its archive of {} bytes", kMaxInflationRatio, bytes.size()));
    }
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace norvi::history
