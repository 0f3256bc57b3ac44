#include "history/deflate_blocks.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace norvi::history {
namespace {

// Raw Deflate data as the blob archives' compressor makes it (level 6, 32 KiB window, memory
// level 9), flushed with `flush` after the content.
std::string zlib_deflate(const std::string& content, int flush = Z_FINISH) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, content.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Pseudo-random numbers, the same on every run.
struct Numbers {
  std::uint32_t state;
  std::uint32_t operator()() { return state = state * 1'103'515'245u + 12'345u; }
};

std::string manifest_text(std::size_t entries) {
  Numbers next{3};
  const char* hex = "0123456789abcdef";
  std::string text = "{\"version\":3,\"objects\":{";
  for (std::size_t i = 0; i < entries; ++i) {
    text += i == 0 ? "\"card/" : ",\"card/";
    for (int k = 0; k < 22; ++k) text += static_cast<char>('A' + (next() >> 16) % 26);
    text += "\":\"";
    for (int k = 0; k < 64; ++k) text += hex[(next() >> 16) % 16];
    text += '"';
  }
  return text + "}}";
}

std::string words(std::size_t count) {
  Numbers next{5};
  const char* list[] = {"the", "harbour", "lantern", "quiet", "storm", "letter", "river"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += list[(next() >> 16) % 7];
    text += i % 12 == 11 ? ".\n\n" : " ";
  }
  return text;
}

// Runs of up to 300 equal bytes, so that matches of every length and far distances occur.
std::string runs(std::size_t count) {
  Numbers next{7};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text.append((next() >> 16) % 300, static_cast<char>('a' + (next() >> 16) % 20));
    text += static_cast<char>(next() >> 24);
  }
  return text;
}

std::string skewed(std::size_t count) {
  Numbers next{9};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t n = next() >> 16;
    text += static_cast<char>('a' + (n % 100 == 0 ? (n / 100) % 26 : n % 3));
  }
  return text;
}

