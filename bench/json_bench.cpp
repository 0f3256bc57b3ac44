// Reading a generated 20 MB project-like document: straight into records, into a generic value,
// and into a value then records; beside nlohmann::json::parse of the same bytes.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"

namespace bench {

// Times JSON reading and writing on one large text that is generated in memory. The plain structs
// hold the data, and the declarations specialised in norvi::json tie their members to JSON keys,
// so the same types serve both to write the text and to read it back. The text is built on first
// use and shared by the reading rows, while the writing rows parse it once before their loops.
// Each row reports a byte rate, so rows whose texts differ in length can still be compared.
enum class Formatting { screenplay, normal };

struct Placement {
  std::string card_id;
};
// Generated columns are filled by position, so the member order matters: id and name are both
// strings, and swapping them would still compile.
struct Column {
  std::string id;
  std::string name;
  std::vector<Placement> placements;
};
struct LabelItem {
  std::string id;
  std::string text;
};
struct CardItem {
  std::string id;
  std::string card_id;
};
// A type of its own rather than an alias, to which the TaggedDecl below is attached. The inherited
// constructors let a LabelItem or a CardItem be pushed straight into Board::items.
struct TimelineItem : std::variant<LabelItem, CardItem> {
  using variant::variant;
};
struct FieldValue : std::variant<bool, double, std::string, std::vector<std::string>> {
  using variant::variant;
};
struct Card {
  std::string id;
  std::string title;
  std::string body;
  Formatting formatting = Formatting::screenplay;
  std::int64_t body_word_count = 0;
  std::optional<std::string> color;
  std::vector<std::string> tags;
  std::map<std::string, FieldValue> fields;
};
struct Board {
  std::string id;
  std::string name;
  double zoom = 1.0;
  std::vector<Column> columns;
  std::vector<TimelineItem> items;
};
// Cards are stored once, in `cards`; placements and timeline items refer to them by id string
// only.
struct Project {
  std::uint32_t version = 0;
  std::string name;
  std::vector<Board> boards;
  std::vector<Card> cards;
};

}  // namespace bench

