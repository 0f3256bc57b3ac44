// The DOCX form of a manuscript: one cover picture page, then every entry as a heading, its
// associated picture, a line per field and its body (screenplay lines laid out here, card
// Markdown converted by walking the parser's tree).

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/html/parser.hpp"
#include "core/html/references.hpp"

#include "core/model/text_rules.hpp"
#include "publish/attachments.hpp"
#include "publish/card_body.hpp"
#include "publish/docx_writer.hpp"
#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/markdown.hpp"
#include "publish/publish_file.hpp"
#include "publish/sanitize.hpp"

namespace norvi::publish {

namespace {

// Sizes are in English Metric Units, 914400 to the inch, as the drawing markup takes them: the
// cover is about 5.5 by 8.2 inches, any other picture 5 by 3.75 inches.
constexpr std::int64_t kCoverWidth = 5000000, kCoverHeight = 7500000;
constexpr std::int64_t kPictureWidth = 4572000, kPictureHeight = 3429000;

// What the body converters need from the theme and project, worked out once per document.
// MarkdownToDocx keeps a reference to it, so it has to outlive each converter.
struct DocxBodyContext {
  std::string font_name;
  // Word counts font sizes in half-points, so 24 is 12 pt.
  std::uint32_t font_size_half_points = 24;
  std::string project_root;
  // Line spacing in 240ths of a line: 240 is single spacing, 360 one and a half.
  std::int32_t line_value = 240;
  bool paragraph_indent = false;
};

// Pictures as Word shows them: its own formats unchanged, others re-encoded as PNG; bytes that
// do not decode are left out with a warning.
std::optional<DocxPicture> docx_picture(std::string bytes, std::string_view reference, std::int64_t width,
                                        std::int64_t height, std::vector<std::string>& warnings) {
  // The format is told from the bytes, so a misleading file name does no harm. The kind's
  // extension goes into the media file's name, and the writer declares a content type for the
  // extension of each kind marked for Word.
  if (const ImageKind* kind = image_kind(sniff_image_format(bytes)); kind != nullptr && kind->word) {
    return DocxPicture{std::move(bytes), std::string(kind->extension), width, height};
  }
  if (std::optional<DecodedImage> decoded = decode_image(bytes)) {
    return DocxPicture{encode_png(*decoded), "png", width, height};
  }
  warnings.push_back(
      fmt::format("Picture \u201C{}\u201D is not an image the document can show and was left out.", reference));
  return std::nullopt;
}

std::optional<DocxPicture> attachment_picture(const std::string& root, std::string_view reference,
                                              std::vector<std::string>& warnings) {
  AttachmentRead read = read_attachment(root, reference);
  if (!read.bytes) {
    // A refusal other than "outside" gives no warning here; the caller just gets no picture and
    // can fall back on the alternative text. Bytes that are read but do not decode get their
    // warning from docx_picture.
    if (read.refusal == AttachmentRefusal::outside) {
      warnings.push_back(left_out_picture_warning(reference, read.refusal));
    }
    return std::nullopt;
  }
  return docx_picture(std::move(*read.bytes), reference, kPictureWidth, kPictureHeight, warnings);
}

// Where converted blocks go: the document's body, or the paragraphs of one footnote (which
// holds no table: a row is a paragraph of its cells, a tab between them).
class BlockSink {
 public:
  // A null `note` means the document's body. Both targets are borrowed, so a copied sink writes to
  // the same place as the one it was copied from.
  explicit BlockSink(DocxDocument& document, std::vector<DocxParagraph>* note = nullptr)
      : document_(document), note_(note) {}

  void paragraph(const DocxParagraph& paragraph) {
    if (note_ == nullptr) {
      document_.append(paragraph);
    } else {
      note_->push_back(paragraph);
    }
  }

  void table(const std::vector<std::vector<std::string>>& rows) {
    if (note_ == nullptr) {
      document_.append_table(rows);
      return;
    }
    for (const std::vector<std::string>& row : rows) {
      DocxParagraph line;
      std::string cells;
      for (const std::string& cell : row) cells += (cells.empty() ? "" : "\t") + cell;
      DocxRun run;
      run.text = std::move(cells);
      line.add_run(std::move(run));
      note_->push_back(std::move(line));
    }
  }

