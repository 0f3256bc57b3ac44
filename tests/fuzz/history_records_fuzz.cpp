// The history's record files (format, operations, cursors, snapshot tags, snapshot manifests and
// the project shell): every reader, and what reads writes and reads back the same.

#include "core/records/history_records.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

template <class Read, class Write>
void round_trip(std::string_view text, Read read, Write write) {
  auto record = read(text);
  if (!record) return;
  const std::string once = write(*record);
  auto again = read(once);
  norvi::fuzz::check(again.ok() && write(*again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi::records;
  const std::string_view text = norvi::fuzz::as_text(data, size);
  round_trip(text, history_format_from_json, write_history_format);
  round_trip(text, history_operation_from_json, write_history_operation_pretty);
  round_trip(text, history_cursor_from_json, write_history_cursor_pretty);
  round_trip(text, history_snapshot_tag_from_json, write_history_snapshot_tag_pretty);
  round_trip(text, snapshot_manifest_from_json, write_snapshot_manifest_compact);
  if (auto manifest = snapshot_manifest_from_json(text)) (void)check_snapshot_manifest_version(*manifest);
  (void)history_shell_from_json(text);
  return 0;
}
