// The EPUB 3 package: every document built from fixed templates, the theme's rules and the
// articles of the HTML page, written into one ZIP archive in a fixed entry order.

#include <map>

#include <fmt/format.h>

#include "core/base/utf8.hpp"
#include "history/files/history_files.hpp"
#include "publish/attachments.hpp"
#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/sanitize.hpp"
#include "publish/zip_writer.hpp"

namespace norvi::publish {

namespace {

// Opening shared by the book's XHTML documents. It leaves the html element open, so whatever uses
// it has to add head, body and the closing tag. The epub namespace is declared here because the
// cover and contents documents carry epub:type attributes, which would not parse without it.
constexpr std::string_view kXhtmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\">\n";

// Tells a reader where the package document is. The path has to stay equal to the entry name
// content.opf is written under. Addresses in the package are relative to that file, which is why
// manifest hrefs carry no "OEBPS/" while the ZIP entry names do.
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>";

// Cleaning runs before escaping, so it works on the text's own characters and not on entities.
std::string xml_text(std::string_view text) { return escape_html(xml_clean_text(text)); }

// Rules are joined from general to specific. The theme's rules come last, so at equal specificity
// they win over those before them.
std::string style_sheet(const PublishRenderContext& context) {
  std::string css = "*,*::before,*::after{box-sizing:border-box}body{font:";
  css += std::to_string(context.theme.font_size_pt) + "pt/" + shortest_decimal(context.theme.line_spacing) + " " +
         escape_html(context.theme.font_family);
  css +=
      ";margin:1em;color:#111}h1{font-size:1.4em}h2.structure{font-size:1.25em}.callout{border-left:3px solid "
      "#666;padding:.5em;margin:1em 0;background:#f5f5f5}.aside{border:1px solid #ccc;padding:.5em;margin:1em "
      "0;font-style:italic}.caption{font-size:.9em;color:#444}";
  // The indent rules of the page, with the list rule spelled without :is(), which the CSS
  // parsers of ebook readers do not know.
  if (context.paragraph_indent) {
    // Two selectors are needed for lists: ".body :not(li)>ul" asks for a parent inside .body, so a
    // list directly under .body needs ".body>ul". A list directly inside a list item matches
    // neither and gets no second margin.
    css += ".body p{text-indent:1.5em}.body li p,.body blockquote p,.body td p,.body th p{text-indent:0}"
           ".body>ul,.body>ol,.body :not(li)>ul,.body :not(li)>ol{margin-left:1.5em}";
  }
  css += ".cover img{max-width:100%;height:auto}";
  css += associated_image_css();
  css += publish_theme_css(context.theme_id);
  return css;
}

// Wording for the two warnings below. What is accepted is decided by the kind's ebook flag, so a
// change there has to be repeated in this text.
constexpr std::string_view kBookImageKinds = "PNG, JPEG, GIF, WebP or SVG";

// The kind a book declares a picture as: what its bytes are (its extension deciding only when
// they tell nothing); none when a book cannot hold it.
const ImageKind* book_image_kind(std::string_view bytes, std::string_view extension) {
  const ImageKind* kind = image_kind(identify_image(bytes, extension));
  // An unrecognised picture and a recognised one without the ebook flag both end as null, so
  // callers have one case to test.
  return kind != nullptr && kind->ebook ? kind : nullptr;
}

// The path is cut at its last slash first, so a dot in a folder name is not mistaken for an
// extension: "a.b/cover" gives an empty result, "pics/x.tar.gz" gives "gz".
std::string_view extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// The pictures the chapters show, packed beside them under "images/"; a picture that cannot be
// read from the attachments folder, or that an ebook reader cannot show, is left out.
class PackedImages {
 public:
  // Keeps references to both arguments, which must outlive this object. Warnings go straight into
  // the caller's list.
  PackedImages(const PublishRenderContext& context, std::vector<std::string>& warnings)
      : context_(context), warnings_(warnings) {}

