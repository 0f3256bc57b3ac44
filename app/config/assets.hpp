#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvi::app {

// One embedded file: its key ("/index.html") and its Brotli-compressed bytes.
struct AssetEntry {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

// "'sha256-<base64 digest>'": how a content security policy names an allowed script.
struct ScriptHash {
  std::string_view value;
};

// The files of the web UI build, compressed into the program. `index` and `entries` form a
// perfect-hash table: entries[hash(key, index[hash(key, 0) % n]) % n] is the only candidate.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::uint32_t> index;
  std::span<const ScriptHash> script_hashes;

  // The entry with this key, or none. A key without its leading "/" gets one.
  const AssetEntry* find(std::string_view key) const;

  // The decompressed bytes of the entry with this key, decompressed anew on each call.
  std::optional<std::string> get(std::string_view key) const;

  // Pages have no inline scripts: always empty.
  std::vector<ScriptHash> inline_script_hashes(std::string_view page) const;
};

// The table compiled into this program from the web UI build.
const AssetTable& embedded_assets();

// Brotli decompression of one entry's bytes; none when the data is not valid Brotli.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> data);

// What the page server answers for one request path.
struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Resolves the path of a page request (without its query) against the table: the path
// itself, then with ".html", then with "/index.html", then "index.html".
PageResponse serve_page(const AssetTable& table, std::string_view request_path);

// The content type of a served file, from its extension and its first bytes.
std::string content_type_for(std::string_view key, std::string_view bytes);

// Decodes %XX sequences; malformed ones stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace norvi::app
