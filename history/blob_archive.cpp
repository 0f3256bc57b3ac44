#include "history/blob_archive.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "history/deflate_blocks.hpp"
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
  std::size_t offset = 0;  // content bytes taken in
  z_stream stream{};
  bool live = false;
  // Where the block the compressor was filling begins: in bits into the data it gives out from
  // here on, and in the content.
  std::size_t skip_bits = 0;
  std::size_t block_content = 0;
  ~DeflateMark() {
    if (live) deflateEnd(&stream);
  }
};

struct ResumableBlobEncoder::Symbols {
  std::vector<DeflateSymbol> symbols;
  std::vector<std::uint32_t> offsets;  // the content offset of each symbol
  // Where each block begins, and its codes; block k holds the symbols from k * kDeflateBlockSymbols on.
  std::vector<std::size_t> block_bits;
  std::vector<DeflateBlockCodes> block_codes;
  // How often each code stands in each block, where known (blocks read from the compressor's
  // data are counted when they are written again).
  std::vector<std::optional<DeflateCodeCounts>> block_counts;
  // Where every kDeflateStartSpacing-th symbol begins (and some more), in order.
  std::vector<DeflateSymbolStart> starts;
};

struct ResumableBlobEncoder::DigestMark {
  std::size_t offset = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~DigestMark() { EVP_MD_CTX_free(context); }
};

namespace {

// The farthest back the compressor looks for a match (its window less its lookahead): past this
// many bytes after the last changed byte it makes the choices it made for the content before.
constexpr std::size_t kMatchReach = 32768 - 262;
// Content the compressor reads past a symbol before choosing it.
constexpr std::size_t kLookahead = 262;
// Content compressed past the point from which the symbols before are taken again, so that the
// symbols up to it were chosen as if the content went on.
constexpr std::size_t kSettle = 4 * kLookahead;

std::uint32_t content_crc(std::string_view content) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// The blocks' first symbols follow one another kDeflateBlockSymbols apart, the last block
// holding the rest (as the compressor at memory level 9 cuts them).
bool blocks_evenly_cut(const DecodedDeflate& decoded) {
  for (std::size_t k = 0; k < decoded.blocks.size(); ++k) {
    if (decoded.blocks[k].symbol != k * kDeflateBlockSymbols) return false;
  }
  return !decoded.blocks.empty();
}

}  // namespace

ResumableBlobEncoder::ResumableBlobEncoder() = default;
ResumableBlobEncoder::~ResumableBlobEncoder() = default;

Result<std::string> ResumableBlobEncoder::compress_from(DeflateMark* from, std::string_view content,
                                                        std::size_t end,
                                                        std::vector<std::unique_ptr<DeflateMark>>& marks,
                                                        std::vector<std::size_t>& emitted) {
  DeflateMark start;
  z_stream& z = start.stream;
  if (from != nullptr) {
    if (deflateCopy(&z, &from->stream) != Z_OK) return make_error("cannot copy the Deflate state");
    start.offset = from->offset;
  } else if (deflateInit2(&z, static_cast<int>(kDeflateLevel), Z_DEFLATED, kWindowBits, kMemLevel,
                          Z_DEFAULT_STRATEGY) != Z_OK) {
    return make_error("cannot start Deflate");
  }
  start.live = true;
  std::string out;
  std::size_t offset = start.offset;
  unsigned char buffer[16 * 1024];
  for (;;) {
    const std::size_t next = std::min(end, (offset / kMarkInterval + 1) * kMarkInterval);
    const bool last = next == end;
    const int flush = !last ? Z_NO_FLUSH : end == content.size() ? Z_FINISH : Z_SYNC_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + offset));
    z.avail_in = static_cast<uInt>(next - offset);
    // Until the input is taken in (and, at the end, the stream finished or flushed) and the output drained.
    for (;;) {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      const int result = deflate(&z, flush);
      if (result == Z_STREAM_ERROR) return make_error("Deflate failed");
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
      if (flush == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    }
    offset = next;
    if (last) break;
    auto mark = std::make_unique<DeflateMark>();
    if (deflateCopy(&mark->stream, &z) == Z_OK) {
      mark->live = true;
      mark->offset = offset;
      marks.push_back(std::move(mark));
      emitted.push_back(out.size());
    }
  }
  return out;
}

