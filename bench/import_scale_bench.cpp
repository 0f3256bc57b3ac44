// A large import as an author makes it, through the dispatcher as the host calls it: the preview
// (`preview_import_new_project`, the plan answered as the host's bridge wraps it for the page) and
// then the new project made of the plan that the page sends back (`apply_import_new_project`).
// The source is a legitimate book of about 250 MB:
//   docx: a Word document of 300 chapters (1,000 words each) and 240 pictures of 1 MiB;
//   epub: an EPUB book of the same chapters and pictures, a document per chapter.
// For each step it prints the wall time until the answer, how long the calling thread (the
// window's event loop in the host) was held by the call and the longest it went without a tick
// while the answer was awaited, and the peak resident memory of the step (VmHWM, reset before
// the step where the system allows it).
//   build/bench/norvi_import_scale_bench [docx|epub]
// A long table of contents in one document: the preview of an EPUB book whose 2,500 and then
// 20,000 contents entries all point into one document (each a section with a note, the notes
// listed at the end), and of an HTML page of as many "h1" sections; beside each, the floor: the
// time to parse that document once, which any preview of it must spend.
//   build/bench/norvi_import_scale_bench contents
// With a folder after the kind, it only writes the source there and prints its path (for
// bench/ui/import_answer.mjs, which times the preview's answer reaching the page).

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/import_app.hpp"
#include "bench/book_parts.hpp"
#include "history/recorder/project_history_store.hpp"
#include "import/xhtml_tree.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/invoke.hpp"
#include "ipc/services.hpp"
#include "ipc/task_pool.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "ipc/tests/fake_app_services.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;
using Clock = std::chrono::steady_clock;

constexpr int kChapters = 300;
constexpr int kWordsPerChapter = 1000;
constexpr int kPictures = 240;
constexpr std::size_t kPictureBytes = 1024 * 1024;

constexpr const char* kVocabulary[] = {"the",     "harbour", "light",   "moved",   "across",  "water",   "and",  "Mara",
                                       "watched", "ships",   "slowly",  "turning", "toward",  "evening", "wind", "quiet"};


void write_picture(const fs::path& file, int index) {
  std::ofstream(file, std::ios::binary) << bench::noise_picture(index, kPictureBytes);
}

// Chapter `chapter`'s words in paragraphs of 100, each paragraph written by `paragraph`.
template <class Paragraph>
void chapter_text(int chapter, Paragraph paragraph) {
  std::string text;
  for (int i = 0; i < kWordsPerChapter; ++i) {
    if (!text.empty()) text += ' ';
    text += kVocabulary[(chapter * 7 + i * 3) % 16];
    if ((i + 1) % 100 == 0) {
      paragraph(text);
      text.clear();
    }
  }
}

// Which chapter shows picture `picture` (1-based): four chapters of every five show one.
int chapter_of_picture(int picture) { return (picture - 1) / 4 * 5 + (picture - 1) % 4; }

