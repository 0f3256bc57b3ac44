// The other process of the interrupted-writes test.
//
//   crash_child write <root>   writes side files, a word-count file and history blobs into the
//                              project, atomically and without end, until it is killed
//   crash_child open <root>    opens the project as the program does and prints one line per
//                              side file of its snapshot ("side <key>") and per temporary file
//                              still in the folder ("temp <path>")

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/recorder/project_history_store.hpp"
#include "platform/files.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace fs = std::filesystem;
using namespace norvi;

namespace {

// Nothing this test does goes to the recycle bin.
class NoTrash final : public platform::Trash {
 public:
  Status move_to_trash(const fs::path&) override { return make_error("no recycle bin here"); }
};

int write_forever(const fs::path& root) {
  // Large enough that the kill lands inside a write more often than not.
  std::string attachment(std::size_t{8} << 20, 'x');
  fs::create_directories(root / "attachments");
  for (unsigned long round = 0;; ++round) {
    attachment.replace(0, 20, std::to_string(round));
    (void)platform::write_file_atomically(root / "attachments" / "scan.bin", attachment);
    (void)platform::write_file_atomically(root / ".norvi" / "word-count.json", "{}");
    (void)history::write_blob(root, attachment.substr(0, std::size_t{1} << 20));
    if (round == 0) {
      std::puts("writing");
      std::fflush(stdout);
    }
  }
}

int open_and_report(const fs::path& root) {
  auto store = store::make_project_store(std::make_shared<NoTrash>());
  auto recorder = std::make_shared<history::ProjectHistoryStore>(history::load_origin_id(), history::HistoryCaching::on,
                                                                 store::history_index_connections(store));
  auto workspace = workspace::new_workspace(store, recorder);
  if (auto opened = workspace->open_project_session("main", root); !opened) {
    std::printf("error %s\n", opened.message().c_str());
    return 1;
  }
  auto project = store->load_project(root);
  auto snapshot = project ? recorder->snapshot_project(root, *project) : history::HistoryError::Read("no project");
  if (!snapshot) {
    std::printf("error %s\n", snapshot.message().c_str());
    return 1;
  }
  for (const auto& [key, bytes] : snapshot->side_files) std::printf("side %s\n", key.c_str());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (platform::is_atomic_write_temp_name(entry.path().filename().string())) {
      std::printf("temp %s\n", entry.path().c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view mode = argv[1];
  if (mode == "write") return write_forever(argv[2]);
  if (mode == "open") return open_and_report(argv[2]);
  return 2;
}
