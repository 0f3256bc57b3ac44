#pragma once

// A small WordprocessingML writer: paragraph styles, list numberings, paragraphs of runs and
// external hyperlinks, pictures, tables of one-paragraph cells, and the package on libzip.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::publish {

struct DocxPicture {
  std::string bytes;      // PNG, JPEG, GIF, BMP or TIFF
  std::string extension;  // "png", "jpg", ...
  std::int64_t width_emu = 0;
  std::int64_t height_emu = 0;
};

struct DocxRun {
  std::string text;
  bool page_break = false;
  bool wrap_break = false;  // after the text
  std::optional<DocxPicture> picture;
  std::optional<int> footnote;  // the reference mark of this footnote (see DocxDocument::add_footnote)
  std::optional<std::uint32_t> size_half_points;
  std::optional<std::string> ascii_font;
  bool bold = false;
  bool italic = false;
  bool strike = false;
};

struct DocxNumbering {
  int id = 0;
  int level = 0;
};

class DocxDocument;

struct DocxParagraph {
  std::optional<std::string> style;
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> left_indent;
  std::optional<std::int32_t> first_line_indent;
  std::optional<DocxNumbering> numbering;
  std::vector<DocxRun> runs;
  std::vector<std::optional<std::string>> links;  // per run: the external target it sits in

  void add_run(DocxRun run) {
    runs.push_back(std::move(run));
    links.emplace_back();
  }
  void add_hyperlink(std::string target, DocxRun run) {
    runs.push_back(std::move(run));
    links.emplace_back(std::move(target));
  }
};

struct DocxParagraphStyle {
  std::string id;
  std::string name;
  std::string based_on;
  int outline_level = 0;
};

struct DocxNumberingLevel {
  int start = 1;
  std::string format;  // "bullet", "decimal"
  std::string text;
  std::string justification;
  std::int32_t indent = 0;
  std::int32_t hanging = 0;
};

class DocxDocument {
 public:
  void add_paragraph_style(DocxParagraphStyle style) { styles_.push_back(std::move(style)); }
  // An abstract numbering and one instance of it, both under `id`.
  void add_numbering(int id, std::vector<DocxNumberingLevel> levels) {
    numberings_.push_back({id, std::move(levels)});
  }
  void append(const DocxParagraph& paragraph);
  void append_table(const std::vector<std::vector<std::string>>& rows);
  // A footnote of its own holding the paragraphs (its mark put before the first one's runs);
  // answers its id, which a run's `footnote` names where the note is referred to.
  int add_footnote(const std::vector<DocxParagraph>& paragraphs);

  // Writes the package; the file appears only once it is complete.
  Status save(const std::string& path) const;

  const std::string& body_xml() const { return body_; }

 private:
  struct Relationship {
    std::string id, type, target;
    bool external;
  };
  // The paragraph's XML; the relationships of its pictures and links go to `relationships`, the
  // list of the part (the document or its footnotes) it is written into.
  std::string paragraph_xml(const DocxParagraph& paragraph, std::vector<Relationship>& relationships);
  std::string run_xml(const DocxRun& run, std::vector<Relationship>& relationships);
  std::string relationship(std::vector<Relationship>& relationships, std::string type, std::string target,
                           bool external);
  static std::string relationship_elements(const std::vector<Relationship>& relationships);

  struct Numbering {
    int id;
    std::vector<DocxNumberingLevel> levels;
  };
  struct Media {
    std::string name, bytes;
  };
  std::vector<DocxParagraphStyle> styles_;
  std::vector<Numbering> numberings_;
  std::vector<Relationship> relationships_;
  std::vector<Relationship> footnote_relationships_;
  std::vector<Media> media_;
  std::string body_;
  std::string footnotes_;  // the w:footnote elements after the two separators
  int pictures_ = 0;
  int footnote_count_ = 0;
};

// XML character data of a text: line feeds dropped, markup characters escaped, characters XML
// refuses replaced.
std::string docx_text(std::string_view text);

}  // namespace norvi::publish
