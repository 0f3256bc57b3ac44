// A web archive read by the importer.

#include "import/html_import.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = norvi::fuzz::as_text(data, size);
  (void)norvi::import::decode_quoted_printable(text);
  // The importer takes a path rather than bytes, so the input the decoder took directly is first
  // put into a scratch file.
  const auto path = norvi::fuzz::scratch_file("input.mht", text);
  (void)norvi::import::import_html_source(path);
  return 0;
}
