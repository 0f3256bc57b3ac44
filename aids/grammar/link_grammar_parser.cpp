// The English link grammar behind GrammarParser. A linkage names the links between words
// (subject, object, determiner, modifier...); they are turned into universal tags and a
// dependency tree whose heads are content words: an auxiliary or copula hands its links on to
// the verb, adjective or noun it introduces, and a preposition hangs below its object.

#include <link-grammar/link-includes.h>

#include <algorithm>
#include <array>
#include <set>

#include "aids/grammar/grammar_parser.hpp"
#include "aids/text/chars.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::aids {

namespace {

// Both ends are indices into the converter's words, where 0 is the wall, not the linkage's own
// word numbers.
struct Link {
  std::string label;
  std::size_t left;
  std::size_t right;
};

struct Word {
  std::string form;
  std::string lower;
  std::string subscript;
  std::string upos;
  std::string feats;
  std::string deprel;
  std::size_t head = SIZE_MAX;  // index into the sentence's words, SIZE_MAX for none
};

bool in(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool has_letter_or_digit(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_char(text, at);
    if (is_word_char(c)) return true;
    at += length;
  }
  return false;
}

using base::ascii_lower;

bool is_capitalised(std::string_view form) { return !form.empty() && form[0] >= 'A' && form[0] <= 'Z'; }


// The lemma of a verb form, by the regular English endings; the lower-cased form otherwise.
std::string verb_lemma(const std::string& lower) {
  static const std::array<std::pair<std::string_view, std::string_view>, 20> irregular = {{
      {"said", "say"},    {"says", "say"},   {"is", "be"},     {"am", "be"},      {"are", "be"},
      {"was", "be"},      {"were", "be"},    {"been", "be"},   {"being", "be"},   {"has", "have"},
      {"had", "have"},    {"having", "have"}, {"did", "do"},   {"does", "do"},    {"went", "go"},
      {"gone", "go"},     {"made", "make"},  {"took", "take"}, {"came", "come"},  {"saw", "see"},
  }};
  for (const auto& [form, lemma] : irregular) {
    if (lower == form) return std::string(lemma);
  }
  // Builds the regular forms of the speech lemmas and compares: "continue" loses its e for
  // "continuing", "reply" turns y to i for "replied", "snap" doubles its last letter for
  // "snapped". Other verbs keep their form, so "walked" stays "walked".
  for (std::string_view lemma : speech_lemmas()) {
    const std::string base(lemma);
    const std::string stem = base.ends_with('e') ? base.substr(0, base.size() - 1) : base;
    const std::string y_stem = base.ends_with('y') ? base.substr(0, base.size() - 1) + "i" : base;
    const std::string doubled = base + base.back();
    for (const std::string& form : {base, base + "s", base + "es", stem + "ed", stem + "ing", y_stem + "ed",
                                    y_stem + "es", doubled + "ed", doubled + "ing", base + "ed", base + "ing"}) {
      if (lower == form) return base;
    }
  }
  return lower;
}

const std::initializer_list<std::string_view> kBe = {"be", "am", "is", "are", "was", "were", "been", "being", "'s",
                                                     "'re", "'m"};
const std::initializer_list<std::string_view> kModals = {"can", "could", "will", "would", "shall", "should", "may",
                                                         "might", "must", "'ll", "'d", "can't", "won't", "cannot",
                                                         "couldn't", "wouldn't", "shouldn't", "mustn't"};
// The possessives belong here because attach reads the PRON tag on a determiner link as
// "nmod:poss"; with a DET tag they would become "det".
const std::initializer_list<std::string_view> kPronouns = {
    "i",      "me",       "you",     "he",      "him",       "she",      "it",         "we",       "us",
    "they",   "them",     "myself",  "yourself", "himself",  "herself",  "itself",     "ourselves", "themselves",
    "mine",   "yours",    "hers",    "ours",    "theirs",    "who",      "whom",       "what",     "someone",
    "somebody", "something", "anyone", "anybody", "anything", "everyone", "everybody", "everything", "nobody",
    "nothing", "my",      "your",    "his",     "her",       "its",      "our",        "their",    "which"};
const std::initializer_list<std::string_view> kDeterminers = {"the", "a", "an", "every", "each", "some", "any",
                                                              "no", "another", "all", "both", "either", "neither",
                                                              "this", "that", "these", "those", "whose"};
const std::initializer_list<std::string_view> kCoordinators = {"and", "or", "but", "nor", "yet"};
const std::initializer_list<std::string_view> kSubordinators = {"because", "although", "though", "if", "unless",
                                                                "whether", "while", "whereas"};
// These count as subordinators only with a clause link to their right; "before" without one goes
// on to the preposition test.
const std::initializer_list<std::string_view> kSometimesSubordinators = {"before", "after", "since", "until", "as",
                                                                         "till", "once"};
const std::initializer_list<std::string_view> kInterjections = {"oh", "ah", "hey", "yes", "wow", "hmm", "okay",
                                                                "ok", "hello", "goodbye", "alas", "ugh", "ouch"};
const std::initializer_list<std::string_view> kPrepositions = {
    "of",     "in",      "on",      "at",     "from",   "with",    "by",     "for",    "into",   "onto",
    "over",   "under",   "through", "across", "about",  "above",   "below",  "behind", "beside", "between",
    "beyond", "near",    "off",     "toward", "towards", "upon",   "within", "without", "against", "along",
    "among",  "around",  "past",    "inside", "outside", "like",   "during", "despite", "except", "than",
    "down",   "up",      "out",     "to",     "after",  "before",  "since",  "until",  "till",   "beneath"};

// Turns one linkage into tags and heads in fixed stages. Slot 0 of the words is the wall, and
// convert moves the words out, so an object serves one sentence.
class Converter {
 public:
  Converter(std::vector<Word> words, std::vector<Link> links) : words_(std::move(words)), links_(std::move(links)) {}

