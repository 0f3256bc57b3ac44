#include <gtest/gtest.h>

#include <string>

#include "core/json/value.hpp"
#include "workspace/side_files.hpp"

namespace norvi::workspace {
namespace {

// The window session file as another editor may save it (a byte-order mark, CRLF line ends)
// reads as it does without; what is no JSON object reads as an empty session.
TEST(UiSessionText, AByteOrderMarkAndCrlfAreNoPartOfTheDocument) {
  const std::string plain = "{\"lastSelection\": {\"kind\": \"home\"},\r\n \"sessions\": {}}";
  for (const std::string& text : {plain, "\xEF\xBB\xBF" + plain}) {
    const json::Value read = ui_session_of_text(text);
    ASSERT_TRUE(read.is_object()) << text;
    EXPECT_NE(read.find("lastSelection"), nullptr) << text;
  }
  for (const char* text : {"", "[1]", "{", "\xEF\xBB\xBF"}) {
    const json::Value read = ui_session_of_text(text);
    ASSERT_TRUE(read.is_object()) << text;
    EXPECT_EQ(read.find("lastSelection"), nullptr) << text;
  }
}

}  // namespace
}  // namespace norvi::workspace
