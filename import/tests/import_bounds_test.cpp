// Sources crafted to take more than an import may hold, and folders whose links lead out of the
// folder the author chose.

#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/base64.hpp"
#include "core/json/read.hpp"
#include "import/docx_reader.hpp"
#include "import/folder_walk.hpp"
#include "import/importer.hpp"
#include "import/import_ops.hpp"
#include "import/staged_assets.hpp"
#include "import/tests/docx_fixture.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using records::DocxSplitOption;
using records::ImportSkip;
using records::ImportSourceKind;
using testing::TempFolder;

constexpr std::uint64_t kMiB = 1024 * 1024;

// An entry whose bytes are made while the archive is written: `size` bytes of `unit` repeated,
// so that a test never holds what the archive inflates to.
struct RepeatedBytes {
  std::string unit;
  std::uint64_t size = 0;
  std::string prefix;  // written first
  std::string suffix;  // written last
  std::uint64_t at = 0;

  std::uint64_t total() const { return prefix.size() + size + suffix.size(); }
  char byte(std::uint64_t i) const {
    if (i < prefix.size()) return prefix[i];
    i -= prefix.size();
    if (i < size) return unit[i % unit.size()];
    return suffix[i - size];
  }
};

zip_int64_t repeated_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* bytes = static_cast<RepeatedBytes*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      bytes->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t count = std::min<std::uint64_t>(length, bytes->total() - bytes->at);
      char* out = static_cast<char*>(data);
      for (std::uint64_t i = 0; i < count; ++i) out[i] = bytes->byte(bytes->at + i);
      bytes->at += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = bytes->total();
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
      delete bytes;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

struct Part {
  std::string name;
  RepeatedBytes bytes;
};

// A ZIP of small parts held as text and large parts made as they are written.
void write_crafted_zip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& small,
                       const std::vector<Part>& large) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, text] : small) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  for (const Part& part : large) {
    zip_source_t* source = zip_source_function(archive, repeated_source, new RepeatedBytes(part.bytes));
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, part.name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// The peak resident size of this process so far, in bytes.
std::uint64_t peak_resident() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::string document_start() {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n<w:document " +
         std::string(testing::kNamespaces) + "><w:body>";
}

struct Bomb {
  const char* what;
  ImportSourceKind source;
  std::vector<std::pair<std::string, std::string>> small;
  std::vector<Part> large;
};

std::vector<Bomb> bombs() {
  const std::string container =
      R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
      R"(<rootfiles><rootfile full-path="content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)";
  const std::string opf =
      R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/><manifest>)"
      R"(<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="c1"/></spine></package>)";
  const std::string picture_body = testing::paragraph("Before") + "<w:p>" + testing::picture("rId1") + "</w:p>";
  return {
      // One picture inflating to 64 MiB from a package of a few hundred KiB.
      {"picture",
       ImportSourceKind::Docx,
       {{"word/document.xml", testing::document_xml(picture_body)},
        {"word/_rels/document.xml.rels", testing::relationships_xml({{"rId1", "media/image1.png"}})}},
       {{"word/media/image1.png", {"\x89PNG\r\n\x1a\n", 64 * kMiB, "", ""}}}},
      // A million and a half empty paragraphs: 9 MiB of text, within the budget, and far more
      // than the budget as a tree.
      {"paragraphs",
       ImportSourceKind::Docx,
       {},
       {{"word/document.xml", {"<w:p/>", 9'000'000, document_start(), "</w:body></w:document>"}}}},
      // One chapter of 64 MiB: a chapter that cannot be read is a warning of the book, but one
      // past the budget fails the import.
      {"chapter",
       ImportSourceKind::Epub,
       {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", container}, {"content.opf", opf}},
       {{"c1.xhtml",
         {"<p>words and more words</p>", 64 * kMiB, "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>",
          "</body></html>"}}}},
      // Thousands of runs showing a hundred pictures: each picture is stored once, and those
      // copies together pass the budget.
      {"references",
       ImportSourceKind::Docx,
       {{"word/document.xml",
         testing::document_xml([] {
           std::string body;
           for (int i = 0; i < 4000; ++i) body += "<w:p>" + testing::picture("rId" + std::to_string(i % 100)) + "</w:p>";
           return body;
         }())},
        {"word/_rels/document.xml.rels", testing::relationships_xml([] {
           std::vector<std::pair<std::string, std::string>> relationships;
           for (int i = 0; i < 100; ++i) relationships.emplace_back("rId" + std::to_string(i), "media/image" + std::to_string(i) + ".png");
           return relationships;
         }())}},
       [] {
         std::vector<Part> pictures;
         for (int i = 0; i < 100; ++i) {
           pictures.push_back({"word/media/image" + std::to_string(i) + ".png", {"\x89PNG\r\n\x1a\n", 256 * 1024, std::to_string(i), ""}});
         }
         return pictures;
       }()},
  };
}

