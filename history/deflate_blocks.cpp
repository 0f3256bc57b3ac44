/*
 * Writes rows of literals and matches as Deflate blocks and reads such blocks back into rows.
 * Encoding counts the codes, builds Huffman trees from the counts, picks the shorter of fixed and
 * own codes and sends the result through DeflateBitWriter. A trace lets the encoder copy bits kept
 * from a stream with the same codes instead of coding those symbols again. Decoding goes through
 * BitReader and Decoder and notes blocks, codes and symbol starts along the way. Both directions
 * share one set of constant tables, built at first use. Bits are packed from the least significant
 * end, so Huffman codes are held in reversed order.
 */
#include "history/deflate_blocks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace norvi::history {

namespace {

// The Deflate format's codes: literal/length, distance and code length alphabets, their longest
// codes and extra bits, and the order the code length codes are sent in.
constexpr int kMaxBits = 15;
// The lengths of these codes are themselves sent in 3 bits, which hold no more than 7.
constexpr int kMaxBlBits = 7;
constexpr int kEndBlock = 256;
constexpr int kLiterals = 256;
constexpr int kLengthCodes = 29;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;  // 286
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
// A tree of n leaves has 2n - 1 nodes, so 286 leaves need 571. The heap is used from place 1, and
// its place 0 stays free.
constexpr int kHeapSize = 2 * kLCodes + 1;
constexpr int kRep3To6 = 16;
constexpr int kRepZero3To10 = 17;
constexpr int kRepZero11To138 = 18;

// The last code has no extra bits because it stands for the single longest match, 258 bytes.
constexpr std::array<int, kLengthCodes> kExtraLengthBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, kDCodes> kExtraDistanceBits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, kBlCodes> kExtraBlBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// Lengths that are seldom used come last, so the encoder can leave a tail of zeros unsent.
constexpr std::array<int, kBlCodes> kBlOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Turns a code round within its length: 110 of length 3 becomes 011. The format sends a code from
// its top bit while put() sends the lowest bit first. The length must be at least 1, and the last
// shift takes back the one shift too many of the loop.
unsigned reverse_bits(unsigned code, int length) {
  unsigned result = 0;
  do {
    result |= code & 1;
    code >>= 1;
    result <<= 1;
  } while (--length > 0);
  return result >> 1;
}

// The code lengths and codes of a tree, and the counts and links used while building it.
struct Tree {
  // Frequencies and parents are kept for inner nodes too, which are numbered after the symbols;
  // hence the heap's size instead of the alphabet's.
  std::array<std::uint32_t, kHeapSize> freq{};
  std::array<std::uint16_t, kHeapSize> code{};
  std::array<std::uint16_t, kHeapSize + 1> len{};  // one more: the guard past the last code
  std::array<std::uint16_t, kHeapSize> dad{};
  int max_code = 0;
};

// Match lengths are looked up less 3 (0 to 255) and distances less 1 (0 to 32767), which is how
// the symbols and the extra bits count them.
struct Tables {
  std::array<std::uint8_t, 256> length_code{};
  std::array<int, kLengthCodes> base_length{};
  std::array<std::uint8_t, 512> dist_code{};
  std::array<int, kDCodes> base_dist{};
  Tree static_l;
  Tree static_d;

  Tables() {
    int length = 0;
    int code = 0;
    for (code = 0; code < kLengthCodes - 1; ++code) {
      base_length[code] = length;
      // Each code covers as many lengths as its extra bits can tell apart. Code 8 has base 8 and
      // one extra bit, so it covers 8 and 9, the match lengths 11 and 12.
      for (int n = 0; n < (1 << kExtraLengthBits[code]); ++n) length_code[length++] = static_cast<std::uint8_t>(code);
    }
    // The loop has filled all 256 places; the last is now given to code 28, so that length 258
    // gets the code without extra bits. That code's base stays 0, which the decoder makes up for.
    length_code[length - 1] = static_cast<std::uint8_t>(code);
    int dist = 0;
    for (code = 0; code < 16; ++code) {
      base_dist[code] = dist;
      for (int n = 0; n < (1 << kExtraDistanceBits[code]); ++n) dist_code[dist++] = static_cast<std::uint8_t>(code);
    }
    // From code 16 on there are at least 7 extra bits, so distances that differ in their low 7
    // bits share a code and the table can go by dist >> 7. The count goes on from 256 >> 7 = 2.
    dist >>= 7;
    for (; code < kDCodes; ++code) {
      base_dist[code] = dist << 7;
      for (int n = 0; n < (1 << (kExtraDistanceBits[code] - 7)); ++n) {
        dist_code[256 + dist++] = static_cast<std::uint8_t>(code);
      }
    }
    std::array<int, kMaxBits + 1> bl_count{};
    int n = 0;
    while (n <= 143) static_l.len[n++] = 8, bl_count[8]++;
    while (n <= 255) static_l.len[n++] = 9, bl_count[9]++;
    while (n <= 279) static_l.len[n++] = 7, bl_count[7]++;
    while (n <= 287) static_l.len[n++] = 8, bl_count[8]++;
    // Covers all 288 symbols, including the two past the last real one: they use up code space,
    // and without them the other codes would come out differently.
    assign_codes(static_l, kLCodes + 1, bl_count);
    for (n = 0; n < kDCodes; ++n) {
      static_d.len[n] = 5;
      static_d.code[n] = static_cast<std::uint16_t>(reverse_bits(static_cast<unsigned>(n), 5));
    }
  }

