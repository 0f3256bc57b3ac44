#include "history/snapshots/history_compare.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "aids/text/lower_case.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::history {

namespace {

using records::HistoryDiffKind;
using records::StructureChangeKind;

constexpr std::size_t kHitContextBytes = 40;
constexpr std::string_view kArrow = " \xE2\x86\x92 ";  // " → "

HistoryEntryCard entry_card(const model::Card& card) {
  return HistoryEntryCard{card.id, card.title, history_excerpt(card.body)};
}

template <class T>
std::map<std::string_view, const T*> first_by_id(const std::vector<T>& items) {
  std::map<std::string_view, const T*> map;
  for (const auto& item : items) map.emplace(item.id, &item);
  return map;
}

std::string with_ids(std::string_view prefix, std::initializer_list<std::string_view> parts) {
  std::string text(prefix);
  bool first = true;
  for (auto part : parts) {
    if (!first) text += '/';
    text += part;
    first = false;
  }
  return text;
}

// Adds one change per id that `present` has and `absent` lacks.
template <class T>
void one_sided(const std::map<std::string_view, const T*>& present, const std::map<std::string_view, const T*>& absent,
               StructureChangeKind kind, const std::function<std::string(std::string_view)>& path,
               std::vector<StructureChange>& out) {
  for (const auto& [id, item] : present) {
    if (!absent.contains(id)) out.push_back(StructureChange{kind, path(id), item->name});
  }
}

void compare_board(const model::Board& left, const model::Board& right, std::vector<StructureChange>& out) {
  const std::string_view board = right.id;
  if (left.name != right.name) {
    out.push_back(StructureChange{StructureChangeKind::changed, with_ids("board/", {board, "name"}),
                                  left.name + std::string(kArrow) + right.name});
  }
  const auto left_columns = first_by_id(left.columns);
  const auto right_columns = first_by_id(right.columns);
  auto column_path = [&](std::string_view id) { return with_ids("board/", {board, "column", id}); };
  one_sided(right_columns, left_columns, StructureChangeKind::added, column_path, out);
  one_sided(left_columns, right_columns, StructureChangeKind::removed, column_path, out);

  const CardPlacementIndex left_index = index_card_placements(left.columns);
  const CardPlacementIndex right_index = index_card_placements(right.columns);
  auto card_path = [&](std::string_view id) { return with_ids("board/", {board, "card", id}); };
  for (const auto& [card, place] : right_index) {
    auto found = left_index.find(card);
    if (found == left_index.end()) {
      out.push_back(StructureChange{StructureChangeKind::added, card_path(card), "card on " + place.first});
    } else if (found->second != place) {
      out.push_back(StructureChange{StructureChangeKind::moved, card_path(card),
                                    found->second.first + std::string(kArrow) + place.first});
    }
  }
  for (const auto& [card, place] : left_index) {
    if (!right_index.contains(card)) {
      out.push_back(StructureChange{StructureChangeKind::removed, card_path(card), "card was on " + place.first});
    }
  }
}

// The lines of a text: every "\n" ends one; a last piece counts only when it is not empty.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Emits the ops of a difference; the counters are the 1-based line numbers of both sides.
class DiffOut {
 public:
  explicit DiffOut(std::vector<HistoryDiffOp>& ops) : ops_(ops) {}
  void equal(std::string_view text) {
    ops_.push_back(HistoryDiffOp{HistoryDiffKind::equal, left_++, right_++, std::string(text)});
  }
  void remove(std::string_view text) {
    ops_.push_back(HistoryDiffOp{HistoryDiffKind::delete_, left_++, std::nullopt, std::string(text)});
  }
  void insert(std::string_view text) {
    ops_.push_back(HistoryDiffOp{HistoryDiffKind::insert, std::nullopt, right_++, std::string(text)});
  }

 private:
  std::vector<HistoryDiffOp>& ops_;
  std::uint32_t left_ = 1;
  std::uint32_t right_ = 1;
};

using Lines = std::span<const std::string_view>;

void replace_all(Lines a, Lines b, DiffOut& out) {
  for (auto line : a) out.remove(line);
  for (auto line : b) out.insert(line);
}

// The longest common subsequence table walk; (a.size()+1)*(b.size()+1) stays within the cap.
void diff_by_table(Lines a, Lines b, DiffOut& out) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> table((n + 1) * width, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n && j < m) {
    if (a[i] == b[j]) {
      out.equal(a[i]);
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      out.remove(a[i++]);
    } else {
      out.insert(b[j++]);
    }
  }
  replace_all(a.subspan(i), b.subspan(j), out);
}

