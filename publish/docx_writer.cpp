/*
 * Builds a Word package in memory and writes it out as a ZIP archive in one go. Paragraphs, tables
 * and footnotes are turned into XML strings as they are added, while the pictures and link targets
 * they need are collected on the side as media and relationships. The body and the footnotes are
 * separate parts with separate relationship lists, because an id in one part is looked up in that
 * part's own list. A footnote has to be added before the paragraph that refers to it, since adding
 * it yields the id. Saving leaves the collected state as it is and adds the fixed parts, such as
 * styles and numbering, around it.
 */
#include "publish/docx_writer.hpp"

#include <fmt/format.h>

#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/sanitize.hpp"
#include "publish/zip_writer.hpp"

namespace norvi::publish {

namespace {

constexpr std::string_view kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
constexpr std::string_view kRelationshipBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The schema fixes the order of these elements (style, numbering, spacing, indent), and Word may
// reject a file that breaks it, so a new property has to go in at its proper place. With nothing
// set the result is empty and no property element is written.
std::string paragraph_properties(const DocxParagraph& paragraph) {
  std::string out;
  if (paragraph.style) out += "<w:pStyle w:val=\"" + escape_html(*paragraph.style) + "\"/>";
  if (paragraph.numbering) {
    out += fmt::format("<w:numPr><w:ilvl w:val=\"{}\"/><w:numId w:val=\"{}\"/></w:numPr>", paragraph.numbering->level,
                       paragraph.numbering->id);
  }
  if (paragraph.line) out += fmt::format("<w:spacing w:line=\"{}\"/>", *paragraph.line);
  if (paragraph.left_indent || paragraph.first_line_indent) {
    out += "<w:ind";
    if (paragraph.left_indent) out += fmt::format(" w:left=\"{}\"", *paragraph.left_indent);
    if (paragraph.first_line_indent) out += fmt::format(" w:firstLine=\"{}\"", *paragraph.first_line_indent);
    out += "/>";
  }
  return out.empty() ? out : "<w:pPr>" + out + "</w:pPr>";
}

// As with paragraphs, the order of the elements is the schema's. The variants ending in "Cs"
// repeat the setting for complex scripts such as Arabic, which do not follow the plain ones.
std::string run_properties(const DocxRun& run) {
  std::string out;
  if (run.ascii_font) out += "<w:rFonts w:ascii=\"" + escape_html(*run.ascii_font) + "\"/>";
  if (run.bold) out += "<w:b/><w:bCs/>";
  if (run.italic) out += "<w:i/><w:iCs/>";
  if (run.strike) out += "<w:strike/>";
  if (run.size_half_points) {
    out += fmt::format("<w:sz w:val=\"{0}\"/><w:szCs w:val=\"{0}\"/>", *run.size_half_points);
  }
  return out.empty() ? out : "<w:rPr>" + out + "</w:rPr>";
}

}  // namespace

std::string DocxDocument::relationship_elements(const std::vector<Relationship>& relationships) {
  std::string out;
  for (const Relationship& r : relationships) {
    // Link targets come from the text of cards, so they are escaped for use in an attribute: the
    // "&" of a query string becomes "&amp;". The external mode marks an address, as opposed to a
    // file within the package.
    out += "<Relationship Id=\"" + r.id + "\" Type=\"" + std::string(kRelationshipBase) + r.type + "\" Target=\"" +
           escape_html(xml_clean_text(r.target)) + "\"" + (r.external ? " TargetMode=\"External\"" : "") + "/>";
  }
  return out;
}

std::string docx_text(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Line feeds are dropped, not turned into breaks; a break in Word is an element of its own,
    // which run_xml() writes for wrap_break.
    if (c != '\n') kept.push_back(c);
  }
  std::string out;
  // Quotes are left alone because the result is used as element content, not inside an attribute.
  for (char c : xml_clean_text(kept)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string DocxDocument::relationship(std::vector<Relationship>& relationships, std::string type,
                                       std::string target, bool external) {
  // The document's rId1 and rId2 are its styles and numbering.
  const std::size_t first = &relationships == &relationships_ ? 3 : 1;
  const std::string id = fmt::format("rId{}", relationships.size() + first);
  relationships.push_back({id, std::move(type), std::move(target), external});
  return id;
}

std::string DocxDocument::run_xml(const DocxRun& run, std::vector<Relationship>& relationships) {
  // A page break, a footnote reference and a picture each make up the whole run, tested in this
  // order; any text or formatting set on such a run is not written.
  if (run.page_break) return "<w:r><w:br w:type=\"page\"/></w:r>";
  if (run.footnote) {
    return fmt::format("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"{}\"/></w:r>",
                       *run.footnote);
  }
  if (run.picture) {
    const DocxPicture& picture = *run.picture;
    // One counter serves body and footnotes, since their pictures land in the same media folder
    // and need distinct names. The number also serves as the drawing's id.
    const int number = ++pictures_;
    const std::string name = fmt::format("image{}.{}", number, picture.extension);
    media_.push_back({name, picture.bytes});
    // The target is relative to the folder of the part that refers to it. The body and the
    // footnotes both lie in "word", so the same path works for either list.
    const std::string id = relationship(relationships, "image", "media/" + name, false);
    return fmt::format(
        "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"{0}\" "
        "cy=\"{1}\"/><wp:docPr id=\"{2}\" name=\"Picture {2}\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr "
        "id=\"{2}\" name=\"{3}\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"{4}\"/><a:stretch>"
        "<a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"{0}\" "
        "cy=\"{1}\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>",
        picture.width_emu, picture.height_emu, number, name, id);
  }
  // The space attribute keeps spaces at the ends of a run; without it Word would join "one " and
  // "two" into "onetwo".
  std::string out = "<w:r>" + run_properties(run) + "<w:t xml:space=\"preserve\">" + docx_text(run.text) + "</w:t>";
  // The break comes after the text, so a run's flag means that the next run starts on a new line.
  if (run.wrap_break) out += "<w:br/>";
  return out + "</w:r>";
}

std::string DocxDocument::paragraph_xml(const DocxParagraph& paragraph, std::vector<Relationship>& relationships) {
  std::string out = "<w:p>" + paragraph_properties(paragraph);
  // `links` runs parallel to `runs`, with an unset entry for a run that is no link, so the two
  // must have equal length.
  for (std::size_t i = 0; i < paragraph.runs.size(); ++i) {
    const std::string run = run_xml(paragraph.runs[i], relationships);
    if (paragraph.links[i]) {
      // Each linked run gets its own relationship, even when the address repeats. The run was
      // rendered first, so a linked picture takes the lower id and its link the next one.
      out += "<w:hyperlink r:id=\"" + relationship(relationships, "hyperlink", *paragraph.links[i], true) + "\">" +
             run + "</w:hyperlink>";
    } else {
      out += run;
    }
  }
  return out + "</w:p>";
}

void DocxDocument::append(const DocxParagraph& paragraph) { body_ += paragraph_xml(paragraph, relationships_); }

int DocxDocument::add_footnote(const std::vector<DocxParagraph>& paragraphs) {
  // Ids start at 1 because save() gives -1 and 0 to the separator notes.
  const int id = ++footnote_count_;
  footnotes_ += fmt::format("<w:footnote w:id=\"{}\">", id);
  constexpr std::string_view kMark = "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>"
                                     "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
  // A note without content still gets a paragraph with its number, so the reference in the text
  // has something to point at.
  if (paragraphs.empty()) footnotes_ += "<w:p>" + std::string(kMark) + "</w:p>";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    std::string paragraph = paragraph_xml(paragraphs[i], footnote_relationships_);
    if (i == 0) {
      // The note's number goes before the first paragraph's text but has to follow its properties,
      // which must come first in a paragraph. The offset is 8 for the length of "</w:pPr>", or 5
      // for "<w:p>" when there are no properties.
      const std::size_t properties_end = paragraph.starts_with("<w:p><w:pPr>") ? paragraph.find("</w:pPr>") + 8 : 5;
      paragraph.insert(properties_end, kMark);
    }
    footnotes_ += paragraph;
  }
  footnotes_ += "</w:footnote>";
  return id;
}

void DocxDocument::append_table(const std::vector<std::vector<std::string>>& rows) {
  // The grid is sized by the widest row: rows of 2 and 3 cells give three columns, and the shorter
  // row is written with its two cells.
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  body_ += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
  for (std::size_t i = 0; i < columns; ++i) body_ += "<w:gridCol/>";
  body_ += "</w:tblGrid>";
  for (const auto& row : rows) {
    body_ += "<w:tr>";
    for (const std::string& cell : row) {
      // A table cell must contain a paragraph, so even an empty cell gets one.
      body_ += "<w:tc><w:p><w:r><w:t xml:space=\"preserve\">" + docx_text(cell) + "</w:t></w:r></w:p></w:tc>";
    }
    body_ += "</w:tr>";
  }
  body_ += "</w:tbl>";
}

Status DocxDocument::save(const std::string& path) const {
  std::string content_types = std::string(kXmlDeclaration) +
                              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                              "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  // Types are declared by file extension for each picture format Word shows, used or not, so the
  // media files need no entries of their own.
  for (const ImageKind& kind : kImageKinds) {
    if (kind.word) content_types += fmt::format("<Default Extension=\"{}\" ContentType=\"{}\"/>", kind.extension, kind.mime);
  }
  content_types +=
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
      "wordprocessingml.document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/><Override PartName=\"/word/numbering.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";
  // The footnotes part is optional: its content type here, its relationship below and the file
  // itself depend on the same count and have to stay in step, or the package would name a part it
  // does not hold.
  if (footnote_count_ > 0) {
    content_types +=
        "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "wordprocessingml.footnotes+xml\"/>";
  }
  content_types += "</Types>";

  const std::string package_relationships =
      std::string(kXmlDeclaration) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"" + std::string(kRelationshipBase) + "officeDocument\" Target=\"word/document.xml\"/>"
      "</Relationships>";

  // The first two ids are fixed here, which is why relationship() starts the body's own at 3.
  std::string document_relationships =
      std::string(kXmlDeclaration) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipBase) +
      "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" + std::string(kRelationshipBase) +
      "numbering\" Target=\"numbering.xml\"/>";
  document_relationships += relationship_elements(relationships_);
  if (footnote_count_ > 0) {
    // An id without a number cannot clash with the counted ones.
    document_relationships += "<Relationship Id=\"rIdFootnotes\" Type=\"" + std::string(kRelationshipBase) +
                              "footnotes\" Target=\"footnotes.xml\"/>";
  }
  document_relationships += "</Relationships>";
  const std::string footnote_relationships = std::string(kXmlDeclaration) +
                                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                             "relationships\">" + relationship_elements(footnote_relationships_) +
                                             "</Relationships>";
  const std::string footnotes =
      std::string(kXmlDeclaration) + "<w:footnotes " + std::string(kNamespaces) +
      "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
      "</w:footnote>" + footnotes_ + "</w:footnotes>";