  // Gives out canonical codes: those of a length are consecutive and follow the shorter ones. With
  // one code of length 1, one of 2 and two of 3, the first codes are 0, 10 and 110. `bl_count[0]`
  // has to be 0, or all codes would shift.
  static void assign_codes(Tree& tree, int max_code, const std::array<int, kMaxBits + 1>& bl_count) {
    std::array<unsigned, kMaxBits + 1> next_code{};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
      code = (code + static_cast<unsigned>(bl_count[bits - 1])) << 1;
      next_code[bits] = code;
    }
    for (int n = 0; n <= max_code; ++n) {
      const int len = tree.len[n];
      if (len == 0) continue;
      tree.code[n] = static_cast<std::uint16_t>(reverse_bits(next_code[len]++, len));
    }
  }

  // Takes the distance less 1. For 300 it reads place 256 + 2, which gives code 16 with base 256.
  int d_code(unsigned dist) const { return dist < 256 ? dist_code[dist] : dist_code[256 + (dist >> 7)]; }
};

const Tables& tables() {
  // A local static is built once even if several threads come first together, and it is constant
  // afterwards.
  static const Tables built;
  return built;
}

// The tree builder of zlib's compressor: the same heap, tie-breaks by depth, length limit and
// cost counts, so that the same frequencies give the same code lengths.
struct TreeBuilder {
  // One array does two jobs: places 1 to heap_len are the heap, and from heap_max upwards lie the
  // nodes already taken out. Merging two nodes into one frees enough room that the parts do not
  // meet.
  std::array<int, kHeapSize> heap{};
  int heap_len = 0;
  int heap_max = 0;
  std::array<std::uint8_t, kHeapSize> depth{};
  std::array<int, kMaxBits + 1> bl_count{};
  // Both sums run on over successive builds with one builder, so that after the third tree they
  // hold the cost of the whole block.
  std::uint64_t opt_len = 0;
  std::uint64_t static_len = 0;

  bool smaller(const Tree& tree, int n, int m) const {
    // At equal frequency the shallower subtree counts as smaller, which keeps the tree low.
    // Changing this comparison would change the code lengths and thus the bytes written.
    return tree.freq[n] < tree.freq[m] || (tree.freq[n] == tree.freq[m] && depth[n] <= depth[m]);
  }

