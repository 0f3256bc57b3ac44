// A book imported, published and imported again, for every format the program both writes and
// reads: a Word document, a web page, an EPUB book and Markdown (the project's own card files,
// read back as a vault of notes). The book comes back with as many cards, each holding every
// word of its card before.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/html/references.hpp"
#include "import/import_ops.hpp"
#include "import/importer.hpp"
#include "publish/images.hpp"
#include "publish/manuscript.hpp"
#include "publish/markdown.hpp"
#include "publish/publish_file.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::ipc {
namespace {

namespace fs = std::filesystem;
using records::DocxSplitOption;
using records::ImportSourceKind;

// The chapters, as the notes of a vault: notes in several cards, a picture, headings nested and
// skipping, and characters Markdown gives a meaning, written as an author escapes them.
const std::map<std::string, std::string> kNotes = {
    {"The Harbour",
     "Mara *watched* the **ships** turn.[^1] It cost 5 \\* 3 = 15 & more, a\\_b\\_c and \\#7 \\[sic\\].\n\n"
     "### The quay\n\nRopes lay coiled.\n\n![](attachments/lighthouse.png)\n\n##### The lamp\n\nIt burned all night.\n\n"
     "[^1]: The wind came from the west.\n"},
    {"The Storm",
     "# Rain\n\nRain fell hard.[^1] Nobody moved.[^2] Multiply 2\\*3\\*4.\n\n\\# 7 starts this line.\n\n- one lantern\n- two ropes\n\n"
     "[^1]: Nobody slept.\n[^2]: The second note.\n"},
    {"The Voyage", "## Dawn\n\nThey left at dawn; the water was calmer.[^1]\n\n[^1]: Calmer than before.\n"},
};

// The words of a card as a reader sees them: its title and its body rendered, the marks of its
// notes and its pictures left out, cut at white space. With `letters_only`, a word is a run of
// letters and digits (any byte past ASCII counting as a letter), so that only the words
// themselves are compared, not the characters between them.
std::set<std::string> printed_words(const model::Card& card, bool letters_only) {
  std::string text = card.title + "\n\n";
  // Note marks ("[^1]") give their number only; the notes' text stays.
  const std::string& body = card.body;
  for (std::size_t at = 0; at < body.size();) {
    if (body.compare(at, 2, "[^") == 0) {
      const std::size_t close = body.find(']', at);
      if (close != std::string::npos) {
        at = close + 1 + (close + 1 < body.size() && body[close + 1] == ':' ? 1 : 0);
        continue;
      }
    }
    text.push_back(body[at++]);
  }
  const std::string html = publish::render_markdown_html(text);
  std::string plain;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (!in_tag) plain.push_back(c);
    if (c == '>') {
      in_tag = false;
      plain.push_back(' ');
    }
  }
  plain = html::decode_character_references(plain);
  std::set<std::string> words;
  std::string word;
  for (char c : plain + " ") {
    const bool kept = letters_only ? (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)))
                                   : !std::isspace(static_cast<unsigned char>(c));
    if (kept) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.insert(std::move(word));
      word.clear();
    }
  }
  words.erase("\u21a9");  // the way back from a note
  return words;
}

