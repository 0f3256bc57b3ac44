/*
 * Takes a text through parsing, alignment and classification, either with a parser the caller
 * gives or with one shared by the process and loaded on first use. The shared parser is used under
 * its mutex, and the lock is dropped before spans are made. Parser errors and standard exceptions
 * come back as error results.
 */
#include "aids/grammar/grammar_tagger.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace norvi::aids {

namespace {

// A sentence gets this much parsing before the grammar gives it up.
constexpr std::chrono::seconds kSentenceLimit{2};

// The parser stays null when loading failed, and load_error then says why. Both are set before the
// model is handed out and not changed later, so they are read without the lock, which guards the
// parser's use.
struct GrammarModel {
  std::mutex lock;
  std::unique_ptr<GrammarParser> parser;
  std::string load_error;
};

GrammarModel& grammar_model() {
  // A function-local static is initialised once, with concurrent first callers waiting. The model
  // is never deleted, so it also outlives static destruction.
  static GrammarModel* model = [] {
    auto* made = new GrammarModel;
    Result<std::unique_ptr<GrammarParser>> loaded = load_link_grammar_parser(kSentenceLimit);
    if (loaded) {
      made->parser = std::move(loaded).value();
    } else {
      made->load_error = "Failed to load link-grammar model: " + loaded.message();
    }
    return made;
  }();
  return *model;
}

Result<std::vector<ParsedWord>> parse_guarded(GrammarParser& parser, std::string_view text) {
  Result<std::vector<ParsedWord>> parsed = [&]() -> Result<std::vector<ParsedWord>> {
    try {
      return parser.parse(text);
    } catch (const std::exception& failure) {
      return make_error(failure.what());
    }
  }();
  if (!parsed) return make_error("link-grammar parse failed: " + parsed.message());
  return parsed;
}

Result<std::vector<records::GrammarSpan>> spans_of(std::string_view text, Result<std::vector<ParsedWord>> parsed,
                                                   bool screenplay_dialogue) {
  if (!parsed) return parsed.error();
  return classify_grammar_spans(text, align_parsed_words(text, *parsed), screenplay_dialogue);
}

}  // namespace

Result<std::vector<records::GrammarSpan>> tag_grammar_with(GrammarParser& parser, std::string_view text,
                                                           bool screenplay_dialogue) {
  if (text.empty()) return std::vector<records::GrammarSpan>{};
  return spans_of(text, parse_guarded(parser, text), screenplay_dialogue);
}

Result<std::vector<records::GrammarSpan>> tag_grammar_blocking(std::string_view text, bool screenplay_dialogue) {
  if (text.empty()) return std::vector<records::GrammarSpan>{};
  GrammarModel& model = grammar_model();
  if (!model.parser) return make_error(model.load_error);
  // The lock is released where the lambda ends.
  Result<std::vector<ParsedWord>> parsed = [&] {
    std::lock_guard<std::mutex> held(model.lock);
    return parse_guarded(*model.parser, text);
  }();
  return spans_of(text, std::move(parsed), screenplay_dialogue);
}

void load_grammar_model() {
  GrammarModel& model = grammar_model();
  if (!model.parser) return;
  std::lock_guard<std::mutex> held(model.lock);
  (void)parse_guarded(*model.parser, "The author wrote a short scene before the morning light.");
}

}  // namespace norvi::aids
