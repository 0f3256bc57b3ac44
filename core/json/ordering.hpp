#pragma once

// Key-ordered indexes of collected records: entries in ascending byte order of their keys (no
// case folding, a prefix before the longer key), one entry per key, the entry given latest kept.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvi::json {

// (key, item) pairs of `items` in ascending key order; of items with equal keys the later one.
// `key(item)` gives a text that lives as long as the item.
template <class Item, class KeyFn>
std::vector<std::pair<std::string_view, const Item*>> key_ordered_index(const std::vector<Item>& items, KeyFn key) {
  std::vector<std::pair<std::string_view, const Item*>> index;
  index.reserve(items.size());
  for (const Item& item : items) index.emplace_back(std::string_view(key(item)), &item);
  std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string_view, const Item*>> out;
  out.reserve(index.size());
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (i + 1 < index.size() && index[i].first == index[i + 1].first) continue;
    out.push_back(index[i]);
  }
  return out;
}

// The texts in ascending byte order, each once.
inline std::vector<std::string> key_ordered_set(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

}  // namespace norvi::json