  bool in_note() const { return note_ != nullptr; }
  DocxDocument& document() { return document_; }

 private:
  DocxDocument& document_;
  std::vector<DocxParagraph>* note_;
};

// The block elements of raw HTML that end the paragraph they stand in.
constexpr std::string_view kHtmlBlocks[] = {"address", "article", "aside", "blockquote", "dd",     "div",
                                            "dl",      "dt",      "figcaption", "figure", "footer", "h1",
                                            "h2",      "h3",      "h4",    "h5",         "h6",     "header",
                                            "hr",      "li",      "ol",    "p",          "pre",    "section",
                                            "table",   "td",      "th",    "tr",         "ul"};

// The comparison is exact, so a name has to arrive in lower case to be found.
bool html_block_element(std::string_view name) {
  return std::find(std::begin(kHtmlBlocks), std::end(kHtmlBlocks), name) != std::end(kHtmlBlocks);
}

// One Markdown text appended to the document (the converter of card bodies). Its headings
// follow on from the card title through `outline`; each note referred to becomes a Word
// footnote where it is referred to.
class MarkdownToDocx final : private html::HtmlEvents {
 public:
  // Warnings and heading outline are borrowed and carry over from one piece of a body to the next,
  // while lists, quotes, emphasis and the open paragraph start afresh in each converter.
  MarkdownToDocx(BlockSink sink, const DocxBodyContext& context, std::vector<std::string>& warnings,
                 HeadingOutline& outline)
      : sink_(sink), context_(context), warnings_(warnings), outline_(outline) {}

  void convert(std::string_view text) {
    if (model::trim_white_space(text).empty()) return;
    MarkdownDocument markdown(text);
    // The parser moves the definitions referred to to the end, numbered as they are first
    // referred to; a reference's text is that number.
    std::vector<cmark_node*> definitions;
    for (cmark_node* node = cmark_node_first_child(markdown.root()); node != nullptr; node = cmark_node_next(node)) {
      if (cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_DEFINITION) definitions.push_back(node);
    }
    // The nodes belong to `markdown`, so the list is usable during this call alone; the pointer is
    // cleared before both go out of scope.
    definitions_ = &definitions;
    walk(markdown.root());
    // Inline content that no paragraph node closes, such as text after a picture, can leave a
    // paragraph open, and it would be lost without this.
    end_paragraph();
    definitions_ = nullptr;
  }

 private:
  static std::string literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text != nullptr ? text : "";
  }

  // The tree below `root`, the definitions of notes inside it passed over (each is written
  // where it is referred to).
  void walk(cmark_node* root) {
    // The iterator gives an enter and an exit event for each container but a single enter event
    // for leaves such as text, code and breaks, which is why handle() does not test `enter` for
    // those.
    cmark_iter* iter = cmark_iter_new(root);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
      cmark_node* node = cmark_iter_get_node(iter);
      if (node != root && cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
        // Jumping to the definition's exit event skips everything inside it. The test against
        // `root` lets footnote() walk a definition by passing it as the root itself.
        if (event == CMARK_EVENT_ENTER) cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
        continue;
      }
      handle(node, event == CMARK_EVENT_ENTER);
    }
    cmark_iter_free(iter);
  }

  // A reference to the note numbered `number`: a footnote holding its definition. Inside a
  // note (where Word has no footnotes) the number stays as text.
  void footnote(const std::string& number) {
    // Note numbers start at 1, so "3" picks definitions[2]. Text that is no number converts to 0
    // and falls into the plain-text branch with numbers past the end.
    const std::size_t index = static_cast<std::size_t>(std::strtoul(number.c_str(), nullptr, 10));
    if (sink_.in_note() || definitions_ == nullptr || index == 0 || index > definitions_->size()) {
      styled_run("[" + number + "]");
      return;
    }
    std::vector<DocxParagraph> paragraphs;
    // The note's headings count on from the current outline but in a copy, so they do not shift
    // the levels of headings that follow in the body.
    HeadingOutline note_outline(outline_);
    // The nested converter fills `paragraphs` instead of the body. Its own definitions_ stays null
    // and its sink reports a note, so a reference inside this note becomes "[2]" and notes that
    // refer to each other cannot recurse.
    MarkdownToDocx note(BlockSink(sink_.document(), &paragraphs), context_, warnings_, note_outline);
    note.walk((*definitions_)[index - 1]);
    note.end_paragraph();
    DocxRun run;
    // The note is added first because its id is needed by the run that refers to it. That run then
    // joins the paragraph being built, at the place of the reference.
    run.footnote = sink_.document().add_footnote(paragraphs);
    push_run(std::move(run));
  }