  void down_heap(const Tree& tree, int k) {
    // Moves the node at k down past smaller children (at 2k and 2k + 1) until neither is smaller.
    // It is written once at the end, not swapped at every level.
    const int v = heap[k];
    int j = k << 1;
    while (j <= heap_len) {
      if (j < heap_len && smaller(tree, heap[j + 1], heap[j])) ++j;
      if (smaller(tree, v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
      j <<= 1;
    }
    heap[k] = v;
  }

  // Works from the root down through the nodes build() stored from heap_max on. A parent lies
  // before its children there, so its length is known when theirs is set.
  void bit_lengths(Tree& tree, const Tree* stree, const int* extra, int base, int max_length) {
    const int max_code = tree.max_code;
    int overflow = 0;
    bl_count.fill(0);
    tree.len[heap[heap_max]] = 0;
    int h = heap_max + 1;
    for (; h < kHeapSize; ++h) {
      const int n = heap[h];
      int bits = tree.len[tree.dad[n]] + 1;
      // Nodes too deep are cut to the limit and counted, inner ones included; the counts are put
      // right further down.
      if (bits > max_length) bits = max_length, ++overflow;
      tree.len[n] = static_cast<std::uint16_t>(bits);
      if (n > max_code) continue;
      bl_count[bits]++;
      // Symbols from `base` on carry extra bits, which belong to the cost. Literal/length symbol
      // 265 with base 257 takes extra[8], one bit.
      const int xbits = n >= base ? extra[n - base] : 0;
      const std::uint64_t f = tree.freq[n];
      opt_len += f * static_cast<unsigned>(bits + xbits);
      if (stree != nullptr) static_len += f * static_cast<unsigned>(stree->len[n] + xbits);
    }
    if (overflow == 0) return;
    do {
      // Finds the deepest leaf above the limit, moves it one level down and hangs an overflowing
      // leaf beside it. With limit 7 and a leaf at 6, the count at 6 falls by 1 and that at 7
      // changes by +2 - 1, so the number of codes stays the same.
      int bits = max_length - 1;
      while (bl_count[bits] == 0) --bits;
      bl_count[bits]--;
      bl_count[bits + 1] += 2;
      bl_count[max_length]--;
      overflow -= 2;
    } while (overflow > 0);
    // Hands the corrected lengths out again, the longest first, going through the leaves from the
    // rarest. `h` still stands at the heap's end from the first loop.
    for (int bits = max_length; bits != 0; --bits) {
      int n = bl_count[bits];
      while (n != 0) {
        const int m = heap[--h];
        if (m > max_code) continue;
        if (tree.len[m] != bits) {
          // The difference may be negative, but unsigned sums wrap, so opt_len still comes out
          // right.
          opt_len += (static_cast<std::uint64_t>(bits) - tree.len[m]) * tree.freq[m];
          tree.len[m] = static_cast<std::uint16_t>(bits);
        }
        --n;
      }
    }
  }

  // Fills in lengths, codes and max_code from the frequencies. For frequencies 1, 1 and 2 the
  // first two symbols merge into a node of 2, and the lengths become 2, 2 and 1.
  void build(Tree& tree, const Tree* stree, int elems, const int* extra, int base, int max_length) {
    int max_code = -1;
    heap_len = 0;
    heap_max = kHeapSize;
    for (int n = 0; n < elems; ++n) {
      if (tree.freq[n] != 0) {
        heap[++heap_len] = max_code = n;
        depth[n] = 0;
      } else {
        tree.len[n] = 0;
      }
    }
    // A tree gets at least two codes, so a block without matches has distance codes 0 and 1. Each
    // added symbol will be charged one bit that is not sent, so it is taken off beforehand;
    // opt_len may wrap below 0 here until that charge is added.
    while (heap_len < 2) {
      const int node = heap[++heap_len] = (max_code < 2 ? ++max_code : 0);
      tree.freq[node] = 1;
      depth[node] = 0;
      --opt_len;
      if (stree != nullptr) static_len -= stree->len[node];
    }
    tree.max_code = max_code;
    for (int n = heap_len / 2; n >= 1; --n) down_heap(tree, n);
    // Inner nodes are numbered from `elems`, above any symbol, so a comparison with max_code tells
    // them from leaves.
    int node = elems;
    do {
      const int n = heap[1];
      heap[1] = heap[heap_len--];
      down_heap(tree, 1);
      const int m = heap[1];
      // Stored from the top end downwards, the rarest first. Read upwards from heap_max, the row
      // then starts at the root, the order bit_lengths relies on.
      heap[--heap_max] = n;
      heap[--heap_max] = m;
      tree.freq[node] = tree.freq[n] + tree.freq[m];
      depth[node] = static_cast<std::uint8_t>((depth[n] >= depth[m] ? depth[n] : depth[m]) + 1);
      tree.dad[n] = tree.dad[m] = static_cast<std::uint16_t>(node);
      heap[1] = node++;
      down_heap(tree, 1);
    } while (heap_len >= 2);
    heap[--heap_max] = heap[1];
    // bit_lengths fills bl_count, which assign_codes needs, so the two cannot change places.
    bit_lengths(tree, stree, extra, base, max_length);
    Tables::assign_codes(tree, max_code, bl_count);
  }
};

// Runs over a tree's code lengths as zlib does, counting (into `bl`) or sending the run codes.
template <class Step>
void walk_lengths(const Tree& tree, int max_code, Step step) {
  // A new nonzero length is sent once and then repeated up to 6 times, so its run is at most 7 and
  // pays from 4. Ten lengths of 8 make a run of 7 (one 8 and a repeat of 6) and a run of 3.
  int prevlen = -1;
  int nextlen = tree.len[0];
  int count = 0;
  int max_count = 7;
  int min_count = 4;
  if (nextlen == 0) max_count = 138, min_count = 3;
  for (int n = 0; n <= max_code; ++n) {
    const int curlen = nextlen;
    // Past the last code comes a value no length has, which closes the final run.
    nextlen = n + 1 <= max_code ? tree.len[n + 1] : 0xffff;
    if (++count < max_count && curlen == nextlen) continue;
    step(curlen, prevlen, count, min_count);
    count = 0;
    prevlen = curlen;
    if (nextlen == 0) {
      max_count = 138, min_count = 3;
    } else if (curlen == nextlen) {
      // The run was cut at its maximum and goes on. Its length has been sent already, so the rest
      // can be all repeats.
      max_count = 6, min_count = 3;
    } else {
      max_count = 7, min_count = 4;
    }
  }
}

// Counts exactly the codes that send_tree writes later. The branches of the two must stay alike,
// or a code could be sent that got no length.
void scan_tree(const Tree& tree, int max_code, Tree& bl) {
  walk_lengths(tree, max_code, [&](int curlen, int prevlen, int count, int min_count) {
    if (count < min_count) {
      bl.freq[curlen] += static_cast<std::uint32_t>(count);
    } else if (curlen != 0) {
      if (curlen != prevlen) bl.freq[curlen]++;
      bl.freq[kRep3To6]++;
    } else if (count <= 10) {
      bl.freq[kRepZero3To10]++;
    } else {
      bl.freq[kRepZero11To138]++;
    }
  });
}

void send_code(DeflateBitWriter& out, int c, const Tree& tree) { out.put(tree.code[c], tree.len[c]); }

void send_tree(DeflateBitWriter& out, const Tree& tree, int max_code, const Tree& bl) {
  walk_lengths(tree, max_code, [&](int curlen, int prevlen, int count, int min_count) {
    if (count < min_count) {
      do send_code(out, curlen, bl);
      while (--count != 0);
    } else if (curlen != 0) {
      // A repeat refers to the length before it, so a new one is sent by itself first. A run of
      // seven 8s becomes one 8 and a repeat of 6, sent as 6 - 3 = 3.
      if (curlen != prevlen) {
        send_code(out, curlen, bl);
        --count;
      }
      send_code(out, kRep3To6, bl);
      out.put(static_cast<unsigned>(count - 3), 2);
    } else if (count <= 10) {
      send_code(out, kRepZero3To10, bl);
      out.put(static_cast<unsigned>(count - 3), 3);
    } else {
      send_code(out, kRepZero11To138, bl);
      out.put(static_cast<unsigned>(count - 11), 7);
    }
  });
}

// Writes symbols [from, to) of a block; with `starts`, notes where each whose place in the
// stream (`base` being the block's first) is a multiple of kDeflateStartSpacing begins, but for
// the one at `noted` (noted before).
void write_symbols(DeflateBitWriter& out, const DeflateSymbol* symbols, std::size_t from, std::size_t to,
                   const Tree& ltree, const Tree& dtree, std::size_t base, std::vector<DeflateSymbolStart>* starts,
                   std::size_t noted) {
  const Tables& t = tables();
  for (std::size_t i = from; i < to; ++i) {
    // The place is noted before the symbol is written, so that bit_count() is where its code
    // begins.
    if (starts != nullptr && (base + i) % kDeflateStartSpacing == 0 && i != noted) {
      starts->push_back({base + i, out.bit_count()});
    }
    const DeflateSymbol& s = symbols[i];
    if (s.distance == 0) {
      send_code(out, s.value, ltree);
      continue;
    }
    // A match of 12 bytes at distance 301 has value 9: code 8, symbol 265 and extra bit 9 - 8 = 1.
    // Its distance less 1 is 300: code 16 and 300 - 256 = 44 in 7 extra bits.
    unsigned lc = s.value;
    int code = t.length_code[lc];
    send_code(out, code + kLiterals + 1, ltree);
    if (const int extra = kExtraLengthBits[code]; extra != 0) {
      out.put(lc - static_cast<unsigned>(t.base_length[code]), static_cast<unsigned>(extra));
    }
    unsigned dist = s.distance - 1u;
    code = t.d_code(dist);
    send_code(out, code, dtree);
    if (const int extra = kExtraDistanceBits[code]; extra != 0) {
      out.put(dist - static_cast<unsigned>(t.base_dist[code]), static_cast<unsigned>(extra));
    }
  }
}

// Writes a block's symbols and its end, taking kept bits again where the block's codes are
// theirs and they lie within the block, after what was written before them.
void compress_symbols(DeflateBitWriter& out, const DeflateSymbol* symbols, std::size_t count, const Tree& ltree,
                      const Tree& dtree, DeflateBlockTrace* trace) {
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<DeflateSymbolStart>* starts = trace != nullptr ? trace->starts : nullptr;
  const std::size_t base = trace != nullptr ? trace->first_symbol : 0;
  std::size_t at = 0;          // the next symbol to write
  std::size_t noted = kNone;   // a symbol whose start is noted already
  // The kept stretches are used in the order given. One that begins before the next symbol to
  // write is passed over, as its bits would repeat symbols already sent. Equal codes are required
  // because the same symbols have other bits under other codes.
  for (std::size_t r = 0; trace != nullptr && r < trace->kept_count; ++r) {
    const DeflateKeptBits& kept = trace->kept[r];
    if (kept.start_count < 2 || kept.codes == nullptr || !(*kept.codes == trace->codes) || kept.first < base + at) {
      continue;
    }
    const DeflateSymbolStart& begin = kept.starts[0];
    const DeflateSymbolStart& end = kept.starts[kept.start_count - 1];
    const std::size_t from = kept.first - base;
    // The kept starts number symbols in their own stream, so only their difference is used to find
    // the length of the stretch here.
    const std::size_t to = from + (end.symbol - begin.symbol);
    if (end.symbol <= begin.symbol || end.bit < begin.bit || to > count || (end.bit + 7) / 8 > kept.data.size()) {
      continue;
    }
    // The symbols between the last stretch and this one are coded anew. This must come before
    // `bit` is read, which is where the copy will begin.
    write_symbols(out, symbols, at, from, ltree, dtree, base, starts, noted);
    const std::size_t bit = out.bit_count();
    if (starts != nullptr) {
      // The last start stands for the symbol after the kept ones: noted when the block holds it.
      const std::size_t kept_starts = to < count ? kept.start_count : kept.start_count - 1;
      for (std::size_t k = (from == noted ? 1 : 0); k < kept_starts; ++k) {
        const DeflateSymbolStart& s = kept.starts[k];
        // Moves a kept start into this stream. With a copy beginning at bit 1000, a start 40 bits
        // into the stretch is noted at 1040.
        starts->push_back({base + from + (s.symbol - begin.symbol), bit + (s.bit - begin.bit)});
      }
    }
    out.copy(kept.data, begin.bit, end.bit);
    trace->kept_taken = true;
    at = to;
    // The stretch's last start was noted above for the symbol at `to`, so write_symbols must not
    // note it a second time.
    noted = to;
  }
  write_symbols(out, symbols, at, count, ltree, dtree, base, starts, noted);
  // The end code is written here in every case: kept bits reach at most to the block's last
  // symbol.
  send_code(out, kEndBlock, ltree);
}

}  // namespace

// Takes up a stream after its first `bits` bits. With 19 bits, two bytes are copied and the low 3
// bits of the third wait in `pending_`; the rest of that byte is masked off, as put() would
// otherwise mix it with new bits. `out_` is longer than its content, whose end is `used_`.
DeflateBitWriter::DeflateBitWriter(std::string_view prefix, std::size_t bits, std::string buffer)
    : out_(std::move(buffer)), used_(bits / 8) {
  out_.assign(prefix.data(), used_);
  out_.resize(prefix.size() + (std::size_t{1} << 16));
  if (const unsigned rest = bits % 8; rest != 0) {
    pending_ = static_cast<unsigned char>(prefix[bits / 8]) & ((1u << rest) - 1u);
    pending_bits_ = rest;
  }
}

void DeflateBitWriter::put(std::uint32_t value, unsigned count) {
  // The value must have no bits set above `count`, since it is merged by OR. Fewer than 32 bits
  // are pending between calls, so up to 32 more fit in the 64-bit store.
  pending_ |= static_cast<std::uint64_t>(value) << pending_bits_;
  pending_bits_ += count;
  if (pending_bits_ >= 32) {
    if (used_ + 4 > out_.size()) out_.resize(out_.size() * 2);
    char* at = out_.data() + used_;
    for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<char>((pending_ >> (8 * i)) & 0xff);
    used_ += 4;
    pending_ >>= 32;
    pending_bits_ -= 32;
  }
}

void DeflateBitWriter::copy(std::string_view data, std::size_t from, std::size_t to) {
  static_assert(std::endian::native == std::endian::little, "words are read as little-endian");
  // Moves up to 32 bits a round from any bit offset to any other. Bits 13 to 50 go as 32 bits from
  // byte 1 shifted by 5, then 5 bits from byte 5 shifted by 5.
  while (from < to) {
    const auto count = static_cast<unsigned>(std::min<std::size_t>(32, to - from));
    const std::size_t byte = from / 8;
    std::uint64_t word = 0;
    // Reads fewer than 8 bytes near the end of `data`. After a shift of at most 7, a full word
    // still has 57 bits, more than a round takes.
    std::memcpy(&word, data.data() + byte, std::min<std::size_t>(sizeof word, data.size() - byte));
    word >>= from % 8;
    put(static_cast<std::uint32_t>(word & ((std::uint64_t{1} << count) - 1)), count);
    from += count;
  }
}

std::string DeflateBitWriter::finish() {
  // Cuts off the spare room, then adds the waiting bits, the last byte filled up with zeros: 11
  // bits become two bytes. The buffer is moved out, so this is the writer's last call.
  out_.resize(used_);
  while (pending_bits_ > 0) {
    out_.push_back(static_cast<char>(pending_ & 0xff));
    pending_ >>= 8;
    pending_bits_ = pending_bits_ > 8 ? pending_bits_ - 8 : 0;
  }
  return std::move(out_);
}

// Literals and matches are counted without telling them apart by a branch (a literal counts a
// distance code past the last, left out), into two sets of counts taken in turns so that each
// count does not wait for the one before.
void count_deflate_codes(const DeflateSymbol* symbols, std::size_t count, DeflateCodeCounts& counts,
                         bool take_away) {
  const Tables& t = tables();
  std::array<std::array<std::uint32_t, kLCodes + kDCodes + 1>, 2> sets{};
  auto add = [&](const DeflateSymbol& s, std::size_t set) {
    const bool literal = s.distance == 0;
    // For a literal this wraps to the largest number. The mask at its use brings it back to 32767
    // at most, so the table lookup stays in range although its result is not used.
    const unsigned dist = s.distance - 1u;
    const unsigned match_code = t.length_code[s.value & 0xffu] + kLiterals + 1u;
    sets[set][literal ? s.value & 0xffu : match_code]++;
    sets[set][kLCodes + (literal ? unsigned{kDCodes} : static_cast<unsigned>(t.d_code(dist & 0x7fffu)))]++;
  };
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    add(symbols[i], 0);
    add(symbols[i + 1], 1);
  }
  if (i < count) add(symbols[i], 0);
  for (std::size_t n = 0; n < counts.size(); ++n) {
    const std::uint32_t both = sets[0][n] + sets[1][n];
    // Taking away lets a caller correct earlier counts when symbols drop out. Those symbols must
    // have been counted before, as unsigned counts would wrap. The end code is not counted here;
    // the encoder adds it.
    counts[n] = take_away ? counts[n] - both : counts[n] + both;
  }
}