  std::vector<Word> convert() {
    // The order matters: chaining reads the tags, attaching reads the chains and the passives
    // found on the way, the root step gathers words still without a head, and features needs the
    // finished tags and passives.
    tag();
    content_.resize(words_.size());
    for (std::size_t i = 0; i < words_.size(); ++i) content_[i] = i;
    chain_auxiliaries();
    attach();
    root_and_rest();
    features();
    return std::move(words_);
  }

 private:
  // Matches label prefixes, so "C" also accepts "CV" and "Ce". With to_right the word is the
  // link's left end.
  bool has_link(std::size_t w, std::string_view prefix, bool to_right) const {
    return std::any_of(links_.begin(), links_.end(), [&](const Link& l) {
      return l.label.starts_with(prefix) && (to_right ? l.left == w : l.right == w);
    });
  }

  void tag() {
    // The first branch that fits decides, so the closed word lists mostly outrank the dictionary
    // subscripts, and the guesses from endings and capitals come last.
    for (std::size_t i = 0; i < words_.size(); ++i) {
      Word& w = words_[i];
      const std::string& s = w.subscript;
      const std::string& lw = w.lower;
      // Must come before the number test, which a lone comma or full stop would also pass; the
      // wall's empty form ends here as well.
      if (!has_letter_or_digit(w.form)) {
        w.upos = "PUNCT";
      } else if (std::all_of(lw.begin(), lw.end(),
                             [](char c) { return base::is_ascii_digit(c) || c == ',' || c == '.'; })) {
        w.upos = "NUM";
      } else if (in(lw, kBe) || in(lw, kModals)) {
        w.upos = "AUX";
      } else if (in(lw, {"have", "has", "had", "having", "'ve"})) {
        // A participle link makes it an auxiliary, as in "has gone"; in "has a dog" it is the
        // verb. The "do" and "to" branches use the infinitive link in the same way.
        w.upos = has_link(i, "PP", true) ? "AUX" : "VERB";
      } else if (in(lw, {"do", "does", "did", "didn't", "don't", "doesn't"})) {
        w.upos = has_link(i, "I", true) ? "AUX" : "VERB";
      } else if (in(lw, {"not", "n't"})) {
        w.upos = "PART";
      } else if (lw == "to") {
        w.upos = has_link(i, "I", true) ? "PART" : "ADP";
      } else if (in(lw, {"this", "that", "these", "those"})) {
        // A determiner link decides first. Otherwise "that" is a relative pronoun when an R link
        // reaches it, and a conjunction when only a clause link or its subscript says so.
        if (has_link(i, "D", true)) {
          w.upos = "DET";
        } else if (lw == "that" && (has_link(i, "C", true) || has_link(i, "TH", false) || has_link(i, "R", false) ||
                                    s.starts_with("j-c"))) {
          w.upos = has_link(i, "R", false) ? "PRON" : "SCONJ";
        } else {
          w.upos = "PRON";
        }
      } else if (in(lw, kPronouns)) {
        w.upos = "PRON";
      } else if (in(lw, kDeterminers)) {
        w.upos = "DET";
      } else if (in(lw, kCoordinators) || s.starts_with("j")) {
        w.upos = "CCONJ";
      } else if (in(lw, kSubordinators)) {
        w.upos = "SCONJ";
      } else if (in(lw, kSometimesSubordinators) && has_link(i, "C", true)) {
        w.upos = "SCONJ";
      } else if (in(lw, kInterjections) || s == "ij") {
        w.upos = "INTJ";
      } else if (lw == "there") {
        w.upos = has_link(i, "S", true) ? "PRON" : "ADV";
      } else if (in(lw, {"where", "when", "why", "how", "then", "now", "here", "never", "always", "very", "too",
                         "so", "just", "still", "already", "again", "soon", "once", "even", "only", "also"})) {
        w.upos = "ADV";
      } else if (s == "r" || (in(lw, kPrepositions) && (has_link(i, "J", true) || s.empty()))) {
        // A listed preposition also needs an object link or an empty subscript, so "like" with a
        // verb subscript and no object link goes on to the verb test.
        w.upos = "ADP";
      } else if (s.starts_with("v") || s.starts_with("q") || s.starts_with("w") || s == "g") {
        w.upos = "VERB";
      } else if (s.starts_with("a")) {
        w.upos = "ADJ";
      } else if (s.starts_with("e")) {
        w.upos = "ADV";
      } else if (s == "m" || s == "f" || s == "b" || s == "l" || s == "y") {
        w.upos = "PROPN";
      } else if (s.starts_with("n") || s == "s" || s == "t" || s == "p" || s == "u" || s == "id" || s == "ti") {
        // Index 1 is the sentence's first word, whose capital tells nothing, so only later words
        // become proper nouns this way.
        w.upos = is_capitalised(w.form) && i > 1 ? "PROPN" : "NOUN";
      } else if (lw.ends_with("ly")) {
        w.upos = "ADV";
      } else if (is_capitalised(w.form) && i > 1) {
        w.upos = "PROPN";
      } else {
        w.upos = "NOUN";
      }
    }
  }

