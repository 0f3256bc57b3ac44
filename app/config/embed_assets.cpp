// Build step: turns a folder of web UI files into a C++ source holding the embedded-asset
// table (Brotli-compressed entries, perfect-hash index, script hashes) and a blob file
// that the source includes with .incbin.
//
//   norvi_embed_assets <folder> <out.cpp> <out.bin> <function name>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/asset_hash.hpp"

namespace fs = std::filesystem;
using norvi::app::asset_hash;

namespace {

struct File {
  std::string key;
  std::string compressed;
  std::string script_hash;  // empty unless a JavaScript file
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

std::string brotli(const std::string& bytes) {
  // Large files get a faster level; the result is still far smaller than the input.
  const int quality = bytes.size() > (4u << 20) ? 9 : BROTLI_MAX_QUALITY;
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char base64[64];
  const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(length)) + "'";
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// Hash and displace: keys are grouped by their seed-0 hash; the largest groups first, each
// group gets the first seed that sends all its keys to free slots.
std::vector<std::uint32_t> perfect_hash(const std::vector<File>& files, std::vector<std::size_t>& slot_of) {
  const auto n = static_cast<std::uint32_t>(files.size());
  std::vector<std::uint32_t> seeds(n, 0);
  slot_of.assign(n, 0);
  if (n == 0) return seeds;
  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < files.size(); ++i) buckets[asset_hash(files[i].key, 0) % n].push_back(i);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });
  std::vector<bool> used(n, false);
  for (std::uint32_t b : order) {
    if (buckets[b].empty()) break;
    for (std::uint32_t seed = 1;; ++seed) {
      if (seed == 0) throw std::runtime_error("no perfect hash found");
      std::vector<std::size_t> slots;
      bool fits = true;
      for (std::size_t i : buckets[b]) {
        const std::size_t slot = asset_hash(files[i].key, seed) % n;
        if (used[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
          fits = false;
          break;
        }
        slots.push_back(slot);
      }
      if (!fits) continue;
      seeds[b] = seed;
      for (std::size_t k = 0; k < slots.size(); ++k) {
        used[slots[k]] = true;
        slot_of[buckets[b][k]] = slots[k];
      }
      break;
    }
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: norvi_embed_assets <folder> <out.cpp> <out.bin> <function name>\n";
    return 2;
  }
  try {
    const fs::path folder = argv[1];
    const fs::path out_cpp = argv[2];
    const fs::path out_bin = argv[3];
    const std::string function = argv[4];
    if (!fs::is_directory(folder)) throw std::runtime_error("not a folder: " + folder.string());

    std::vector<File> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      File file;
      file.key = "/" + fs::relative(item.path(), folder).generic_string();
      const std::string bytes = read_file(item.path());
      file.compressed = brotli(bytes);
      if (item.path().extension() == ".js") file.script_hash = script_hash(bytes);
      files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    std::vector<std::size_t> slot_of;
    const std::vector<std::uint32_t> seeds = perfect_hash(files, slot_of);
    std::vector<std::size_t> in_slot(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) in_slot[slot_of[i]] = i;

    std::ofstream bin(out_bin, std::ios::binary | std::ios::trunc);
    std::vector<std::size_t> offset(files.size());
    std::size_t position = 0;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
      const File& file = files[in_slot[slot]];
      offset[in_slot[slot]] = position;
      bin.write(file.compressed.data(), static_cast<std::streamsize>(file.compressed.size()));
      position += file.compressed.size();
    }
    bin.put('\0');  // the blob is never empty
    bin.close();
    if (!bin) throw std::runtime_error("cannot write " + out_bin.string());

    const std::string blob = "norvi_assets_" + function;
    const std::string blob_path = fs::absolute(out_bin).string();
    if (blob_path.find_first_of("\"\\\n") != std::string::npos) {
      throw std::runtime_error("the build folder path must not hold quotes or backslashes: " + blob_path);
    }
    std::ostringstream cpp;
    cpp << "// Generated by norvi_embed_assets from the web UI build. Do not edit.\n"
        << "#include \"app/config/assets.hpp\"\n\n"
        << "asm(\".section .rodata." << blob << ",\\\"a\\\"\\n\"\n"
        << "    \".balign 16\\n\"\n"
        << "    \".global " << blob << "\\n\"\n"
        << "    \"" << blob << ":\\n\"\n"
        << "    \".incbin \\\"" << blob_path << "\\\"\\n\"\n"
        << "    \".previous\\n\");\n\n"
        << "extern \"C\" const unsigned char " << blob << "[];\n\n"
        << "namespace norvi::app {\nnamespace {\n\n"
        << "const AssetEntry kEntries[] = {\n";
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
      const std::size_t i = in_slot[slot];
      cpp << "    {" << cpp_string(files[i].key) << ", " << blob << " + " << offset[i] << ", "
          << files[i].compressed.size() << "},\n";
    }
    if (files.empty()) cpp << "    {\"\", " << blob << ", 0},\n";
    cpp << "};\n\nconst std::uint32_t kIndex[] = {";
    for (std::uint32_t seed : seeds) cpp << seed << "u, ";
    if (seeds.empty()) cpp << "0u";
    cpp << "};\n\nconst ScriptHash kScriptHashes[] = {\n";
    std::size_t scripts = 0;
    for (const File& file : files) {
      if (file.script_hash.empty()) continue;
      cpp << "    {" << cpp_string(file.script_hash) << "},\n";
      ++scripts;
    }
    if (scripts == 0) cpp << "    {\"\"},\n";
    cpp << "};\n\n}  // namespace\n\n"
        << "const AssetTable& " << function << "() {\n"
        << "  static const AssetTable table{\n"
        << "      std::span<const AssetEntry>(kEntries, " << files.size() << "),\n"
        << "      std::span<const std::uint32_t>(kIndex, " << seeds.size() << "),\n"
        << "      std::span<const ScriptHash>(kScriptHashes, " << scripts << ")};\n"
        << "  return table;\n}\n\n}  // namespace norvi::app\n";
    std::ofstream out(out_cpp, std::ios::trunc);
    out << cpp.str();
    out.close();
    if (!out) throw std::runtime_error("cannot write " + out_cpp.string());
  } catch (const std::exception& error) {
    std::cerr << "norvi_embed_assets: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
