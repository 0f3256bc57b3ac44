/*
 * Fixes by example how link texts are parsed, which of them count as a sign-in callback, which
 * command lines carry a link, and what desktop entry registers a scheme. The functions under test
 * take plain values, so the tests share no state and can run in any order. Most cases sit in
 * tables whose failure message prints the text concerned.
 */
#include "platform/deep_links.hpp"

#include <gtest/gtest.h>

namespace {

using norvi::platform::link_from_arguments;
using norvi::platform::parse_link;
using norvi::platform::ParsedLink;
using norvi::platform::scheme_handler_entry;
using norvi::platform::sign_in_callback;
using norvi::platform::SignInCallback;

// The scheme is put in lower case but the host is not, surrounding white space goes, and user and
// port are dropped. Dot segments are resolved: in "/oauth/./x/../callback" the ".." cancels "x",
// which leaves "/oauth/callback".
TEST(ParseLink, SplitsNonSpecialUrlsKeepingTheHostAsWritten) {
  struct Case {
    const char* text;
    ParsedLink expected;
  };
  const Case cases[] = {
      {"norvi://ai/oauth/callback?code=a&state=b", {"norvi", "ai", "/oauth/callback", "code=a&state=b", {}}},
      {"NORVI://AI/oauth/callback", {"norvi", "AI", "/oauth/callback", {}, {}}},
      {"  norvi://card/abc#top\n", {"norvi", "card", "/abc", {}, "top"}},
      {"norvi://ai/oauth/./x/../callback", {"norvi", "ai", "/oauth/callback", {}, {}}},
      {"norvi://ai/oauth/callback/", {"norvi", "ai", "/oauth/callback/", {}, {}}},
      {"norvi://user@ai:8080/p", {"norvi", "ai", "/p", {}, {}}},
      {"norvi://ai", {"norvi", "ai", "", {}, {}}},
      {"norvi:/local/path", {"norvi", {}, "/local/path", {}, {}}},
      {"mailto:someone@example.org", {"mailto", {}, "someone@example.org", {}, {}}},
      {"norvi://ai/a b?x=\"1\"", {"norvi", "ai", "/a%20b", "x=%221%22", {}}},
  };
  for (const auto& c : cases) {
    const auto link = parse_link(c.text);
    // Stops the test here, since the next line reads through the result.
    ASSERT_TRUE(link) << c.text;
    EXPECT_EQ(*link, c.expected) << c.text;
  }
}

TEST(ParseLink, RefusesTextsThatAreNoAbsoluteUrl) {
  // Among these are a scheme that starts with a digit, an empty scheme, a port that is no number
  // and a space in the host.
  for (const char* text : {"", "/home/user/novel", "relative/path", "1norvi://ai", "no scheme", "norvi://ai:x/",
                           "norvi://a i/", ":norvi"}) {
    EXPECT_FALSE(parse_link(text)) << text;
  }
}

TEST(SignInCallback, AcceptsOnlyTheExactCallbackWithCodeAndState) {
  EXPECT_EQ(sign_in_callback("norvi://ai/oauth/callback?code=a&state=b"), (SignInCallback{"a", "b"}));
  // A later pair of one key replaces the earlier; escapes and "+" are decoded; empty counts.
  EXPECT_EQ(sign_in_callback("norvi://ai/oauth/callback?code=a&state=b&code=c"), (SignInCallback{"c", "b"}));
  // "+" has to become a space before "%2B" is decoded, or both would end as spaces: "x%2By+z"
  // gives "x+y z". The three escapes of the state are the UTF-8 bytes of one character.
  EXPECT_EQ(sign_in_callback("norvi://ai/oauth/callback?code=x%2By+z&state=%E2%9C%93&extra=1"),
            (SignInCallback{"x+y z", "\xE2\x9C\x93"}));
  // A key without "=" counts as present with an empty value, unlike the missing keys refused
  // below.
  EXPECT_EQ(sign_in_callback("norvi://ai/oauth/callback?code=&state"), (SignInCallback{"", ""}));
  // Capitals in the scheme do no harm because parsing lowers them; the host keeps its case, so
  // "AI" is refused below.
  EXPECT_EQ(sign_in_callback("Norvi://ai/oauth/callback?code=1&state=2"), (SignInCallback{"1", "2"}));

  for (const char* text : {
           "norvi://ai/oauth/callback/?code=a&state=b",   // trailing slash
           "norvi://AI/oauth/callback?code=a&state=b",    // host in capitals
           "norvi://ai/oauth/callback?code=a",            // no state
           "norvi://ai/oauth/callback?state=b",           // no code
           "norvi://card/oauth/callback?code=a&state=b",  // another host
           "other://ai/oauth/callback?code=a&state=b",    // another scheme
           "norvi:/oauth/callback?code=a&state=b",        // no host
           "norvi://ai/oauth/Callback?code=a&state=b",
       }) {
    EXPECT_FALSE(sign_in_callback(text)) << text;
  }
}

TEST(LinkFromArguments, TakesOnlyASingleArgumentOfARegisteredScheme) {
  const std::vector<std::string> schemes{"norvi"};
  EXPECT_EQ(link_from_arguments({"/usr/bin/norvi", "norvi://card/abc"}, schemes), "norvi://card/abc");
  // The scheme is matched without regard to case, yet the link comes back as it was typed.
  EXPECT_EQ(link_from_arguments({"/usr/bin/norvi", "NORVI://x"}, schemes), "NORVI://x");
  EXPECT_FALSE(link_from_arguments({"/usr/bin/norvi"}, schemes));
  // Two links yield none, rather than the first of them.
  EXPECT_FALSE(link_from_arguments({"/usr/bin/norvi", "norvi://a", "norvi://b"}, schemes));
  EXPECT_FALSE(link_from_arguments({"/usr/bin/norvi", "/home/user/Novel"}, schemes));
  EXPECT_FALSE(link_from_arguments({"/usr/bin/norvi", "https://example.org"}, schemes));
}

TEST(SchemeHandlerEntry, NamesTheSchemesAndQuotesThePathAsDesktopEntriesRequire) {
  const auto plain = scheme_handler_entry("Norvi", "/opt/norvi/norvi", {"norvi"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain,
            "[Desktop Entry]\nType=Application\nName=Norvi\nExec=/opt/norvi/norvi %u\nTerminal=false\n"
            "NoDisplay=true\nMimeType=x-scheme-handler/norvi;\n");

  const auto spaced = scheme_handler_entry("Norvi", "/home/a b/100%/it's \"here\"/norvi", {"norvi"});
  ASSERT_TRUE(spaced);
  // The space makes the path need quotes, with %u left outside them. Each inner quote gets a
  // backslash for the quoting, doubled again for the entry's string value, so the file holds two
  // backslashes and a quote. "%" is doubled because a single one starts a field code such as %u.
  EXPECT_NE(spaced->find("Exec=\"/home/a b/100%%/it's \\\\\"here\\\\\"/norvi\" %u\n"), std::string::npos) << *spaced;

  // A line break in the path would end the Exec line early, so the entry is refused, not escaped.
  EXPECT_FALSE(scheme_handler_entry("Norvi", "/opt/no\nrvi", {"norvi"}));
  EXPECT_FALSE(scheme_handler_entry("Norvi", "", {"norvi"}));
  EXPECT_FALSE(scheme_handler_entry("Norvi", "/opt/norvi", {"bad scheme"}));
}

}  // namespace
