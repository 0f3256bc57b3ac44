#pragma once

// Helpers of the side-record tests: read one document on the text road and on the value road.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/read.hpp"
#include "core/json/value.hpp"
#include "core/records/tests/project_wire_test_support.hpp"

namespace norvi::records::side_testing {

inline constexpr std::string_view kOk = "<read>";

// The failure of reading `text` as T from text, or kOk.
template <class T>
std::string text_failure(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? std::string(kOk) : r.message();
}

// The failure of reading `text`, parsed first into a value, as T from that value, or kOk.
template <class T>
std::string value_failure(std::string_view text) {
  auto v = json::parse_json_value(text);
  if (!v) return "unparsable test input: " + v.message();
  auto r = json::from_value<T>(*v);
  return r ? std::string(kOk) : r.message();
}

// The message without the " at line L column C" that text failures carry.
using testing::without_position;

template <class T>
T read_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? "" : r.message());
  return r ? *r : T{};
}

template <class T>
T read_value(std::string_view text) {
  auto v = json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << text;
  if (!v) return T{};
  auto r = json::from_value<T>(*v);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? "" : r.message());
  return r ? *r : T{};
}

// Reads `text` on both roads and answers the text road's record after checking they agree.
template <class T>
T read_both(std::string_view text) {
  T from_text = read_text<T>(text);
  T from_value = read_value<T>(text);
  EXPECT_EQ(from_text, from_value) << "roads disagree on " << text;
  return from_text;
}

// The parsed arguments of a command call.
inline json::Value args_of(std::string_view text) {
  auto v = json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : json::Value();
}

// A failure case: a document and the message expected on one road (text messages compared
// without their position).
struct FailureCase {
  std::string_view text;
  std::string_view message;
};

template <class T>
void expect_text_failures(std::initializer_list<FailureCase> cases) {
  for (const auto& c : cases) {
    std::string got = text_failure<T>(c.text);
    EXPECT_NE(got, kOk) << c.text;
    EXPECT_NE(got.find(" at line "), std::string::npos) << c.text << ": text failures carry a position";
    EXPECT_EQ(without_position(got), c.message) << c.text;
  }
}

template <class T>
void expect_value_failures(std::initializer_list<FailureCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(value_failure<T>(c.text), c.message) << c.text;
}

// Cases whose message is the same on both roads.
template <class T>
void expect_failures_on_both_roads(std::initializer_list<FailureCase> cases) {
  expect_text_failures<T>(cases);
  expect_value_failures<T>(cases);
}

}  // namespace norvi::records::side_testing
