/*
 * Checks target extraction and label replacement on short texts, with cases for blank targets,
 * brackets inside a link and links that never close.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "aids/links/wiki_links.hpp"

namespace norvi::aids {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(WikiLinks, TargetsAreDistinctInOrderOfFirstAppearance) {
  EXPECT_THAT(extract_wiki_link_targets("plain text"), IsEmpty());
  EXPECT_THAT(extract_wiki_link_targets("[[Mina]] met [[ Mina | her friend ]] and [[Tom]]"), ElementsAre("Mina", "Tom"));
  // Targets are compared byte for byte, so two spellings that differ only in case both stay.
  EXPECT_THAT(extract_wiki_link_targets("[[mina]] [[Mina]]"), ElementsAre("mina", "Mina"));
  EXPECT_THAT(extract_wiki_link_targets("[[ |label]] [[A]] then [[Unclosed"), ElementsAre("A"));
  // The first "]]" closes the link, so the second "[[" belongs to the target and " c]]" is left as
  // plain text.
  EXPECT_THAT(extract_wiki_link_targets("[[a [[b]] c]]"), ElementsAre("a [[b"));
  EXPECT_THAT(extract_wiki_link_targets("[[line\nbreak]]"), ElementsAre("line\nbreak"));
}

TEST(WikiLinks, LinksBecomeTheirDisplayText) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"no links at all", "no links at all"},
      {"to [[Mina]] and [[Tom|him]].", "to Mina and him."},
      {"[[Mina|   ]]", "Mina"},
      {"[[Mina| a | b ]]", "a | b"},
      {"[[ |label]] stays", "[[ |label]] stays"},
      {"see [[A]] and [[Unclosed name", "see A and [[Unclosed name"},
      {"caf\u00e9 [[N\u00e4me]]!", "caf\u00e9 N\u00e4me!"},
      {"[[ Mina ]] and [[Tom| ]]", "Mina and Tom"},
      {"[[a|b|c ]]", "b|c"},
      {"[[x [[y]] z]]", "x [[y z]]"},
      {"\u00c9l [[\u00c9va|\u00e9]]!", "\u00c9l \u00e9!"},
  };
  // The input is streamed into the message because every case fails at this same line.
  for (const Case& c : cases) EXPECT_EQ(replace_wiki_links_with_labels(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace norvi::aids
