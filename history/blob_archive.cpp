#include "history/blob_archive.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "history/history_files.hpp"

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

namespace {

// The container encode_blob_archive's ZIP writer puts around one Deflate entry "o": a local
// header without extra fields, the data, one central directory record (made by Unix, version
// 6.3) and the end record.
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 63;
constexpr std::uint16_t kMethodDeflate = 8;
// The ZIP writer's Deflate settings: raw data, a 32 KiB window, the largest memory level.
constexpr int kWindowBits = -15;
constexpr int kMemLevel = 9;

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// The archive around raw Deflate data; none when a size needs ZIP64.
std::optional<std::string> wrap_deflated(std::string_view deflated, std::uint32_t crc, std::uint64_t size) {
  if (size > 0xfffffffeu || deflated.size() > 0xfffffffeu) return std::nullopt;
  const auto compressed = static_cast<std::uint32_t>(deflated.size());
  std::string out;
  out.reserve(deflated.size() + 100);
  auto entry_fields = [&] {
    put16(out, kVersionNeeded);
    put16(out, 0);  // flags
    put16(out, kMethodDeflate);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, compressed);
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, 1);  // name length
    put16(out, 0);  // extra field length
  };
  put32(out, 0x04034b50);
  entry_fields();
  out.append(kEntryName);
  out.append(deflated);
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  put32(out, 0x02014b50);
  put16(out, kVersionMadeBy);
  entry_fields();
  put16(out, 0);  // comment length
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, kEntryUnixMode << 16);
  put32(out, 0);  // local header offset
  out.append(kEntryName);
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_at;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  put32(out, directory_size);
  put32(out, directory_at);
  put16(out, 0);  // comment length
  return out;
}

// Where two texts first differ (the shorter one's size when one begins the other).
std::size_t first_difference(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  // Equal blocks are passed by memcmp; only the block that differs is walked byte by byte.
  constexpr std::size_t kBlock = 4096;
  std::size_t at = 0;
  while (at + kBlock <= common && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
  while (at < common && a[at] == b[at]) ++at;
  return at;
}

}  // namespace

struct ResumableBlobEncoder::DeflateMark {
  std::size_t offset = 0;          // content bytes taken in
  std::size_t deflated = 0;        // Deflate bytes given out by then
  std::uint32_t crc = 0;           // CRC-32 of the content taken in
  z_stream stream{};
  bool live = false;
  ~DeflateMark() {
    if (live) deflateEnd(&stream);
  }
};

struct ResumableBlobEncoder::DigestMark {
  std::size_t offset = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~DigestMark() { EVP_MD_CTX_free(context); }
};

ResumableBlobEncoder::ResumableBlobEncoder() = default;
ResumableBlobEncoder::~ResumableBlobEncoder() = default;

Result<std::string> ResumableBlobEncoder::archive(std::string_view content) {
  archive_resumed_at_ = 0;
  if (content.size() < 2 * kMarkInterval || content.size() > UINT_MAX) return encode_blob_archive(content);
  // The last mark within the part that begins as the content encoded last did.
  const std::size_t same = first_difference(content, deflated_content_);
  std::size_t kept = 0;
  while (kept < deflate_marks_.size() && deflate_marks_[kept]->offset <= same) ++kept;
  deflate_marks_.resize(kept);

  DeflateMark start;
  z_stream& z = start.stream;
  if (kept > 0) {
    DeflateMark& from = *deflate_marks_.back();
    if (deflateCopy(&z, &from.stream) != Z_OK) return make_error("cannot copy the Deflate state");
    start.live = true;
    start.offset = from.offset;
    start.crc = from.crc;
    deflated_.resize(from.deflated);
  } else {
    if (deflateInit2(&z, static_cast<int>(kDeflateLevel), Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      return make_error("cannot start Deflate");
    }
    start.live = true;
    deflated_.clear();
  }
  archive_resumed_at_ = start.offset;
  deflated_content_.assign(content.data(), content.size());

  std::size_t offset = start.offset;
  std::uint32_t crc = start.crc;
  unsigned char buffer[64 * 1024];
  for (;;) {
    const std::size_t next = std::min(content.size(), (offset / kMarkInterval + 1) * kMarkInterval);
    const bool last = next == content.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + offset));
    z.avail_in = static_cast<uInt>(next - offset);
    crc = static_cast<std::uint32_t>(crc32(crc, z.next_in, z.avail_in));
    // Until the input is taken in (and, at the end, the stream finished) and the output drained.
    for (;;) {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) {
        deflate_marks_.clear();
        deflated_content_.clear();
        return make_error("Deflate failed");
      }
      deflated_.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
      if (last ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    }
    offset = next;
    if (last) break;
    auto mark = std::make_unique<DeflateMark>();
    if (deflateCopy(&mark->stream, &z) == Z_OK) {
      mark->live = true;
      mark->offset = offset;
      mark->deflated = deflated_.size();
      mark->crc = crc;
      deflate_marks_.push_back(std::move(mark));
    }
  }
  auto wrapped = wrap_deflated(deflated_, crc, content.size());
  if (!wrapped) return encode_blob_archive(content);
  return std::move(*wrapped);
}

std::string ResumableBlobEncoder::sha256_hex(std::string_view content) {
  digest_resumed_at_ = 0;
  if (content.size() < 2 * kMarkInterval) return history::sha256_hex(content);
  const std::size_t same = first_difference(content, digested_content_);
  std::size_t kept = 0;
  while (kept < digest_marks_.size() && digest_marks_[kept]->offset <= same) ++kept;
  digest_marks_.resize(kept);

  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t offset = 0;
  if (kept > 0 && EVP_MD_CTX_copy_ex(context, digest_marks_.back()->context) == 1) {
    offset = digest_marks_.back()->offset;
  } else {
    digest_marks_.clear();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  }
  digest_resumed_at_ = offset;
  digested_content_.assign(content.data(), content.size());
  while (offset < content.size()) {
    const std::size_t next = std::min(content.size(), (offset / kMarkInterval + 1) * kMarkInterval);
    EVP_DigestUpdate(context, content.data() + offset, next - offset);
    offset = next;
    if (offset % kMarkInterval != 0) break;
    auto mark = std::make_unique<DigestMark>();
    if (mark->context != nullptr && EVP_MD_CTX_copy_ex(mark->context, context) == 1) {
      mark->offset = offset;
      digest_marks_.push_back(std::move(mark));
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  return lower_hex(digest, length);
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