  bool is_aux_like(std::size_t w) const {
    // The wider list lets through "have" and "do" tagged VERB; the link label in chain_auxiliaries
    // decides about them.
    return words_[w].upos == "AUX" || words_[w].lower == "to" ||
           in(words_[w].lower, {"have", "has", "had", "do", "does", "did"});
  }

  // An auxiliary or copula passes its role on to the word it introduces.
  void chain_auxiliaries() {
    // Each auxiliary is moved once, by the first fitting link, since the test on content_ skips it
    // afterwards; that also ends the outer loop.
    for (bool moved = true; moved;) {
      moved = false;
      for (const Link& l : links_) {
        if (!is_aux_like(l.left) || content_[l.left] != l.left) continue;
        std::string relation;
        if (l.label.starts_with("Pv")) {
          relation = "aux:pass";
        } else if (l.label.starts_with("Pa") || l.label.starts_with("Pp") ||
                   (l.label.starts_with("O") && in(words_[l.left].lower, kBe))) {
          relation = "cop";
        } else if (l.label.starts_with("Pg") || l.label.starts_with("PP") ||
                   (l.label.starts_with("I") && !l.label.starts_with("ID"))) {
          relation = words_[l.left].lower == "to" ? "mark" : "aux";
        } else {
          continue;
        }
        if (relation == "cop" && l.label.starts_with("Pp")) {
          // "was in the house": the preposition's object carries the clause.
          std::size_t object = l.right;
          for (const Link& j : links_) {
            if (j.left == l.right && j.label.starts_with("J")) object = j.right;
          }
          content_[l.left] = object;
        } else {
          content_[l.left] = l.right;
        }
        set(l.left, content_[l.left], relation);
        auxiliaries_.push_back(l.left);
        // Remembers the participle itself, for the subject's relation in attach and the Voice
        // feature.
        if (relation == "aux:pass") passive_.insert(l.right);
        moved = true;
      }
    }
    // Follow the chains to their ends.
    for (std::size_t i = 0; i < words_.size(); ++i) {
      // "will be seen" links will to be and be to seen, so content_ holds one step each; walking
      // on gives seen for both. The bound keeps a cycle from looping.
      std::size_t c = i;
      for (std::size_t step = 0; step < words_.size() && content_[c] != c; ++step) c = content_[c];
      content_[i] = c;
    }
    // Heads were set to the next word of the chain. They move to its end, so in "will be seen"
    // will hangs below seen, not be.
    for (std::size_t w : auxiliaries_) {
      if (words_[w].head != SIZE_MAX) words_[w].head = content_[w];
    }
  }

