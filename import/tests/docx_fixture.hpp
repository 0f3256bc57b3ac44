#pragma once

// Word documents built by the tests: a ZIP package with the parts a test names, written into a
// temporary folder of the test's own.

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvi::import::testing {

inline constexpr std::string_view kNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";

// word/document.xml around the given body content.
inline std::string document_xml(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n<w:document " +
         std::string(kNamespaces) + "><w:body>" + std::string(body) + "</w:body></w:document>";
}

inline std::string paragraph(std::string_view text, std::string_view style = "") {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
  return p + "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r></w:p>";
}

// A picture of the relationship id, `cx` EMU wide ("" for none).
inline std::string picture(std::string_view id, std::string_view cx = "") {
  std::string extent = cx.empty() ? "" : "<wp:extent cx=\"" + std::string(cx) + "\" cy=\"100\"/>";
  return "<w:r><w:drawing><wp:inline>" + extent + "<a:graphic><a:graphicData><a:blip r:embed=\"" + std::string(id) +
         "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

inline std::string relationships_xml(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& [id, target] : targets) {
    xml += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
  }
  return xml + "</Relationships>";
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device device;
    path_ = std::filesystem::temp_directory_path() / ("norvi-import-" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file of the text, its folders made as needed.
inline void write(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Writes a ZIP of the entries (name -> bytes, in the order given) to `file`.
inline void write_zip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// A .docx of the body and the further parts.
inline std::filesystem::path write_docx(const std::filesystem::path& file, std::string_view body,
                                        std::vector<std::pair<std::string, std::string>> parts = {}) {
  parts.insert(parts.begin(), {"word/document.xml", document_xml(body)});
  write_zip(file, parts);
  return file;
}

}  // namespace norvi::import::testing