namespace norvi::json {
using namespace bench;
// The names stand in the order of the enumerators: screenplay is 0 and normal is 1.
template <> struct EnumDecl<Formatting> { static constexpr std::array<std::string_view, 2> names = {"screenplay", "normal"}; };
template <> struct RecordDecl<Placement> {
  static constexpr std::string_view name = "Placement";
  // The JSON key is the string given here, not the member's name: card_id appears in the text as
  // "cardId".
  static constexpr auto fields = std::tuple{field("cardId", &Placement::card_id)};
};
template <> struct RecordDecl<Column> {
  static constexpr std::string_view name = "Column";
  static constexpr auto fields = std::tuple{field("id", &Column::id), field("name", &Column::name),
                                            field("placements", &Column::placements).defaulted()};
};
template <> struct RecordDecl<LabelItem> {
  static constexpr std::string_view name = "LabelItem";
  static constexpr auto fields = std::tuple{field("id", &LabelItem::id), field("text", &LabelItem::text)};
};
template <> struct RecordDecl<CardItem> {
  static constexpr std::string_view name = "CardItem";
  static constexpr auto fields = std::tuple{field("id", &CardItem::id), field("cardId", &CardItem::card_id)};
};
template <> struct TaggedDecl<TimelineItem> {
  static constexpr std::string_view name = "TimelineItem";
  static constexpr std::string_view tag = "kind";
  // Both arrays follow the order of the variant's alternatives, LabelItem then CardItem; a new
  // alternative needs its entry at the same place in each.
  static constexpr std::array<std::string_view, 2> spellings = {"label", "card"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Label", "Card"};
};
// No tag is declared: the four alternatives are a boolean, a number, a string and an array, which
// JSON already tells apart.
template <> struct UntaggedDecl<FieldValue> { static constexpr std::string_view name = "FieldValue"; };
template <> struct RecordDecl<Card> {
  static constexpr std::string_view name = "Card";
  static constexpr auto fields = std::tuple{
      field("id", &Card::id), field("title", &Card::title), field("body", &Card::body),
      field("formatting", &Card::formatting).defaulted(), field("bodyWordCount", &Card::body_word_count),
      field("color", &Card::color).optional(), field("tags", &Card::tags).defaulted(),
      field("fields", &Card::fields).defaulted()};
};
template <> struct RecordDecl<Board> {
  static constexpr std::string_view name = "Board";
  static constexpr auto fields = std::tuple{field("id", &Board::id), field("name", &Board::name),
                                            field("zoom", &Board::zoom).defaulted(), field("columns", &Board::columns),
                                            field("items", &Board::items).defaulted()};
};
template <> struct RecordDecl<Project> {
  static constexpr std::string_view name = "Project";
  static constexpr auto fields = std::tuple{field("version", &Project::version), field("name", &Project::name),
                                            field("boards", &Project::boards), field("cards", &Project::cards)};
};
}  // namespace norvi::json

namespace {

using namespace bench;

// The last five words carry multi-byte UTF-8, quotes or a newline, so bodies exercise more than
// plain ASCII: the quotes and the newline must be escaped in JSON.
std::string make_word(std::mt19937& rng) {
  static const char* words[] = {"the", "night", "was", "cold", "and", "Mara", "walked", "toward", "harbour",
                                "lanterns", "caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x80\x94", "\"quoted\"", "line\nbreak"};
  return words[rng() % (sizeof words / sizeof *words)];
}

// A project of cards with bodies, fields and tags, and boards with columns, placements and
// timeline items, written in the pretty form: about `target` bytes.
const std::string& document() {
  // Built once, on the first call. The benchmarks call this before their loops, so generating the
  // text is not timed.
  static const std::string doc = [] {
    // The fixed seed gives the same text on every run. Adding, removing or reordering draws
    // changes everything generated after that point.
    std::mt19937 rng(7);
    Project p;
    p.version = 6;
    p.name = "Synthetic project";
    std::size_t approx = 0;
    int n = 0;
    while (approx < 20u * 1024 * 1024) {
      Card c;
      c.id = "card-" + std::to_string(n);
      c.title = "Scene " + std::to_string(n) + " " + make_word(rng);
      // From 100 to 499 words.
      int words = 100 + static_cast<int>(rng() % 400);
      for (int w = 0; w < words; ++w) {
        c.body += make_word(rng);
        c.body += ' ';
      }
      c.body_word_count = words;
      c.formatting = n % 3 ? Formatting::normal : Formatting::screenplay;
      if (n % 4 == 0) c.color = "#aa33cc";
      c.tags = {"draft", "act-" + std::to_string(n % 3)};
      // The four fields cover each alternative of FieldValue once. The explicit std::string picks
      // the text alternative outright, since a char pointer can also convert to bool.
      c.fields.insert_or_assign("pov", FieldValue(std::string("Mara")));
      c.fields.insert_or_assign("storyDate", FieldValue(1000.5 + n));
      c.fields.insert_or_assign("done", FieldValue(n % 2 == 0));
      c.fields.insert_or_assign("threads", FieldValue(std::vector<std::string>{"harbour", "letters"}));
      // Counts the raw body plus a flat 400 bytes for the rest of the card; escapes and the boards
      // are not measured. The size must be taken before the card is moved from on the next line.
      approx += c.body.size() + 400;
      p.cards.push_back(std::move(c));
      ++n;
    }
    for (int b = 0; b < 20; ++b) {
      Board board;
      board.id = "board-" + std::to_string(b);
      board.name = "Board " + std::to_string(b);
      board.zoom = 1.25;
      for (int col = 0; col < 8; ++col) {
        Column column{"col-" + std::to_string(col), "Column " + std::to_string(col), {}};
        // Deals cards out in steps of eight, so columns of one board share none: column 0 takes 0,
        // 8, 16 and column 1 takes 1, 9, 17. With 9,000 cards each column gets 56, the highest
        // index being 55 * 8 + 7 = 447. Each board repeats the same cards.
        for (int k = 0; k < n / 160; ++k) column.placements.push_back({"card-" + std::to_string((k * 8 + col) % n)});
        board.columns.push_back(std::move(column));
      }
      for (int k = 0; k < 50; ++k) {
        // Of the 50 items, 10 are labels (0, 5, up to 45) and 40 are cards.
        if (k % 5 == 0) {
          board.items.push_back(LabelItem{"l" + std::to_string(k), "Chapter " + std::to_string(k)});
        } else {
          board.items.push_back(CardItem{"i" + std::to_string(k), "card-" + std::to_string(k)});
        }
      }
      p.boards.push_back(std::move(board));
    }
    return norvi::json::to_pretty(p);
  }();
  return doc;
}

// The records are destroyed at the end of each round, so freeing them is part of the time.
void BM_NorviReadRecords(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto p = norvi::json::from_text<Project>(doc);
    if (!p) state.SkipWithError(p.message().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_NorviParseValue(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = norvi::json::parse_json_value(doc);
    if (!v) state.SkipWithError(v.message().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// The generic value stays alive while the records are built from it, and both are freed within the
// round. Set against BM_NorviReadRecords, this shows what the intermediate value costs.
void BM_NorviValueThenRecords(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = norvi::json::parse_json_value(doc);
    auto p = norvi::json::from_value<Project>(*v);
    if (!p) state.SkipWithError(p.message().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    // Needs no check of the result: by default this parse throws on malformed input.
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Parsing happens before the loop, so only writing, and freeing the text written, is timed.
void BM_NorviWritePretty(benchmark::State& state) {
  auto p = norvi::json::from_text<Project>(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = norvi::json::to_pretty(*p);
    // The rate is based on the text written, not on the document read; the records don't change,
    // so the last round's size stands for all.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_NlohmannDumpPretty(benchmark::State& state) {
  auto j = nlohmann::json::parse(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Indents by two spaces. The length is taken from this text, since the two writers need not
    // lay it out alike.
    std::string text = j.dump(2);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_NorviReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NorviParseValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NorviValueThenRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NorviWritePretty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpPretty)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
