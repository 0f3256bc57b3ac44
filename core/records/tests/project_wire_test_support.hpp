#pragma once

// Reading helpers for the tests of the project records: one call per road, errors without the
// text road's position so that one expected text serves both roads.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/read.hpp"
#include "core/json/value.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records::testing {

inline std::string without_position(const std::string& message) {
  static const std::regex position(" at line [0-9]+ column [0-9]+$");
  return std::regex_replace(message, position, "");
}

inline json::Value parse(std::string_view text) {
  auto v = json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << v.message() << " in " << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

template <class T>
T from_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  EXPECT_TRUE(r.ok()) << r.message() << " in " << text;
  return r.ok() ? std::move(r).value() : T{};
}

template <class T>
T from_value(std::string_view text) {
  auto r = json::from_value<T>(parse(text));
  EXPECT_TRUE(r.ok()) << r.message() << " in " << text;
  return r.ok() ? std::move(r).value() : T{};
}

// The message of a failed read, without position; "<read>" when the read succeeded.
template <class T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r.ok() ? std::string("<read>") : without_position(r.message());
}

template <class T>
std::string value_error(std::string_view text) {
  auto r = json::from_value<T>(parse(text));
  return r.ok() ? std::string("<read>") : r.message();
}

// A record read from text and from the parsed value of the same text.
template <class T>
void expect_roads_agree(std::string_view text) {
  auto a = json::from_text<T>(text);
  auto b = json::from_value<T>(parse(text));
  ASSERT_TRUE(a.ok()) << a.message() << " in " << text;
  ASSERT_TRUE(b.ok()) << b.message() << " in " << text;
  EXPECT_TRUE(*a == *b) << text;
}

// Written compact, read back from that text: the same record.
template <class T>
void expect_round_trip(const T& record) {
  const std::string text = json::to_compact(record);
  auto back = json::from_text<T>(text);
  ASSERT_TRUE(back.ok()) << back.message() << " in " << text;
  EXPECT_TRUE(*back == record) << text;
}

}  // namespace norvi::records::testing
