/*
 * Turns one Word package into a DocxDocument. The parts that paragraphs refer to are read first:
 * relationships, list numbering, notes, media names and citations. They are bound into one
 * DocxContext, with which the body is then walked block by block, and the document's comments
 * become warnings at the end. Side parts may be absent, but word/document.xml must be there and
 * parse. Going over the package's budget ends the read with an error.
 */
#include "import/docx_reader.hpp"


#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/docx_markdown.hpp"
#include "import/zip_package.hpp"

namespace norvi::import {

namespace {

// An optional part as a tree; none when it is missing, unreadable or not well-formed. A part over
// the package budget still fails the whole document.
Result<std::optional<XmlElement>> optional_part(ZipPackage& package, const std::string& name) {
  Result<std::string> text = package.read_text(name);
  if (!text) {
    // Callers test the result twice: an error means the import must stop, while a success with an
    // empty optional means they go on without the part.
    if (package.over_budget()) return text.error();
    return std::optional<XmlElement>();
  }
  Result<XmlElement> tree = parse_xml_tree(*text);
  if (!tree) return std::optional<XmlElement>();
  return std::optional<XmlElement>(std::move(tree).value());
}

DocxRelationships read_relationships(const std::optional<XmlElement>& part) {
  DocxRelationships relationships;
  if (!part) return relationships;
  for (const XmlElement* relationship : descendants_named_xml(*part, "relationship")) {
    const std::optional<std::string> id = attribute_value(*relationship, "id");
    const std::optional<std::string> target = attribute_value(*relationship, "target");
    if (!id || !target) continue;
    // Leading slashes go, so "/media/a.png" is stored as "media/a.png", and a target of slashes
    // alone is kept as an empty string. When an id occurs twice, the later target wins.
    const std::size_t start = target->find_first_not_of('/');
    relationships.insert_or_assign(*id, start == std::string::npos ? std::string() : target->substr(start));
  }
  return relationships;
}

// A list's format takes two lookups: numbering id to abstract id, then abstract id and level to
// format. Neither loop checks the other's map, so an id may lead to an abstract number that has no
// formats.
DocxNumbering read_numbering(const std::optional<XmlElement>& part) {
  DocxNumbering numbering;
  if (!part) return numbering;
  for (const XmlElement* abstract : descendants_named_xml(*part, "abstractnum")) {
    const std::optional<std::uint32_t> number = parse_docx_number(attribute_value(*abstract, "abstractnumid").value_or(""));
    if (!number) continue;
    std::map<std::uint32_t, std::string> levels;
    for (const XmlElement* level : descendants_named_xml(*abstract, "lvl")) {
      // A level without a readable index counts as level 0, and a later level of the same index
      // replaces the earlier one.
      const std::uint32_t index = parse_docx_number(attribute_value(*level, "ilvl").value_or("")).value_or(0);
      std::string format = "bullet";
      if (const XmlElement* numfmt = first_descendant_named(*level, "numfmt")) {
        if (std::optional<std::string> value = attribute_value(*numfmt, "val")) format = std::move(*value);
      }
      std::string lowered;
      base::push_ascii_lowercase(format, lowered);
      levels.insert_or_assign(index, std::move(lowered));
    }
    numbering.level_formats.insert_or_assign(*number, std::move(levels));
  }
  for (const XmlElement* num : descendants_named_xml(*part, "num")) {
    const std::optional<std::uint32_t> id = parse_docx_number(attribute_value(*num, "numid").value_or(""));
    const XmlElement* abstract = first_descendant_named(*num, "abstractnumid");
    const std::optional<std::uint32_t> target =
        abstract ? parse_docx_number(attribute_value(*abstract, "val").value_or("")) : std::nullopt;
    if (id && target) numbering.num_to_abstract.insert_or_assign(*id, *target);
  }
  return numbering;
}

// Accepts "customXml/item1.xml" and refuses "customXml/itemProps1.xml". The test is by name alone
// and case-sensitive, so custom items that are no bibliography pass too and are left to
// read_docx_sources.
bool is_source_part(std::string_view name) {
  return name.starts_with("customXml/item") && name.ends_with(".xml") && name.find("Props") == std::string_view::npos &&
         name.find("_rels") == std::string_view::npos;
}

// A paragraph's Markdown inside a table cell: its lines joined by "<br>", and every "|" that its
// text has not escaped already (a link's address) escaped, so that none ends the cell.
std::string table_cell_markdown(std::string_view markdown) {
  std::string out;
  // Length of the run of backslashes just before the current character. An even run leaves a "|"
  // unescaped, an odd one has escaped it already: "a|b" becomes "a\|b", "a\|b" stays as it is, and
  // with two backslashes before the "|" a third is added.
  std::size_t backslashes = 0;
  for (const char c : markdown) {
    if (c == '\n') {
      out += "<br>";
    } else {
      if (c == '|' && backslashes % 2 == 0) out += '\\';
      out += c;
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return out;
}

std::string cell_text(const XmlElement& cell, DocxContext& context) {
  std::string joined;
  bool first = true;
  for (const XmlElement* paragraph : children_named(cell, "p")) {
    DocxParagraph converted = docx_paragraph_to_markdown(*paragraph, context);
    if (converted.markdown.empty()) continue;
    std::string piece = table_cell_markdown(converted.markdown);
    if (!first) joined += "<br>";
    joined += model::trim_white_space(piece);
    first = false;
  }
  return joined;
}

}  // namespace

std::string docx_table_to_markdown(const XmlElement& table, DocxContext& context) {
  std::vector<std::vector<std::string>> rows;
  // The widest row sets the column count, so all rows are gathered before any line is written.
  // With rows of two and three cells, the first is written as "| a | b |  |".
  std::size_t columns = 0;
  for (const XmlElement* row : descendants_named_xml(table, "tr")) {
    std::vector<std::string> cells;
    for (const XmlElement* cell : children_named(*row, "tc")) cells.push_back(cell_text(*cell, context));
    if (cells.empty()) continue;
    columns = std::max(columns, cells.size());
    rows.push_back(std::move(cells));
  }
  if (rows.empty()) return {};
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string out = "| ";
    for (std::size_t i = 0; i < columns; ++i) {
      if (i > 0) out += " | ";
      if (i < cells.size()) out += cells[i];
    }
    return out + " |";
  };
  // The first row becomes the header whatever its role in the document, because a Markdown table
  // needs one.
  std::string out = line(rows.front());
  out += '\n';
  out += line(std::vector<std::string>(columns, "---"));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    out += '\n';
    out += line(rows[i]);
  }
  return out;
}

namespace {

// What a read document keeps: its paragraphs' texts and its pictures.
std::uint64_t kept_size(const DocxDocument& document) {
  std::uint64_t size = 0;
  for (const DocxParagraph& paragraph : document.paragraphs) {
    size += sizeof(DocxParagraph) + paragraph.style.size() + paragraph.text.size() + paragraph.markdown.size();
  }
  for (const ImportAsset& asset : document.assets) size += sizeof(ImportAsset) + asset.file_name.size() + asset.content_base64.size();
  for (const std::string& warning : document.warnings) size += sizeof(std::string) + warning.size();
  return size;
}

// The paragraphs and tables of the body, and of the content controls and custom markup that
// wrap blocks of it, in document order.
Status read_blocks(const XmlElement& parent, DocxContext& context, DocxDocument& document,
                   const std::optional<Error>& media_failure) {
  for (const XmlElement& child : parent.children) {
    if (child.name == "p") {
      DocxParagraph paragraph = docx_paragraph_to_markdown(child, context);
      // A blank paragraph is dropped unless it carries a page break, since the cut at page breaks
      // looks for that flag.
      if (!paragraph.text.empty() || !paragraph.markdown.empty() || paragraph.page_break) {
        // Charged before it is stored, so that growth stops at the bound. The error is taken from
        // the current budget, which must therefore exist whenever a charge is refused.
        if (!charge_import_memory(sizeof(DocxParagraph) + paragraph.text.size() + paragraph.markdown.size())) {
          return current_import_budget()->error();
        }
        document.paragraphs.push_back(std::move(paragraph));
      }
    } else if (child.name == "tbl") {
      std::string table = docx_table_to_markdown(child, context);
      if (!charge_import_memory(sizeof(DocxParagraph) + table.size())) return current_import_budget()->error();
      if (!table.empty()) document.paragraphs.push_back({"", "", std::move(table), false});
    } else if (child.name == "sdt" || child.name == "sdtcontent" || child.name == "customxml") {
      // Containers nest, as in sdt, sdtcontent, p, so the same context and document are passed
      // down and the blocks land in one list in order. A child of another name is skipped with
      // what it holds.
      if (Status inner = read_blocks(child, context, document, media_failure); !inner) return inner;
    }
    // The converters return no status, so failures inside them are picked up here after each
    // child: an exceeded budget from the budget itself, a picture past the package's bounds from
    // media_failure, which the media.read callback sets in the caller's variable.
    if (ImportBudget* budget = current_import_budget(); budget != nullptr && budget->exceeded()) return budget->error();
    if (media_failure) return *media_failure;
  }
  return {};
}

// The document's comments are not carried over: each is named in a warning, with its text.
Status read_comments(ZipPackage& package, DocxDocument& document) {
  Result<std::optional<XmlElement>> part = optional_part(package, "word/comments.xml");
  if (!part) return part.error();
  if (!*part) return {};
  for (const XmlElement* comment : descendants_named_xml(**part, "comment")) {
    std::string text;
    // Word may split one word over several text runs, so the pieces are joined without a
    // separator.
    for (const XmlElement* run_text : descendants_named_xml(*comment, "t")) text += run_text->text;
    const std::string author = std::string(model::trim_white_space(attribute_value(*comment, "author").value_or("")));
    document.warnings.push_back(fmt::format("a comment{} was not imported: \"{}\"", author.empty() ? "" : " by " + author,
                                            model::collapse_white_space(text)));
  }
  return {};
}

Result<DocxDocument> read_docx(const std::filesystem::path& path, std::set<std::string>* taken_names) {
  Result<ZipPackage, PackageError> opened = ZipPackage::open(path);
  if (!opened) return make_error(opened.message());
  ZipPackage& package = *opened;

  Result<std::optional<XmlElement>> relationship_part = optional_part(package, "word/_rels/document.xml.rels");
  if (!relationship_part) return relationship_part.error();
  const DocxRelationships relationships = read_relationships(*relationship_part);
  Result<std::optional<XmlElement>> numbering_part = optional_part(package, "word/numbering.xml");
  if (!numbering_part) return numbering_part.error();
  const DocxNumbering numbering = read_numbering(*numbering_part);

  DocxDocument document;
  for (const auto& [name, kind] : {std::pair{"word/footnotes.xml", DocxNoteKind::Footnotes},
                                   std::pair{"word/endnotes.xml", DocxNoteKind::Endnotes}}) {
    Result<std::string> part = package.read_text(name);
    if (!part && package.over_budget()) return part.error();
    // A missing part is read as empty text. Endnote keys begin with "e", so "3" and "e3" share one
    // map without clashing.
    for (auto& [key, text] : read_docx_notes(part ? *part : std::string(), kind)) {
      document.notes.notes.insert_or_assign(key, std::move(text));
    }
  }

  DocxMedia media;
  // A picture past the package's bounds fails the whole document, as any other part would.
  std::optional<Error> media_failure;
  // Runs later, when a paragraph shows a picture. An unreadable picture merely yields no image, so
  // a budget error is also noted outside for read_blocks to find. The lambda captures this
  // function's locals by reference and must not outlive them.
  media.read = [&](const std::string& name) {
    Result<std::string> encoded = package.read_base64("word/media/" + name);
    if (!encoded && package.over_budget() && !media_failure) media_failure = encoded.error();
    return encoded;
  };
  for (const std::string& name : package.entry_names()) {
    if (name.starts_with("word/media/")) {
      // 11 is the length of "word/media/", so "word/media/image1.png" is listed as "image1.png".
      // Pictures are only listed here, not loaded.
      media.names.insert(name.substr(11));
    } else if (is_source_part(name)) {
      Result<std::optional<XmlElement>> part = optional_part(package, name);
      if (!part) return part.error();
      if (!*part) continue;
      for (auto& [tag, reference] : read_docx_sources(**part)) {
        document.notes.citations.insert_or_assign(tag, std::move(reference));
      }
    }
  }

  Result<std::string> main_text = package.read_text("word/document.xml");
  if (!main_text) {
    if (package.over_budget()) return main_text.error();
    return make_error("word/document.xml is unavailable: " + main_text.message());
  }
  Result<XmlElement> tree = parse_xml_tree(*main_text);
  if (!tree) return tree.error();
  // The part's text is not needed beside its tree.
  release_import_memory(main_text->size());
  // Swapping with an empty string frees the buffer, which clear() need not do. It comes after the
  // release because that reads the size.
  std::string().swap(*main_text);
  const XmlElement* body = first_descendant_named(*tree, "body");
  if (body == nullptr) return make_error("word/document.xml has no body");

  std::uint64_t image_counter = 0;
  // The initialisers follow the member order of DocxContext. Assets and notes are references into
  // `document`, so the conversion fills the result directly, and the counter runs on through
  // paragraphs and table cells alike.
  DocxContext context{relationships, media, document.assets, image_counter, numbering, document.notes, taken_names};
  if (Status read = read_blocks(*body, context, document, media_failure); !read) return read.error();
  if (Status read = read_comments(package, document); !read) return read.error();
  return document;
}

}  // namespace

Result<DocxDocument> import_docx(const std::filesystem::path& path, std::set<std::string>* taken_names) {
  // Marks the charge level before reading. The reading sits in a function of its own so that its
  // locals are destroyed before give_back; kept_size is then charged instead, and only for a
  // document that was read.
  const ImportBudgetMark start;
  Result<DocxDocument> document = read_docx(path, taken_names);
  // The package's parts and trees are freed by now; what the document keeps stays charged.
  start.give_back();
  if (document) charge_import_memory(kept_size(*document));
  return document;
}

}  // namespace norvi::import