TEST(ImportBounds, ASourceThatTakesMoreThanTheBudgetFailsClearlyWhileMemoryStaysBounded) {
  constexpr std::uint64_t kBudget = 16 * kMiB;
  for (const Bomb& bomb : bombs()) {
    SCOPED_TRACE(bomb.what);
    TempFolder folder;
    const fs::path file = folder.path() / (bomb.source == ImportSourceKind::Epub ? "book.epub" : "bomb.docx");
    write_crafted_zip(file, bomb.small, bomb.large);
    ASSERT_LT(fs::file_size(file), 2 * kMiB);

    const std::uint64_t resident_before = peak_resident();
    const auto plan = ProjectImporter(kBudget).read_import_plan(file, bomb.source, DocxSplitOption::SingleCard);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.message(), "cannot import " + file.string() + ": the import needs more than 16 MiB of memory");
    // The read stopped near the budget: far below what the source would have taken.
    EXPECT_LT(peak_resident() - std::min(peak_resident(), resident_before), 6 * kBudget);
  }
}

// The sources read as one file: what is at the chosen path may be no regular file, or more than
// an import may hold even before it is parsed.
TEST(ImportBounds, ASingleFileSourceIsReadOnlyAsARegularFileWithinTheBudget) {
  const std::vector<std::pair<ImportSourceKind, std::string>> kinds = {
      {ImportSourceKind::Html, "book.html"},
      {ImportSourceKind::Fountain, "script.fountain"},
      {ImportSourceKind::FinalDraft, "script.fdx"},
      {ImportSourceKind::Ywriter, "novel.yw7"},
  };
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const fs::path file = folder.path() / name;
    // A FIFO with no writer: the read answers at once instead of waiting for one.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto from_fifo = ProjectImporter(16 * kMiB).read_import_plan(file, kind, DocxSplitOption::SingleCard);
    ASSERT_FALSE(from_fifo);
    EXPECT_THAT(from_fifo.message(), HasSubstr(std::string(platform::kNotRegularFile)));
    fs::remove(file);
    // Plain text past the budget stops while it is read.
    {
      std::ofstream out(file, std::ios::binary);
      const std::string line(4096, 'a');
      for (std::uint64_t written = 0; written <= 20 * kMiB; written += line.size()) out << line << '\n';
    }
    const auto too_big = ProjectImporter(16 * kMiB).read_import_plan(file, kind, DocxSplitOption::SingleCard);
    ASSERT_FALSE(too_big);
    EXPECT_THAT(too_big.message(), HasSubstr("the import needs more than 16 MiB of memory"));
  }
}

TEST(ImportBounds, ASourceWithinTheBudgetReadsWhole) {
  TempFolder folder;
  const fs::path file = folder.path() / "fine.docx";
  std::string body;
  for (int i = 0; i < 2000; ++i) body += testing::paragraph("Paragraph " + std::to_string(i));
  testing::write_docx(file, body);
  ImportBudget budget(16 * kMiB);
  {
    const ImportBudgetScope counted(budget);
    Result<DocxDocument> read = import_docx(file);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->paragraphs.size(), 2000u);
  }
  EXPECT_FALSE(budget.exceeded());
  // The parts and the tree are given back; the paragraphs are kept.
  EXPECT_LT(budget.held(), budget.peak() / 2);
}