  // The first head given to a word stays: later calls for it do nothing, which makes the order of
  // links and calls count. A head that would be the word itself or close a cycle is refused, and
  // root_and_rest picks up words left without one.
  void set(std::size_t w, std::size_t head, std::string relation) {
    if (w == head || words_[w].head != SIZE_MAX) return;
    for (std::size_t h = head, step = 0; h != SIZE_MAX && step <= words_.size(); h = words_[h].head, ++step) {
      if (h == w) return;  // no cycles
    }
    words_[w].head = head;
    words_[w].deprel = std::move(relation);
  }

  // A conjunction standing for its conjuncts stands in for the first of them.
  std::size_t stand_in(std::size_t w) const {
    // In "cats and dogs sleep" the verb may link to "and"; the label with J and l as its second
    // and third letters leads from the conjunction back to "cats". A word that is not a
    // conjunction stands for itself.
    if (words_[w].upos != "CCONJ") return w;
    for (const Link& l : links_) {
      if (l.right == w && l.label.size() >= 3 && l.label[1] == 'J' && l.label[2] == 'l') return l.left;
    }
    return w;
  }

  std::size_t prep_object(std::size_t prep) const {
    for (const Link& l : links_) {
      if (l.left == prep && l.label.starts_with("J")) return l.right;
    }
    return SIZE_MAX;
  }

  // Finds the verb of the clause a conjunction opens: straight through a CV link, else through the
  // clause link to the subject and that subject's S link. SIZE_MAX means neither path exists. CO
  // links are left out of the second search.
  std::size_t clause_verb(std::size_t conj) const {
    for (const Link& l : links_) {
      if (l.left == conj && l.label.starts_with("CV")) return content_[l.right];
    }
    for (const Link& l : links_) {
      if (l.left == conj && l.label.starts_with("C") && !l.label.starts_with("CO")) {
        for (const Link& s : links_) {
          if (s.left == l.right && s.label.starts_with("S")) return content_[s.right];
        }
      }
    }
    return SIZE_MAX;
  }

