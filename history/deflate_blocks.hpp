#pragma once

// Raw Deflate data taken apart into its blocks and their symbols, and blocks of symbols put
// back together bit for bit as zlib's compressor (level 6, memory level 9, default strategy)
// encodes them, so that a stream whose symbols are known can be written again from the block
// where they begin to differ without parsing the content anew.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvi::history {

// One symbol of a Deflate block: a literal byte (distance 0, `value` the byte) or a match
// (`distance` 1 to 32768 back, `value` its length less 3).
struct DeflateSymbol {
  std::uint16_t distance = 0;
  std::uint16_t value = 0;

  std::size_t length() const { return distance == 0 ? 1 : std::size_t{value} + 3; }
  bool operator==(const DeflateSymbol&) const = default;
};

// Where a block of a stream begins, in bits from the stream's first byte, and its first symbol
// and content byte.
struct DeflateBlockStart {
  std::size_t bit = 0;
  std::size_t symbol = 0;
  std::size_t content = 0;
};

// The codes a block's symbols are written with: fixed (`type` 1) or dynamic (`type` 2, with
// `lengths` the code lengths of the 286 literal/length symbols and then of the 30 distances);
// `type` 0 for codes not known. Symbols written with equal codes take the same bits.
struct DeflateBlockCodes {
  std::uint8_t type = 0;
  std::array<std::uint8_t, 286 + 30> lengths{};
  bool operator==(const DeflateBlockCodes&) const = default;
};

// Where the code of a symbol (by its place among the symbols of a stream) begins, in bits.
struct DeflateSymbolStart {
  std::size_t symbol = 0;
  std::size_t bit = 0;
};

// Reading and writing note where every symbol whose place is a multiple of this begins.
inline constexpr std::size_t kDeflateStartSpacing = 64;

// What decode_deflate_symbols read: the symbols in order, the content offset of each, and the
// blocks holding them with their codes (the block that ends the read has no entry: `end_bit` is
// where it would begin), and where every kDeflateStartSpacing-th symbol begins. `stored` is set
// when a block of stored bytes was met (its symbols cannot be known).
struct DecodedDeflate {
  std::vector<DeflateSymbol> symbols;
  std::vector<std::uint32_t> offsets;
  std::vector<DeflateBlockStart> blocks;
  std::vector<DeflateBlockCodes> codes;  // one for each block
  std::vector<DeflateSymbolStart> starts;
  std::size_t end_bit = 0;
  bool final_seen = false;
  bool stored = false;
};

// Reads blocks from `start_bit` of `data`, the first symbol standing for content offset
// `content_offset`, until the final block ends, or until an empty stored block (the mark a
// sync flush leaves) when `until_sync` is set. None for data that is not Deflate.
std::optional<DecodedDeflate> decode_deflate_symbols(std::string_view data, std::size_t start_bit,
                                                     std::size_t content_offset, bool until_sync);

// Bits written least significant first, as Deflate packs them.
class DeflateBitWriter {
 public:
  // Continues after the first `bits` bits of `prefix`, writing into `buffer` (whose room is reused).
  DeflateBitWriter(std::string_view prefix, std::size_t bits, std::string buffer = {});
  void put(std::uint32_t value, unsigned count);
  // Puts the bits [from, to) of `data`.
  void copy(std::string_view data, std::size_t from, std::size_t to);
  std::size_t bit_count() const { return used_ * 8 + pending_bits_; }
  // The bytes, the last one padded with zero bits.
  std::string finish();

 private:
  std::string out_;  // the first `used_` bytes written, room after them
  std::size_t used_ = 0;
  std::uint64_t pending_ = 0;
  unsigned pending_bits_ = 0;
};

// Bits of an earlier stream that stand for a run of a block's symbols: `starts` (at least two,
// numbered as the earlier stream's symbols) are where symbols of `data` began, the first of them
// being the block's symbol `first` (by its place in the stream being written), and the symbols
// from the first of them to the last (that one left out) were written with `codes`.
struct DeflateKeptBits {
  std::string_view data;
  const DeflateBlockCodes* codes = nullptr;
  std::size_t first = 0;
  const DeflateSymbolStart* starts = nullptr;
  std::size_t start_count = 0;
};

// How often each literal/length code (the first 286) and distance code (the last 30) stands in
// some symbols.
using DeflateCodeCounts = std::array<std::uint32_t, 286 + 30>;

// Adds the codes of `count` symbols to `counts`, or takes them away.
void count_deflate_codes(const DeflateSymbol* symbols, std::size_t count, DeflateCodeCounts& counts,
                         bool take_away = false);

// What encode_deflate_block is told and tells besides the block's bits, when asked.
struct DeflateBlockTrace {
  std::size_t first_symbol = 0;  // the place of the block's first symbol in the stream
  // Runs of bits to take again if the block's codes are theirs, in the order of their symbols.
  const DeflateKeptBits* kept = nullptr;
  std::size_t kept_count = 0;
  // Gets where every kDeflateStartSpacing-th symbol and each kept start begins, in order.
  std::vector<DeflateSymbolStart>* starts = nullptr;
  // The counts of the block's codes when known (else they are counted), and what they are.
  const DeflateCodeCounts* counted = nullptr;
  DeflateCodeCounts counts{};
  DeflateBlockCodes codes;  // the block's codes
  bool kept_taken = false;  // whether kept bits were taken
};

// Encodes one block of symbols as zlib's compressor does (fixed or dynamic codes, whichever it
// would take); false, with nothing written, when zlib would store the block's bytes instead
// (`content_bytes` is the content the block stands for). With `trace->kept` for runs of the
// block's symbols, those whose codes are the block's are copied rather than written anew (the
// same bits).
bool encode_deflate_block(DeflateBitWriter& out, const DeflateSymbol* symbols, std::size_t count,
                          std::size_t content_bytes, bool last, DeflateBlockTrace* trace = nullptr);

// Symbols per block in zlib's compressor at memory level 9: a block ends when it holds this many.
inline constexpr std::size_t kDeflateBlockSymbols = 32767;

}  // namespace norvi::history