Result<std::string> ResumableBlobEncoder::archive_afresh(std::string_view content) {
  deflate_marks_.clear();
  symbols_.reset();
  std::vector<std::size_t> emitted;
  auto deflated = compress_from(nullptr, content, content.size(), deflate_marks_, emitted);
  if (!deflated) {
    deflate_marks_.clear();
    deflated_content_.clear();
    return deflated.error();
  }
  deflated_content_.assign(content.data(), content.size());
  deflated_ = std::move(deflated).value();
  auto decoded = decode_deflate_symbols(deflated_, 0, 0, false);
  if (decoded && decoded->final_seen && !decoded->stored && blocks_evenly_cut(*decoded) &&
      place_marks(deflate_marks_, emitted, *decoded)) {
    auto symbols = std::make_unique<Symbols>();
    symbols->symbols = std::move(decoded->symbols);
    symbols->offsets = std::move(decoded->offsets);
    for (const auto& block : decoded->blocks) symbols->block_bits.push_back(block.bit);
    symbols->block_codes = std::move(decoded->codes);
    symbols->block_counts.resize(symbols->block_codes.size());
    symbols->starts = std::move(decoded->starts);
    symbols_ = std::move(symbols);
  }
  auto wrapped = wrap_deflated(deflated_, content_crc(content), content.size());
  if (!wrapped) return encode_blob_archive(content);
  return std::move(*wrapped);
}