  void handle(cmark_node* node, bool enter) {
    const std::string_view type = cmark_node_get_type_string(node);
    // From a table's enter event until its exit, table_event() gets each event. Inline styling
    // therefore never touches the converter's flags there, and a cell is plain text.
    if (table_) {
      table_event(node, type, enter);
      return;
    }
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_PARAGRAPH:
        if (enter) {
          begin_paragraph(std::nullopt);
          // The checkbox text waits from the list item until its first paragraph opens, since an
          // item has no run of its own to hold it. Resetting it keeps later paragraphs of the item
          // unmarked.
          if (task_marker_) {
            styled_run(*task_marker_);
            task_marker_.reset();
          }
        } else {
          end_paragraph();
        }
        return;
      case CMARK_NODE_HEADING:
        if (enter) {
          // The outline turns the Markdown level into the one that fits under the headings before
          // it; the result selects one of the HeadingN styles.
          begin_paragraph(outline_.level(cmark_node_get_heading_level(node)));
        } else {
          end_paragraph();
        }
        return;
      case CMARK_NODE_BLOCK_QUOTE: quote_depth_ += enter ? 1 : -1; return;
      case CMARK_NODE_CODE_BLOCK: code_block(literal(node)); return;
      case CMARK_NODE_LIST:
        if (enter) {
          // The stack holds one entry per open list. Its size gives the nesting depth and its top
          // tells whether the innermost list is numbered.
          lists_.push_back(cmark_node_get_list_type(node) == CMARK_ORDERED_LIST);
        } else if (!lists_.empty()) {
          lists_.pop_back();
        }
        return;
      case CMARK_NODE_ITEM:
        end_paragraph();
        if (enter && type == "tasklist") {
          // The tasklist extension keeps the ordinary item node type and changes only the type's
          // name, hence the test on the string within this case.
          task_marker_ = cmark_gfm_extensions_get_tasklist_item_checked(node) ? "[x] " : "[ ] ";
        }
        return;
      case CMARK_NODE_EMPH: italic_ = enter; return;
      case CMARK_NODE_STRONG: bold_ = enter; return;
      case CMARK_NODE_LINK:
        if (enter) {
          const char* url = cmark_node_get_url(node);
          link_ = url != nullptr ? url : "";
        } else {
          link_.reset();
        }
        return;
      case CMARK_NODE_IMAGE:
        if (enter) {
          const char* url = cmark_node_get_url(node);
          // From here to the exit event a set image_source_ marks that text nodes are the
          // picture's alternative text and go to alt_ instead of the page. An empty address still
          // counts as set.
          image_source_ = url != nullptr ? url : "";
          alt_.clear();
        } else {
          image();
        }
        return;
      case CMARK_NODE_TEXT:
        if (image_source_) {
          alt_ += literal(node);
        } else if (!literal(node).empty()) {
          styled_run(literal(node));
        }
        return;
      case CMARK_NODE_CODE: {
        const bool before = code_;
        // The flag is what makes text_run() choose the monospaced font; it is put back right
        // after, as a code span has no exit event.
        code_ = true;
        if (!literal(node).empty()) styled_run(literal(node));
        code_ = before;
        return;
      }
      case CMARK_NODE_HTML_INLINE: html(literal(node), HtmlPiece::tag); return;
      case CMARK_NODE_HTML_BLOCK:
        // Closing on both sides keeps the block's text out of the paragraph before it and the
        // paragraph after it.
        end_paragraph();
        html(literal(node), HtmlPiece::block);
        end_paragraph();
        return;
      case CMARK_NODE_FOOTNOTE_REFERENCE:
        // The walk enters and leaves a reference: one note for the two.
        if (enter) footnote(literal(node));
        return;
      // A line end inside a paragraph is only a space in Markdown, so the source's own wrapping
      // does not show in Word.
      case CMARK_NODE_SOFTBREAK: styled_run(" "); return;
      case CMARK_NODE_LINEBREAK: line_break(); return;
      case CMARK_NODE_THEMATIC_BREAK:
        end_paragraph();
        begin_paragraph(std::nullopt);
        // A scene break is written as centred-looking plain text characters, not as a rule, and
        // takes the current list or quote layout from begin_paragraph().
        styled_run("* * *");
        end_paragraph();
        return;
      default: break;
    }
    if (type == "strikethrough") {
      strike_ = enter;
    } else if (type == "table" && enter) {
      end_paragraph();
      table_.emplace();
    }
  }

  // Gathers text into a cell, cells into a row and rows into the table, each handed up at its exit
  // event, and writes the whole table when the table node is left. Nodes such as emphasis and
  // links add nothing themselves, but the text inside them is still collected.
  void table_event(cmark_node* node, std::string_view type, bool enter) {
    Table& table = *table_;
    const cmark_node_type kind = cmark_node_get_type(node);
    if (kind == CMARK_NODE_TEXT || kind == CMARK_NODE_CODE) {
      table.cell += literal(node);
    } else if (kind == CMARK_NODE_SOFTBREAK || kind == CMARK_NODE_LINEBREAK) {
      table.cell += ' ';
    } else if (!enter && type == "table_cell") {
      table.row.push_back(std::move(table.cell));
      // A moved-from string has no promised value, so it is emptied before the next cell adds to
      // it; the same holds for the row below.
      table.cell.clear();
    } else if (!enter && (type == "table_header" || type == "table_row")) {
      // The header row is stored like any other, so it comes first in the rows. A row without
      // cells is not kept.
      if (!table.row.empty()) table.rows.push_back(std::move(table.row));
      table.row.clear();
    } else if (!enter && type == "table") {
      sink_.table(table.rows);
      table_.reset();
    }
  }

  // Closes whatever is open, then sets the layout from the state of the walk. A heading style wins
  // over list numbering, and numbering over the first-line indent.
  void begin_paragraph(std::optional<int> heading) {
    end_paragraph();
    DocxParagraph paragraph;
    paragraph.line = context_.line_value;
    if (heading) {
      paragraph.style = fmt::format("Heading{}", *heading);
    } else if (!lists_.empty()) {
      // The ids match the definitions made in new_manuscript_document(): 1 for bullets, 2 for
      // numbers. Levels count from 0, so an item in a list within a list gets level 1.
      paragraph.numbering = DocxNumbering{lists_.back() ? 2 : 1, static_cast<int>(lists_.size()) - 1};
    } else if (context_.paragraph_indent && quote_depth_ == 0) {
      // The factor gives one and a half times the font size in twentieths of a point: 24
      // half-points (12 pt) give 360, which is 18 pt.
      paragraph.first_line_indent = static_cast<std::int32_t>(context_.font_size_half_points * 15);
    }
    if (quote_depth_ > 0) {
      // Each quote level adds 720 twentieths of a point, half an inch: depth 2 gives 1440, one
      // inch.
      paragraph.left_indent = quote_depth_ * 720;
      paragraph.first_line_indent.reset();
    }
    paragraph_ = std::move(paragraph);
  }

  // Does nothing when no paragraph is open, so callers may call it freely, even twice in a row,
  // without writing empty paragraphs.
  void end_paragraph() {
    if (!paragraph_) return;
    sink_.paragraph(*paragraph_);
    paragraph_.reset();
  }

  // Takes the character formatting from the flags as they stand at this moment, so a change of
  // emphasis within a sentence needs a new run.
  DocxRun text_run(std::string text) const {
    DocxRun run;
    run.text = std::move(text);
    run.size_half_points = context_.font_size_half_points;
    run.ascii_font = code_ ? std::string("Courier New") : context_.font_name;
    run.bold = bold_;
    run.italic = italic_;
    run.strike = strike_;
    return run;
  }

  void push_run(DocxRun run) {
    // Inline content can arrive with no paragraph open, for instance after a picture or a closed
    // HTML block, so one is opened on demand.
    if (!paragraph_) begin_paragraph(std::nullopt);
    if (link_) {
      // Each run inside a link is wrapped by itself: a link with one bold word in the middle
      // becomes three hyperlinks to the same address.
      paragraph_->add_hyperlink(*link_, std::move(run));
    } else {
      paragraph_->add_run(std::move(run));
    }
  }

  void styled_run(std::string text) { push_run(text_run(std::move(text))); }

  void line_break() {
    DocxRun run = text_run("");
    // The writer puts the break after the run's text, so an empty run gives a bare break.
    run.wrap_break = true;
    push_run(std::move(run));
  }

  void code_block(const std::string& code) {
    end_paragraph();
    begin_paragraph(std::nullopt);
    const std::vector<std::string_view> lines = body_lines(code);
    // The whole block stays one paragraph, with a line break after each line except the last:
    // three lines give three runs and two breaks.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      DocxRun run = text_run(std::string(lines[i]));
      run.ascii_font = context_.font_name;
      run.wrap_break = i + 1 < lines.size();
      push_run(std::move(run));
    }
    end_paragraph();
  }

  void image() {
    const std::string source = image_source_.value_or("");
    // Cleared before the picture is placed, so that text after the image reaches the page again
    // instead of alt_.
    image_source_.reset();
    picture(source, alt_);
  }

  // A picture of the attachments in a paragraph of its own; its text when it cannot be shown.
  void picture(const std::string& source, const std::string& alt) {
    // An open paragraph is reused, so text before the picture shares its paragraph; closing it
    // below makes the text after the picture start a new one.
    if (!paragraph_) begin_paragraph(std::nullopt);
    if (std::optional<DocxPicture> picture = attachment_picture(context_.project_root, source, warnings_)) {
      DocxRun run;
      run.picture = std::move(picture);
      paragraph_->add_run(std::move(run));
    } else if (!alt.empty()) {
      styled_run(alt);
    }
    end_paragraph();
  }

  // Raw HTML, read by HTML's rules: its text (references resolved, white space as one space),
  // its pictures and line breaks; a block element ends the paragraph it stands in. Elements
  // that hold no text of the author's ("script", "style") give nothing. An inline piece is one
  // tag. A block holds the rest of the card when it opens a "script", "style" or "textarea" it
  // never closes: the start tag of an element the page drops with its content that the block
  // never closes is read as text, as on the page, so that nothing after it is lost.
  enum class HtmlPiece { tag, block };
  // The parser calls back into start_element(), end_element() and text() below, which write
  // through the same paragraph state as the Markdown walk, so raw HTML and Markdown can share a
  // paragraph.
  void html(std::string_view text, HtmlPiece piece) {
    html::parse_html(text, *this, html::HtmlParseMode::fragment,
                     piece == HtmlPiece::block ? std::span<const std::string_view>(kDroppedWithContent)
                                               : std::span<const std::string_view>());
  }

  void start_element(std::string_view name, std::vector<html::HtmlAttribute>& attributes) override {
    if (name == "br") {
      line_break();
    } else if (name == "img") {
      std::string source, alt;
      for (const html::HtmlAttribute& attribute : attributes) {
        if (attribute.name == "src") source = attribute.value;
        if (attribute.name == "alt") alt = attribute.value;
      }
      // An image without an address is skipped entirely, its alternative text included.
      if (!source.empty()) picture(source, alt);
    } else if (html_block_element(name)) {
      // Opening and closing tags both end the paragraph, so "<div>a</div>b" gives two paragraphs;
      // the next text opens a fresh one.
      end_paragraph();
    }
  }

  void end_element(std::string_view name) override {
    if (html_block_element(name)) end_paragraph();
  }

  void text(std::string_view raw, bool verbatim) override {
    if (verbatim) return;
    std::string spaced;
    for (char c : html::decode_character_references(raw)) {
      // Only these five characters collapse, and a run of them becomes one space: "a \n  b" reads
      // "a b". A no-break space is not among them and survives.
      const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
      if (!space) {
        spaced.push_back(c);
      } else if (spaced.empty() || spaced.back() != ' ') {
        spaced.push_back(' ');
      }
    }
    // A paragraph is not opened just for the white space between two block tags, and its text does
    // not begin with a space.
    if (!paragraph_ && spaced.starts_with(' ')) spaced.erase(0, 1);
    if (!spaced.empty()) styled_run(spaced);
  }

  struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
  };

  BlockSink sink_;
  const DocxBodyContext& context_;
  std::vector<std::string>& warnings_;
  HeadingOutline& outline_;
  // Null outside convert() and in the converter of a note, where footnote() then writes the number
  // as text.
  const std::vector<cmark_node*>* definitions_ = nullptr;
  std::optional<DocxParagraph> paragraph_;
  std::vector<bool> lists_;  // numbered?
  int quote_depth_ = 0;
  bool bold_ = false, italic_ = false, strike_ = false, code_ = false;
  std::optional<std::string> link_;
  std::optional<std::string> image_source_;
  std::string alt_;
  std::optional<std::string> task_marker_;
  std::optional<Table> table_;
};