// An archive written from texts held here and pictures streamed from files.
class Archive {
 public:
  explicit Archive(const fs::path& path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive_ == nullptr) bench::fail("writing the source", "zip_open failed");
  }
  void text(const std::string& name, std::string bytes) {
    texts_.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& kept = *texts_.back();
    zip_file_add(archive_, name.c_str(), zip_source_buffer(archive_, kept.data(), kept.size(), 0), ZIP_FL_OVERWRITE);
  }
  void file(const std::string& name, const fs::path& from) {
    const zip_int64_t index =
        zip_file_add(archive_, name.c_str(), zip_source_file(archive_, from.c_str(), 0, 0), ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  void close() {
    if (zip_close(archive_) != 0) bench::fail("writing the source", "zip_close failed");
    texts_.clear();
  }

 private:
  zip_t* archive_ = nullptr;
  std::vector<std::unique_ptr<std::string>> texts_;
};

fs::path pictures_folder(const fs::path& scratch) {
  const fs::path folder = scratch / "pictures";
  fs::create_directories(folder);
  for (int p = 1; p <= kPictures; ++p) write_picture(folder / ("p" + std::to_string(p) + ".png"), p);
  return folder;
}

fs::path make_docx(const fs::path& scratch) {
  const fs::path pictures = pictures_folder(scratch);
  const fs::path path = scratch / "Big Book.docx";
  Archive archive(path);
  std::string body;
  std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int picture = 1;
  for (int chapter = 0; chapter < kChapters; ++chapter) {
    body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + std::to_string(chapter + 1) +
            "</w:t></w:r></w:p>";
    chapter_text(chapter, [&](const std::string& text) { body += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; });
    if (picture <= kPictures && chapter_of_picture(picture) == chapter) {
      const std::string id = "rPic" + std::to_string(picture);
      relationships += "<Relationship Id=\"" + id + "\" Type=\"image\" Target=\"media/image" + std::to_string(picture) + ".png\"/>";
      body += bench::docx_picture_paragraph(id);
      archive.file("word/media/image" + std::to_string(picture) + ".png", pictures / ("p" + std::to_string(picture) + ".png"));
      ++picture;
    }
  }
  archive.text("[Content_Types].xml", std::string(bench::kDocxContentTypes));
  archive.text("_rels/.rels", std::string(bench::kDocxPackageRelationships));
  archive.text("word/_rels/document.xml.rels", relationships + "</Relationships>");
  archive.text("word/document.xml", bench::docx_document(body));
  archive.close();
  fs::remove_all(pictures);
  return path;
}

fs::path make_epub(const fs::path& scratch) {
  const fs::path pictures = pictures_folder(scratch);
  const fs::path path = scratch / "Big Book.epub";
  Archive archive(path);
  archive.text("mimetype", "application/epub+zip");
  archive.text("META-INF/container.xml", std::string(bench::kEpubContainer));
  std::string manifest(bench::kEpubNavItem);
  std::string spine;
  std::string toc = "<nav epub:type=\"toc\"><ol>";
  int picture = 1;
  for (int chapter = 0; chapter < kChapters; ++chapter) {
    const std::string id = "c" + std::to_string(chapter + 1);
    std::string body = "<h1>Chapter " + std::to_string(chapter + 1) + "</h1>";
    chapter_text(chapter, [&](const std::string& text) { body += "<p>" + text + "</p>"; });
    if (picture <= kPictures && chapter_of_picture(picture) == chapter) {
      const std::string name = "images/p" + std::to_string(picture) + ".png";
      body += "<p><img src=\"../" + name + "\" alt=\"\"/></p>";
      archive.file("OEBPS/" + name, pictures / ("p" + std::to_string(picture) + ".png"));
      manifest += "<item id=\"p" + std::to_string(picture) + "\" href=\"" + name + "\" media-type=\"image/png\"/>";
      ++picture;
    }
    archive.text("OEBPS/text/" + id + ".xhtml",
                 "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + body + "</body></html>");
    manifest += "<item id=\"" + id + "\" href=\"text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    toc += "<li><a href=\"text/" + id + ".xhtml\">Chapter " + std::to_string(chapter + 1) + "</a></li>";
  }
  archive.text("OEBPS/content.opf", bench::epub_package("Big Book", manifest, spine));
  archive.text("OEBPS/nav.xhtml", bench::epub_nav(toc + "</ol></nav>"));
  archive.close();
  fs::remove_all(pictures);
  return path;
}

// ---- One document of many entries

constexpr int kEntrySizes[] = {2500, 20000};

// The entries' text: a section (an "h1" for the page) and a paragraph with a note reference each,
// the notes listed at the end.
std::string entries_body(int entries, bool page) {
  std::string body;
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    body += page ? "<h1>Entry " + n + "</h1><p>" : "<section id=\"s" + n + "\"><h2>Entry " + n + "</h2><p>";
    for (int w = 0; w < 12; ++w) body += std::string(kVocabulary[(i * 7 + w * 3) % 16]) + " ";
    body += "<a epub:type=\"noteref\" role=\"doc-noteref\" href=\"#n" + n + "\">" + n + "</a></p>";
    if (!page) body += "</section>";
  }
  body += "<section epub:type=\"footnotes\" role=\"doc-endnotes\">";
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    body += "<aside epub:type=\"footnote\" role=\"doc-footnote\" id=\"n" + n + "\"><p>Note " + n + ".</p></aside>";
  }
  return body + "</section>";
}

std::string xhtml_document(const std::string& body) {
  return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
         "<body>" + body + "</body></html>";
}

// A book whose contents entries all point into one document.
fs::path make_contents_epub(const fs::path& scratch, int entries) {
  const fs::path path = scratch / ("Contents " + std::to_string(entries) + ".epub");
  Archive archive(path);
  archive.text("mimetype", "application/epub+zip");
  archive.text("META-INF/container.xml", std::string(bench::kEpubContainer));
  std::string toc = "<nav epub:type=\"toc\"><ol>";
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    toc += "<li><a href=\"text/book.xhtml#s" + n + "\">Entry " + n + "</a></li>";
  }
  archive.text("OEBPS/text/book.xhtml", xhtml_document(entries_body(entries, false)));
  archive.text("OEBPS/content.opf",
               bench::epub_package("Contents", std::string(bench::kEpubNavItem) +
                                                   "<item id=\"book\" href=\"text/book.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                   "<itemref idref=\"book\"/>"));
  archive.text("OEBPS/nav.xhtml", bench::epub_nav(toc + "</ol></nav>"));
  archive.close();
  return path;
}

fs::path make_contents_page(const fs::path& scratch, int entries) {
  const fs::path path = scratch / ("Contents " + std::to_string(entries) + ".html");
  std::ofstream(path, std::ios::binary) << "<html><head><title>Contents</title></head><body>" + entries_body(entries, true) + "</body></html>";
  return path;
}

// The least any preview of the document spends: parsing it once.
double parse_floor_ms(int entries, bool page) {
  const std::string text = page ? "<html><body>" + entries_body(entries, true) + "</body></html>"
                                : xhtml_document(entries_body(entries, false));
  const Clock::time_point start = Clock::now();
  const import::XhtmlElement tree = page ? import::parse_html_tree(text) : import::parse_xhtml_tree(text);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (tree.children.empty()) bench::fail("the floor", "nothing was parsed");
  return ms;
}