  void attach() {
    // Narrow prefixes are tested before wide ones, so "Mp" must come before the plain "M" branch
    // and "SI" before "S". Many ends go through content_ or stand_in, so relations land on content
    // words and first conjuncts rather than on auxiliaries and conjunctions.
    for (const Link& l : links_) {
      const std::string& t = l.label;
      const std::size_t a = l.left;
      const std::size_t b = l.right;
      if (t.size() >= 3 && t[1] == 'J' && (t[2] == 'l' || t[2] == 'r')) {
        // Only the right conjunct's link acts: in "cats and dogs", dogs hangs below cats as "conj"
        // and "and" below dogs as "cc". The left link serves stand_in.
        if (t[2] == 'r') {
          const std::size_t first = stand_in(a);
          set(content_[b], content_[first], "conj");
          set(a, content_[b], "cc");
        }
      } else if (t.starts_with("SI") || t.starts_with("SX")) {
        set(stand_in(b), content_[a], passive_.count(content_[a]) ? "nsubj:pass" : "nsubj");
      } else if (t.starts_with("S") && !t.starts_with("SJ")) {
        set(stand_in(a), content_[b], passive_.count(content_[b]) ? "nsubj:pass" : "nsubj");
      } else if (t.starts_with("O") && content_[a] != b) {
        set(stand_in(b), content_[a], "obj");
      } else if (t.starts_with("D")) {
        set(a, stand_in(b), words_[a].upos == "PRON" ? "nmod:poss" : "det");
      } else if (t.starts_with("A") && !t.starts_with("AN") && !t.starts_with("AJ")) {
        set(a, b, "amod");
      } else if (t.starts_with("AN") || t.starts_with("G")) {
        set(a, b, "compound");
      } else if (t.starts_with("E")) {
        set(a, content_[b], "advmod");
      } else if (t.starts_with("MVa") || t.starts_with("MVe")) {
        set(b, content_[a], "advmod");
      } else if (t.starts_with("MVp") || t.starts_with("Mp") || t.starts_with("MVx")) {
        preposition(a, b, t.starts_with("MV") ? "obl" : "nmod");
      } else if (t.starts_with("MVs") || t.starts_with("MVb")) {
        // The clause's verb hangs below the governor and the conjunction below that verb. Where no
        // verb is found, the conjunction is kept as an adverbial.
        const std::size_t verb = clause_verb(b);
        if (verb != SIZE_MAX) {
          set(verb, content_[a], "advcl");
          set(b, verb, "mark");
        } else {
          set(b, content_[a], "advmod");
        }
      } else if (t.starts_with("TH") || t.starts_with("Ce") || t.starts_with("QI")) {
        const std::size_t verb = clause_verb(b);
        if (verb != SIZE_MAX) {
          set(verb, content_[a], "ccomp");
          set(b, verb, "mark");
        }
      } else if (t.starts_with("TO") || t.starts_with("MVi")) {
        for (const Link& i : links_) {
          if (i.left == b && i.label.starts_with("I")) set(i.right, content_[a], "xcomp");
        }
      } else if (t.starts_with("RS")) {
        // placed through the R link that leads to it
      } else if (t.starts_with("R")) {
        // In "the man who left" the R link joins man and who, and the RS link joins who and left:
        // left becomes the relative clause of man, and who its subject.
        for (const Link& rs : links_) {
          if (rs.left == b && rs.label.starts_with("RS")) {
            set(content_[rs.right], a, "acl:relcl");
            set(b, content_[rs.right], "nsubj");
          }
        }
      } else if (t.starts_with("K")) {
        set(b, content_[a], "compound:prt");
      } else if (t.starts_with("M") && !t.starts_with("MV")) {
        set(b, a, "acl");
      } else if (t.starts_with("Pa") || t.starts_with("Pv") || t.starts_with("Pg")) {
        set(content_[b], content_[a], "xcomp");
      } else if (t.starts_with("J")) {
        set(b, a, "obj");
      }
    }
  }

  void preposition(std::size_t governor, std::size_t prep, const char* relation) {
    // The object takes the relation and the preposition hangs below it as "case": in "sat on the
    // mat", mat is below sat and on below mat. word_rules counts on this shape for prepositional
    // phrases. A preposition without an object becomes an adverbial.
    const std::size_t object = prep_object(prep);
    if (object == SIZE_MAX) {
      set(prep, content_[governor], "advmod");
      return;
    }
    set(stand_in(object), content_[governor], relation);
    set(prep, stand_in(object), "case");
  }