// Returns false, with nothing written, when storing the content plainly would take no more room;
// the block is then left to the caller.
bool encode_deflate_block(DeflateBitWriter& out, const DeflateSymbol* symbols, std::size_t count,
                          std::size_t content_bytes, bool last, DeflateBlockTrace* trace) {
  const Tables& t = tables();
  Tree ltree;
  Tree dtree;
  Tree bltree;
  DeflateCodeCounts counts{};
  // Counts handed in replace the counting, so they have to be those of exactly these symbols.
  if (trace != nullptr && trace->counted != nullptr) {
    counts = *trace->counted;
  } else {
    count_deflate_codes(symbols, count, counts);
  }
  if (trace != nullptr) trace->counts = counts;
  for (int n = 0; n < kLCodes; ++n) ltree.freq[n] = counts[n];
  for (int n = 0; n < kDCodes; ++n) dtree.freq[n] = counts[kLCodes + n];
  ltree.freq[kEndBlock] = 1;
  TreeBuilder builder;
  // The order is fixed: the third tree codes the lengths of the first two, so both must be built
  // and scanned before it. One builder does all three, as it adds up the cost.
  builder.build(ltree, &t.static_l, kLCodes, kExtraLengthBits.data(), kLiterals + 1, kMaxBits);
  builder.build(dtree, &t.static_d, kDCodes, kExtraDistanceBits.data(), 0, kMaxBits);
  scan_tree(ltree, ltree.max_code, bltree);
  scan_tree(dtree, dtree.max_code, bltree);
  builder.build(bltree, nullptr, kBlCodes, kExtraBlBits.data(), 0, kMaxBlBits);
  int max_blindex = kBlCodes - 1;
  // Drops the unused lengths at the end of the sending order, but keeps at least four, the fewest
  // the 4-bit count can state.
  for (; max_blindex >= 3; --max_blindex) {
    if (bltree.len[kBlOrder[max_blindex]] != 0) break;
  }
  builder.opt_len += 3 * (static_cast<std::uint64_t>(max_blindex) + 1) + 5 + 5 + 4;
  // Adds the 3 header bits and rounds up to bytes: 100 bits give (100 + 3 + 7) >> 3 = 13. On a tie
  // below, the fixed codes win.
  std::uint64_t opt_lenb = (builder.opt_len + 3 + 7) >> 3;
  const std::uint64_t static_lenb = (builder.static_len + 3 + 7) >> 3;
  if (static_lenb <= opt_lenb) opt_lenb = static_lenb;
  if (content_bytes + 4 <= opt_lenb) return false;
  if (trace != nullptr) {
    trace->kept_taken = false;
    // Set before the symbols are written, because compress_symbols compares kept codes with these.
    // For fixed codes the type says enough.
    trace->codes = {};
    if (static_lenb == opt_lenb) {
      trace->codes.type = 1;
    } else {
      trace->codes.type = 2;
      for (int n = 0; n < kLCodes; ++n) trace->codes.lengths[n] = static_cast<std::uint8_t>(ltree.len[n]);
      for (int n = 0; n < kDCodes; ++n) trace->codes.lengths[kLCodes + n] = static_cast<std::uint8_t>(dtree.len[n]);
    }
  }
  if (static_lenb == opt_lenb) {
    // The lowest bit marks the last block and the next two give the type, so a last block with
    // fixed codes starts with the value 3.
    out.put((1u << 1) + (last ? 1u : 0u), 3);
    compress_symbols(out, symbols, count, t.static_l, t.static_d, trace);
  } else {
    out.put((2u << 1) + (last ? 1u : 0u), 3);
    const int lcodes = ltree.max_code + 1;
    const int dcodes = dtree.max_code + 1;
    const int blcodes = max_blindex + 1;
    // The end code, symbol 256, has been used, so there are at least 257 codes and the difference
    // is not negative.
    out.put(static_cast<unsigned>(lcodes - 257), 5);
    out.put(static_cast<unsigned>(dcodes - 1), 5);
    out.put(static_cast<unsigned>(blcodes - 4), 4);
    for (int rank = 0; rank < blcodes; ++rank) out.put(bltree.len[kBlOrder[rank]], 3);
    send_tree(out, ltree, lcodes - 1, bltree);
    send_tree(out, dtree, dcodes - 1, bltree);
    compress_symbols(out, symbols, count, ltree, dtree, trace);
  }
  return true;
}

