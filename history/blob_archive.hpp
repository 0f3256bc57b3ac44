#pragma once

// The ZIP form of one blob: an archive with the single entry "o", Deflate level 6, dated
// 1980-01-01 00:00 (DOS date 0x0021, time 0), recorded as a Unix regular file with mode 0644,
// no ZIP64, no encryption.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::history {

struct DecodedDeflate;

// The archive bytes holding `content`, or the ZIP writer's text.
Result<std::string> encode_blob_archive(std::string_view content);

// Encodes archives byte for byte as encode_blob_archive does, and digests content as
// sha256_hex does, keeping the Deflate and digest states at every kMarkInterval bytes of the
// content it encoded (and of the content it digested) last. Content that begins as that content
// did is taken up at the last mark before the first byte that differs. The Deflate symbols of
// the content encoded last are kept too: content of the same size whose changed bytes lie well
// before its end is compressed from the mark only until the compressor's choices are those it
// made for the content before (one window past the last changed byte), and the blocks from the
// first that differs are written again from the symbols, as the compressor writes them (a block
// whose codes come out as those of the block before that held most of its symbols takes their
// bits again rather than writing them one by one). Small content is handed to the plain
// functions. Used from one thread at a time.
class ResumableBlobEncoder {
 public:
  static constexpr std::size_t kMarkInterval = std::size_t{16} << 10;

  ResumableBlobEncoder();
  ~ResumableBlobEncoder();
  ResumableBlobEncoder(const ResumableBlobEncoder&) = delete;
  ResumableBlobEncoder& operator=(const ResumableBlobEncoder&) = delete;

  Result<std::string> archive(std::string_view content);
  std::string sha256_hex(std::string_view content);
  // How many content bytes the last call of each kind took up again from a mark (0: from the start).
  std::size_t last_archive_resumed_at() const { return archive_resumed_at_; }
  std::size_t last_digest_resumed_at() const { return digest_resumed_at_; }
  // Up to which content byte the last archive call ran the compressor (the content's size when
  // it ran to the end).
  std::size_t last_archive_compressed_to() const { return archive_compressed_to_; }
  // How many of the blocks the last archive call wrote again from the symbols took most of their
  // bits from the data before (their codes being the same).
  std::size_t last_archive_blocks_bits_taken() const { return blocks_bits_taken_; }

 private:
  struct DeflateMark;
  struct DigestMark;
  struct Symbols;
  // The compressor run from `from` (none: from the start) over content[.., end), finished at the
  // end of the content or flushed before `end`; keeps the marks it passes.
  // `emitted` gets the bytes given out by each mark kept.
  Result<std::string> compress_from(DeflateMark* from, std::string_view content, std::size_t end,
                                    std::vector<std::unique_ptr<DeflateMark>>& marks,
                                    std::vector<std::size_t>& emitted);
  // Gives each mark the block it was in, from the symbols read out of the data given out after
  // `emitted` bytes at each: a block ends whole, so the one being filled begins within the bits
  // not yet given out (at most 16). False when a mark's block is not found.
  static bool place_marks(std::vector<std::unique_ptr<DeflateMark>>& marks, const std::vector<std::size_t>& emitted,
                          const DecodedDeflate& decoded);
  Result<std::string> archive_afresh(std::string_view content);
  std::optional<std::string> archive_again(std::string_view content);
  std::string deflated_content_;
  std::string deflated_;  // the raw Deflate data of deflated_content_
  std::string spare_;     // room for the next one
  std::vector<std::unique_ptr<DeflateMark>> deflate_marks_;
  std::unique_ptr<Symbols> symbols_;  // the symbols of deflated_, when known
  std::string digested_content_;
  std::vector<std::unique_ptr<DigestMark>> digest_marks_;
  std::size_t archive_resumed_at_ = 0;
  std::size_t archive_compressed_to_ = 0;
  std::size_t digest_resumed_at_ = 0;
  std::size_t blocks_bits_taken_ = 0;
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
