/*
 * Finds Brotli-compressed files in a table built into the program and turns request paths into
 * page responses. serve_page trims and decodes the path, tries a few names through
 * AssetTable::find, then decompresses the first hit and picks its content type. Lookup works only
 * if the table was laid out with the same asset_hash. Nothing is cached, so each request
 * decompresses its file again.
 */
#include "app/config/assets.hpp"

#include <brotli/decode.h>

#include <array>

#include "app/config/asset_hash.hpp"
#include "core/base/utf8.hpp"

namespace norvi::app {

namespace {

std::string with_leading_slash(std::string_view key) {
  std::string full;
  if (key.empty() || key.front() != '/') full.push_back('/');
  full.append(key);
  return full;
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
  // An empty table would make the modulo below divide by zero, and an index of another length
  // could be read past its end.
  if (entries.empty() || index.size() != entries.size()) return nullptr;
  std::string full = with_leading_slash(key);
  const auto n = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t seed = index[asset_hash(full, 0) % n];
  const AssetEntry& candidate = entries[asset_hash(full, seed) % n];
  // Every string hashes to some slot, known or not, so only this comparison turns away keys that
  // are not in the table.
  return candidate.key == full ? &candidate : nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decompress({entry->data, entry->size});
}

std::vector<ScriptHash> AssetTable::inline_script_hashes(std::string_view) const { return {}; }

std::optional<std::string> brotli_decompress(std::span<const unsigned char> data) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  const std::uint8_t* next_in = data.data();
  std::size_t available_in = data.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // All input is handed over at once, so a request for more input means truncated data; it ends
  // the loop and counts as a failure below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = base::hex_digit_value(text[i + 1]);
      const int lo = base::hex_digit_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // With the loop's own ++i this skips the whole three-character sequence, and the decoded
        // character is not looked at again: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  struct ByExtension {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<ByExtension, 7> kExtensions{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".ico", "image/vnd.microsoft.icon"},
  }};
  for (const auto& [extension, type] : kExtensions) {
    if (key.ends_with(extension)) return std::string(type);
  }
  struct BySignature {
    std::string_view signature;
    std::string_view type;
  };
  static constexpr std::array<BySignature, 5> kSignatures{{
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"BM", "image/bmp"},
  }};
  for (const auto& [signature, type] : kSignatures) {
    if (bytes.starts_with(signature)) return std::string(type);
  }
  // Bytes 4 to 7 of a RIFF file hold a length, so they are skipped. The size test comes first
  // because substr throws when it starts past the end.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (key.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

PageResponse serve_page(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  std::string_view name = decoded;
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  const std::string base = name.empty() ? std::string("index.html") : std::string(name);

  // For "/docs/guide" this tries "docs/guide" and then "docs/guide.html"; the last name gives
  // unknown paths the application page with status 200.
  const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    const AssetEntry* entry = table.find(candidate);
    if (entry == nullptr) continue;
    std::optional<std::string> bytes = brotli_decompress({entry->data, entry->size});
    if (!bytes) return {500, "text/plain", "failed to decompress the embedded file " + std::string(entry->key)};
    // The type follows the entry found, not the path asked for. Braced initialisers run left to
    // right, so the bytes are inspected before they are moved out.
    return {200, content_type_for(entry->key, *bytes), std::move(*bytes)};
  }
  return {500, "text/plain", "asset not found: " + base};
}

}  // namespace norvi::app