TEST(ImportBounds, AWordDocumentHoldsItsPicturesOnceEachAsTheyAreCopied) {
  // 24 pictures of 512 KiB, each shown once and the first shown twice.
  constexpr std::size_t kPictures = 24;
  constexpr std::size_t kPictureBytes = 512 * 1024;
  TempFolder folder;
  const fs::path file = folder.path() / "pictures.docx";
  std::string body;
  std::vector<std::pair<std::string, std::string>> relationships;
  std::vector<std::pair<std::string, std::string>> parts;
  for (std::size_t i = 1; i <= kPictures; ++i) {
    const std::string id = "rId" + std::to_string(i);
    relationships.emplace_back(id, "media/image" + std::to_string(i) + ".png");
    parts.emplace_back("word/media/image" + std::to_string(i) + ".png", std::string(kPictureBytes, static_cast<char>('a' + i)));
    body += testing::paragraph("Picture " + std::to_string(i)) + "<w:p>" + testing::picture(id) + "</w:p>";
  }
  body += "<w:p>" + testing::picture("rId1") + "</w:p>";
  parts.emplace_back("word/_rels/document.xml.rels", testing::relationships_xml(relationships));
  testing::write_docx(file, body, parts);

  ImportBudget budget(256 * kMiB);
  {
    const ImportBudgetScope counted(budget);
    Result<DocxDocument> read = import_docx(file);
    ASSERT_TRUE(read) << read.message();
    // The picture shown twice is stored once.
    ASSERT_EQ(read->assets.size(), kPictures);
    for (std::size_t i = 0; i < read->assets.size(); ++i) {
      const char fill = static_cast<char>('a' + i + 1);
      EXPECT_EQ(read->assets[i].content_base64, base::base64_encode(std::string(kPictureBytes, fill))) << i;
    }
    EXPECT_EQ(read->paragraphs.back().markdown, read->paragraphs[1].markdown);
  }
  // At most the copies and a picture being read: never every picture beside its copy.
  const std::uint64_t copies = kPictures * (kPictureBytes / 3 * 4 + 4);
  EXPECT_LT(budget.peak(), copies + kPictureBytes + 2 * kMiB);
}

// A folder the author chose, with links leading into it and out of it, beside a folder it
// must not reach.
struct LinkedFolders {
  TempFolder folder;
  fs::path chosen = folder.path() / "Vault";
  fs::path elsewhere = folder.path() / "Private";

  LinkedFolders() {
    fs::create_directories(chosen / "Notes");
    fs::create_directories(elsewhere);
    std::ofstream(chosen / "Notes" / "Kept.md") << "kept text";
    std::ofstream(elsewhere / "secret.md") << "secret text";
    std::ofstream(elsewhere / "page.html") << "<html><body><p>secret page</p></body></html>";
    fs::create_symlink(elsewhere / "secret.md", chosen / "Linked.md");
    fs::create_directory_symlink(folder.path(), chosen / "Up");
    fs::create_directory_symlink(elsewhere, chosen / "Away");
    fs::create_directory_symlink(chosen / "Notes", chosen / "Inside");
  }
};

TEST(ImportBounds, AFolderWalkFollowsNoLinkOutOfTheChosenFolder) {
  LinkedFolders folders;
  std::vector<fs::path> outside;
  Result<std::vector<fs::path>> files = collect_folder_files(folders.chosen, &outside);
  ASSERT_TRUE(files) << files.message();
  EXPECT_EQ(*files, (std::vector<fs::path>{folders.chosen / "Inside" / "Kept.md", folders.chosen / "Notes" / "Kept.md"}));
  EXPECT_EQ(outside, (std::vector<fs::path>{folders.chosen / "Away", folders.chosen / "Linked.md", folders.chosen / "Up"}));
}

