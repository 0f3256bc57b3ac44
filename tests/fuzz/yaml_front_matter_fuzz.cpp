// Card front matter: the YAML reader, the writer on what it read, and the card file's fences.

#include "core/base/utf8.hpp"
#include "core/records/yaml.hpp"
#include "store/card_file.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi;
  const std::string_view text = fuzz::as_text(data, size);

  if (auto value = yaml::parse_yaml_value(text)) {
    // Whatever reads writes, and the text written reads back as the same value (NaN excepted,
    // which equals nothing).
    if (auto written = yaml::write_yaml_value(*value); written && *value == *value) {
      auto again = yaml::parse_yaml_value(*written);
      fuzz::check(again.ok() && *again == *value);
    }
  }

  if (auto parts = store::split_card_file(text)) {
    fuzz::check(parts->frontmatter.size() + parts->body.size() <= text.size());
  }
  if (base::is_valid_utf8(text)) {
    (void)store::card_file_document("cards/fuzz.md", text);
  }
  return 0;
}
