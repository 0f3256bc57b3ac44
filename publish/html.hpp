#pragma once

// The manuscript as one self-contained HTML page, and the pieces the EPUB and DOCX writers
// share with it: escaping, image types, screenplay lines and the card editor's block tags
// (callout, aside and caption blocks). Pure text building; nothing here fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "publish/manuscript.hpp"
#include "publish/markdown.hpp"

namespace norvi::publish {

// "&", "<", ">", the double quote and the apostrophe as character references.
std::string escape_html(std::string_view text);

// The MIME type of the image kind an extension names (images.hpp), "image/png" for one it names
// none of; leading dots, blanks and letter case aside.
std::string image_mime_for_extension(std::string_view extension);

enum class ScreenplayLineKind { scene_heading, action, character, dialogue, parenthetical, transition };

std::string_view screenplay_class(ScreenplayLineKind kind);

struct ScreenplayLine {
  ScreenplayLineKind kind;
  std::string text;
};
ScreenplayLine classify_screenplay_line(std::string_view line, std::optional<ScreenplayLineKind> previous);

// The lines of a body split at line feeds: a carriage return before the feed is dropped and a
// final feed gives no empty last line.
std::vector<std::string_view> body_lines(std::string_view body);

// The value of label="..." inside an opening block tag.
std::optional<std::string> tag_label_attribute(std::string_view tag);

// The note definitions of a body ("[^label]: ..." lines and the indented lines that continue
// them), each line ended by a line feed.
std::string note_definitions(std::string_view body);

// Cuts a card body at its block tags ("<callout", "<aside" or "<caption" outside code and not
// escaped, up to the first "</name>" after the tag's ">" outside code and not escaped): the
// Markdown between them goes to `markdown`, each block to `block` (its name, its opening tag
// through the first ">", its inner text). A tag without its ">" or its closing tag costs a
// Markdown piece "<" and the scan goes on after it. With `with_notes`, the note definitions
// ending a body with block tags are read with every Markdown piece and every callout's and
// aside's text, so that a note referred to anywhere in the body is found.
void walk_block_tags(std::string_view body, const std::function<void(std::string_view)>& markdown,
                     const std::function<void(std::string_view name, std::string_view opening,
                                              std::string_view inner)>& block,
                     bool with_notes = true);

// The label with its first character upper-cased by the full Unicode case mapping.
std::string capitalize_first(std::string_view label);

// One entry as an article. With the document's ids, the ids the body writes are claimed there.
std::string render_entry_article(const ManuscriptEntry& entry, const std::optional<std::string>& theme_id,
                                 DocumentIds* ids = nullptr);
std::string render_publish_html(const std::vector<ManuscriptEntry>& entries, const PublishRenderContext& context);

// The associated-image style sheet, which the EPUB style sheet carries too.
std::string_view associated_image_css();

std::string base64_encode(std::string_view bytes);

}  // namespace norvi::publish