// Splits the body at its block tags and converts the pieces in reading order into the one
// document. Callouts and asides get no layout of their own: their content is converted like the
// text around them.
void docx_block_tags(DocxDocument& document, std::string_view body, const DocxBodyContext& context,
                     std::vector<std::string>& warnings) {
  // The body's headings follow on from the card title, a first-level heading.
  HeadingOutline outline(1);
  auto markdown = [&](std::string_view text) {
    // A new converter per piece means an unfinished list or emphasis cannot run over into the next
    // piece; the shared outline is what keeps the heading levels continuous.
    MarkdownToDocx(BlockSink(document), context, warnings, outline).convert(text);
  };
  walk_block_tags(body, markdown, [&](std::string_view name, std::string_view opening, std::string_view inner) {
    if (name == "caption") {
      // A caption without a label reads "Figure. " and then its text.
      const std::string label = tag_label_attribute(opening).value_or("figure");
      // The caption's text is shown as it stands, as on the page.
      markdown(capitalize_first(label) + ". " + markdown_literal(caption_text(inner)));
    } else {
      markdown(inner);
    }
  });
}

// Scales single spacing at 12 pt by font size and line spacing: 14 pt at 1.5 gives 14 / 12 * 240 *
// 1.5 = 420.
std::int32_t docx_line_value(const EffectiveTheme& theme) {
  const double value = std::round(theme.font_size_pt / 12.0 * 240.0 * theme.line_spacing);
  std::int32_t line = 0;
  // Converting a double that is not a number or does not fit the integer is undefined behaviour,
  // so those cases are settled before the cast.
  if (std::isnan(value)) {
    line = 0;
  } else if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    line = std::numeric_limits<std::int32_t>::max();
  } else if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    line = std::numeric_limits<std::int32_t>::min();
  } else {
    line = static_cast<std::int32_t>(value);
  }
  // Single spacing is the floor: 10 pt at 1.0 works out as 200 and becomes 240, as does the 0
  // chosen for a value that is not a number.
  return line < 241 ? 240 : line;
}