  // Answers the address to put in the chapter, packing the picture on first use; nullopt means it
  // is left out, with a warning added.
  std::optional<std::string> source_for(std::string_view reference) {
    const std::optional<std::string> path = attachment_path(reference);
    if (path) {
      // Lookup is by attachment path and not by the reference as written, so references that lead
      // to one path share one packed file.
      if (auto known = by_path_.find(*path); known != by_path_.end()) return known->second;
    }
    // Failures are not remembered in by_path_: a picture that cannot be used is read again, and
    // warned about again, each time it is shown.
    AttachmentRead read = read_attachment(context_.project_root, reference);
    if (!read.bytes) {
      warnings_.push_back(left_out_picture_warning(reference, read.refusal));
      return std::nullopt;
    }
    const ImageKind* kind = book_image_kind(*read.bytes, extension_of(*path));
    if (kind == nullptr) {
      warnings_.push_back(fmt::format(
          "Picture \u201C{}\u201D is not a picture an ebook can show ({}) and was left out.", reference,
          kBookImageKinds));
      return std::nullopt;
    }
    // The number is taken before the push, so the first file is image1, and refused pictures use
    // up no number. The extension comes from the recognised kind, so name and declared media type
    // agree even when the attachment was misnamed.
    const std::string file = fmt::format("images/image{}.{}", files_.size() + 1, kind->extension);
    files_.push_back({file, std::move(*read.bytes), std::string(kind->mime)});
    by_path_.emplace(*path, file);
    return file;
  }

  struct File {
    std::string href;
    std::string bytes;
    std::string media_type;
  };
  // Complete only after the last chapter has been converted. The reference is mutable so that the
  // writer can move the bytes out once the manifest is built.
  std::vector<File>& files() { return files_; }

 private:
  const PublishRenderContext& context_;
  std::vector<std::string>& warnings_;
  std::map<std::string, std::string> by_path_;
  std::vector<File> files_;
};

// Takes the book's shared ids, so it must run once per entry, in order; a second call for the same
// entry would draw on ids already handed out.
std::string chapter_html(const ManuscriptEntry& entry, const PublishRenderContext& context, DocumentIds& ids) {
  std::string article = render_entry_article(entry, context.theme_id, &ids);
  std::string_view content = article;
  // The opening tag has 9 characters and the closing one 10, together 19. The match is exact: if
  // the article tag gained an attribute, the wrapper would stay in the chapter.
  if (content.size() >= 19 && content.starts_with("<article>") && content.ends_with("</article>")) {
    content = content.substr(9, content.size() - 19);
  }
  return std::string(content);
}

// The anchors (ids) of every chapter, and the chapter each names first.
std::map<std::string, std::size_t> chapter_anchors(const std::vector<std::string>& chapters) {
  std::map<std::string, std::size_t> anchors;
  for (std::size_t n = 0; n < chapters.size(); ++n) {
    SanitizeOptions options;
    options.xhtml = true;
    // The sanitizer is run just for this callback and its output is dropped. No image_source is
    // set, so this pass packs no pictures.
    options.adjust = [&](std::string_view, std::vector<HtmlAttribute>& attributes) {
      for (const HtmlAttribute& attribute : attributes) {
        // emplace leaves an existing entry alone, which is what makes the first chapter win when
        // an id occurs twice.
        if (attribute.name == "id") anchors.emplace(attribute.value, n);
      }
    };
    sanitize_html(chapters[n], options);
  }
  return anchors;
}

// Counts from zero. Manifest, contents and links between chapters all take the name from here, so
// they cannot drift apart.
std::string chapter_file(std::size_t n) { return fmt::format("chapter{}.xhtml", n); }

// Second pass over a chapter. It needs the anchors of the whole book, since a link may point
// forward, and it fills the packed images as a side effect.
std::string chapter_content(std::string_view html, std::size_t chapter, const std::map<std::string, std::size_t>& anchors,
                            PackedImages& images) {
  SanitizeOptions options;
  options.xhtml = true;
  options.image_source = [&](std::string_view source) { return images.source_for(source); };
  // A chapter links within the book or out of it. An anchor of another chapter is reached in
  // that chapter's file; an anchor the book does not hold, or a relative address (a file the
  // package does not hold), leaves the link's text alone.
  options.link_address = [&](std::string_view address) -> std::optional<std::string> {
    if (address.starts_with('#')) {
      const std::string anchor(address.substr(1));
      // A bare "#" names no anchor and means the top of the document, so it is kept.
      if (anchor.empty()) return std::string(address);
      const auto found = anchors.find(anchor);
      if (found == anchors.end()) return std::nullopt;
      if (found->second == chapter) return std::string(address);
      // For example, "#note" met in chapter 2 but defined in chapter 5 becomes
      // "chapter5.xhtml#note"; met in chapter 5 it stays "#note".
      return chapter_file(found->second) + std::string(address);
    }
    // A colon is taken as the sign of an address with a scheme, so "mailto:x" stays a link while
    // "notes/a.md" becomes plain text.
    if (address.find(':') != std::string_view::npos) return std::string(address);
    return std::nullopt;
  };
  return sanitize_html(html, options);
}

// A UUID (version 5 form) made from the book's identity, so that every book has its own and the
// same book published again keeps it.
std::string book_identifier(const PublishRenderContext& context) {
  // Without an identity of its own the book is known by its project folder, and then moving the
  // folder changes the identifier.
  const std::string identity = context.book_identity.empty() ? context.project_root : context.book_identity;
  // The digest has 64 hex digits; a UUID holds 32, so the first half is used.
  std::string hex = history::sha256_hex("norvi-book:" + identity).substr(0, 32);
  // Digit 12 opens the third group and states the UUID version.
  hex[12] = '5';
  // Digit 16 states the variant and must be 8, 9, a or b. The low two bits of the old digit choose
  // which: 'f' is 15, 15 & 3 is 3, giving 'b'; '4' gives '8'.
  hex[16] = "89ab"[base::hex_digit_value(hex[16]) & 3];
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20, 12);
}

}  // namespace

