// An EPUB book read by the importer, from the bytes of its package.

#include "import/epub_import.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = norvi::fuzz::scratch_file("input.epub", norvi::fuzz::as_text(data, size));
  (void)norvi::import::import_epub(path);
  return 0;
}