  // Normal is defined first as the default style; the heading styles name it as their base.
  std::string styles = std::string(kXmlDeclaration) + "<w:styles " + std::string(kNamespaces) +
                       "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                       "</w:style>";
  for (const DocxParagraphStyle& style : styles_) {
    styles += fmt::format(
        "<w:style w:type=\"paragraph\" w:styleId=\"{}\"><w:name w:val=\"{}\"/><w:basedOn w:val=\"{}\"/><w:pPr>"
        "<w:outlineLvl w:val=\"{}\"/></w:pPr></w:style>",
        escape_html(style.id), escape_html(style.name), escape_html(style.based_on), style.outline_level);
  }
  styles += "</w:styles>";

  std::string numbering = std::string(kXmlDeclaration) + "<w:numbering " + std::string(kNamespaces) + ">";
  for (const Numbering& n : numberings_) {
    numbering += fmt::format("<w:abstractNum w:abstractNumId=\"{}\">", n.id);
    for (std::size_t level = 0; level < n.levels.size(); ++level) {
      const DocxNumberingLevel& l = n.levels[level];
      numbering += fmt::format(
          "<w:lvl w:ilvl=\"{}\"><w:start w:val=\"{}\"/><w:numFmt w:val=\"{}\"/><w:lvlText w:val=\"{}\"/>"
          "<w:lvlJc w:val=\"{}\"/><w:pPr><w:ind w:left=\"{}\" w:hanging=\"{}\"/></w:pPr></w:lvl>",
          level, l.start, escape_html(l.format), escape_html(l.text), escape_html(l.justification), l.indent,
          l.hanging);
    }
    numbering += "</w:abstractNum>";
  }
  // A second loop is needed because the schema wants all abstract definitions before the first
  // numbering instance. Both use the same id, so the id set on a paragraph leads straight to its
  // definition.
  for (const Numbering& n : numberings_) {
    numbering += fmt::format("<w:num w:numId=\"{0}\"><w:abstractNumId w:val=\"{0}\"/></w:num>", n.id);
  }
  numbering += "</w:numbering>";