  void root_and_rest() {
    std::size_t root = SIZE_MAX;
    // Wall links are tried by preference, not by position; the plain "W" at the end accepts the
    // rest, and the first match fixes the root.
    for (std::string_view wall : {"WV", "Wi", "Wq", "Ws", "Wj", "Wa", "Wd", "Wc", "W"}) {
      for (const Link& l : links_) {
        if (root == SIZE_MAX && l.left == kWall && l.label.starts_with(wall)) {
          root = content_[stand_in(l.right)];
          if (wall == "Wd") {  // the wall names the subject: its verb is the root
            for (const Link& s : links_) {
              if (s.left == l.right && s.label.starts_with("S")) root = content_[s.right];
            }
          }
        }
      }
    }
    if (root == SIZE_MAX || root == kWall) {
      for (std::size_t i = 1; i < words_.size() && root == SIZE_MAX; ++i) {
        if (words_[i].upos == "VERB") root = i;
      }
    }
    // With neither a wall link nor a verb, the first real word serves; the wall itself only when
    // there is no other word.
    if (root == SIZE_MAX) root = words_.size() > 1 ? 1 : 0;
    // Attaching may have given this word a head; clearing it leaves the tree a top, so the loop
    // below can hang leftovers on it without closing a cycle.
    words_[root].head = SIZE_MAX;
    words_[root].deprel = "root";
    for (std::size_t i = 1; i < words_.size(); ++i) {
      if (i == root || words_[i].head != SIZE_MAX) continue;
      set(i, root, words_[i].upos == "PUNCT" ? "punct" : "dep");
    }
  }

  void features() {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      Word& w = words_[i];
      if (w.upos != "VERB" && w.upos != "AUX") continue;
      // word_rules makes participial phrases of verbs marked Ger or Part. The values are joined by
      // bars, as in "VerbForm=Part|Voice=Pass", the form feature_has_value reads.
      std::vector<std::string> feats;
      if (w.lower.ends_with("ing")) {
        feats.push_back("VerbForm=Ger");
      } else if (passive_.count(i) || has_link(i, "PP", false)) {
        feats.push_back("VerbForm=Part");
      } else {
        feats.push_back("VerbForm=Fin");
      }
      if (passive_.count(i)) feats.push_back("Voice=Pass");
      std::string joined;
      for (const std::string& f : feats) joined += (joined.empty() ? "" : "|") + f;
      w.feats = joined;
    }
  }

  // Real words start at 1, so an index doubles as the 1-based id in ParsedWord.
  static constexpr std::size_t kWall = 0;
  std::vector<Word> words_;
  std::vector<Link> links_;
  // For each word, the index of the word that carries its role in the clause: itself, unless it is
  // an auxiliary or copula.
  std::vector<std::size_t> content_;
  std::set<std::size_t> passive_;
  std::vector<std::size_t> auxiliaries_;
};

// The most words a parse may leave unlinked. The parser looks for a parse leaving none, then
// one, two and so on: prose, even long and loose, parses leaving a few, while a sentence that
// would leave dozens (a long list whose comma lacks its space, say) made it try every count up
// to the sentence's time limit and past it, for a parse that says nothing of its words.
constexpr int kMaxUnlinkedWords = 20;

// Takes over the dictionary given to it and frees it along with the options, which is why copies
// are forbidden.
class LinkGrammarParser final : public GrammarParser {
 public:
  LinkGrammarParser(Dictionary dictionary, std::chrono::seconds limit) : dictionary_(dictionary) {
    options_ = parse_options_create();
    parse_options_set_verbosity(options_, 0);
    parse_options_set_max_parse_time(options_, static_cast<int>(limit.count()));
    parse_options_set_linkage_limit(options_, 100);
    parse_options_set_min_null_count(options_, 0);
    parse_options_set_max_null_count(options_, kMaxUnlinkedWords);
  }
  ~LinkGrammarParser() override {
    parse_options_delete(options_);
    dictionary_delete(dictionary_);
  }
  LinkGrammarParser(const LinkGrammarParser&) = delete;
  LinkGrammarParser& operator=(const LinkGrammarParser&) = delete;