TEST(ImportBounds, ImportsPassLinksOutOfTheChosenFolderOverWithAWarning) {
  LinkedFolders folders;
  fs::create_symlink(folders.elsewhere / "page.html", folders.chosen / "linked.html");
  std::ofstream(folders.chosen / "own.html") << "<html><body><p>own page</p></body></html>";
  for (const ImportSourceKind source : {ImportSourceKind::Obsidian, ImportSourceKind::Ulysses, ImportSourceKind::Html,
                                        ImportSourceKind::Docx}) {
    SCOPED_TRACE(static_cast<int>(source));
    const auto plan = ProjectImporter().read_import_plan(folders.chosen, source, DocxSplitOption::SingleCard);
    ASSERT_TRUE(plan) << plan.message();
    std::string bodies;
    for (const auto& board : plan->boards) {
      for (const auto& column : board.columns) {
        for (const auto& card : column.cards) bodies += card.body + "\n";
      }
    }
    EXPECT_THAT(bodies, ::testing::Not(HasSubstr("secret")));
    std::vector<std::string> warned;
    for (const ImportSkip& skip : plan->skipped) {
      if (skip.reason == kLinkLeadsOutside) warned.push_back(fs::path(skip.path).filename().string());
    }
    if (source == ImportSourceKind::Html) {
      EXPECT_THAT(bodies, HasSubstr("own page"));
      EXPECT_EQ(warned, (std::vector<std::string>{"linked.html"}));
    } else {
      EXPECT_EQ(warned, (std::vector<std::string>{"Away", "Linked.md", "Up", "linked.html"}));
    }
  }
}

// A large picture (incompressible bytes) is read as its copy in the plan only, never as its
// bytes beside it, and the attachment written from the plan holds the source's bytes.
TEST(ImportBounds, ALargePictureIsHeldOnceAndWrittenAsItsSourceBytes) {
  constexpr std::size_t kPictureBytes = 50 * kMiB;
  std::string picture(kPictureBytes, '\0');
  std::mt19937_64 random(7);
  for (std::size_t i = 0; i < picture.size(); i += 8) {
    const std::uint64_t word = random();
    std::memcpy(picture.data() + i, &word, std::min<std::size_t>(8, picture.size() - i));
  }
  TempFolder folder;
  const fs::path file = folder.path() / "large picture.docx";
  testing::write_docx(file, testing::paragraph("Before") + "<w:p>" + testing::picture("rId1") + "</w:p>",
                      {{"word/_rels/document.xml.rels", testing::relationships_xml({{"rId1", "media/image1.png"}})},
                       {"word/media/image1.png", picture}});

  // Room for the picture's Base64 copy and the document, not for its bytes as well.
  const std::uint64_t copy = kPictureBytes / 3 * 4 + 4;
  const ProjectImporter importer(copy + 8 * kMiB);
  Result<records::ImportPlan, ImportReadError> plan =
      importer.read_import_plan(file, records::ImportSourceKind::Docx, records::DocxSplitOption::SingleCard);
  ASSERT_TRUE(plan) << error_text(plan.error());
  ASSERT_EQ(plan->assets.size(), 1u);
  EXPECT_EQ(plan->assets[0].file_name, "import-image-001.png");
  EXPECT_EQ(plan->assets[0].content_base64.size(), (kPictureBytes + 2) / 3 * 4);

  // The preview keeps the picture in a staged file: the plan the page holds names it only.
  const fs::path staged = staged_assets_folder(folder.path() / "cache");
  ASSERT_TRUE(stage_plan_assets(staged, *plan));
  ASSERT_TRUE(plan->assets[0].staged);
  EXPECT_TRUE(plan->assets[0].content_base64.empty());
  EXPECT_LT(json::to_compact(*plan).size(), 4096u);
  EXPECT_EQ(fs::file_size(staged / *plan->assets[0].staged), kPictureBytes);

  const fs::path root = folder.path() / "Project";
  fs::create_directories(root);
  auto written = write_import_assets(root, *plan, staged);
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 1u);
  Result<std::string> stored = platform::testing::read_file(root / "attachments" / "import-image-001.png");
  ASSERT_TRUE(stored) << stored.message();
  EXPECT_EQ(std::hash<std::string>{}(*stored), std::hash<std::string>{}(picture));
  EXPECT_TRUE(*stored == picture);
}

}  // namespace
}  // namespace norvi::import