// Answers the warnings of a finished book, or the first error met; warnings gathered before an
// error are not returned. Chapters and pictures are held in memory until the package document,
// which has to list them, has been written.
Result<std::vector<std::string>> write_publish_epub(const std::string& path,
                                                    const std::vector<ManuscriptEntry>& entries,
                                                    const PublishRenderContext& context) {
  std::vector<std::string> warnings;
  auto created = ZipWriter::create(path);
  if (!created) return created.error();
  ZipWriter& zip = **created;
  // The EPUB container format requires this entry to be the first in the archive and uncompressed,
  // so nothing may be added before it.
  if (Status s = zip.add("mimetype", "application/epub+zip", ZipMethod::stored); !s) return s.error();
  if (Status s = zip.add("META-INF/container.xml", std::string(kContainer)); !s) return s.error();
  if (Status s = zip.add("OEBPS/styles.css", style_sheet(context)); !s) return s.error();

  const std::string body_class = publish_theme_class(context.theme_id);
  std::string manifest =
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "    <item id=\"css\" href=\"styles.css\" media-type=\"text/css\"/>";
  std::string spine;
  std::string nav_items;
  // The cover is declared as what it is and named after it; one a book cannot hold is left out.
  const ImageKind* cover_kind =
      context.cover_image ? book_image_kind(*context.cover_image, context.cover_extension.value_or("png")) : nullptr;
  if (context.cover_image && cover_kind == nullptr) {
    warnings.push_back(fmt::format(
        "The cover image is not a picture an ebook can show ({}) and was left out of the book.", kBookImageKinds));
  }
  if (cover_kind != nullptr) {
    const std::string cover_file = "cover." + std::string(cover_kind->extension);
    if (Status s = zip.add("OEBPS/" + cover_file, *context.cover_image); !s) return s.error();
    const std::string cover_document =
        std::string(kXhtmlHead) +
        "<head><meta charset=\"utf-8\"/><title>Cover</title><link rel=\"stylesheet\" href=\"styles.css\"/></head>\n"
        "<body class=\"" + body_class + "\"><figure class=\"cover\" epub:type=\"cover\"><img src=\"" +
        escape_html(cover_file) + "\" alt=\"Cover\"/></figure></body>\n</html>";
    if (Status s = zip.add("OEBPS/cover.xhtml", cover_document); !s) return s.error();
    // The id "cover-image" is named again by the cover meta element in the package metadata, so
    // the two must change together.
    manifest += "\n    <item id=\"cover-image\" href=\"" + escape_html(cover_file) + "\" media-type=\"" +
                std::string(cover_kind->mime) + "\" properties=\"cover-image\"/>";
    manifest += "\n    <item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>";
    // Spine order is reading order. This runs before the chapters are added, which puts the cover
    // first.
    spine += "\n    <itemref idref=\"cover\"/>";
  }

  PackedImages images(context, warnings);
  std::vector<std::string> html;
  html.reserve(entries.size());
  DocumentIds ids;  // one book: an id names one place in it
  // All chapters are rendered before any is finished, because the anchors must be known for the
  // whole book before links can be rewritten.
  for (const ManuscriptEntry& entry : entries) html.push_back(chapter_html(entry, context, ids));
  const std::map<std::string, std::size_t> anchors = chapter_anchors(html);
  std::vector<std::pair<std::string, std::string>> chapters;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const std::string id = fmt::format("chap{}", n);
    const std::string file = chapter_file(n);
    const std::string title = xml_text(entries[n].title);
    // chapter_content may pack pictures and add warnings here, so the image list is still growing
    // during this loop.
    std::string document = std::string(kXhtmlHead) + "<head><meta charset=\"utf-8\"/><title>" + title +
                           "</title><link rel=\"stylesheet\" href=\"styles.css\"/></head>\n<body class=\"" +
                           body_class + "\">" + chapter_content(html[n], n, anchors, images) + "</body>\n</html>";
    manifest += "\n    <item id=\"" + id + "\" href=\"" + file + "\" media-type=\"application/xhtml+xml\"/>";
    spine += "\n    <itemref idref=\"" + id + "\"/>";
    nav_items += "\n      <li><a href=\"" + file + "\">" + title + "</a></li>";
    // Held back and not zipped at once, since content.opf goes in ahead of the chapters and needs
    // the pictures they bring in.
    chapters.emplace_back(file, std::move(document));
  }
  // Has to follow the chapter loop. Pictures are listed in the manifest but not in the spine, as
  // they are resources and not reading steps.
  for (std::size_t i = 0; i < images.files().size(); ++i) {
    const PackedImages::File& image = images.files()[i];
    manifest += fmt::format("\n    <item id=\"img{}\" href=\"{}\" media-type=\"{}\"/>", i + 1, image.href,
                            image.media_type);
  }

  // unique-identifier names the id of the dc:identifier element. The modified time is a constant,
  // so it does not differ between two runs over the same book.
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:identifier id=\"uid\">" + book_identifier(context) + "</dc:identifier>\n"
      "    <dc:title>Norvi manuscript</dc:title>\n"
      "    <dc:language>en</dc:language>\n"
      "    <meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>\n"
      "    " + std::string(cover_kind != nullptr ? "<meta name=\"cover\" content=\"cover-image\"/>" : "") + "\n"
      "  </metadata>\n"
      "  <manifest>\n"
      "    " + manifest + "\n"
      "  </manifest>\n"
      "  <spine>\n"
      "    " + spine + "\n"
      "  </spine>\n"
      "</package>";
  if (Status s = zip.add("OEBPS/content.opf", package); !s) return s.error();

  const std::string nav = std::string(kXhtmlHead) +
                          "<head><meta charset=\"utf-8\"/><title>Contents</title></head>\n"
                          "<body>\n"
                          "  <nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>" + nav_items + "\n"
                          "    </ol></nav>\n"
                          "</body>\n"
                          "</html>";
  if (Status s = zip.add("OEBPS/nav.xhtml", nav); !s) return s.error();
  for (auto& [file, document] : chapters) {
    if (Status s = zip.add("OEBPS/" + file, std::move(document)); !s) return s.error();
  }
  // Moves the bytes out, leaving the entries empty; nothing after this may read them.
  for (PackedImages::File& image : images.files()) {
    if (Status s = zip.add("OEBPS/" + image.href, std::move(image.bytes)); !s) return s.error();
  }
  if (Status s = zip.finish(); !s) return s.error();
  return warnings;
}

}  // namespace norvi::publish
