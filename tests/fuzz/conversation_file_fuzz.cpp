// A conversation file as the project folder holds it, read through the store's reader (the bound,
// the decode and the upgrade of older versions) and listed; what a read gives is written and read
// back.

#include "ai/conversations/conversation_store.hpp"
#include "core/records/conversation.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  using namespace norvi;
  const std::string_view text = fuzz::as_text(data, size);
  // A fresh project folder in the emptied scratch folder.
  const fs::path root = fuzz::scratch_file("project/.norvi/.keep", "").parent_path().parent_path();
  const fs::path folder = root / ".norvi" / "conversations";
  fs::create_directories(folder);
  fuzz::put_file(folder / "c.json", text);
  fuzz::put_file(folder / "index.json", text);
  (void)ai::read_conversation_index(root);
  Result<std::optional<records::StoredConversation>> read = ai::read_conversation(root, "c");
  if (read && read->has_value()) {
    // What was read is written in the current form, which reads again.
    fuzz::put_file(folder / "c.json", records::write_conversation(**read));
    fuzz::check(ai::read_conversation(root, "c").ok());
  }
  fuzz::put_file(folder / "index.json", R"({"ids":["c"]})");
  fuzz::check(ai::list_stored_conversations(root).ok());
  return 0;
}