// Word takes one font name where the theme has a CSS family list: "'Times New Roman', serif" gives
// Times New Roman. Without a comma the whole string is the name.
std::string docx_font_name(std::string_view family) {
  std::string_view name = family.substr(0, family.find(','));
  name = model::trim_white_space(name);
  while (name.starts_with('\'')) name.remove_prefix(1);
  while (name.ends_with('\'')) name.remove_suffix(1);
  while (name.starts_with('"')) name.remove_prefix(1);
  while (name.ends_with('"')) name.remove_suffix(1);
  return std::string(name);
}

// Lays out one paragraph per line. The kind of a line depends on the kind of the line before it,
// so the lines have to be classified in order, starting with no previous kind.
void screenplay_body(DocxDocument& document, std::string_view body, std::int32_t line_value) {
  std::optional<ScreenplayLineKind> previous;
  for (std::string_view line : body_lines(body)) {
    const ScreenplayLine classified = classify_screenplay_line(line, previous);
    DocxParagraph paragraph;
    paragraph.line = line_value;
    switch (classified.kind) {
      // Indents in twentieths of a point: 2.5 inches for a character name, 1.5 for a parenthetical
      // and 1 for dialogue. Other kinds start at the margin.
      case ScreenplayLineKind::character: paragraph.left_indent = 3600; break;
      case ScreenplayLineKind::parenthetical: paragraph.left_indent = 2160; break;
      case ScreenplayLineKind::dialogue: paragraph.left_indent = 1440; break;
      default: break;
    }
    DocxRun run;
    run.text = classified.text;
    // Screenplay text stays at 12 pt Courier New whatever the theme says; only the line spacing
    // follows it.
    run.size_half_points = 24;
    run.ascii_font = "Courier New";
    paragraph.add_run(std::move(run));
    document.append(paragraph);
    previous = classified.kind;
  }
}

