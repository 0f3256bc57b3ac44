// The history's blobs: a blob file's archive read as content and as a snapshot manifest, and a
// snapshot's objects turned back into a project, which must give the same objects again.
//
// The input is a blob file, or, after a first byte "S", the objects of a snapshot: names and
// contents one after the other, each ended by a zero byte.

#include <string>

#include "history/blobs/blob_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

constexpr std::string_view kBlobId = "0000000000000000000000000000000000000000000000000000000000000000";

void read_snapshot(std::string_view text) {
  using namespace norvi::history;
  SnapshotObjects objects;
  while (!text.empty()) {
    const std::size_t name_end = text.find('\0');
    const std::string name(text.substr(0, name_end));
    text = name_end == std::string_view::npos ? std::string_view() : text.substr(name_end + 1);
    const std::size_t content_end = text.find('\0');
    objects[name] = std::string(text.substr(0, content_end));
    text = content_end == std::string_view::npos ? std::string_view() : text.substr(content_end + 1);
  }
  auto project = project_from_snapshot(std::move(objects));
  if (!project) return;
  const SnapshotObjects once = snapshot_objects(*project);
  auto again = project_from_snapshot(once);
  norvi::fuzz::check(again.ok() && snapshot_objects(*again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi::history;
  const std::string_view text = norvi::fuzz::as_text(data, size);
  if (text.starts_with('S')) {
    read_snapshot(text.substr(1));
    return 0;
  }
  norvi::fuzz::clear_scratch_dir();
  const auto& root = norvi::fuzz::scratch_dir();
  const auto path = blob_file_path(root, kBlobId);
  (void)norvi::fuzz::scratch_file(std::filesystem::relative(path, root).string(), text);
  if (auto content = read_blob(root, kBlobId)) {
    (void)read_snapshot_manifest(root, kBlobId);
    (void)load_manifest_chain(root, kBlobId);
  }
  return 0;
}