  const std::string document = std::string(kXmlDeclaration) + "<w:document " + std::string(kNamespaces) +
                               "><w:body>" + body_ + "</w:body></w:document>";

  // The archive is created after all the XML is ready. From here on the first failure is returned
  // at once, without finishing the archive.
  auto created = ZipWriter::create(path);
  if (!created) return created.error();
  ZipWriter& zip = **created;
  // The table holds pointers to the local strings above, so nothing is copied; they stay alive
  // until the end of the function.
  const std::pair<std::string_view, const std::string*> parts[] = {
      {"[Content_Types].xml", &content_types}, {"_rels/.rels", &package_relationships},
      {"word/document.xml", &document},        {"word/_rels/document.xml.rels", &document_relationships},
      {"word/styles.xml", &styles},            {"word/numbering.xml", &numbering}};
  for (const auto& [name, text] : parts) {
    if (Status added = zip.add(name, *text); !added) return added;
  }
  if (footnote_count_ > 0) {
    if (Status added = zip.add("word/footnotes.xml", footnotes); !added) return added;
    // Notes without links or pictures need no relationship file, so an empty list is not written.
    if (!footnote_relationships_.empty()) {
      if (Status added = zip.add("word/_rels/footnotes.xml.rels", footnote_relationships); !added) return added;
    }
  }
  for (const Media& media : media_) {
    if (Status added = zip.add("word/media/" + media.name, media.bytes); !added) return added;
  }
  // Finishing can fail as well, so its status is the result of the whole save.
  return zip.finish();
}

}  // namespace norvi::publish
