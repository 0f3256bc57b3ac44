// Files that other programs made (see fixtures/real/README.md), imported and compared word for
// word with pandoc's plain reading of the same file: no word of the source is lost, and none is
// there twice but the card titles that name their text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/utf8.hpp"
#include "import/importer.hpp"
#include "publish/markdown.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using Words = std::map<std::string, long>;

fs::path real_fixture(std::string_view name) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  return root / "import" / "tests" / "fixtures" / "real" / std::string(name);
}

bool has_pandoc() { return std::system("pandoc --version > /dev/null 2>&1") == 0; }

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, read);
  pclose(pipe);
  return out;
}

// Letters and digits of any script make words; punctuation, symbols and spaces part them.
bool is_word_character(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c <= 0xBF) return false;                    // Latin-1 punctuation, no-break space
  if (c >= 0x2000 && c <= 0x2BFF) return false;   // general punctuation, arrows, symbols
  if (c >= 0x3000 && c <= 0x303F) return false;   // CJK punctuation
  return c != 0xFEFF;
}

void add_words(std::string_view text, Words& words, long count = 1) {
  std::string word;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = base::utf8_char_length(text, at);
    const std::string_view character = text.substr(at, length);
    char32_t c = static_cast<unsigned char>(character[0]);
    if (length > 1) {
      c = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    }
    if (is_word_character(c)) {
      word += character;
    } else if (!word.empty()) {
      words[word] += count;
      word.clear();
    }
    at += length;
  }
  if (!word.empty()) words[word] += count;
}

// Card Markdown as the reader sees it: rendered, the tags gone (a picture's text kept), the
// character references read.
std::string plain_text(std::string_view markdown) {
  const std::string html = publish::render_markdown_html(markdown);
  std::string out;
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] == '<') {
      const std::size_t end = html.find('>', at);
      const std::string_view tag = std::string_view(html).substr(at, end - at);
      if (const std::size_t alt = tag.find(" alt=\""); tag.starts_with("<img") && alt != std::string_view::npos) {
        out += ' ';
        out += tag.substr(alt + 6, tag.find('"', alt + 6) - alt - 6);
      }
      out += ' ';
      at = end == std::string::npos ? html.size() : end + 1;
    } else if (html[at] == '&') {
      const std::size_t end = html.find(';', at);
      const std::string_view name = std::string_view(html).substr(at + 1, end - at - 1);
      out += name == "amp" ? "&" : name == "lt" ? "<" : name == "gt" ? ">" : name == "quot" ? "\"" : " ";
      at = end + 1;
    } else {
      out += html[at++];
    }
  }
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Writes the documents of a book's spine, each once and in order, into a folder and names them.
constexpr std::string_view kSpineDocuments = R"(
import posixpath, re, sys, zipfile
book = zipfile.ZipFile(sys.argv[1])
opf = re.search(r"full-path=\"([^\"]+)\"", book.read("META-INF/container.xml").decode()).group(1)
package = book.read(opf).decode()
attribute = lambda tag, name: (re.search(r"\b" + name + r"=\"([^\"]*)\"", tag) or [None, None])[1]
items = {attribute(tag, "id"): attribute(tag, "href") for tag in re.findall(r"<item\b[^>]*>", package)}
seen = []
for tag in re.findall(r"<itemref\b[^>]*>", package):
    href = items.get(attribute(tag, "idref"))
    if href is None: continue
    path = posixpath.normpath(posixpath.join(posixpath.dirname(opf), href.split("#")[0]))
    if path in seen: continue
    seen.append(path)
    target = "%s/%04d.xhtml" % (sys.argv[2], len(seen))
    open(target, "wb").write(book.read(path))
    print(target)
)";

struct RealFile {
  std::string_view name;
  records::ImportSourceKind kind;
};

// Every kind read from a real file here; a folder is read page by page by pandoc.
constexpr RealFile kRealFiles[] = {
    {"live-manual.en.epub", records::ImportSourceKind::Epub},
    {"aptitude-search-patterns.html", records::ImportSourceKind::Html},
    {"libffi-manual", records::ImportSourceKind::Html},
};

TEST(RealFiles, TheCardsHoldTheWordsPandocReadsNoneLostNoneRepeated) {
  if (!has_pandoc()) GTEST_SKIP() << "pandoc is not installed";
  for (const RealFile& file : kRealFiles) {
    SCOPED_TRACE(std::string(file.name));
    const fs::path path = real_fixture(file.name);
    Words expected;
    std::vector<fs::path> sources;
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::directory_iterator(path)) sources.push_back(entry.path());
    } else {
      sources.push_back(path);
    }
    if (file.kind == records::ImportSourceKind::Epub) {
      // pandoc 2.17 reads next to nothing of a book whose spine points into its documents, so the
      // documents of its reading order are given to it one by one.
      const fs::path unpacked = fs::temp_directory_path() / ("norvi-real-" + std::to_string(::getpid()));
      fs::create_directories(unpacked);
      sources.clear();
      for (const std::string& line : lines(run("python3 -c '" + std::string(kSpineDocuments) + "' '" + path.string() + "' '" +
                                               unpacked.string() + "'"))) {
        sources.push_back(line);
      }
      EXPECT_FALSE(sources.empty());
    }
    for (const fs::path& source : sources) {
      add_words(run("pandoc -f html -t plain --wrap=none '" + source.string() + "'"), expected);
    }
    if (file.kind == records::ImportSourceKind::Epub) fs::remove_all(sources.front().parent_path());

    Result<records::ImportPlan, ImportReadError> plan =
        ProjectImporter().read_import_plan(path, file.kind, records::DocxSplitOption::SingleCard);
    ASSERT_TRUE(plan) << plan.message();
    Words cards, titles, warned;
    for (const records::ImportBoard& board : plan->boards) {
      for (const records::ImportColumn& column : board.columns) {
        for (const records::ImportCard& card : column.cards) {
          add_words(card.title, cards);
          add_words(card.title, titles);
          add_words(plain_text(card.body), cards);
          // The card made of the book's metadata holds no text of the book.
          if (!card.fields.empty()) add_words(plain_text(card.body), titles);
        }
      }
    }
    for (const std::string& warning : plan->warnings) add_words(warning, warned);
    std::string lost, repeated;
    for (const auto& [word, count] : expected) {
      const long have = cards.contains(word) ? cards.at(word) : 0;
      if (have < count && !warned.contains(word)) lost += " " + word + "(" + std::to_string(count - have) + ")";
    }
    for (const auto& [word, count] : cards) {
      const long want = expected.contains(word) ? expected.at(word) : 0;
      const long named = titles.contains(word) ? titles.at(word) : 0;
      if (count > want + named) repeated += " " + word + "(" + std::to_string(count - want - named) + ")";
    }
    EXPECT_EQ(lost, "") << "words pandoc reads that no card holds";
    EXPECT_EQ(repeated, "") << "words the cards hold more often than the source";
  }
}

}  // namespace
}  // namespace norvi::import