// A shortest edit script by the greedy diagonal search, given up past `max_edits` edits. Keeps
// one frontier per edit count, so memory grows with the square of the edits found.
bool diff_by_search(Lines a, Lines b, std::size_t max_edits, DiffOut& out) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  const auto limit = static_cast<std::ptrdiff_t>(std::min<std::size_t>(max_edits, a.size() + b.size()));
  // frontier[d][k + d]: the furthest x on diagonal k = x - y after d edits.
  std::vector<std::vector<std::ptrdiff_t>> frontier;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * limit + 3), 0);
  const std::ptrdiff_t offset = limit + 1;
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= limit && found < 0; ++d) {
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = 0;
      if (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset])) {
        x = v[k + 1 + offset];
      } else {
        x = v[k - 1 + offset] + 1;
      }
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) {
        ++x;
        ++y;
      }
      v[k + offset] = x;
      if (x >= n && y >= m) found = d;
    }
    frontier.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  if (found < 0) return false;

  struct Step {
    HistoryDiffKind kind;
    std::ptrdiff_t index;
  };
  std::vector<Step> steps;
  std::ptrdiff_t x = n;
  std::ptrdiff_t y = m;
  for (std::ptrdiff_t d = found; d >= 0; --d) {
    const std::ptrdiff_t k = x - y;
    // Where the edit of step d ends and the diagonal run before (x, y) begins.
    std::ptrdiff_t prev_x = 0;
    std::ptrdiff_t prev_y = 0;
    std::ptrdiff_t run_start = 0;
    bool down = false;
    if (d > 0) {
      const auto& prev = frontier[static_cast<std::size_t>(d - 1)];
      auto value = [&](std::ptrdiff_t kk) { return prev[static_cast<std::size_t>(kk + d - 1)]; };
      down = k == -d || (k != d && value(k - 1) < value(k + 1));
      const std::ptrdiff_t prev_k = down ? k + 1 : k - 1;
      prev_x = value(prev_k);
      prev_y = prev_x - prev_k;
      run_start = down ? prev_x : prev_x + 1;
    }
    while (x > run_start) {
      --x;
      --y;
      steps.push_back({HistoryDiffKind::equal, x});
    }
    if (d > 0) {
      steps.push_back(down ? Step{HistoryDiffKind::insert, prev_y} : Step{HistoryDiffKind::delete_, prev_x});
      x = prev_x;
      y = prev_y;
    }
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    switch (step->kind) {
      case HistoryDiffKind::equal: out.equal(a[step->index]); break;
      case HistoryDiffKind::delete_: out.remove(a[step->index]); break;
      case HistoryDiffKind::insert: out.insert(b[step->index]); break;
    }
  }
  return true;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string history_excerpt(std::string_view text) { return model::truncate_120(model::collapse_white_space(text)); }

std::vector<HistoryEntryCard> compare_history_cards(const model::Project& left, const model::Project& right) {
  std::vector<HistoryEntryCard> out;
  const model::CardsById left_cards(left.cards);
  const model::CardsById right_cards(right.cards);
  for (const auto& card : right.cards) {
    const model::Card* before = left_cards.find(card.id);
    if (before != nullptr && before->body == card.body && before->title == card.title) continue;
    out.push_back(entry_card(card));
  }
  for (const auto& card : left.cards) {
    if (right_cards.find(card.id) == nullptr) out.push_back(entry_card(card));
  }
  return out;
}

CardPlacementIndex index_card_placements(const std::vector<model::Column>& columns) {
  CardPlacementIndex index;
  for (const auto& column : columns) {
    for (std::size_t i = 0; i < column.placements.size(); ++i) {
      index[column.placements[i].card] = {column.name, i};
    }
  }
  return index;
}

