// Feeds the fuzz entry point a bounded, deterministic set of seeds and mutations of them, so that
// every test run checks that no input crashes a reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Declared by hand with C linkage, so the linker matches the name alone; the parameter types must
// be kept equal to the definition's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const std::vector<std::string>& seeds() {
  static const std::vector<std::string> s = {
      R"({"id":"a","note":null,"count":3,"tags":["x","y"],"pinned":false})",
      R"(["a",null,1,[],true])",
      R"({"id":"c","formatting":"default","role":{"tasks":null},"items":[{"kind":"label","id":"l","text":"x"},["card","1","k"]],"fields":{"a":true,"b":[\"x\"],"c":2.5},"extra":{"z":[1,-2,3.5e10,"\u00e9\ud83d\ude00"]}})",
      R"({"type":"sections","sections":[{"id":"a","children":{"type":1,"columns":["c"]}},["b",["columns",[]]]]})",
      R"({"v":255,"words":-9223372036854775808,"sentMs":18446744073709551615,"zoom":1e-7,"baseline":null})",
      R"("screenplay")", "[[[[[[[[[[[]]]]]]]]]]]", "{\"a\":\"\\u0000\\t\\\"\"}", "-0.0e-0", "1e400", "\xEF\xBB\xBF{}",
      "{\"k\":\"\xFF\xFE\"}", "\"\\uD800\\uDC00\"",
  };
  return s;
}

void run(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(FuzzReplay, SeedsAndMutationsNeverCrash) {
  // A fixed seed makes each run repeat the same inputs, so a crash can be reproduced.
  std::mt19937_64 rng(20260112);
  const std::string alphabet = "{}[]:,\"\\-+.0123456789eEnulltruefalse \t\n\r/ubfnrtxyz\x01\x7f\xC3\xA9\xF0\x9F\xFF";
  for (const auto& s : seeds()) run(s);
  for (int round = 0; round < 30000; ++round) {
    std::string s = seeds()[rng() % seeds().size()];
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The position can equal the size, so an insertion may append; the cases that read or erase
      // there check at < s.size() first.
      std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
      switch (rng() % 6) {
        case 0:
          // Flips one bit: bit 5 turns { into [, for instance.
          if (!s.empty() && at < s.size()) s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
          break;
        case 1: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 2:
          if (at < s.size()) s.erase(at, 1 + rng() % 4);
          break;
        // Cuts the text short; at never exceeds the size, so nothing is added.
        case 3: s.resize(at); break;
        case 4: {
          const std::string& other = seeds()[rng() % seeds().size()];
          std::size_t from = rng() % (other.size() + 1);
          // from may equal other.size(), which substr answers with an empty string; one more would
          // throw.
          s.insert(at, other.substr(from, rng() % 16));
          break;
        }
        default:
          // Repeats up to seven characters in place, copied by substr before the insertion.
          if (at < s.size()) s.insert(at, s.substr(at, rng() % 8));
          break;
      }
    }
    run(s);
  }
  // Plain random bytes, and deep nesting of every kind.
  for (int round = 0; round < 2000; ++round) {
    std::string s(rng() % 64, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    run(s);
  }
  for (const char* open : {"[", "{\"a\":", "{\"id\":\"a\",\"x\":[", "{\"type\":\"sections\",\"sections\":["}) {
    std::string deep;
    // Nothing is closed, so the text ends with 5000 levels open, or 10000 for the two openers that
    // start both an object and an array.
    for (int i = 0; i < 5000; ++i) deep += open;
    run(deep);
  }
  // No expectation is made above: a failure shows as the process ending.
  SUCCEED();
}

}  // namespace
