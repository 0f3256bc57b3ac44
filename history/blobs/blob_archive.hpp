#pragma once

// The ZIP form of one blob: an archive with the single entry "o", Deflate level 6, dated
// 1980-01-01 00:00 (DOS date 0x0021, time 0), recorded as a Unix regular file with mode 0644,
// no ZIP64, no encryption.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::history {

// The archive bytes holding `content`, or the ZIP writer's text.
Result<std::string> encode_blob_archive(std::string_view content);

// Encodes the archives of a large content written again and again with small changes (a full
// manifest), and digests it as sha256_hex does, doing again only the work the change needs.
//
// The Deflate data is made of runs of the content, each compressed on its own from a fresh state
// and finished with a full flush, so that a run's bytes depend on its content only; the final
// empty block that zlib writes to end a stream follows the last run. Runs are cut at the given
// boundaries (the entries' starts) as gzip's and zstd's "rsyncable" modes restart at content
// boundaries: whether a run ends at a boundary is decided by the bytes before it (once the run
// holds kMinRunBytes, and always past kMaxRunBytes), so that the entries an edit leaves alone
// are cut alike before and after it; without boundaries runs are cut every kRunBytes. Each
// run's Deflate bytes and CRC-32 are kept: a run whose bytes were a run of the content before
// is taken again, the others are compressed, and the CRC of the whole is joined from the runs'
// with crc32_combine. Only zlib's public interface is used: the archive's bytes are whatever
// this zlib writes for the runs and may differ from what a one-shot compressor writes for the
// same content, but the archive holds the same content and reads as any other. Content under
// 2 * kRunBytes is handed to encode_blob_archive.
//
// The digest keeps the hash state at every kDigestMarkInterval bytes of the content it digested
// last and takes content that begins as that content did up at the last mark before the first
// byte that differs. Used from one thread at a time.
class RunBlobEncoder {
 public:
  static constexpr std::size_t kRunBytes = std::size_t{16} << 10;
  static constexpr std::size_t kMinRunBytes = kRunBytes / 8;
  static constexpr std::size_t kMaxRunBytes = 4 * kRunBytes;
  static constexpr std::size_t kDigestMarkInterval = std::size_t{16} << 10;

  RunBlobEncoder();
  ~RunBlobEncoder();
  RunBlobEncoder(const RunBlobEncoder&) = delete;
  RunBlobEncoder& operator=(const RunBlobEncoder&) = delete;

  // `boundaries`: ascending content offsets where a run may end (none: every kRunBytes).
  Result<std::string> archive(std::string_view content, std::span<const std::size_t> boundaries = {});
  std::string sha256_hex(std::string_view content);
  // The runs of the last archive call, and how many of them it compressed (both 0 when the
  // content went to the plain function).
  std::size_t last_archive_runs() const { return runs_.size(); }
  std::size_t last_archive_runs_compressed() const { return runs_compressed_; }
  // How many content bytes the last digest took up again from a mark (0: from the start).
  std::size_t last_digest_resumed_at() const { return digest_resumed_at_; }

 private:
  struct Run {
    std::size_t begin = 0;  // in the content
    std::size_t size = 0;
    std::uint32_t crc = 0;
    std::shared_ptr<const std::string> deflated;  // shared by equal runs
  };
  // Where the runs of `content` end, the last at its end.
  static std::vector<std::size_t> run_ends(std::string_view content, std::span<const std::size_t> boundaries);
  struct Compressor;
  struct DigestMark;
  std::unique_ptr<Compressor> compressor_;
  std::string content_;  // the content of runs_
  std::vector<Run> runs_;
  std::size_t runs_compressed_ = 0;
  std::string digested_content_;
  std::vector<std::unique_ptr<DigestMark>> digest_marks_;
  std::size_t digest_resumed_at_ = 0;
};

// The data of the archive's first entry, whatever its name, decompressed and CRC-checked; the
// ZIP reader's text on failure. The bound is the content's absolute size, the one the writer
// keeps too: an entry that declares more than `max_content_bytes` is refused before anything
// is inflated, and data that grows past it while it is read is refused then. How far the
// content inflates from its archive is no ground for refusal: a long run of one word, or a
// board of many placements, compresses far and is still what the writer wrote. An entry that
// holds more than it declares is refused too, with `*misdeclared` set when given.
Result<std::string> decode_blob_archive(const std::string& bytes, std::uint64_t max_content_bytes,
                                        bool* misdeclared = nullptr);

}  // namespace norvi::history
