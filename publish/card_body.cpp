#include "publish/card_body.hpp"

#include <algorithm>
#include <optional>
#include <regex>

#include "aids/links/wiki_links.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::publish {

namespace {

using Range = std::pair<std::size_t, std::size_t>;

bool blank(std::string_view text) { return model::trim_white_space(text).empty(); }

// The characters a backslash escapes in Markdown.
bool ascii_punctuation(char c) {
  return c > ' ' && c < 0x7f && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
}

std::size_t leading_blanks(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
  return n;
}

// The quote markers a line opens with ("> > "), as (their length, how many).
std::pair<std::size_t, std::size_t> quote_markers(std::string_view line) {
  std::size_t at = 0, depth = 0;
  for (;;) {
    const std::size_t marker = leading_blanks(line.substr(at));
    if (at + marker >= line.size() || line[at + marker] != '>') return {at, depth};
    at += marker + 1;
    ++depth;
  }
}

// A fence line's fence (a run of three or more backticks or tildes after the quote markers and
// the indentation): its character, length and indentation, or none.
struct Fence {
  char mark = 0;
  std::size_t length = 0, indent = 0, depth = 0;
  std::string_view after;
};

Fence fence_of(std::string_view line) {
  const auto [markers, depth] = quote_markers(line);
  const std::string_view rest = line.substr(markers);
  const std::size_t indent = leading_blanks(rest);
  if (indent >= rest.size() || (rest[indent] != '`' && rest[indent] != '~')) return {};
  const char mark = rest[indent];
  std::size_t length = 0;
  while (indent + length < rest.size() && rest[indent + length] == mark) ++length;
  if (length < 3) return {};
  return Fence{mark, length, indent, depth, rest.substr(indent + length)};
}

// The places of one line whose text the editor takes as it stands and in which no code span
// opens: each wiki link with a target ("[[", an inner text holding no "]]", "]]") and each caption
// within the line, found from the start of the line one after the other.
std::vector<Range> literal_places(std::string_view line) {
  static const std::regex kPlace(R"(\[\[((?:[^\]\n]|\](?!\]))+)\]\]|<caption(?:\s[^>]*)?>.*?</caption>)", std::regex::icase);
  std::vector<Range> places;
  for (std::cregex_iterator found(line.data(), line.data() + line.size(), kPlace), end; found != end; ++found) {
    const auto& match = *found;
    if (match[1].matched) {
      const std::string_view inner(match[1].first, static_cast<std::size_t>(match[1].length()));
      if (blank(inner.substr(0, inner.find('|')))) continue;
    }
    const auto from = static_cast<std::size_t>(match.position(0));
    places.emplace_back(from, from + static_cast<std::size_t>(match.length(0)));
  }
  return places;
}

// The code spans of one line (starting at `offset` of the text), each from its opening run of
// backticks to the end of its closing one: a run whose first backtick is escaped opens with the
// rest, and the closing run is the next run of as many backticks (escapes do not work in code).
// A run inside a wiki link or a caption that starts before it (and after the code before it)
// is the place's text.
void code_spans(std::string_view line, std::size_t offset, std::vector<Range>& ranges) {
  std::vector<Range> runs;  // from, length
  for (std::size_t at = line.find('`'); at != std::string_view::npos; at = line.find('`', at)) {
    std::size_t end = at;
    while (end < line.size() && line[end] == '`') ++end;
    runs.emplace_back(at, end - at);
    at = end;
  }
  if (runs.empty()) return;
  const std::vector<Range> places = literal_places(line);
  std::size_t last = 0, literal_to = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t escaped = escaped_at(line, runs[i].first) ? 1 : 0;
    const std::size_t ticks = runs[i].second - escaped;
    if (ticks == 0 || runs[i].first < last || runs[i].first < literal_to) continue;
    const auto place = std::find_if(places.begin(), places.end(), [&](const Range& found) {
      return found.first >= last && found.first < runs[i].first && found.second > runs[i].first;
    });
    if (place != places.end()) {
      literal_to = place->second;
      continue;
    }
    std::size_t j = i + 1;
    while (j < runs.size() && runs[j].second != ticks) ++j;
    if (j == runs.size()) continue;
    const std::size_t from = runs[i].first + escaped, to = runs[j].first + runs[j].second;
    if (!blank(line.substr(runs[i].first + runs[i].second, runs[j].first - runs[i].first - runs[i].second))) {
      ranges.emplace_back(offset + from, offset + to);
      last = to;
    }
    i = j;
  }
}

