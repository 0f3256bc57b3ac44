#pragma once

// The words of an import compared with pandoc's plain reading of its source: the words of the
// cards (titles and bodies, the bodies read as Markdown) against the words pandoc reads, as
// multisets.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/utf8.hpp"
#include "core/records/import_plan.hpp"
#include "publish/markdown.hpp"

namespace norvi::import::testing {

using Words = std::map<std::string, long>;

inline bool has_pandoc() { return std::system("pandoc --version > /dev/null 2>&1") == 0; }

inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, read);
  pclose(pipe);
  return out;
}

// Letters and digits of any script make words; punctuation, symbols and spaces part them.
inline bool is_word_character(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c <= 0xBF) return false;                    // Latin-1 punctuation, no-break space
  if (c >= 0x2000 && c <= 0x2BFF) return false;   // general punctuation, arrows, symbols
  if (c >= 0x3000 && c <= 0x303F) return false;   // CJK punctuation
  return c != 0xFEFF;
}

inline void add_words(std::string_view text, Words& words, long count = 1) {
  std::string word;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = base::utf8_char_length(text, at);
    const std::string_view character = text.substr(at, length);
    char32_t c = static_cast<unsigned char>(character[0]);
    if (length > 1) {
      c = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    }
    if (is_word_character(c)) {
      word += character;
    } else if (!word.empty()) {
      words[word] += count;
      word.clear();
    }
    at += length;
  }
  if (!word.empty()) words[word] += count;
}

// Card Markdown as the reader sees it: rendered, the tags gone (a picture's text and the numbers
// of numbered items kept), the character references read.
inline std::string plain_text(std::string_view markdown) {
  const std::string html = publish::render_markdown_html(markdown);
  std::string out;
  std::vector<int> lists;  // the items of each open list so far; -1 for a list without numbers
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] == '<') {
      const std::size_t end = html.find('>', at);
      const std::string_view tag = std::string_view(html).substr(at, end - at);
      // The number of an item of a numbered list (a note's among them), which a plain reading
      // writes before the item's text.
      if (tag.starts_with("<ol")) lists.push_back(0);
      if (tag.starts_with("<ul")) lists.push_back(-1);
      if ((tag.starts_with("</ol") || tag.starts_with("</ul")) && !lists.empty()) lists.pop_back();
      if ((tag == "<li" || tag.starts_with("<li ")) && !lists.empty() && lists.back() >= 0) {
        out += " " + std::to_string(++lists.back()) + " ";
      }
      if (const std::size_t alt = tag.find(" alt=\""); tag.starts_with("<img") && alt != std::string_view::npos) {
        out += ' ';
        out += tag.substr(alt + 6, tag.find('"', alt + 6) - alt - 6);
      }
      out += ' ';
      at = end == std::string::npos ? html.size() : end + 1;
    } else if (html[at] == '&') {
      const std::size_t end = html.find(';', at);
      const std::string_view name = std::string_view(html).substr(at + 1, end - at - 1);
      out += name == "amp" ? "&" : name == "lt" ? "<" : name == "gt" ? ">" : name == "quot" ? "\"" : " ";
      at = end + 1;
    } else {
      out += html[at++];
    }
  }
  return out;
}

// No word pandoc reads is missing from the cards (but those a warning names), and no word is
// in the cards more often than in the source (but the titles' words, which name a text).
inline void expect_same_words(const records::ImportPlan& plan, const Words& expected) {
  Words cards, titles, warned;
  for (const records::ImportBoard& board : plan.boards) {
    for (const records::ImportColumn& column : board.columns) {
      for (const records::ImportCard& card : column.cards) {
        add_words(card.title, cards);
        add_words(card.title, titles);
        add_words(plain_text(card.body), cards);
        // The card made of the book's metadata holds no text of the book.
        if (!card.fields.empty()) add_words(plain_text(card.body), titles);
      }
    }
  }
  for (const std::string& warning : plan.warnings) add_words(warning, warned);
  std::string lost, repeated;
  for (const auto& [word, count] : expected) {
    const long have = cards.contains(word) ? cards.at(word) : 0;
    if (have < count && !warned.contains(word)) lost += " " + word + "(" + std::to_string(count - have) + ")";
  }
  for (const auto& [word, count] : cards) {
    const long want = expected.contains(word) ? expected.at(word) : 0;
    const long named = titles.contains(word) ? titles.at(word) : 0;
    if (count > want + named) repeated += " " + word + "(" + std::to_string(count - want - named) + ")";
  }
  EXPECT_EQ(lost, "") << "words pandoc reads that no card holds";
  EXPECT_EQ(repeated, "") << "words the cards hold more often than the source";
}

// pandoc's plain reading of a file, as words.
inline Words pandoc_words(const std::string& path, std::string_view from = "") {
  Words words;
  const std::string format = from.empty() ? std::string() : " -f " + std::string(from);
  add_words(run("pandoc" + format + " -t plain --wrap=none '" + path + "'"), words);
  return words;
}

}  // namespace norvi::import::testing
