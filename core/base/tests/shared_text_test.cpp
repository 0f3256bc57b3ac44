#include "core/base/shared_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvi::base {
namespace {

TEST(SharedText, ACopyKeepsItsTextWhenTheOriginalIsGivenAnother) {
  SharedText original = std::string("first text");
  SharedText copy = original;
  EXPECT_TRUE(copy.shares_with(original));
  original = std::string("second text");
  EXPECT_EQ(copy, "first text");
  EXPECT_EQ(original, "second text");
  original.clear();
  EXPECT_TRUE(original.empty());
  EXPECT_EQ(copy.str(), "first text");
}

TEST(SharedText, EqualTextsFromDifferentSourcesCompareEqual) {
  const std::string bytes = "caf\xC3\xA9 au lait";
  struct Case {
    SharedText a;
    SharedText b;
    bool equal;
  };
  const Case cases[] = {
      {SharedText(bytes), SharedText(std::string_view(bytes)), true},
      {SharedText(bytes), SharedText(bytes.c_str()), true},
      {SharedText(), SharedText(std::string()), true},
      {SharedText(""), SharedText(), true},
      {SharedText(bytes), SharedText(bytes + " "), false},
      {SharedText("a"), SharedText(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.b == c.a, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.a == c.b.str(), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.a == std::string_view(c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(SharedText, ReadsAsTheTextItHolds) {
  const SharedText text = std::string("one two");
  const std::string& as_string = text;
  const std::string_view as_view = text;
  EXPECT_EQ(as_string, "one two");
  EXPECT_EQ(as_view, "one two");
  EXPECT_EQ(text.size(), 7u);
  EXPECT_EQ(std::string(text.begin(), text.end()), "one two");
  EXPECT_EQ(SharedText().str(), "");
}

}  // namespace
}  // namespace norvi::base