namespace {

// Reads bits least significant first through a 64-bit buffer. Past the end of the data it yields
// zeros instead of failing, so callers ask has() where that matters.
class BitReader {
 public:
  BitReader(std::string_view data, std::size_t bit) : data_(data), next_(bit / 8) {
    refill();
    skip(static_cast<unsigned>(bit % 8));
  }
  // Whether `count` more bits are there.
  bool has(std::size_t count) const { return count <= count_ + (data_.size() - next_) * 8; }
  std::uint32_t peek(unsigned count) {
    if (count_ < count) refill();
    return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
  }
  // At the end of the data fewer bits may be left than are skipped; the count then stops at 0
  // instead of wrapping.
  void skip(unsigned count) {
    if (count_ < count) refill();
    buffer_ >>= count;
    count_ -= count < count_ ? count : count_;
  }
  std::uint32_t get(unsigned count) {
    const std::uint32_t value = peek(count);
    skip(count);
    return value;
  }
  // Bits loaded less bits unread: with 8 bytes loaded and 61 bits left, the place is bit 3.
  std::size_t bit() const { return next_ * 8 - count_; }
  void align() { skip(count_ % 8); }

 private:
  void refill() {
    // At 56 bits or fewer another whole byte fits, so after a refill at least 57 bits are ready
    // unless the data ends.
    while (count_ <= 56 && next_ < data_.size()) {
      buffer_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[next_++])) << count_;
      count_ += 8;
    }
  }
  std::string_view data_;
  std::size_t next_;
  std::uint64_t buffer_ = 0;
  unsigned count_ = 0;
};

