/*
 * Finds wiki links in one forward walk and either collects their targets or rewrites the text
 * around them. walk_links reports the byte range and inner text of each closed link, and parts_of
 * splits that inner text into target and label. Both public operations do their work in the
 * callback they hand to the walk, so they agree on what a link is.
 */
#include "aids/links/wiki_links.hpp"

#include <algorithm>
#include <optional>

#include "core/model/text_rules.hpp"

namespace norvi::aids {

namespace {

constexpr std::string_view kOpen = "[[";
constexpr std::string_view kClose = "]]";

struct LinkParts {
  std::string_view target;
  // Absent when the link has no "|"; present but empty when only white space follows the bar.
  std::optional<std::string_view> label;
};

LinkParts parts_of(std::string_view inner) {
  const std::size_t bar = inner.find('|');
  if (bar == std::string_view::npos) return {model::trim_white_space(inner), std::nullopt};
  // Only the first bar splits, so "Mina| a | b " gives the label "a | b".
  return {model::trim_white_space(inner.substr(0, bar)), model::trim_white_space(inner.substr(bar + 1))};
}

// Calls `on_link(open, close, inner)` for each link from the start, where `open` is the byte of
// its "[[" and `close` the byte after its "]]"; answers where the walk stopped: the end of the
// text, or the "[[" that has no "]]".
template <class OnLink>
std::size_t walk_links(std::string_view text, OnLink&& on_link) {
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find(kOpen, at);
    if (open == std::string_view::npos) return text.size();
    const std::size_t inner = open + kOpen.size();
    const std::size_t close = text.find(kClose, inner);
    if (close == std::string_view::npos) return open;
    on_link(open, close + kClose.size(), text.substr(inner, close - inner));
    // Resuming after the "]]" keeps the reported ranges disjoint and ascending, which
    // replace_wiki_links needs for its copying.
    at = close + kClose.size();
  }
}

}  // namespace

std::vector<std::string> extract_wiki_link_targets(std::string_view text) {
  std::vector<std::string> targets;
  walk_links(text, [&](std::size_t, std::size_t, std::string_view inner) {
    const std::string_view target = parts_of(inner).target;
    if (target.empty() || std::find(targets.begin(), targets.end(), target) != targets.end()) return;
    targets.emplace_back(target);
  });
  return targets;
}

std::string replace_wiki_links_with_labels(std::string_view text) {
  return replace_wiki_links(text, [](std::string_view shown, bool) { return std::string(shown); });
}

std::string replace_wiki_links(std::string_view text,
                               const std::function<std::string(std::string_view text, bool labelled)>& shown) {
  std::string out;
  out.reserve(text.size());
  // Everything before this byte of the text is already in the output. For "to [[Mina]]." the link
  // spans bytes 3 to 11, so "to " is copied, this becomes 11, and the final append adds ".".
  std::size_t copied = 0;
  walk_links(text, [&](std::size_t open, std::size_t close, std::string_view inner) {
    out.append(text.substr(copied, open - copied));
    copied = close;
    const LinkParts parts = parts_of(inner);
    if (parts.target.empty()) {
      // A link without a target is copied back whole, and `shown` is not called for it.
      out.append(text.substr(open, close - open));
    } else if (parts.label && !parts.label->empty()) {
      out.append(shown(*parts.label, true));
    } else {
      out.append(shown(parts.target, false));
    }
  });
  // Adds what follows the last link, including an unclosed "[["; with no links this is the whole
  // text.
  out.append(text.substr(copied));
  return out;
}

}  // namespace norvi::aids
