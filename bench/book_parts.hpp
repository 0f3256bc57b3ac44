/*
 * Joins strings into the XML parts of small Word and EPUB packages and makes filler bytes for
 * their pictures. The constants go in as they are, while the functions wrap fragments from the
 * caller without escaping or checking them. The parts refer to each other by path and id: the Word
 * relationships lead to word/document.xml, which the content types declare, and the EPUB container
 * leads to the package document, whose manifest can take the navigation item. A path or id changed
 * in one place must change in the others.
 */
#pragma once

// The fixed parts of the Word documents and EPUB books the import benchmarks write.

#include <cstdint>
#include <string>
#include <string_view>

namespace norvi::bench {

// Pictures are covered by the png default alone, so one with another extension needs a default of
// its own. The override gives the main document its type in place of the plain xml one.
inline constexpr std::string_view kDocxContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

inline constexpr std::string_view kDocxPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// word/document.xml around its body.
inline std::string docx_document(std::string_view body) {
  // The prefixes are declared once here on the root, so the body's fragments, such as
  // docx_picture_paragraph's, can use them undeclared.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
             "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>") +
         std::string(body) + "</w:body></w:document>";
}

// A paragraph showing the picture of relationship `id`, 10 cm wide.
inline std::string docx_picture_paragraph(const std::string& id) {
  // The extent is in EMU, 9,525 to a pixel at 96 dpi: 3,810,000 by 2,857,500 is 400 by 300 pixels.
  return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"3810000\" cy=\"2857500\"/><a:graphic><a:graphicData>"
         "<pic:pic><pic:blipFill><a:blip r:embed=\"" + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
         "</wp:inline></w:drawing></w:r></w:p>";
}

// An EPUB book's container, naming its package document OEBPS/content.opf.
inline constexpr std::string_view kEpubContainer =
    "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>";
// The href is relative to the package document, so the file belongs at OEBPS/nav.xhtml.
inline constexpr std::string_view kEpubNavItem =
    "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>";

// The title goes in as markup, so an ampersand must come already escaped. Each idref in the spine
// must name an id in the manifest.
inline std::string epub_package(std::string_view title, std::string_view manifest, std::string_view spine) {
  return "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata xmlns:dc=\"d\"><dc:title>" +
         std::string(title) + "</dc:title><dc:creator>Mara Lind</dc:creator></metadata><manifest>" + std::string(manifest) +
         "</manifest><spine>" + std::string(spine) + "</spine></package>";
}

// The navigation document around its table of contents.
inline std::string epub_nav(std::string_view toc) {
  return "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>" + std::string(toc) +
         "</body></html>";
}

// A picture's bytes: a PNG signature and noise that differs with `index`, so that nothing
// compresses away.
inline std::string noise_picture(int index, std::size_t size) {
  // The signature is 8 bytes, so a smaller `size` still gives 8; otherwise the result has exactly
  // `size` bytes.
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes.reserve(size);
  // A xorshift generator: the same index gives the same bytes on each run. The seed must not be
  // zero, since shifts and xors would keep it there; small indexes are far from wrapping round to
  // it.
  std::uint32_t seed = 2463534242u + static_cast<std::uint32_t>(index);
  while (bytes.size() < size) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    bytes += static_cast<char>(seed & 0xFF);
  }
  return bytes;
}

}  // namespace norvi::bench