std::optional<std::string> ResumableBlobEncoder::archive_again(std::string_view content) {
  const std::size_t same = first_difference(content, deflated_content_);
  // The last mark at or before the first difference: its state depends on the content before it only.
  const auto after = std::upper_bound(deflate_marks_.begin(), deflate_marks_.end(), same,
                                      [](std::size_t at, const auto& mark) { return at < mark->offset; });
  // None: from the start of the content, where the compressor's block begins too.
  DeflateMark* from = after == deflate_marks_.begin() ? nullptr : std::prev(after)->get();
  const std::size_t from_offset = from != nullptr ? from->offset : 0;
  const std::size_t from_bits = from != nullptr ? from->skip_bits : 0;
  const std::size_t from_block = from != nullptr ? from->block_content : 0;
  const std::size_t size = content.size();
  // Where the compressor may stop: one match reach past the last changed byte, and some settling.
  std::size_t end = size;
  std::size_t changed_to = size;  // one past the last changed byte
  if (size == deflated_content_.size() && same < size) {
    changed_to = size;
    while (changed_to > same && content[changed_to - 1] == deflated_content_[changed_to - 1]) --changed_to;
    if (changed_to + kMatchReach + 2 * kSettle < size) end = changed_to + kMatchReach + kSettle;
  }
  const Symbols& old = *symbols_;
  for (;;) {
    std::vector<std::unique_ptr<DeflateMark>> marks;
    std::vector<std::size_t> emitted;
    auto out = compress_from(from, content, end, marks, emitted);
    if (!out) return std::nullopt;
    auto decoded = decode_deflate_symbols(*out, from_bits, from_block, end < size);
    if (!decoded || decoded->stored || (end == size) != decoded->final_seen || !place_marks(marks, emitted, *decoded)) {
      return std::nullopt;
    }
    // The symbols read from a little before the mark on: those before its place came with its
    // state and are the ones kept.
    const std::size_t from_content = from_offset > kSettle ? from_offset - kSettle : 0;
    const std::size_t first =
        std::lower_bound(decoded->offsets.begin(), decoded->offsets.end(), from_content) - decoded->offsets.begin();
    if (first == decoded->offsets.size()) return std::nullopt;
    const auto kept_end = std::lower_bound(old.offsets.begin(), old.offsets.end(), decoded->offsets[first]);
    if (kept_end == old.offsets.end() || *kept_end != decoded->offsets[first]) return std::nullopt;
    const std::size_t kept = static_cast<std::size_t>(kept_end - old.offsets.begin());
    // With the compressor stopped early: the first match ending past the reach of the changed
    // bytes where a match of the symbols before ends too; from there on the compressor makes
    // the choices it made before.
    std::size_t taken_to = decoded->symbols.size();  // decoded symbols taken
    std::size_t rejoined = old.symbols.size();       // old symbols taken again from here
    if (end < size) {
      bool found = false;
      for (std::size_t i = first; i < decoded->symbols.size() && !found; ++i) {
        const DeflateSymbol& symbol = decoded->symbols[i];
        const std::size_t ends = decoded->offsets[i] + symbol.length();
        if (decoded->offsets[i] + 1 + kLookahead > end) break;
        if (symbol.distance == 0 || ends < changed_to + kMatchReach) continue;
        const auto at = std::lower_bound(old.offsets.begin(), old.offsets.end(), ends);
        if (at == old.offsets.end() || *at != ends || at == old.offsets.begin()) continue;
        const std::size_t j = static_cast<std::size_t>(at - old.offsets.begin());
        if (old.symbols[j - 1].distance == 0 || old.offsets[j - 1] + old.symbols[j - 1].length() != ends) continue;
        taken_to = i + 1;
        rejoined = j;
        found = true;
      }
      if (!found) {
        end = size;
        continue;
      }
    }
    // The symbols from `kept` up to `rejoined` give way to the decoded ones, in place.
    Symbols& next = *symbols_;
    const std::size_t taken = taken_to - first;
    std::size_t differs = kept;
    while (differs - kept < taken && differs < rejoined &&
           decoded->symbols[first + differs - kept] == next.symbols[differs] &&
           decoded->offsets[first + differs - kept] == next.offsets[differs]) {
      ++differs;
    }
    const std::size_t total = next.symbols.size() - (rejoined - kept) + taken;
    // Whether a stream of a whole number of full blocks ends with an empty block depends on how
    // its last symbol was chosen, which the symbols do not tell.
    if (total % kDeflateBlockSymbols == 0) return std::nullopt;
    const std::size_t first_block = std::min(differs, total - 1) / kDeflateBlockSymbols;
    if (first_block >= next.block_bits.size()) return std::nullopt;
    auto splice = [&](auto& into, const auto& from_decoded) {
      const auto at = into.begin() + static_cast<std::ptrdiff_t>(kept);
      const auto source = from_decoded.begin() + static_cast<std::ptrdiff_t>(first);
      const std::size_t replaced = rejoined - kept;
      const std::size_t common = std::min(replaced, taken);
      std::copy(source, source + static_cast<std::ptrdiff_t>(common), at);
      if (taken > replaced) {
        into.insert(at + static_cast<std::ptrdiff_t>(common), source + static_cast<std::ptrdiff_t>(common),
                    source + static_cast<std::ptrdiff_t>(taken));
      } else {
        into.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(replaced));
      }
    };
    // The symbols before `differs` are the ones before in the same places, and those from
    // `tail` on the ones before from `tail + shift` on: where a block holds runs of those, the
    // bits they were written with are taken again if its codes are those of the block before
    // that held them.
    const std::size_t old_total = next.symbols.size();
    const std::size_t tail = kept + taken;
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(rejoined) - static_cast<std::ptrdiff_t>(tail);
    std::vector<DeflateSymbolStart> old_starts = std::move(next.starts);
    std::vector<DeflateBlockCodes> old_codes = std::move(next.block_codes);
    std::vector<std::optional<DeflateCodeCounts>> old_counts = std::move(next.block_counts);
    // The symbols before that give way, so that a block's counts can be had from those before.
    const std::vector<DeflateSymbol> replaced(next.symbols.begin() + static_cast<std::ptrdiff_t>(kept),
                                              next.symbols.begin() + static_cast<std::ptrdiff_t>(rejoined));
    // From here on the kept symbols are changed: a failure below forgets them.
    splice(next.symbols, decoded->symbols);
    splice(next.offsets, decoded->offsets);
    DeflateBitWriter writer(deflated_, next.block_bits[first_block], std::move(spare_));
    next.block_bits.resize(first_block);
    next.block_codes.assign(old_codes.begin(), old_codes.begin() + static_cast<std::ptrdiff_t>(first_block));
    next.block_counts.assign(old_counts.begin(), old_counts.begin() + static_cast<std::ptrdiff_t>(first_block));
    // Adds the codes of the symbols before [from, to) to `counts`, or takes them away.
    const auto count_old = [&](std::size_t from, std::size_t to, DeflateCodeCounts& counts, bool take_away) {
      const auto part = [&](const DeflateSymbol* symbols, std::size_t first_place, std::size_t lo, std::size_t hi) {
        if (lo < hi) count_deflate_codes(symbols + (lo - first_place), hi - lo, counts, take_away);
      };
      const auto moved = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(rejoined) - shift);
      part(next.symbols.data(), 0, from, std::min(to, kept));
      part(replaced.data(), kept, std::max(from, kept), std::min(to, rejoined));
      part(next.symbols.data() + moved, rejoined, std::max(from, rejoined), to);
    };
    const std::size_t first_symbol = first_block * kDeflateBlockSymbols;
    const auto by_symbol = [](const DeflateSymbolStart& s, std::size_t at) { return s.symbol < at; };
    next.starts.assign(old_starts.begin(),
                       std::lower_bound(old_starts.begin(), old_starts.end(), first_symbol, by_symbol));
    // The bits of the symbols [from, to), the ones before `by` places further on, that the block
    // before numbered `old_block` holds: from the first start noted among them to the last.
    const auto kept_run = [&](std::size_t from, std::size_t to, std::ptrdiff_t by, std::size_t old_block,
                              DeflateKeptBits& bits) {
      const auto old_place = [by](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + by);
      };
      const std::size_t block_begin = old_block * kDeflateBlockSymbols;
      const std::size_t block_end = std::min(old_total, block_begin + kDeflateBlockSymbols);
      const auto first_start =
          std::lower_bound(old_starts.begin(), old_starts.end(), std::max(old_place(from), block_begin), by_symbol);
      const auto end_start =
          std::lower_bound(first_start, old_starts.end(), std::min(old_place(to) + 1, block_end), by_symbol);
      if (old_block >= old_codes.size() || end_start - first_start < 2) return false;
      bits.data = deflated_;
      bits.codes = &old_codes[old_block];
      bits.first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first_start->symbol) - by);
      bits.starts = &*first_start;
      bits.start_count = static_cast<std::size_t>(end_start - first_start);
      return true;
    };
    blocks_bits_taken_ = 0;
    for (std::size_t begin = first_symbol; begin < total; begin += kDeflateBlockSymbols) {
      const std::size_t stop = std::min(total, begin + kDeflateBlockSymbols);
      const std::size_t content_bytes = (stop < total ? next.offsets[stop] : size) - next.offsets[begin];
      DeflateBlockTrace trace;
      trace.first_symbol = begin;
      trace.starts = &next.starts;
      std::array<DeflateKeptBits, 2> runs;
      if (begin < differs && kept_run(begin, std::min(differs, stop), 0, begin / kDeflateBlockSymbols,
                                      runs[trace.kept_count])) {
        ++trace.kept_count;
      }
      if (rejoined < old_total && tail < stop) {
        const std::size_t from = std::max(begin, tail);
        // The block before that held the middle of them.
        const std::size_t middle = static_cast<std::size_t>(static_cast<std::ptrdiff_t>((from + stop) / 2) + shift);
        if (kept_run(from, stop, shift, middle / kDeflateBlockSymbols, runs[trace.kept_count])) ++trace.kept_count;
      }
      trace.kept = runs.data();
      // The counts of the block before that held the longest run, less what it held besides the
      // run, and what this block holds besides it: when that is little.
      DeflateCodeCounts counts;
      for (std::size_t r = 0; r < trace.kept_count; ++r) {
        const DeflateKeptBits& run = runs[r];
        const std::size_t old_first = run.starts[0].symbol;
        const std::size_t old_last = run.starts[run.start_count - 1].symbol;
        const std::size_t length = old_last - old_first;
        const std::size_t old_block = old_first / kDeflateBlockSymbols;
        if (old_block >= old_counts.size() || !old_counts[old_block] || 4 * length < 3 * (stop - begin)) continue;
        const std::size_t block_begin = old_block * kDeflateBlockSymbols;
        const std::size_t block_end = std::min(old_total, block_begin + kDeflateBlockSymbols);
        counts = *old_counts[old_block];
        count_old(block_begin, old_first, counts, true);
        count_old(old_last, block_end, counts, true);
        count_deflate_codes(next.symbols.data() + begin, run.first - begin, counts);
        count_deflate_codes(next.symbols.data() + run.first + length, stop - run.first - length, counts);
        trace.counted = &counts;
        break;
      }
      next.block_bits.push_back(writer.bit_count());
      if (!encode_deflate_block(writer, next.symbols.data() + begin, stop - begin, content_bytes, stop == total,
                                &trace)) {
        symbols_.reset();
        return std::nullopt;
      }
      next.block_codes.push_back(trace.codes);
      next.block_counts.emplace_back(trace.counts);
      if (trace.kept_taken) ++blocks_bits_taken_;
    }
    // The marks passed replace those kept from where the compressor began to where it stopped.
    std::vector<std::unique_ptr<DeflateMark>> kept_marks;
    kept_marks.reserve(deflate_marks_.size() + marks.size());
    for (auto& mark : deflate_marks_) {
      if (mark->offset <= from_offset) kept_marks.push_back(std::move(mark));
    }
    for (auto& mark : marks) kept_marks.push_back(std::move(mark));
    for (auto& mark : deflate_marks_) {
      if (mark && mark->offset > end) kept_marks.push_back(std::move(mark));
    }
    archive_resumed_at_ = from_offset;
    archive_compressed_to_ = end;
    deflate_marks_ = std::move(kept_marks);
    spare_ = std::move(deflated_);
    deflated_ = writer.finish();
    deflated_content_.assign(content.data(), content.size());
    return wrap_deflated(deflated_, content_crc(content), content.size());
  }
}

