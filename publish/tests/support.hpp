#pragma once

// Small fixtures of the publish tests: a temporary folder, projects built in memory, and the
// entries of a ZIP archive read back with libzip.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <webp/encode.h>
#include <zip.h>

#include "core/html/parser.hpp"
#include "core/model/project.hpp"
#include "publish/images.hpp"
#include "publish/manuscript.hpp"
#include "publish/sanitize.hpp"

namespace norvi::publish::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "norvi-publish-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::string bytes;
};

inline std::vector<ZipEntry> read_zip(const fs::path& path) {
  std::vector<ZipEntry> entries;
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    ZipEntry entry{stat.name, stat.comp_method, std::string(stat.size, '\0')};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file != nullptr) {
      zip_fread(file, entry.bytes.data(), stat.size);
      zip_fclose(file);
    }
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  return entries;
}

inline const ZipEntry* zip_entry(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

inline model::Card card(std::string id, std::string title, std::string body) {
  model::Card made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.body = std::move(body);
  return made;
}

inline model::Column column(std::string id, std::string name, std::vector<std::string> cards) {
  model::Column made{std::move(id), std::move(name), {}};
  for (std::string& card_id : cards) made.placements.push_back({std::move(card_id)});
  return made;
}

inline PublishOptions options() { return PublishOptions{}; }

inline ManuscriptEntry card_entry(std::string title, std::optional<std::string> body) {
  ManuscriptEntry entry;
  entry.title = std::move(title);
  entry.body = std::move(body);
  return entry;
}

inline ManuscriptEntry heading_entry(std::string title, std::string role) {
  ManuscriptEntry entry;
  entry.title = std::move(title);
  entry.structure_role = std::move(role);
  return entry;
}

// A small picture (2 x 1 pixels where the kind has pixels) of each kind of kImageKinds; a kind
// without a sample here fails by its name.
inline std::string sample_picture(ImageFormat format) {
  const unsigned char rgb[] = {0xff, 0x00, 0x00, 0x00, 0x00, 0xff};
  std::string out;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  switch (format) {
    case ImageFormat::png: return encode_png(DecodedImage{2, 1, std::string(reinterpret_cast<const char*>(rgb), 6)});
    case ImageFormat::jpeg: stbi_write_jpg_to_func(append, &out, 2, 1, 3, rgb, 90); return out;
    case ImageFormat::bmp: stbi_write_bmp_to_func(append, &out, 2, 1, 3, rgb); return out;
    case ImageFormat::gif:
      return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                         43);
    case ImageFormat::webp: {
      std::uint8_t* encoded = nullptr;
      const std::size_t size = WebPEncodeLosslessRGB(rgb, 2, 1, 6, &encoded);
      out.assign(reinterpret_cast<const char*>(encoded), size);
      WebPFree(encoded);
      return out;
    }
    case ImageFormat::svg:
      return "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- two pixels -->\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"1\" viewBox=\"0 0 2 1\">"
             "<rect width=\"1\" height=\"1\" fill=\"#f00\"/><rect x=\"1\" width=\"1\" height=\"1\" fill=\"#00f\"/></svg>\n";
    case ImageFormat::tiff: return std::string("II*\0\x08\0\0\0\0\0", 10);
    case ImageFormat::pnm: return std::string("P6\n2 1\n255\n", 11) + std::string(reinterpret_cast<const char*>(rgb), 6);
    case ImageFormat::other: break;
  }
  const ImageKind* kind = image_kind(format);
  ADD_FAILURE() << "no sample picture of the kind " << (kind != nullptr ? kind->extension : "other");
  return {};
}

// The words of one card that writes an element the sanitiser drops with its content and never
// closes it, once inside a paragraph and once on a line of its own; every word must be published.
struct UnclosedElementCard {
  std::string name;
  ManuscriptEntry entry;
  std::vector<std::string> words;
};

// One such card for every element of kDroppedWithContent.
inline std::vector<UnclosedElementCard> unclosed_element_cards() {
  std::vector<UnclosedElementCard> cards;
  for (std::string_view element : kDroppedWithContent) {
    const std::string name(element);
    const std::vector<std::string> words{"before-" + name, "inside-" + name, "next-" + name, "last-" + name};
    const std::string body = words[0] + " <" + name + "> " + words[1] + ".\n\n<" + name + ">\n\n" + words[2] +
                             ".\n\n*" + words[3] + "*";
    cards.push_back({name, card_entry("Card " + name, body), words});
  }
  return cards;
}

// Cards in Latin, Greek, Cyrillic and Japanese, the last one a table with a header row: what
// the DOCX and PDF tests hand to the real readers.
inline std::vector<ManuscriptEntry> script_manuscript() {
  return {heading_entry("Part One", "part"),
          card_entry("Chapter \u00e9",
                     "Latin: caf\u00e9 \u0153uvre na\u00efve office fine \u2014 done.\n"
                     "Greek: \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5\n"
                     "Cyrillic: \u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\n"
                     "Japanese: 吾輩は猫である。名前はまだ無い。\n見当がつかぬ。"),
          card_entry("第一章 猫", "| Name | Script | Word |\n| --- | --- | --- |\n| Mara | Greek | \u03bb\u03cc\u03b3\u03bf\u03c2 |\n"
                                 "| Ken | Japanese | 猫 |")};
}

inline PublishRenderContext render_context(std::optional<std::string> theme_id = std::nullopt,
                                           std::string root = "/nowhere") {
  PublishOptions chosen;
  chosen.theme_id = std::move(theme_id);
  return publish_render_context(chosen, std::move(root), std::nullopt, std::nullopt);
}

// How many times the piece stands in the text.
inline std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A path in the source tree, which CTest names in NORVI_SOURCE_DIR.
inline fs::path source_path(const std::string& relative) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / relative;
}

// Whether a program is on PATH.
inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command, answering its exit status and its output (stdout and stderr).
inline int run_command(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The document converted by headless LibreOffice into the folder `out` (its profile kept in
// `profile`): the exit status, and the program's output in `output`.
inline int office_convert(const fs::path& document, const std::string& format, const fs::path& out,
                          const fs::path& profile, std::string& output) {
  return run_command("soffice -env:UserInstallation=file://" + profile.string() + " --headless --convert-to " + format +
                         " --outdir '" + out.string() + "' '" + document.string() + "'",
                     output);
}

}  // namespace norvi::publish::testing