  Result<std::vector<ParsedWord>> parse(std::string_view text) override {
    // The library takes C strings, where a null byte would end the sentence early.
    if (text.find('\0') != std::string_view::npos) return make_error("Invalid text (contains null byte)");
    std::vector<ParsedWord> out;
    std::uint32_t number = 0;
    for (const auto& [from, to] : split_sentences(text)) {
      std::vector<ParsedWord> words = parse_sentence(text.substr(from, to - from), number);
      // A sentence that gives no words uses up no number and does not stop the ones after it.
      if (words.empty()) continue;
      out.insert(out.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
      ++number;
    }
    return out;
  }

 private:
  std::vector<ParsedWord> parse_sentence(std::string_view piece, std::uint32_t number) {
    if (piece.size() > kMaxSentenceBytes) return {};  // one overlong word: nothing to parse
    const std::string sentence_text(piece);
    Sentence sentence = sentence_create(sentence_text.c_str(), dictionary_);
    std::vector<ParsedWord> out;
    if (sentence == nullptr) return out;
    // Splitting has to succeed before parsing, and the parse must have found a linkage. A sentence
    // that ran out of time gives no words, even if linkages were found.
    if (sentence_split(sentence, options_) == 0 && sentence_parse(sentence, options_) > 0 &&
        !parse_options_timer_expired(options_)) {
      Linkage linkage = linkage_create(0, sentence, options_);
      if (linkage != nullptr) {
        out = convert(sentence_text, linkage, number);
        linkage_delete(linkage);
      }
    }
    sentence_delete(sentence);
    return out;
  }

  static std::vector<ParsedWord> convert(const std::string& text, Linkage linkage, std::uint32_t number) {
    const int count = linkage_get_num_words(linkage);
    // words and source grow together: source[n] is the linkage index of words[n], which lets kept
    // translate link ends back. Both begin with an entry for the wall.
    std::vector<Word> words;
    std::vector<int> source;  // linkage word index of each kept word
    words.push_back(Word{});  // the wall, index 0
    source.push_back(0);
    for (int i = 0; i < count; ++i) {
      const std::string raw = linkage_get_word(linkage, i);
      if (raw == "LEFT-WALL" || raw == "RIGHT-WALL") continue;
      const int start = linkage_get_word_byte_start(linkage, i);
      const int end = linkage_get_word_byte_end(linkage, i);
      // A word without a usable byte range cannot be cut from the text and is dropped, and its
      // links with it.
      if (start < 0 || end <= start || static_cast<std::size_t>(end) > text.size()) continue;
      Word w;
      // Taken from the text, not from raw, which may carry a subscript; align_parsed_words
      // searches for this exact form.
      w.form = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
      w.lower = ascii_lower(w.form);
      // For "run.v" the subscript is "v". The letter test leaves numbers such as "3.5" whole, and
      // a leading bracket marks a word the library could not link.
      const std::size_t dot = raw.rfind('.');
      if (dot != std::string::npos && dot > 0 && dot + 1 < raw.size() && raw[0] != '[' &&
          base::is_ascii_letter(raw[dot + 1])) {
        w.subscript = raw.substr(dot + 1);
      }
      words.push_back(std::move(w));
      source.push_back(i);
    }
    std::vector<Link> links;
    const auto kept = [&](int index) -> std::size_t {
      auto found = std::find(source.begin(), source.end(), index);
      if (found == source.end()) return SIZE_MAX;
      if (linkage_get_word(linkage, index) == std::string("LEFT-WALL")) return 0;
      return static_cast<std::size_t>(found - source.begin());
    };
    for (LinkIdx k = 0; k < linkage_get_num_links(linkage); ++k) {
      const std::size_t left = kept(static_cast<int>(linkage_get_link_lword(linkage, k)));
      const std::size_t right = kept(static_cast<int>(linkage_get_link_rword(linkage, k)));
      if (left == SIZE_MAX || right == SIZE_MAX) continue;
      links.push_back({linkage_get_link_label(linkage, k), left, right});
    }
    std::vector<Word> converted = Converter(std::move(words), std::move(links)).convert();
    std::vector<ParsedWord> out;
    for (std::size_t i = 1; i < converted.size(); ++i) {
      Word& w = converted[i];
      ParsedWord p;
      // Reads upos, so it has to come before the moves below.
      p.lemma = (w.upos == "VERB" || w.upos == "AUX") ? verb_lemma(w.lower) : w.lower;
      p.form = std::move(w.form);
      p.upos = std::move(w.upos);
      p.feats = std::move(w.feats);
      p.deprel = std::move(w.deprel);
      p.id = static_cast<std::uint32_t>(i);
      // Indices equal ids here, and SIZE_MAX becomes 0, the root's head.
      p.head = w.head == SIZE_MAX ? 0 : static_cast<std::uint32_t>(w.head);
      p.sentence = number;
      out.push_back(std::move(p));
    }
    return out;
  }

  Dictionary dictionary_;
  Parse_Options options_;
};

bool is_sentence_end(char32_t c) { return c == '.' || c == '!' || c == '?' || c == U'\u2026'; }

// Marks that may follow a sentence's end and still belong to it, such as the quote that closes a
// spoken "Go!".
bool is_closer(char32_t c) {
  return c == '"' || c == '\'' || c == ')' || c == ']' || c == U'\u201D' || c == U'\u2019';
}

bool is_cut_mark(char c) { return c == ',' || c == ';' || c == ':'; }

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Adds the sentence [from, to) of the text (trimmed, none when blank) as pieces within the
// bounds, in one pass over its words.
void add_bounded(Ranges& out, std::string_view text, std::size_t from, std::size_t to) {
  const auto add = [&](std::size_t begin, std::size_t end) {
    // The trimmed piece is a view into text, so the pointer difference is its place there.
    const std::string_view piece = model::trim_white_space(text.substr(begin, end - begin));
    if (piece.empty()) return;
    const std::size_t at = static_cast<std::size_t>(piece.data() - text.data());
    out.emplace_back(at, at + piece.size());
  };
  std::size_t start = from;        // where the piece being gathered begins
  std::size_t words = 0;           // its words so far
  std::size_t mark = SIZE_MAX;     // the end of its last word ending in a cut mark
  std::size_t words_to_mark = 0;   // its words up to there
  for (std::size_t at = from; at < to;) {
    auto [c, length] = decode_char(text, at);
    if (model::is_white_space(c)) {
      at += length;
      continue;
    }
    const std::size_t word_start = at;
    while (at < to) {
      auto [next, next_length] = decode_char(text, at);
      if (model::is_white_space(next)) break;
      at += next_length;
    }
    const std::size_t word_end = at;
    // Before a word joins, the piece is cut until it fits: at its last comma, semicolon or colon,
    // else right before the word. After a cut at a mark the rest may still be too long, so the
    // test runs again, now with no mark. If the limit were 4 words, "a, b c d e" would be cut on
    // reaching e into "a," and "b c d e". A single overlong word stays a piece of its own.
    while (words > 0 && (words + 1 > kMaxSentenceWords || word_end - start > kMaxSentenceBytes)) {
      if (mark != SIZE_MAX) {
        add(start, mark);
        start = mark;
        words -= words_to_mark;
      } else {
        add(start, word_start);
        start = word_start;
        words = 0;
      }
      mark = SIZE_MAX;
    }
    if (words == 0) start = word_start;
    ++words;
    // The last byte is enough: a byte of a multi-byte UTF-8 character never equals an ASCII mark.
    if (is_cut_mark(text[word_end - 1])) {
      mark = word_end;
      words_to_mark = words;
    }
  }
  add(start, to);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> split_sentences(std::string_view text) {
  Ranges out;
  std::size_t begin = 0;
  const auto close = [&](std::size_t end) {
    add_bounded(out, text, begin, end);
    begin = end;
  };
  // A newline always ends a sentence, an end mark only when white space or the text's end follows
  // it and its closers: "3.5" stays whole, while a quoted "Go!" is cut after the closing quote.
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_char(text, at);
    at += length;
    if (c == '\n') {
      close(at);
    } else if (is_sentence_end(c)) {
      std::size_t end = at;
      while (end < text.size()) {
        auto [next, next_length] = decode_char(text, end);
        if (!is_closer(next) && !is_sentence_end(next)) break;
        end += next_length;
      }
      if (end == text.size() || model::is_white_space(decode_char(text, end).first)) {
        close(end);
        at = end;
      }
    }
  }
  // Closes the tail; after a final end mark the range is empty and add_bounded adds nothing.
  close(text.size());
  return out;
}

Result<std::unique_ptr<GrammarParser>> load_link_grammar_parser(std::chrono::seconds sentence_limit) {
  // The dictionary's messages go nowhere: a failure is answered, not printed.
  lg_error_set_handler([](lg_errinfo*, void*) {}, nullptr);
  Dictionary dictionary = dictionary_create_lang("en");
  if (dictionary == nullptr) return make_error("Failed to load the English dictionary");
  return std::unique_ptr<GrammarParser>(std::make_unique<LinkGrammarParser>(dictionary, sentence_limit));
}

}  // namespace norvi::aids
