// Fuzz entry point: any byte string goes through every reader; nothing may crash, and whatever
// reads must write and read back to the same thing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/json/read.hpp"
#include "core/json/tests/samples.hpp"

namespace {

using namespace norvi::json;

// abort() ends the process in builds with NDEBUG too, where assert would vanish.
void check(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void round_trip_record(std::string_view text) {
  auto direct = from_text<T>(text);
  auto bytes = from_bytes<T>(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Both entry points must agree on the outcome and, on failure, on the message.
  check(direct.ok() == bytes.ok());
  if (!direct) {
    check(direct.message() == bytes.message());
    return;
  }
  // The first writing is the reference, not the input, which may differ in spacing, key order or
  // left-off members. Pretty text and the value road must lead back to it.
  std::string once = to_compact(*direct);
  auto again = from_text<T>(once);
  check(again.ok());
  check(to_compact(*again) == once);
  auto pretty = from_text<T>(to_pretty(*direct));
  check(pretty.ok() && to_compact(*pretty) == once);
  auto through_value = from_value<T>(to_value(*direct));
  check(through_value.ok() && to_compact(*through_value) == once);
}

// The value may have any shape, so a refusal is fine; what does read is written once to exercise
// the writer.
template <class T>
void read_value_road(const Value& v) {
  auto r = from_value<T>(v);
  if (r) (void)to_compact(*r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = parse_json_value(text);
  if (value) {
    std::string compact = to_compact_text(*value);
    auto back = parse_json_value(compact);
    check(back.ok() && *back == *value);
    auto pretty = parse_json_value(to_pretty_text(*value));
    check(pretty.ok() && *pretty == *value);
    read_value_road<samples::Sample>(*value);
    read_value_road<samples::Card>(*value);
    read_value_road<samples::SectionChildren>(*value);
    read_value_road<samples::FieldKind>(*value);
    read_value_road<samples::BoardRole>(*value);
    read_value_road<samples::FieldValue>(*value);
  } else {
    check(value.message().find(" at line ") != std::string::npos);
  }
  // Runs even when the parse above failed, because a record may read from text that
  // parse_json_value refuses, such as one with 1e400 in an undeclared member.
  round_trip_record<samples::Sample>(text);
  round_trip_record<samples::Card>(text);
  round_trip_record<samples::SectionChildren>(text);
  round_trip_record<samples::TimelineItem>(text);
  round_trip_record<samples::CardFormatting>(text);
  round_trip_record<samples::Widths>(text);
  return 0;
}
