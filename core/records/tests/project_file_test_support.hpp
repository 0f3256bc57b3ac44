#pragma once

// Reading project-file records the way the project store does: the file's text is parsed into a
// value first and the record is read from the value.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/read.hpp"
#include "core/json/value.hpp"

namespace norvi::records::testing {

template <class T>
Result<T> read_file_text(std::string_view text) {
  auto value = json::parse_json_value(text);
  if (!value) return value.error();
  return json::from_value<T>(*value);
}

// The pretty text of the record read from `text`, or "error: <message>".
template <class T>
std::string rewrite(std::string_view text) {
  auto read = read_file_text<T>(text);
  if (!read) return "error: " + read.message();
  return json::to_pretty(*read);
}

// The message of a read that must fail, or "read" when it did not.
template <class T>
std::string read_error(std::string_view text) {
  auto read = read_file_text<T>(text);
  return read ? std::string("read") : read.message();
}

struct ErrorCase {
  const char* input;
  const char* message;
};

template <class T>
void expect_errors(std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(read_error<T>(c.input), c.message) << c.input;
  }
}

}  // namespace norvi::records::testing