// The symbols read from the compressor's data, written again block by block, give its bytes
// back bit for bit: fixed and dynamic blocks, long code lengths, every block but the last
// holding the same number of symbols.
TEST(DeflateBlocksTest, WritesTheCompressorsBlocksAgainFromTheirSymbols) {
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one byte", "a"},
      {"a run", std::string(47, 'a')},
      {"a small manifest", manifest_text(3)},
      {"a large manifest", manifest_text(5000)},
      {"words", words(200'000)},
      {"runs", runs(100'000)},
      {"a skewed alphabet", skewed(300'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string deflated = zlib_deflate(c.content);
    const auto decoded = decode_deflate_symbols(deflated, 0, 0, false);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(decoded->final_seen);
    ASSERT_FALSE(decoded->stored);
    ASSERT_EQ(decoded->symbols.size(), decoded->offsets.size());
    std::size_t length = 0;
    for (const DeflateSymbol& symbol : decoded->symbols) length += symbol.length();
    EXPECT_EQ(length, c.content.size());
    DeflateBitWriter writer("", 0);
    const auto& blocks = decoded->blocks;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const bool last = k + 1 == blocks.size();
      const std::size_t end = last ? decoded->symbols.size() : blocks[k + 1].symbol;
      const std::size_t content_end = last ? c.content.size() : blocks[k + 1].content;
      if (!last) {
        EXPECT_EQ(end - blocks[k].symbol, kDeflateBlockSymbols);
      }
      EXPECT_EQ(writer.bit_count(), blocks[k].bit);
      ASSERT_TRUE(encode_deflate_block(writer, decoded->symbols.data() + blocks[k].symbol, end - blocks[k].symbol,
                                       content_end - blocks[k].content, last));
    }
    EXPECT_EQ(writer.bit_count(), decoded->end_bit);
    EXPECT_TRUE(writer.finish() == deflated);
  }
}

// Writing a block again takes the bits kept for a run of its symbols when its codes are the
// ones they were written with, and writes them anew when its codes differ: the bytes are the
// compressor's either way, and where symbols begin is noted as reading notes it.
TEST(DeflateBlocksTest, TakesKeptBitsOnlyForTheSameCodes) {
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"a small manifest", manifest_text(40)},
      {"a large manifest", manifest_text(3000)},
      {"words", words(120'000)},
      {"runs", runs(50'000)},
  };
  enum class Codes { theirs, one_length_off, fixed_for_dynamic };
  // The starts of a block given as one run, or halves with a start between them, meeting at a
  // start, or the second beginning before the first ends (left out).
  enum class Runs { one, apart, touching, overlapping };
  for (const Case& c : cases) {
    const std::string deflated = zlib_deflate(c.content);
    const auto decoded = decode_deflate_symbols(deflated, 0, 0, false);
    ASSERT_TRUE(decoded.has_value());
    const auto& blocks = decoded->blocks;
    ASSERT_EQ(decoded->codes.size(), blocks.size());
    // Reading noted every kDeflateStartSpacing-th symbol.
    ASSERT_EQ(decoded->starts.size(), (decoded->symbols.size() + kDeflateStartSpacing - 1) / kDeflateStartSpacing);
    for (std::size_t k = 0; k < decoded->starts.size(); ++k) {
      EXPECT_EQ(decoded->starts[k].symbol, k * kDeflateStartSpacing);
    }
    for (const auto& [codes, runs] : {std::pair{Codes::theirs, Runs::one}, std::pair{Codes::theirs, Runs::apart},
                                      std::pair{Codes::theirs, Runs::touching},
                                      std::pair{Codes::theirs, Runs::overlapping},
                                      std::pair{Codes::one_length_off, Runs::one},
                                      std::pair{Codes::fixed_for_dynamic, Runs::apart}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", codes " << static_cast<int>(codes) << ", runs "
                                      << static_cast<int>(runs));
      // The stream is numbered from 5 on, so that the starts noted while writing fall elsewhere.
      constexpr std::size_t kNumberedFrom = 5;
      DeflateBitWriter writer("", 0);
      std::vector<DeflateSymbolStart> noted;
      std::size_t taken = 0;
      std::size_t changed = 0;  // blocks given codes not theirs
      for (std::size_t k = 0; k < blocks.size(); ++k) {
        const bool last = k + 1 == blocks.size();
        const std::size_t begin = blocks[k].symbol;
        const std::size_t end = last ? decoded->symbols.size() : blocks[k + 1].symbol;
        const std::size_t content_end = last ? c.content.size() : blocks[k + 1].content;
        // The starts within the block, but for its first symbol.
        const auto first = std::upper_bound(decoded->starts.begin(), decoded->starts.end(), begin,
                                            [](std::size_t at, const DeflateSymbolStart& s) { return at < s.symbol; });
        const auto stop = std::lower_bound(first, decoded->starts.end(), end,
                                           [](const DeflateSymbolStart& s, std::size_t at) { return s.symbol < at; });
        DeflateBlockCodes given = decoded->codes[k];
        if (codes == Codes::one_length_off && given.type == 2) {
          given.lengths[given.lengths[0] == 0 ? 1 : 0] ^= 1;
          ++changed;
        }
        if (codes == Codes::fixed_for_dynamic && given.type == 2) {
          given.type = 1;
          given.lengths = {};
          ++changed;
        }
        const auto run = [&](auto from, auto to) {
          return DeflateKeptBits{deflated, &given, from < to ? from->symbol + kNumberedFrom : 0, &*from,
                                 static_cast<std::size_t>(std::max(to - from, std::ptrdiff_t{0}))};
        };
        const auto middle = first + (stop - first) / 2;
        std::vector<DeflateKeptBits> kept;
        if (runs == Runs::one) kept = {run(first, stop)};
        if (runs == Runs::apart) kept = {run(first, middle + 1), run(middle + 2, stop)};
        if (runs == Runs::touching) kept = {run(first, middle + 1), run(middle, stop)};
        if (runs == Runs::overlapping) kept = {run(first, middle + 1), run(middle - 1, stop)};
        const bool usable = std::any_of(kept.begin(), kept.end(), [](const auto& k) { return k.start_count >= 2; });
        // Every other block is given its counts, as they are had from those of the blocks before.
        DeflateCodeCounts counts{};
        count_deflate_codes(decoded->symbols.data() + begin, end - begin, counts);
        DeflateBlockTrace trace;
        if (k % 2 == 1) trace.counted = &counts;
        trace.first_symbol = begin + kNumberedFrom;
        trace.kept = kept.data();
        trace.kept_count = kept.size();
        trace.starts = &noted;
        ASSERT_TRUE(encode_deflate_block(writer, decoded->symbols.data() + begin, end - begin,
                                         content_end - blocks[k].content, last, &trace));
        EXPECT_TRUE(trace.codes == decoded->codes[k]);
        EXPECT_TRUE(trace.counts == counts);
        EXPECT_EQ(trace.kept_taken, usable && given == decoded->codes[k]);
        taken += trace.kept_taken ? 1 : 0;
      }
      EXPECT_TRUE(writer.finish() == deflated);
      if (codes == Codes::theirs) {
        EXPECT_GT(taken, 0u);
      } else {
        EXPECT_GT(changed, 0u);
      }
      // In order, each once, and where reading found them for the symbols both noted.
      for (std::size_t k = 1; k < noted.size(); ++k) EXPECT_LT(noted[k - 1].symbol, noted[k].symbol);
      for (const DeflateSymbolStart& start : noted) {
        const std::size_t symbol = start.symbol - kNumberedFrom;
        if (symbol % kDeflateStartSpacing == 0) {
          EXPECT_EQ(start.bit, decoded->starts[symbol / kDeflateStartSpacing].bit) << symbol;
        }
      }
    }
  }
}

// Counting the codes of symbols counts each literal, length and distance code as the format
// assigns them, and taking some away leaves the counts of the rest.
TEST(DeflateBlocksTest, CountsTheCodesOfSymbols) {
  const std::vector<DeflateSymbol> symbols = {
      {0, 'a'}, {0, 255}, {1, 0}, {4, 7}, {5, 8}, {32768, 255}, {257, 254}, {0, 'a'}, {24577, 100}};
  DeflateCodeCounts expected{};
  const std::size_t distances = 286;
  expected['a'] = 2;
  expected[255] = 1;
  expected[257] = 1;                    // length 3
  expected[264] = 1;                    // length 10
  expected[265] = 1;                    // lengths 11 and 12
  expected[285] = 1;                    // length 258
  expected[284] = 1;                    // length 257
  expected[279] = 1;                    // length 103
  expected[distances + 0] = 1;          // distance 1
  expected[distances + 3] = 1;          // distance 4
  expected[distances + 4] = 1;          // distance 5
  expected[distances + 29] = 2;         // distances 24577 and 32768
  expected[distances + 16] = 1;         // distance 257
  DeflateCodeCounts counts{};
  count_deflate_codes(symbols.data(), symbols.size(), counts);
  EXPECT_TRUE(counts == expected);
  // An odd number of symbols, taken away from the whole.
  count_deflate_codes(symbols.data(), 5, counts, true);
  DeflateCodeCounts rest{};
  count_deflate_codes(symbols.data() + 5, symbols.size() - 5, rest);
  EXPECT_TRUE(counts == rest);
  count_deflate_codes(symbols.data() + 5, symbols.size() - 5, counts, true);
  EXPECT_TRUE(counts == DeflateCodeCounts{});
}

// Copying bits from any place of data, after any number of bits written, puts them as writing
// them one by one does.
TEST(DeflateBlocksTest, CopiesBitsFromAnyPlace) {
  Numbers next{17};
  std::string data;
  for (int i = 0; i < 40; ++i) data += static_cast<char>(next() >> 24);
  struct Case {
    unsigned before;  // bits written first
    std::size_t from;
    std::size_t to;
  };
  const std::vector<Case> cases = {{0, 0, 0}, {0, 0, 320}, {3, 5, 70}, {13, 0, 319}, {31, 7, 8},
                                   {32, 1, 320}, {7, 250, 320}, {0, 64, 96}, {1, 313, 320}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.from << " " << c.to);
    DeflateBitWriter copied("", 0);
    DeflateBitWriter one_by_one("", 0);
    for (unsigned i = 0; i < c.before; ++i) {
      copied.put(i % 3 == 0, 1);
      one_by_one.put(i % 3 == 0, 1);
    }
    copied.copy(data, c.from, c.to);
    for (std::size_t bit = c.from; bit < c.to; ++bit) {
      one_by_one.put((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1u, 1);
    }
    EXPECT_EQ(copied.bit_count(), c.before + (c.to - c.from));
    EXPECT_TRUE(copied.finish() == one_by_one.finish());
  }
}

// Content that does not compress: the compressor stores it, reading tells so, and a block of
// its bytes as literals is refused without a bit written.
TEST(DeflateBlocksTest, RefusesBlocksTheCompressorWouldStore) {
  Numbers next{13};
  std::string noise;
  for (int i = 0; i < 20'000; ++i) noise += static_cast<char>(next() >> 24);
  const auto decoded = decode_deflate_symbols(zlib_deflate(noise), 0, 0, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->stored);
  std::vector<DeflateSymbol> literals;
  for (char c : noise) literals.push_back({0, static_cast<std::uint8_t>(c)});
  DeflateBitWriter writer("", 0);
  EXPECT_FALSE(encode_deflate_block(writer, literals.data(), literals.size(), noise.size(), true));
  EXPECT_EQ(writer.bit_count(), 0u);
}

// Reading up to a sync flush stops at its empty stored block, the symbols covering the content
// from the offset given; data cut short or of the reserved block type is refused.
TEST(DeflateBlocksTest, ReadsUpToASyncFlushAndRefusesBrokenData) {
  const std::string content = words(20'000);
  const std::string flushed = zlib_deflate(content, Z_SYNC_FLUSH);
  const auto decoded = decode_deflate_symbols(flushed, 0, 1000, true);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->final_seen);
  ASSERT_FALSE(decoded->symbols.empty());
  EXPECT_EQ(decoded->offsets.front(), 1000u);
  EXPECT_EQ(decoded->offsets.back() + decoded->symbols.back().length(), 1000 + content.size());
  // The flush's mark: a three-bit header, padding to the byte, then 00 00 ff ff.
  EXPECT_EQ((decoded->end_bit + 3 + 7) / 8 + 4, flushed.size());

  const std::string finished = zlib_deflate(content);
  EXPECT_FALSE(decode_deflate_symbols(finished.substr(0, finished.size() / 2), 0, 0, false).has_value());
  EXPECT_FALSE(decode_deflate_symbols(std::string(1, '\x07'), 0, 0, false).has_value());  // final, type 3
}

}  // namespace
}  // namespace norvi::history