struct Step {
  bool ok = false;
  std::string wire;  // the answer as the host's bridge hands it to the page
  double wall_ms = 0;
  double held_ms = 0;     // the call itself on the calling thread
  double longest_gap_ms = 0;  // the calling thread's longest stretch without a tick while waiting
  double peak = 0;
};

// One call through the dispatcher, answered the way the host answers the page; the calling
// thread ticks every 10 ms while it waits.
Step call(const ipc::CommandContext& context, const std::string& command, std::string arguments) {
  Step step;
  const bool reset = bench::reset_peak();
  std::promise<std::pair<bool, std::string>> answered;
  std::future<std::pair<bool, std::string>> answer = answered.get_future();
  const Clock::time_point start = Clock::now();
  ipc::Invoke invoke{ipc::Request{command, "main", std::move(arguments)},
                     ipc::Responder([&](bool ok, std::string text) {
                       answered.set_value({ok, ipc::bridge_answer(ok, std::move(text))});
                     })};
  if (!ipc::invoke_handler(std::move(invoke), context)) bench::fail(command.c_str(), "not registered");
  Clock::time_point tick = Clock::now();
  step.held_ms = std::chrono::duration<double, std::milli>(tick - start).count();
  while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const Clock::time_point now = Clock::now();
    step.longest_gap_ms = std::max(step.longest_gap_ms, std::chrono::duration<double, std::milli>(now - tick).count());
    tick = now;
  }
  auto [ok, wire] = answer.get();
  step.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  step.ok = ok;
  step.wire = std::move(wire);
  step.peak = bench::peak_mib();
  if (!reset) std::printf("(the peak could not be reset: it is the process's so far)\n");
  return step;
}

void report(const char* what, const Step& step) {
  std::printf("%-28s %9.0f ms  calling thread held %6.1f ms, longest without a tick %6.1f ms  peak %7.0f MiB\n", what,
              step.wall_ms, step.held_ms, step.longest_gap_ms, step.peak);
}

std::string quoted(const std::string& text) { return ipc::quote_json(text); }

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "docx";
  if (kind != "docx" && kind != "epub" && kind != "contents") bench::fail("the source kind", "docx, epub or contents");
  if (argc > 2) {
    const fs::path folder = argv[2];
    std::printf("%s\n", (kind == "docx" ? make_docx(folder) : make_epub(folder)).c_str());
    return 0;
  }
  std::string pattern = (fs::temp_directory_path() / "norvi-import-scale-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) bench::fail("the scratch folder", "mkdtemp failed");
  const fs::path scratch = pattern;
  ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);

  if (kind == "contents") {
    bench::ImportApp bench_app(scratch);
    ipc::TaskPool tasks(2);
    const ipc::CommandContext context{bench_app.services, bench_app.app, tasks, &bench_app.app};
    for (const int entries : kEntrySizes) {
      for (const bool page : {false, true}) {
        const fs::path source = page ? make_contents_page(scratch, entries) : make_contents_epub(scratch, entries);
        const std::string format = page ? "html" : "epub";
        Step preview = call(context, "preview_import_new_project",
                            R"({"path":)" + quoted(source.string()) + R"(,"source":)" + quoted(format) + "}");
        if (!preview.ok) bench::fail("the preview", preview.wire);
        const std::string what = format + " of " + std::to_string(entries) + " entries";
        report(what.c_str(), preview);
        std::printf("%-28s %9.0f ms  (the floor: parsing the document once)\n", "", parse_floor_ms(entries, page));
      }
    }
    fs::remove_all(scratch);
    return 0;
  }

  const fs::path source = kind == "docx" ? make_docx(scratch) : make_epub(scratch);
  std::printf("source: %s, %.0f MB (%d chapters, %d pictures of 1 MiB)\n", source.filename().c_str(),
              static_cast<double>(fs::file_size(source)) / 1e6, kChapters, kPictures);

  bench::ImportApp bench_app(scratch);
  ipc::testing::FakeAppHandle& app = bench_app.app;
  workspace::Workspace& workspace = *bench_app.workspace;
  {
    ipc::TaskPool tasks(2);
    const ipc::CommandContext context{bench_app.services, app, tasks, &app};

    const std::string split = kind == "docx" ? R"(,"docxSplit":"heading1")" : "";
    Step preview = call(context, "preview_import_new_project",
                        R"({"path":)" + quoted(source.string()) + R"(,"source":)" + quoted(kind) + split + "}");
    if (!preview.ok) bench::fail("the preview", preview.wire);
    report("preview_import_new_project", preview);
    std::printf("%-28s %9.0f MB answered to the page\n", "", static_cast<double>(preview.wire.size()) / 1e6);

    // The page sends the plan it was answered back as the argument `plan`.
    std::string arguments = bench::new_project_arguments(scratch, "Big Book", preview.wire);
    Step apply = call(context, "apply_import_new_project", std::move(arguments));
    if (!apply.ok) bench::fail("the new project", apply.wire);
    report("apply_import_new_project", apply);
    workspace.close_project_session("main");
  }
  fs::remove_all(scratch);
  return 0;
}
