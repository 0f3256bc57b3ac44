// A screenplay XML file read by the importer.

#include "import/screenplay_import.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = norvi::fuzz::scratch_file("input.fdx", norvi::fuzz::as_text(data, size));
  (void)norvi::import::import_final_draft(path);
  return 0;
}
