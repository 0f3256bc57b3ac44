// Files that other programs made (see fixtures/real/README.md), imported and compared word for
// word with pandoc's plain reading of the same file: no word of the source is lost, and none is
// there twice but the card titles that name their text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "import/importer.hpp"
#include "import/tests/word_compare.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::expect_same_words;
using testing::has_pandoc;
using testing::pandoc_words;
using testing::run;
using testing::Words;

fs::path real_fixture(std::string_view name) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  return root / "import" / "tests" / "fixtures" / "real" / std::string(name);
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
  // The file's text where pandoc 2.17 reads none of it (a text box, the Strict form); else empty,
  // and pandoc's reading is the measure.
  std::string_view text = {};
};

// Every kind read from a real file here; a folder is read page by page by pandoc.
constexpr RealFile kRealFiles[] = {
    {"live-manual.en.epub", records::ImportSourceKind::Epub},
    {"aptitude-search-patterns.html", records::ImportSourceKind::Html},
    {"libffi-manual", records::ImportSourceKind::Html},
    {"word/footnotes.docx", records::ImportSourceKind::Docx},
    {"word/comments.docx", records::ImportSourceKind::Docx},
    {"word/tables.docx", records::ImportSourceKind::Docx},
    {"word/tiny-picture.docx", records::ImportSourceKind::Docx},
    // The box's text is written twice in the file, as a drawing and as its older fallback.
    {"word/text-box.docx", records::ImportSourceKind::Docx, "Datum plane"},
    {"word/strict-format.docx", records::ImportSourceKind::Docx, "Test"},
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
    if (!file.text.empty()) {
      testing::add_words(std::string(file.text), expected);
    } else {
      for (const fs::path& source : sources) {
        const bool word = file.kind == records::ImportSourceKind::Docx;
        for (const auto& [text, count] : pandoc_words(source.string(), word ? "docx" : "html")) expected[text] += count;
      }
    }
    if (file.kind == records::ImportSourceKind::Epub && !sources.empty()) fs::remove_all(sources.front().parent_path());

    Result<records::ImportPlan, ImportReadError> plan =
        ProjectImporter().read_import_plan(path, file.kind, records::DocxSplitOption::SingleCard);
    ASSERT_TRUE(plan) << plan.message();
    expect_same_words(*plan, expected);
  }
}

// What Word writes beside the text: the notes come as notes, the comment is named in a warning,
// the picture is kept once.
TEST(RealFiles, WordsNotesCommentsAndPicturesComeAsTheyShould) {
  const auto plan_of = [](std::string_view name) {
    Result<records::ImportPlan, ImportReadError> plan =
        ProjectImporter().read_import_plan(real_fixture(name), records::ImportSourceKind::Docx, records::DocxSplitOption::SingleCard);
    EXPECT_TRUE(plan) << plan.message();
    return plan ? *plan : records::ImportPlan{};
  };
  const auto body_of = [](const records::ImportPlan& plan) {
    std::string body;
    for (const records::ImportBoard& board : plan.boards) {
      for (const records::ImportColumn& column : board.columns) {
        for (const records::ImportCard& card : column.cards) body += card.body;
      }
    }
    return body;
  };
  const std::string notes = body_of(plan_of("word/footnotes.docx"));
  EXPECT_NE(notes.find("]: A tachyon walks into a bar."), std::string::npos) << notes;
  EXPECT_NE(notes.find("]: Fin."), std::string::npos) << notes;
  const records::ImportPlan commented = plan_of("word/comments.docx");
  std::string warnings;
  for (const std::string& warning : commented.warnings) warnings += warning + "\n";
  EXPECT_NE(warnings.find("A tachyon walks into a bar."), std::string::npos) << warnings;
  const records::ImportPlan pictured = plan_of("word/tiny-picture.docx");
  ASSERT_EQ(pictured.assets.size(), 1u);
  EXPECT_NE(body_of(pictured).find("src=\"attachments/" + pictured.assets.front().file_name), std::string::npos) << body_of(pictured);
}

}  // namespace
}  // namespace norvi::import