// A canonical code of codes up to `max_bits` long: those of up to kTableBits bits looked up
// in a table by the next bits read least significant first, longer (rare) ones decoded bit by
// bit from the counts of each length.
class Decoder {
 public:
  explicit Decoder(unsigned max_bits) : max_bits_(max_bits), bits_(std::min(max_bits, kTableBits)) {}
  bool build(const std::uint8_t* lengths, int count) {
    // Clears what an earlier build left, as one decoder serves block after block.
    std::fill(table_.begin(), table_.begin() + (std::size_t{1} << bits_), std::uint16_t{0});
    counts_.fill(0);
    for (int i = 0; i < count; ++i) counts_[lengths[i]]++;
    // Symbols of length 0 have no code; counted in, they would shift the first code of every
    // length.
    counts_[0] = 0;
    std::array<unsigned, kMaxBits + 2> next{};
    std::array<unsigned, kMaxBits + 2> rank{};  // where the symbols of each length begin in `sorted_`
    unsigned code = 0;
    for (unsigned bits = 1; bits <= kMaxBits; ++bits) {
      code = (code + counts_[bits - 1]) << 1;
      next[bits] = code;
      rank[bits + 1] = rank[bits] + counts_[bits];
    }
    for (int n = 0; n < count; ++n) {
      const unsigned len = lengths[n];
      if (len == 0) continue;
      if (len > max_bits_) return false;
      const unsigned c = next[len]++;
      // More codes than the length has room for, so the lengths fit no prefix code. Too few codes
      // are accepted, and the unused patterns read as -1.
      if (c >= (1u << len)) return false;
      sorted_[rank[len]++] = static_cast<std::uint16_t>(n);
      if (len > bits_) continue;
      // Each entry whose low `len` bits are the code gets the symbol: a code of 8 bits in a table
      // of 10 fills 4 entries. The length sits in the low 4 bits, so an entry of 0 means that no
      // short code matches.
      for (unsigned fill = reverse_bits(c, static_cast<int>(len)); fill < (1u << bits_); fill += 1u << len) {
        table_[fill] = static_cast<std::uint16_t>((n << 4) | len);
      }
    }
    return true;
  }
  // The symbol, or -1.
  int read(BitReader& in) const {
    const std::uint16_t entry = table_[in.peek(bits_)];
    const unsigned len = entry & 15u;
    if (len == 0) return read_long(in);
    // peek() pads with zeros at the end of the data, so a match may rest on bits that are not
    // there.
    if (!in.has(len)) return -1;
    in.skip(len);
    return static_cast<int>(entry >> 4);
  }