std::vector<StructureChange> compare_history_structure(const model::Project& left, const model::Project& right) {
  std::vector<StructureChange> out;
  const auto left_boards = first_by_id(left.boards);
  const auto right_boards = first_by_id(right.boards);
  auto board_path = [](std::string_view id) { return with_ids("board/", {id}); };
  one_sided(right_boards, left_boards, StructureChangeKind::added, board_path, out);
  one_sided(left_boards, right_boards, StructureChangeKind::removed, board_path, out);
  for (const auto& [id, board] : right_boards) {
    auto found = left_boards.find(id);
    if (found != left_boards.end()) compare_board(*found->second, *board, out);
  }
  const auto left_filters = first_by_id(left.filters);
  const auto right_filters = first_by_id(right.filters);
  auto filter_path = [](std::string_view id) { return with_ids("filter/", {id}); };
  one_sided(right_filters, left_filters, StructureChangeKind::added, filter_path, out);
  one_sided(left_filters, right_filters, StructureChangeKind::removed, filter_path, out);
  return out;
}

std::vector<HistoryDiffOp> diff_history_text(std::string_view left, std::string_view right) {
  const std::vector<std::string_view> left_lines = split_lines(left);
  const std::vector<std::string_view> right_lines = split_lines(right);
  std::vector<HistoryDiffOp> ops;
  DiffOut out(ops);

  // Equal leading lines come out as the table walk would give them.
  std::size_t prefix = 0;
  while (prefix < left_lines.size() && prefix < right_lines.size() && left_lines[prefix] == right_lines[prefix]) {
    out.equal(left_lines[prefix++]);
  }
  Lines a = Lines(left_lines).subspan(prefix);
  Lines b = Lines(right_lines).subspan(prefix);
  if (a.empty() || b.empty()) {
    replace_all(a, b, out);
    return ops;
  }
  if ((a.size() + 1) <= kMaxDiffCells / (b.size() + 1)) {
    diff_by_table(a, b, out);
    return ops;
  }

  std::size_t suffix = 0;
  while (suffix < a.size() && suffix < b.size() && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
  Lines middle_a = a.first(a.size() - suffix);
  Lines middle_b = b.first(b.size() - suffix);
  const std::size_t before = ops.size();
  if (!diff_by_search(middle_a, middle_b, kMaxDiffEdits, out)) {
    ops.resize(before);
    replace_all(middle_a, middle_b, out);
  }
  for (auto line : a.last(suffix)) out.equal(line);
  return ops;
}

std::vector<HistoryTextHit> history_text_hits(std::string_view entry_id,
                                              const std::vector<std::pair<std::string, std::string>>& cards,
                                              std::string_view phrase) {
  std::vector<HistoryTextHit> hits;
  const std::string_view trimmed = model::trim_white_space(phrase);
  if (trimmed.empty()) return hits;
  const std::string needle = aids::full_lowercase(trimmed);
  for (const auto& [card_id, text] : cards) {
    const std::size_t at = aids::full_lowercase(text).find(needle);
    if (at == std::string::npos) continue;
    // The window is measured on the lower-case form; it is cut from the card's own text and
    // brought to whole characters there.
    std::size_t start = std::min(at < kHitContextBytes ? 0 : at - kHitContextBytes, text.size());
    std::size_t end = std::min(text.size(), at + trimmed.size() + kHitContextBytes);
    while (start < text.size() && is_continuation(text[start])) ++start;
    while (end > start && end < text.size() && is_continuation(text[end])) --end;
    end = std::max(end, start);
    std::string excerpt = text.substr(start, end - start);
    std::replace(excerpt.begin(), excerpt.end(), '\n', ' ');
    hits.push_back(HistoryTextHit{std::string(entry_id), card_id, std::move(excerpt)});
  }
  return hits;
}

std::set<std::string> changed_snapshot_objects(const ObjectMap& before, const ObjectMap& after) {
  // Both maps are in name order: one walk through the two, the names found in order.
  std::set<std::string> names;
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      names.insert(names.end(), (b++)->first);
    } else if (b == before.end() || a->first < b->first) {
      names.insert(names.end(), (a++)->first);
    } else {
      if (a->second != b->second) names.insert(names.end(), a->first);
      ++a;
      ++b;
    }
  }
  return names;
}

}  // namespace norvi::history