DocxDocument new_manuscript_document() {
  DocxDocument document;
  for (int level = 1; level <= 6; ++level) {
    // begin_paragraph() names these style ids. "heading 1" to "heading 6" are Word's own names for
    // its built-in headings, and outline levels count from 0, so Heading1 gets 0.
    document.add_paragraph_style({fmt::format("Heading{}", level), fmt::format("heading {}", level), "Normal", level - 1});
  }
  for (int id : {1, 2}) {
    std::vector<DocxNumberingLevel> levels;
    for (int k = 0; k < 6; ++k) {
      // Level k is indented by 720 * (k + 1) with the marker hanging 360 to its left. In a marker
      // text "%3." stands for the number of the third level, used where k is 2.
      levels.push_back({1, id == 1 ? "bullet" : "decimal", id == 1 ? "\u2022" : fmt::format("%{}.", k + 1), "left",
                        720 * (k + 1), 360});
    }
    document.add_numbering(id, std::move(levels));
  }
  return document;
}

}  // namespace

Result<std::vector<std::string>> write_publish_docx(const std::string& path,
                                                    const std::vector<ManuscriptEntry>& entries,
                                                    const PublishRenderContext& context) {
  std::vector<std::string> warnings;
  DocxDocument document = new_manuscript_document();
  const DocxBodyContext body{docx_font_name(context.theme.font_family), context.theme.font_size_pt * 2,
                             context.project_root, docx_line_value(context.theme), context.paragraph_indent};
  // Four half-points more than the text: with a 12 pt theme, titles are 14 pt.
  const std::uint32_t title_size = body.font_size_half_points + 4;

  if (context.cover_image) {
    // The page break sits inside this branch, so a cover that cannot be decoded leaves a warning
    // and no blank first page.
    if (std::optional<DocxPicture> cover =
            docx_picture(*context.cover_image, "cover", kCoverWidth, kCoverHeight, warnings)) {
      DocxParagraph picture;
      DocxRun run;
      run.picture = std::move(cover);
      picture.add_run(std::move(run));
      document.append(picture);
      DocxParagraph page_break;
      DocxRun breaking;
      breaking.page_break = true;
      page_break.add_run(std::move(breaking));
      document.append(page_break);
    }
  }
  for (const ManuscriptEntry& entry : entries) {
    DocxParagraph title;
    title.style = "Heading1";
    title.line = body.line_value;
    DocxRun title_run;
    title_run.text = entry.title;
    title_run.bold = true;
    title_run.size_half_points = title_size;
    title_run.ascii_font = body.font_name;
    title.add_run(std::move(title_run));
    document.append(title);

    if (entry.associated_image) {
      // When the picture cannot be read the entry goes on without it; no empty paragraph is left
      // in its place.
      if (std::optional<DocxPicture> picture =
              attachment_picture(context.project_root, *entry.associated_image, warnings)) {
        DocxParagraph paragraph;
        DocxRun run;
        run.picture = std::move(picture);
        paragraph.add_run(std::move(run));
        document.append(paragraph);
      }
    }
    for (const PublishedField& field : entry.fields) {
      DocxParagraph paragraph;
      paragraph.line = body.line_value;
      DocxRun run;
      run.text = field.key + ": " + field.value;
      run.size_half_points = body.font_size_half_points;
      run.ascii_font = body.font_name;
      paragraph.add_run(std::move(run));
      document.append(paragraph);
    }
    if (entry.body) {
      if (entry.screenplay) {
        screenplay_body(document, *entry.body, body.line_value);
      } else {
        docx_block_tags(document, *entry.body, body, warnings);
      }
    }
  }
  // Everything so far is held in memory and the file is written here. When saving fails, the
  // caller gets the error and the collected warnings are dropped.
  if (Status saved = document.save(path); !saved) return saved.error();
  return warnings;
}

}  // namespace norvi::publish
