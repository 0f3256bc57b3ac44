// The project memory's files as the project folder holds them: the pass's state ("state.json")
// and the handbook ("MEMORY.md") read through their readers, the handbook's lines and bullets
// taken as the summary takes them, and a state that reads written and read back.

#include "ai/memory/memory_facts.hpp"
#include "ai/memory/memory_pass.hpp"
#include "ai/memory/memory_store.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  using namespace norvi;
  const std::string_view text = fuzz::as_text(data, size);
  // A fresh project folder in the emptied scratch folder.
  const fs::path root = fuzz::scratch_file("project/.norvi/.keep", "").parent_path().parent_path();
  fs::create_directories(ai::memory_dir(root));
  fuzz::put_file(ai::memory_state_path(root), text);
  fuzz::put_file(ai::memory_facts_path(root), text);
  fuzz::put_file(ai::memory_summary_path(root), text);
  if (Result<ai::MemoryState> state = ai::read_memory_state(root)) {
    const std::string once = records::write_memory_state(*state);
    fuzz::put_file(ai::memory_state_path(root), once);
    Result<ai::MemoryState> again = ai::read_memory_state(root);
    fuzz::check(again.ok() && records::write_memory_state(*again) == once);
  }
  if (Result<std::string> facts = ai::read_memory_facts(root)) {
    for (std::string_view line : ai::memory_text_lines(*facts)) fuzz::check(line.size() <= facts->size());
    fuzz::check(ai::collect_bullet_lines(*facts).size() <= ai::kMemorySummaryLines);
  }
  (void)ai::read_memory_summary(root);
  return 0;
}