bool ResumableBlobEncoder::place_marks(std::vector<std::unique_ptr<DeflateMark>>& marks,
                                       const std::vector<std::size_t>& emitted, const DecodedDeflate& decoded) {
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const std::size_t bits = emitted[k] * 8;
    const auto block = std::lower_bound(decoded.blocks.begin(), decoded.blocks.end(), bits,
                                        [](const DeflateBlockStart& b, std::size_t at) { return b.bit < at; });
    if (block == decoded.blocks.end() || block->bit > bits + 16) return false;
    marks[k]->skip_bits = block->bit - bits;
    marks[k]->block_content = block->content;
  }
  return true;
}

Result<std::string> ResumableBlobEncoder::archive(std::string_view content) {
  archive_resumed_at_ = 0;
  archive_compressed_to_ = content.size();
  blocks_bits_taken_ = 0;
  if (content.size() < 2 * kMarkInterval || content.size() > UINT_MAX) return encode_blob_archive(content);
  if (symbols_ != nullptr) {
    if (auto again = archive_again(content)) return std::move(*again);
    archive_resumed_at_ = 0;
    blocks_bits_taken_ = 0;
    archive_compressed_to_ = content.size();
  }
  return archive_afresh(content);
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
                                        bool* misdeclared) {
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
      if (misdeclared != nullptr) *misdeclared = true;
      return make_error(fmt::format("blob entry holds more than the {} bytes it declares", stat.size));
    }
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace norvi::history
