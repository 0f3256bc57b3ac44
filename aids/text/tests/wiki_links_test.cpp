/*
 * Runs replace_wiki_links_with_labels over labelled, blank, unclosed and nested links.
 */
#include "aids/text/wiki_links.hpp"

#include <gtest/gtest.h>

namespace norvi::aids {
namespace {

TEST(WikiLinks, EachLinkBecomesItsDisplayText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In the nested case the first "[[" pairs with the first "]]", so the target is "x [[y" and the
  // later " z]]" is copied as plain text.
  const Case cases[] = {
      {"No links here.", "No links here."},
      {"See [[Mara|the captain]].", "See the captain."},
      {"[[ Mina ]] and [[Tom| ]]", "Mina and Tom"},
      {"[[a|b|c ]]", "b|c"},
      {"keep [[ |label]] as written", "keep [[ |label]] as written"},
      {"[[Mina]] then [[unclosed and more", "Mina then [[unclosed and more"},
      {"[[x [[y]] z]]", "x [[y z]]"},
      {"\u00c9l [[\u00c9va|\u00e9]]!", "\u00c9l \u00e9!"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_wiki_links_with_labels(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace norvi::aids
