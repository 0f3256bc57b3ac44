/*
 * Tests the embedded-asset table and the page server against a folder of fixture files on disk.
 * The table from test_assets() must hold the same files as that folder, so a changed fixture needs
 * a rebuilt table. Lookup, script hashes and path resolution are checked on this table, while the
 * failure cases build small tables by hand.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config/assets.hpp"

namespace norvi::app {
// The header declares only embedded_assets(), so the function for the fixture table is declared
// here, in the namespace where embed_assets.cpp puts the functions it writes.
const AssetTable& test_assets();
}

namespace {

using norvi::app::AssetEntry;
using norvi::app::AssetTable;
using norvi::app::serve_page;
using norvi::app::test_assets;
namespace fs = std::filesystem;

// Without NORVI_SOURCE_DIR the tests must run from the source root, since the path is then
// relative to the current folder.
fs::path fixture_dir() {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  return fs::path(source ? source : ".") / "app/config/tests/fixture_dist";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(AssetTable, EveryFileOfTheFolderComesBackByItsKey) {
  const AssetTable& table = test_assets();
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(fixture_dir())) {
    if (!item.is_regular_file()) continue;
    ++files;
    // Built the same way as in the embedding step: a leading slash and forward slashes on every
    // platform.
    const std::string key = "/" + fs::relative(item.path(), fixture_dir()).generic_string();
    auto bytes = table.get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_file(item.path())) << key;
  }
  // The loop proves that no file is missing from the table; the equal count rules out entries with
  // no file behind them.
  EXPECT_EQ(table.entries.size(), files);
}

TEST(AssetTable, LookupRules) {
  const AssetTable& table = test_assets();
  EXPECT_NE(table.find("index.html"), nullptr) << "a key without its leading slash gets one";
  EXPECT_EQ(table.find("/INDEX.html"), nullptr) << "keys are case-sensitive";
  EXPECT_EQ(table.find("/index.htm"), nullptr);
  EXPECT_EQ(table.find("/index.html "), nullptr);
  // Both "" and "/" are looked up as "/", which is no file's key. Falling back to index.html is
  // the work of serve_page, not of find.
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find("/"), nullptr);
  EXPECT_FALSE(table.get("/docs/nothing.md").has_value());
}

TEST(AssetTable, ScriptHashesAreTheDigestsOfTheJavaScriptFiles) {
  const AssetTable& table = test_assets();
  std::vector<std::string> expected;
  // Listed in key order, because the embedding step sorts the files before it writes their hashes
  // and the comparison below goes by position.
  for (std::string key : {"/assets/index-AbC123.js", "/assets/updater-XyZ9.js"}) {
    const std::string bytes = *table.get(key);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char base64[64];
    const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    expected.push_back("'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'");
  }
  ASSERT_EQ(table.script_hashes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(table.script_hashes[i].value, expected[i]);
    // 8 characters of "'sha256-", 44 of Base64 for the 32-byte digest and the closing quote make
    // 53.
    EXPECT_EQ(table.script_hashes[i].value.size(), 53u);
  }
  EXPECT_TRUE(table.inline_script_hashes("/index.html").empty());
}

TEST(AssetTable, DamagedCompressedDataIsNotServedAsAFile) {
  static const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37, 0x42};
  const AssetEntry entry{"/index.html", garbage, sizeof garbage};
  // With one entry every hash modulo 1 is 0, so any seed finds it and the failure can only come
  // from decompression.
  const std::uint32_t index[] = {0};
  const AssetTable table{{&entry, 1}, {index, 1}, {}};
  EXPECT_NE(table.find("/index.html"), nullptr);
  EXPECT_FALSE(table.get("/index.html").has_value());
  EXPECT_EQ(serve_page(table, "/").status, 500);
}

struct PageCase {
  const char* path;
  const char* file;  // the fixture file expected, relative to the folder
  const char* content_type;
};

class PageServer : public testing::TestWithParam<PageCase> {};

TEST_P(PageServer, ResolvesThePathToAFileAndAType) {
  const PageCase& c = GetParam();
  const auto response = serve_page(test_assets(), c.path);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, read_file(fixture_dir() / c.file));
  EXPECT_EQ(response.content_type, c.content_type);
}

// The expected type belongs to the file served: "/docs/missing.md" falls back to index.html and is
// text/html. The .md files match no extension or signature, pic.bin is recognised by its GIF
// bytes, and %6C is 6 * 16 + 12 = 108, the letter l.
INSTANTIATE_TEST_SUITE_P(
    Lookup, PageServer,
    testing::Values(
        PageCase{"/", "index.html", "text/html"}, PageCase{"", "index.html", "text/html"},
        PageCase{"/index.html", "index.html", "text/html"},
        PageCase{"/docs/concepts/boards.md", "docs/concepts/boards.md", "application/octet-stream"},
        PageCase{"/docs/concepts/boards.md/", "docs/concepts/boards.md", "application/octet-stream"},
        PageCase{"/docs/missing.md", "index.html", "text/html"},
        PageCase{"/docs/guide", "docs/guide.html", "text/html"},
        PageCase{"/docs/section", "docs/section/index.html", "text/html"},
        PageCase{"/docs/section/", "docs/section/index.html", "text/html"},
        PageCase{"/docs/with%20space/page%20one.md", "docs/with space/page one.md", "application/octet-stream"},
        PageCase{"/assets/index-AbC123.js", "assets/index-AbC123.js", "text/javascript"},
        PageCase{"/assets/index-AbC123.css", "assets/index-AbC123.css", "text/css"},
        PageCase{"/docs/index.json", "docs/index.json", "application/json"},
        PageCase{"/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        PageCase{"/img/logo.png", "img/logo.png", "image/png"},
        PageCase{"/img/pic.bin", "img/pic.bin", "image/gif"},
        PageCase{"/img/%6Cogo.png", "img/logo.png", "image/png"}));

TEST(PageServer, WithoutAnApplicationPageTheAnswerIsAnError) {
  // A table with no entries makes all four candidate names fail, including the final index.html.
  const AssetTable empty{};
  const auto response = serve_page(empty, "/docs/x.md");
  EXPECT_EQ(response.status, 500);
  EXPECT_FALSE(response.body.empty());
}

TEST(PercentDecode, DecodesValidSequencesAndKeepsTheRest) {
  using norvi::app::percent_decode;
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%C3%A9t%C3%A9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  // After the bad sequence only the "%" is copied and scanning resumes at the next character, so
  // the valid %41 is still decoded.
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(percent_decode("%2541"), "%41") << "decoded once, not twice";
}

}  // namespace
