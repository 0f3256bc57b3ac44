#include "history/deflate_blocks.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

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