class PublishRoundTrip : public workspace::testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    const fs::path vault = base_ / "vault";
    for (const auto& [title, body] : kNotes) workspace::testing::write_text(vault / (title + ".md"), body);
    book_ = import_into(vault, ImportSourceKind::Obsidian, DocxSplitOption::SingleCard, "Book");
    ASSERT_EQ(cards_of(book_).size(), kNotes.size());
    // A vault's pictures stay behind: the book's picture is put in its attachments.
    workspace::testing::write_text(book_ / "attachments/lighthouse.png",
                                   publish::encode_png(publish::DecodedImage{2, 1, std::string("\x10\x20\x30\x40\x50\x60", 6)}));
  }

  // The source imported into a new project of its own; the project's root.
  fs::path import_into(const fs::path& source, ImportSourceKind kind, DocxSplitOption split, const std::string& name) {
    Result<records::ImportPlan, import::ImportReadError> plan = import::ProjectImporter().read_import_plan(source, kind, split);
    EXPECT_TRUE(plan) << (plan ? "" : plan.message());
    if (!plan) return {};
    const store::ProgressSink quiet = [](std::uint32_t, std::uint32_t, std::string_view) {};
    EXPECT_EQ(workspace::testing::outcome(
                  import::import_new_project_with_progress(*workspace_, "main", projects(), name, *plan, quiet)),
              "ok");
    return projects() / name;
  }

  // The cards the project's boards place, by title; not the card an EPUB import makes of the
  // book's metadata (the book's title and language as fields, no text of the book).
  std::map<std::string, model::Card> cards_of(const fs::path& root) {
    const model::Project project = on_disk(root);
    std::map<std::string, model::Card> cards;
    for (const model::Board& board : project.boards) {
      for (const model::Column& column : board.columns) {
        for (const model::Placement& placement : column.placements) {
          const model::Card* card = project.card_by_id(placement.card);
          if (card == nullptr || (card->title == "Cover" && !card->fields.empty() && !kNotes.contains("Cover"))) continue;
          cards.emplace(card->title, *card);
        }
      }
    }
    return cards;
  }

  // The book's board published as the format.
  fs::path publish_book(publish::PublishFormat format, const std::string& file_name) {
    const model::Project project = on_disk(book_);
    const model::Board* board = nullptr;
    for (const model::Board& candidate : project.boards) {
      for (const model::Column& column : candidate.columns) {
        if (!column.placements.empty() && board == nullptr) board = &candidate;
      }
    }
    EXPECT_NE(board, nullptr);
    if (board == nullptr) return {};
    const records::PublishOptions options;
    publish::PublishRenderContext context = publish::publish_render_context(options, book_.string(), std::nullopt, std::nullopt);
    context.book_identity = project.id + "/" + board->id;
    const fs::path file = base_ / file_name;
    auto written = publish::publish_manuscript_file(file.string(), format, publish::collect_manuscript_entries(project, *board, options),
                                                    context);
    EXPECT_TRUE(written.ok()) << (written ? "" : written.message());
    if (written) {
      EXPECT_THAT(*written, ::testing::IsEmpty());
    }
    return file;
  }

  // As many cards come back, each with every word its card had.
  void expect_same_book(const fs::path& again, const std::string& format, bool letters_only) {
    const std::map<std::string, model::Card> before = cards_of(book_);
    const std::map<std::string, model::Card> after = cards_of(again);
    std::vector<std::string> titles;
    for (const auto& [title, card] : after) titles.push_back(title);
    ASSERT_EQ(after.size(), before.size()) << format << ": " << ::testing::PrintToString(titles);
    for (const auto& [title, card] : before) {
      const auto found = after.find(title);
      ASSERT_NE(found, after.end()) << format << ": no card " << title << " in " << ::testing::PrintToString(titles);
      const std::set<std::string> kept = printed_words(found->second, letters_only);
      for (const std::string& word : printed_words(card, letters_only)) {
        EXPECT_TRUE(kept.contains(word)) << format << ": \"" << word << "\" of " << title << " is not in\n" << found->second.body;
      }
    }
  }

  fs::path book_;
};

struct Format {
  const char* name;
  std::optional<publish::PublishFormat> published;  // none: the project's card files
  ImportSourceKind read_as;
  DocxSplitOption split;
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

constexpr Format kFormats[] = {
    {"docx", publish::PublishFormat::docx, ImportSourceKind::Docx, DocxSplitOption::Heading1},
    {"html", publish::PublishFormat::html, ImportSourceKind::Html, DocxSplitOption::SingleCard},
    {"epub", publish::PublishFormat::epub, ImportSourceKind::Epub, DocxSplitOption::SingleCard},
    {"markdown", std::nullopt, ImportSourceKind::Obsidian, DocxSplitOption::SingleCard},
};

class EveryFormat : public PublishRoundTrip, public ::testing::WithParamInterface<Format> {
 protected:
  fs::path round_trip() {
    const Format& format = GetParam();
    const fs::path source = format.published ? publish_book(*format.published, std::string("book.") + format.name) : book_ / "cards";
    return import_into(source, format.read_as, format.split, std::string("Again-") + format.name);
  }
};

TEST_P(EveryFormat, KeepsEveryWordAndTheCardCount) { expect_same_book(round_trip(), GetParam().name, true); }

// The characters between the words too: what an author escaped comes back as text.
TEST_P(EveryFormat, KeepsTheMarkdownSpecialCharacters) { expect_same_book(round_trip(), GetParam().name, false); }

// A card's notes: each note's text with the count of marks that reach it, from the body's
// "[^id]" marks and "[^id]: text" lines; a note that comes back as a link or a paragraph is none.
std::map<std::string, int> notes_of(const std::string& body) {
  std::map<std::string, std::string> text_by_id;
  static const std::regex definition(R"((?:^|\n)\[\^([^\]]+)\]:[ \t]*([^\n]*))");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), definition); it != std::sregex_iterator(); ++it) {
    text_by_id[(*it)[1].str()] = (*it)[2].str();
  }
  std::map<std::string, int> marks;
  static const std::regex mark(R"(\[\^([^\]]+)\](?!:))");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), mark); it != std::sregex_iterator(); ++it) {
    const auto found = text_by_id.find((*it)[1].str());
    if (found != text_by_id.end()) ++marks[found->second];
  }
  return marks;
}

// Every note comes back as a note of the same card, reached from its mark, holding its text.
TEST_P(EveryFormat, KeepsItsNotesAsNotes) {
  const std::map<std::string, model::Card> before = cards_of(book_);
  const std::map<std::string, model::Card> after = cards_of(round_trip());
  for (const auto& [title, card] : before) {
    const auto found = after.find(title);
    ASSERT_NE(found, after.end()) << GetParam().name << ": no card " << title;
    EXPECT_EQ(notes_of(found->second.body), notes_of(card.body)) << GetParam().name << ": " << title << "\n" << found->second.body;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvi::ipc
