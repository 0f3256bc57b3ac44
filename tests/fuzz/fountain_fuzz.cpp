// A plain-text screenplay read by the importer.

#include "import/screenplay_import.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = norvi::fuzz::scratch_file("input.fountain", norvi::fuzz::as_text(data, size));
  (void)norvi::import::import_fountain(path);
  return 0;
}
