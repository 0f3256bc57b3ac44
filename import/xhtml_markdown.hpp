#pragma once

// (X)HTML as card Markdown: headings, paragraphs, emphasis, links, lists, rules, pictures taken
// in as assets, and footnote references with their definitions after the body. What cannot be
// carried over becomes a warning; a page never makes an import fail.
//
// Pictures come only from the book's package, or from the page's own folder or the import's
// folder (no absolute paths, no "..", no addresses of the network), and only when they are
// images, so nothing else of the machine reaches "attachments/". The page's text is written
// through import/markdown_text.hpp, so it reads back as the same characters and never opens
// markup in a card body.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"
#include "import/xhtml_tree.hpp"

namespace norvi::import {

// The files of a package (an EPUB book): a path that starts with "/" from the package root, any
// other from the folder of the package document.
class PackageFiles {
 public:
  virtual ~PackageFiles() = default;
  virtual Result<std::string> read_bytes(std::string_view path) = 0;
};

struct ConvertedBody {
  std::string markdown;
  std::vector<std::string> warnings;
};

// A picture a source carries inside itself (a part of a web archive).
struct EmbeddedPicture {
  std::string key;        // one per picture of the source: the same key is the same picture
  std::string file_name;  // the name it proposes
  std::string bytes;
};

// The pictures one import takes in. File names stay unique across all its cards, and a picture
// that several cards (or one card twice) show is one asset.
struct ImportPictures {
  ImportPictures(std::vector<records::ImportAsset>& assets, std::set<std::string>& used_names)
      : assets(assets), used_names(used_names) {}
  std::vector<records::ImportAsset>& assets;
  std::set<std::string>& used_names;
  std::map<std::string, std::string> taken;  // where a picture came from -> its asset's file name
  // The pictures the source holds itself, looked up by an image's address before any file.
  std::function<std::optional<EmbeddedPicture>(std::string_view src)> embedded;
};

// With a package, pictures are read from it (the document path is then a path of the package);
// without one, from the folders on disk.
ConvertedBody html_document_to_markdown(std::string_view text, MarkupRules rules,
                                        const std::filesystem::path& document_path,
                                        const std::filesystem::path& fallback_folder, PackageFiles* package,
                                        ImportPictures& pictures);
// The same for nodes already read (the content of a page's body, or a part of it).
ConvertedBody html_nodes_to_markdown(const std::vector<XhtmlElement>& nodes, const std::filesystem::path& document_path,
                                     const std::filesystem::path& fallback_folder, PackageFiles* package,
                                     ImportPictures& pictures);

// Notes: an element that carries a footnote or endnote type (or role) is a note's body, taken
// out of the text as a definition after the body; the element that lists a page's notes
// ("footnotes", "endnotes", or a Markdown renderer's list of notes, whose items are its notes)
// gives only its notes; a link of type "noteref" (or a renderer's note reference) refers to one.
bool is_note_body(const XhtmlElement& element);
bool is_notes_container(const XhtmlElement& element);
// The note bodies inside the element (not the element itself), in document order.
std::vector<const XhtmlElement*> note_bodies(const XhtmlElement& element);
// For a note reference, the id of the note it refers to (empty when its address names none).
std::optional<std::string> note_reference_id(const XhtmlElement& element);
// The notes of a whole document, read once: a document cut into many parts is walked once for
// all of them, never once per part.
class DocumentNotes {
 public:
  // `whole` must outlive this.
  explicit DocumentNotes(const XhtmlElement& whole);
  // Gives a part cut out of the document the notes it refers to, wherever the document keeps
  // them, and rids it of the notes that only other parts refer to.
  void gather(std::vector<XhtmlElement>& part) const;

 private:
  std::set<std::string> referenced_;                // every id a note reference of the document names
  std::vector<const XhtmlElement*> bodies_;         // the document's note bodies, in document order
  std::map<std::string, std::size_t> first_body_;   // note id -> the place in `bodies_` of its first body
};

// The heading that opens these nodes (the first element that holds text, however deep, when it
// is "h1" to "h6"); none when text, a picture or another block comes first.
const XhtmlElement* leading_heading(const std::vector<XhtmlElement>& nodes);
// Takes the opening heading out of the nodes when its text (white space collapsed) is the card's
// title, so that the title is not written twice; answers whether it did.
bool drop_title_heading(std::vector<XhtmlElement>& nodes, std::string_view title);

// Every run of white space as one space; nothing trimmed.
std::string squeeze_whitespace(std::string_view text);

}  // namespace norvi::import
