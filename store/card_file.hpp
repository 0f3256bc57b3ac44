#pragma once

// The card file "cards/<stem>.md": "---", LF, the front matter's YAML, LF, "---", LF, and when
// the body is not empty an empty line, the body and LF.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/card.hpp"
#include "store/project_store.hpp"

namespace norvi::store {

struct CardFileParts {
  std::string frontmatter;  // the lines between the fences, each ending in LF
  std::string body;
  bool operator==(const CardFileParts&) const = default;
};

// The file's text from the front matter's YAML and the body (both trimmed as the format says).
std::string join_card_file(std::string_view frontmatter, std::string_view body);
// The same, except where `previous` (the text of the card's file before this write) is a card
// file holding the same body: what follows its front matter is kept byte for byte (a body
// written by another program keeps its line ends and blanks), and the fence and front matter
// lines end as its first line does.
std::string join_card_file(std::string_view frontmatter, std::string_view body, std::string_view previous);

// Cuts a file's text into front matter and body; none when it is not a fenced card file.
// Byte-order marks at the start are skipped and CR LF line ends read as LF.
std::optional<CardFileParts> split_card_file(std::string_view text);

// The card file read into its document; `Access` when unreadable, `Invalid` "a card file" when
// unfenced, `Invalid` "YAML frontmatter" when the YAML cannot be parsed.
StoreResult<CardDocument> read_card_file(const std::filesystem::path& path);
// The same for a file's text, already read or just written, known to be UTF-8.
StoreResult<CardDocument> card_file_document(const std::filesystem::path& path, std::string_view text);

// The front matter's string "id", or none; never fails.
std::optional<std::string> read_card_file_id(const std::filesystem::path& path);

// The card's whole file text; `Invalid` "card frontmatter" for `path` when the front matter
// cannot be written. With `previous`, the text of its file before, a body unchanged keeps the
// bytes it had there (`join_card_file`).
StoreResult<std::string> card_file_text(const std::filesystem::path& path, const model::Card& card,
                                        std::string_view previous = {});

// Writes one card's file, kept inside the project folder `root`; nothing is written when the
// front matter cannot be.
StoreStatus write_card_file(const std::filesystem::path& root, const std::filesystem::path& path,
                            const model::Card& card);

}  // namespace norvi::store