// Where a "<" of text starts what Markdown reads as markup rather than the character: a comment,
// a declaration or a processing instruction, an autolink, a tag, the start of an HTML block, or
// a tag not yet closed where the text ends. The card editor escapes exactly these.
bool markup_at(std::string_view text, std::size_t at) {
  static const std::string kAttributes =
      R"((?:\s+[a-z_:][\w.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*)";
  static const std::regex kPatterns[] = {
      std::regex(R"(<(?:!--|![A-Za-z]|!\[CDATA\[|\?))"),
      std::regex(R"(<(?:[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>]*|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9][A-Za-z0-9.-]*)>)"),
      std::regex("<[a-z][a-z0-9-]*" + kAttributes + R"(\s*/?>)", std::regex::icase),
      std::regex(R"(</[a-z][a-z0-9-]*\s*>)", std::regex::icase),
      std::regex(
          "</?(?:address|article|aside|base|basefont|blockquote|body|callout|caption|center|col|colgroup|dd|details|"
          "dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|"
          "iframe|legend|li|link|main|menu|menuitem|meta|nav|noframes|ol|optgroup|option|p|param|pre|script|search|"
          "section|style|summary|table|tbody|td|textarea|tfoot|th|thead|title|tr|track|ul)(?=[\\s/>]|$)",
          std::regex::icase),
      std::regex("</?[a-z][a-z0-9-]*" + kAttributes + R"(\s*/?$)", std::regex::icase),
  };
  const char* begin = text.data() + at;
  const char* end = text.data() + text.size();
  return std::any_of(std::begin(kPatterns), std::end(kPatterns), [&](const std::regex& pattern) {
    return std::regex_search(begin, end, pattern, std::regex_constants::match_continuous);
  });
}

// The text with its wiki links as the Markdown of their text.
void append_wiki_links_read(std::string& out, std::string_view text) {
  out += aids::replace_wiki_links(text, [](std::string_view shown, bool labelled) {
    return markdown_literal(labelled ? unescape_literal(shown) : std::string(shown));
  });
}

// A title line ("# text {.title}", after optional blanks) as the editor reads one: its text.
std::optional<std::string_view> title_line_text(std::string_view line) {
  const std::size_t indent = leading_blanks(line);
  std::string_view rest = line.substr(indent);
  if (rest.size() < 2 || rest[0] != '#' || (rest[1] != ' ' && rest[1] != '\t')) return std::nullopt;
  rest = model::trim_end_white_space(rest.substr(1));
  constexpr std::string_view kTitle = "{.title}";
  if (!rest.ends_with(kTitle)) return std::nullopt;
  return model::trim_white_space(rest.substr(0, rest.size() - kTitle.size()));
}

}  // namespace

BodyCode::BodyCode(std::string_view text) {
  if (text.find('`') == std::string_view::npos && text.find("~~~") == std::string_view::npos) return;
  std::vector<std::string_view> lines;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    starts.push_back(at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const Fence open = fence_of(lines[at]);
    std::size_t close = lines.size();
    if (open.mark != 0 && !(open.mark == '`' && open.after.find('`') != std::string_view::npos)) {
      for (std::size_t next = at + 1; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        const auto [markers, depth] = quote_markers(line);
        if (depth != open.depth) break;
        const std::string_view rest = line.substr(markers);
        if (!blank(rest) && leading_blanks(rest) < open.indent) break;
        const Fence closing = fence_of(rest);
        if (closing.mark == open.mark && closing.length >= open.length && blank(closing.after)) {
          close = next;
          break;
        }
      }
    }
    if (close == lines.size()) {
      code_spans(lines[at], starts[at], ranges_);
      continue;
    }
    for (std::size_t line = at + 1; line < close; ++line) {
      const std::size_t markers = quote_markers(lines[line]).first;
      const std::size_t lead = markers + leading_blanks(lines[line].substr(markers));
      if (lead < lines[line].size()) ranges_.emplace_back(starts[line] + lead, starts[line] + lines[line].size());
    }
    at = close;
  }
}

bool BodyCode::covers(std::size_t at) const {
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), at,
                                [](std::size_t position, const Range& range) { return position < range.first; });
  return after != ranges_.begin() && at < std::prev(after)->second;
}