 private:
  static constexpr unsigned kTableBits = 10;

  // Reads a code longer than the table's bit by bit: the codes of each length follow the
  // shorter ones, in the order of their symbols.
  int read_long(BitReader& in) const {
    // With counts 1, 1 and 2 for lengths 1 to 3, the bits 110 go past first codes 0 and 2 and
    // reach 6 at length 3, where `index` is 2: the third symbol in sorted order.
    unsigned code = 0;
    unsigned first = 0;  // the first code of the length
    unsigned index = 0;  // the place of that code's symbol in `sorted_`
    for (unsigned len = 1; len <= max_bits_; ++len) {
      if (!in.has(1)) return -1;
      code |= in.get(1);
      const unsigned count = counts_[len];
      if (code < first + count) return sorted_[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

  unsigned max_bits_;
  unsigned bits_;
  std::array<std::uint16_t, std::size_t{1} << kTableBits> table_{};
  std::array<unsigned, kMaxBits + 1> counts_{};
  std::array<std::uint16_t, 320> sorted_{};
};

}  // namespace

// Gives nothing for malformed or cut data. Otherwise it stops after the final block, at a stored
// block with content, or, with `until_sync`, at an empty stored block.
std::optional<DecodedDeflate> decode_deflate_symbols(std::string_view data, std::size_t start_bit,
                                                     std::size_t content_offset, bool until_sync) {
  const Tables& t = tables();
  DecodedDeflate decoded;
  decoded.symbols.reserve(data.size());
  decoded.offsets.reserve(data.size());
  BitReader in(data, start_bit);
  std::size_t offset = content_offset;
  struct Fixed {
    Decoder l{kMaxBits};
    Decoder d{kMaxBits};
    explicit Fixed(const Tables& t) {
      std::array<std::uint8_t, 288> lengths{};
      for (int n = 0; n < 288; ++n) lengths[n] = static_cast<std::uint8_t>(t.static_l.len[n]);
      l.build(lengths.data(), 288);
      lengths.fill(5);
      d.build(lengths.data(), 30);
    }
  };
  // The fixed codes do not change, so their decoders are built once and shared by later calls.
  static const Fixed fixed(t);
  Decoder dynamic_l(kMaxBits);
  Decoder dynamic_d(kMaxBits);
  Decoder code_lengths(kMaxBlBits);
  for (;;) {
    if (!in.has(3)) return std::nullopt;
    const std::size_t block_bit = in.bit();
    const bool final_block = in.get(1) != 0;
    const unsigned type = in.get(2);
    if (type == 0) {
      in.align();
      if (!in.has(32)) return std::nullopt;
      const std::uint32_t len = in.get(16);
      const std::uint32_t nlen = in.get(16);
      // The second number must be the complement of the first, a check that this really is a
      // stored block.
      if ((len ^ 0xffffu) != nlen) return std::nullopt;
      if (until_sync && len == 0 && !final_block) {
        // The end is put at the empty block's header, not after it, so that the bits before it are
        // just the decoded blocks.
        decoded.end_bit = block_bit;
        return decoded;
      }
      // Stored content is not turned into symbols. The blocks decoded before it are returned, with
      // this mark set.
      decoded.stored = true;
      return decoded;
    }
    if (type == 3) return std::nullopt;
    decoded.blocks.push_back({block_bit, decoded.symbols.size(), offset});
    DeflateBlockCodes& codes = decoded.codes.emplace_back();
    codes.type = static_cast<std::uint8_t>(type);
    const Decoder* lit = &fixed.l;
    const Decoder* dist = &fixed.d;
    if (type == 2) {
      if (!in.has(14)) return std::nullopt;
      const unsigned hlit = in.get(5) + 257;
      const unsigned hdist = in.get(5) + 1;
      const unsigned hclen = in.get(4) + 4;
      std::array<std::uint8_t, kBlCodes> cl{};
      for (unsigned i = 0; i < hclen; ++i) {
        if (!in.has(3)) return std::nullopt;
        cl[kBlOrder[i]] = static_cast<std::uint8_t>(in.get(3));
      }
      if (!code_lengths.build(cl.data(), kBlCodes)) return std::nullopt;
      std::array<std::uint8_t, 320> lengths{};
      unsigned n = 0;
      // Both alphabets' lengths come as one row of at most 288 + 32 = 320, and a run may reach
      // from the first into the second, so they are split afterwards.
      while (n < hlit + hdist) {
        const int sym = code_lengths.read(in);
        if (sym < 0) return std::nullopt;
        if (sym < 16) {
          lengths[n++] = static_cast<std::uint8_t>(sym);
          continue;
        }
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (sym == 16) {
          if (n == 0) return std::nullopt;
          value = lengths[n - 1];
          repeat = 3 + in.get(2);
        } else if (sym == 17) {
          repeat = 3 + in.get(3);
        } else {
          repeat = 11 + in.get(7);
        }
        if (n + repeat > hlit + hdist) return std::nullopt;
        while (repeat-- > 0) lengths[n++] = value;
      }
      if (!dynamic_l.build(lengths.data(), static_cast<int>(hlit)) ||
          !dynamic_d.build(lengths.data() + hlit, static_cast<int>(hdist))) {
        return std::nullopt;
      }
      lit = &dynamic_l;
      dist = &dynamic_d;
      // Codes beyond those the compressor uses are not told apart.
      if (hlit > static_cast<unsigned>(kLCodes) || hdist > static_cast<unsigned>(kDCodes)) {
        // Type 0 matches neither type the encoder sets, so these codes do not compare equal to any
        // of its blocks and their bits are not taken again.
        codes.type = 0;
      } else {
        std::copy(lengths.begin(), lengths.begin() + hlit, codes.lengths.begin());
        std::copy(lengths.begin() + hlit, lengths.begin() + hlit + hdist, codes.lengths.begin() + kLCodes);
      }
    }
    for (;;) {
      const std::size_t symbol_bit = in.bit();
      const int sym = lit->read(in);
      if (sym < 0) return std::nullopt;
      // The end code is not a symbol of the row, so it gets no start, even where the count falls
      // on a multiple.
      if (sym != kEndBlock && decoded.symbols.size() % kDeflateStartSpacing == 0) {
        decoded.starts.push_back({decoded.symbols.size(), symbol_bit});
      }
      if (sym < 256) {
        decoded.symbols.push_back({0, static_cast<std::uint16_t>(sym)});
        decoded.offsets.push_back(static_cast<std::uint32_t>(offset));
        ++offset;
        continue;
      }
      if (sym == kEndBlock) break;
      const int code = sym - kLiterals - 1;
      if (code >= kLengthCodes) return std::nullopt;
      unsigned lc = static_cast<unsigned>(t.base_length[code]);
      if (kExtraLengthBits[code] != 0) lc += in.get(static_cast<unsigned>(kExtraLengthBits[code]));
      // The last length code has base 0 in the table; it stands for 258 bytes, which is 255 less
      // the usual 3.
      if (code == kLengthCodes - 1) lc = 255;
      const int dcode = dist->read(in);
      if (dcode < 0 || dcode >= kDCodes) return std::nullopt;
      unsigned d = static_cast<unsigned>(t.base_dist[dcode]);
      // Extra bits cut off by the end of the data read as zeros here; the next code read then
      // fails, and with it the whole call.
      if (kExtraDistanceBits[dcode] != 0) d += in.get(static_cast<unsigned>(kExtraDistanceBits[dcode]));
      decoded.symbols.push_back({static_cast<std::uint16_t>(d + 1), static_cast<std::uint16_t>(lc)});
      decoded.offsets.push_back(static_cast<std::uint32_t>(offset));
      // `lc` is the length less 3, so the content grows by 3 more than it says.
      offset += lc + 3;
    }
    if (final_block) {
      decoded.final_seen = true;
      decoded.end_bit = in.bit();
      return decoded;
    }
  }
}

}  // namespace norvi::history
