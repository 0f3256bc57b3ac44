// Large single pictures imported as an author makes them, through the dispatcher as the host
// calls it: the preview (`preview_import_new_project`) and the new project made of the plan the
// page sends back (`apply_import_new_project`). The sources:
//   docx: a Word document holding one picture of 200 MB;
//   mht: a web archive of about 300 MB holding one Base64 picture of 225 MB.
// For each step it prints the wall time, the peak resident memory of the step (VmHWM, reset
// before the step where the system allows it) and, while the step runs, the longest a trivial
// command (`get_app_preferences`, dispatched every 50 ms from another thread) waited for its
// answer.
//   build/bench/norvi_import_large_bench [docx|mht]
// With a folder after the kind it only writes the source there and prints its path (for
// bench/ui/import_answer.mjs, which imports it through the real page).

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_checks.hpp"
#include "bench/import_app.hpp"
#include "bench/book_parts.hpp"
#include "core/base/base64.hpp"
#include "history/recorder/project_history_store.hpp"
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

constexpr std::size_t kDocxPictureBytes = 200'000'000;
// Base64 turns 3 bytes into 4 characters, so 225,000,000 bytes become exactly 300,000,000
// characters with no padding. Line breaks add 2 bytes per 76 characters, about 7.9 MB more.
constexpr std::size_t kMhtPictureBytes = 225'000'000;


fs::path make_docx(const fs::path& scratch) {
  const fs::path picture = scratch / "picture.png";
  // The stream is a temporary, so it is flushed and closed when this statement ends; the archive
  // reads the finished file later.
  std::ofstream(picture, std::ios::binary) << bench::noise_picture(1, kDocxPictureBytes);
  const fs::path path = scratch / "Large Picture.docx";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) bench::fail("writing the source", "zip_open failed");
  const std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rPic1\" "
      "Type=\"image\" Target=\"media/image1.png\"/></Relationships>";
  const std::string document = bench::docx_document("<w:p><w:r><w:t>Before the picture</w:t></w:r></w:p>" +
                                                    bench::docx_picture_paragraph("rPic1"));
  // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the bytes. It
  // reads them only in zip_close, so every string passed here must stay alive and unchanged until
  // then.
  const auto text = [&](const char* name, const std::string& bytes) {
    zip_file_add(archive, name, zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
  };
  // Named strings rather than temporaries, since a temporary would be gone before zip_close reads
  // it.
  const std::string types(bench::kDocxContentTypes);
  const std::string package(bench::kDocxPackageRelationships);
  text("[Content_Types].xml", types);
  text("_rels/.rels", package);
  text("word/_rels/document.xml.rels", relationships);
  text("word/document.xml", document);
  const zip_int64_t index =
      zip_file_add(archive, "word/media/image1.png", zip_source_file(archive, picture.c_str(), 0, 0), ZIP_FL_OVERWRITE);
  // Stored without deflate, so the archive is about as large as the picture and no time goes into
  // compressing it.
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  // The entries are read and written here; the calls above only queue them. The picture file may
  // therefore be removed only after this succeeds.
  if (zip_close(archive) != 0) bench::fail("writing the source", "zip_close failed");
  fs::remove(picture);
  return path;
}

fs::path make_mht(const fs::path& scratch) {
  const fs::path path = scratch / "Large Picture.mht";
  std::ofstream out(path, std::ios::binary);
  out << "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n"
         "--B\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n"
         "<html><body><h1>One</h1><p>Before the picture</p><p><img src=\"pic.png\"></p></body></html>\r\n"
         "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: pic.png\r\n\r\n";
  const std::string encoded = base::base64_encode(bench::noise_picture(2, kMhtPictureBytes));
  // Lines of 76 characters, the longest MIME allows for Base64. The view avoids copying the whole
  // text, and substr clips the last line: 300,000,000 leaves 32 characters after 3,947,368 full
  // lines.
  for (std::size_t at = 0; at < encoded.size(); at += 76) out << std::string_view(encoded).substr(at, 76) << "\r\n";
  out << "--B--\r\n";
  // Returning destroys the stream, which flushes it, so the caller can already read the file's
  // full size.
  return path;
}

struct Step {
  bool ok = false;
  // The answer after bridge_answer, for failures too: main prints it as the reason when ok is
  // false.
  std::string wire;
  double wall_ms = 0;
  double longest_wait_ms = 0;  // the trivial command's longest wait for its answer
  // In MiB, as bench::peak_mib gives it.
  double peak = 0;
};