std::size_t BodyCode::find(std::string_view text, std::string_view needle, std::size_t from) const {
  for (std::size_t at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    if (!covers(at) && !escaped_at(text, at)) return at;
  }
  return std::string_view::npos;
}

std::vector<CaptionPlace> caption_places(std::string_view text, const BodyCode& code) {
  std::vector<CaptionPlace> places;
  for (std::size_t at = 0;;) {
    CaptionPlace place;
    place.open = code.find(text, "<caption", at);
    if (place.open == std::string_view::npos) break;
    place.gt = text.find('>', place.open);
    if (place.gt == std::string_view::npos) break;
    place.close = code.find(text, "</caption>", place.gt + 1);
    if (place.close == std::string_view::npos) break;
    places.push_back(place);
    at = place.end();
  }
  return places;
}

bool escaped_at(std::string_view text, std::size_t at) {
  std::size_t slashes = 0;
  while (slashes < at && text[at - slashes - 1] == '\\') ++slashes;
  return slashes % 2 == 1;
}

std::string unescape_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find("\\<"); at != std::string_view::npos; at = text.find("\\<", at + 2)) {
    std::size_t first = at;
    while (first > copied && text[first - 1] == '\\') --first;
    const std::size_t slashes = at + 1 - first;
    if (slashes % 2 == 0 || !markup_at(text, at + 1)) continue;
    out.append(text.substr(copied, first - copied));
    out.append((slashes - 1) / 2, '\\');
    copied = at + 1;
  }
  out.append(text.substr(copied));
  return out;
}

std::string markdown_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    if (ascii_punctuation(c)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string caption_text(std::string_view inner) { return unescape_literal(model::trim_white_space(inner)); }

std::string published_prose_body(std::string_view body) {
  const BodyCode code(body);
  std::string out;
  out.reserve(body.size());
  // Title lines first, as the editor reads them: the wiki links they show as text stay text.
  for (std::size_t at = 0; at <= body.size();) {
    std::size_t end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(at, end - at);
    const std::optional<std::string_view> title = code.covers(at + leading_blanks(line)) ? std::nullopt
                                                                                           : title_line_text(line);
    if (title) {
      out.append(line.substr(0, leading_blanks(line)));
      out += "# " + markdown_literal(unescape_literal(*title)) + " {.title}";
    } else {
      out.append(line);
    }
    if (end < body.size()) out.push_back('\n');
    at = end + 1;
  }
  // A "<!--" that no "-->" closes is text: read as a comment it would take the rest of the card.
  const BodyCode titled(out);
  std::vector<std::size_t> unclosed;
  for (std::size_t open = titled.find(out, "<!--", 0); open != std::string::npos; open = titled.find(out, "<!--", open + 4)) {
    if (out.find("-->", open + 4) == std::string::npos) unclosed.push_back(open);
  }
  for (auto open = unclosed.rbegin(); open != unclosed.rend(); ++open) out.insert(*open, "\\");
  // Then the wiki links, outside code and outside captions (whose text is read as it stands).
  const BodyCode written(out);
  std::string linked;
  linked.reserve(out.size());
  const std::string_view text = out;
  std::size_t done = 0;
  const auto read_up_to = [&](std::size_t to) {
    while (done < to) {
      std::size_t stop = done;
      while (stop < to && !written.covers(stop)) ++stop;
      append_wiki_links_read(linked, text.substr(done, stop - done));
      std::size_t resume = stop;
      while (resume < to && written.covers(resume)) ++resume;
      linked.append(text.substr(stop, resume - stop));
      done = resume;
    }
  };
  for (const CaptionPlace& caption : caption_places(text, written)) {
    read_up_to(caption.open);
    linked.append(text.substr(caption.open, caption.close - caption.open));
    done = caption.close;
  }
  read_up_to(text.size());
  return linked;
}

std::string markdown_plain_text(std::string_view markdown) {
  const BodyCode code(markdown);
  std::string out;
  out.reserve(markdown.size());
  for (std::size_t at = 0; at < markdown.size(); ++at) {
    const char next = at + 1 < markdown.size() ? markdown[at + 1] : '\0';
    if (markdown[at] == '\\' && ascii_punctuation(next) && !code.covers(at)) {
      out.push_back(next);
      ++at;
    } else {
      out.push_back(markdown[at]);
    }
  }
  return out;
}

}  // namespace norvi::publish