// Answers when the call is answered.
std::future<std::pair<bool, std::string>> dispatch(const ipc::CommandContext& context, const std::string& command,
                                                   std::string arguments) {
  // Shared with the responder because this function may return before the answer comes; the
  // promise must outlive this frame.
  auto answered = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  std::future<std::pair<bool, std::string>> answer = answered->get_future();
  ipc::Invoke invoke{ipc::Request{command, "main", std::move(arguments)},
                     ipc::Responder([answered](bool ok, std::string text) {
                       // The wrapping is done before the future becomes ready, so its time and
                       // memory count towards the step.
                       answered->set_value({ok, ipc::bridge_answer(ok, std::move(text))});
                     })};
  if (!ipc::invoke_handler(std::move(invoke), context)) bench::fail(command.c_str(), "not registered");
  return answer;
}

Step call(const ipc::CommandContext& context, const std::string& command, std::string arguments) {
  Step step;
  // Reset before either thread sends anything, so the peak covers the whole step, the trivial
  // commands included.
  const bool reset = bench::reset_peak();
  std::atomic<bool> done{false};
  // Not atomic: only the pinger writes it while it runs, and it is read after join, which orders
  // the two.
  double longest = 0;
  std::thread pinger([&] {
    while (!done.load()) {
      const Clock::time_point sent = Clock::now();
      // Waits for each answer before the next send, so one trivial command at most is outstanding.
      // If an answer takes 400 ms, the next command goes out about 450 ms after the previous one.
      dispatch(context, "get_app_preferences", "{}").wait();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const Clock::time_point start = Clock::now();
  auto [ok, wire] = dispatch(context, command, std::move(arguments)).get();
  // Taken before the join, which can last another 50 ms sleep or a pending answer and must not
  // count as the command's time.
  step.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  done = true;
  pinger.join();
  step.ok = ok;
  step.wire = std::move(wire);
  step.longest_wait_ms = longest;
  step.peak = bench::peak_mib();
  if (!reset) std::printf("(the peak could not be reset: it is the process's so far)\n");
  return step;
}

void report(const char* what, const Step& step) {
  std::printf("%-28s %9.0f ms  peak %7.0f MiB  trivial command waited at most %7.1f ms\n", what, step.wall_ms,
              step.peak, step.longest_wait_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "docx";
  if (kind != "docx" && kind != "mht") bench::fail("the source kind", "docx or mht");
  if (argc > 2) {
    const fs::path folder = argv[2];
    std::printf("%s\n", (kind == "docx" ? make_docx(folder) : make_mht(folder)).c_str());
    return 0;
  }
  std::string pattern = (fs::temp_directory_path() / "norvi-import-large-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so the path is built from it only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) bench::fail("the scratch folder", "mkdtemp failed");
  const fs::path scratch = pattern;
  ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
  // Building the source happens in this process and, for mht, holds the raw and encoded pictures
  // together, at least 525 MB. Without the reset in call, that would show in the steps' peaks.
  const fs::path source = kind == "docx" ? make_docx(scratch) : make_mht(scratch);
  std::printf("source: %s, %.0f MB\n", source.filename().c_str(), static_cast<double>(fs::file_size(source)) / 1e6);

  bench::ImportApp bench_app(scratch);
  ipc::testing::FakeAppHandle& app = bench_app.app;
  workspace::Workspace& workspace = *bench_app.workspace;
  {
    // Declared in an inner block so that the pool is destroyed before bench_app, whose services
    // the context hands to the commands.
    ipc::TaskPool tasks(2);
    const ipc::CommandContext context{bench_app.services, app, tasks, &app};
    // The web archive is imported under the "html" source kind; there is no separate one for mht
    // here.
    const std::string source_kind = kind == "docx" ? "docx" : "html";
    Step preview = call(context, "preview_import_new_project",
                        R"({"path":)" + ipc::quote_json(source.string()) + R"(,"source":")" + source_kind + "\"}");
    if (!preview.ok) bench::fail("the preview", preview.wire);
    report("preview_import_new_project", preview);
    // Built before call starts its clock, so preparing the large plan is not timed as part of the
    // apply step.
    std::string arguments = bench::new_project_arguments(scratch, "Large Picture", preview.wire);
    Step apply = call(context, "apply_import_new_project", std::move(arguments));
    if (!apply.ok) bench::fail("the new project", apply.wire);
    report("apply_import_new_project", apply);
    // Closed while the pool still exists, and before the scratch folder holding the project is
    // removed.
    workspace.close_project_session("main");
  }
  fs::remove_all(scratch);
  return 0;
}
