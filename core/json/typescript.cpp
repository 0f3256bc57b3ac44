/*
 * Collects TypeScript declarations and writes them out as exported type aliases. Each one is
 * opened by begin, which fixes its name before its body is made, and closed by finish, which
 * stores the body. For a read form, finish also compares it with the written form and drops it
 * when the two agree, recording the name change in same_as_. text() applies those changes to the
 * remaining declarations, so it belongs after the types have been requested.
 */
#include "core/json/typescript.hpp"

#include "core/base/text.hpp"

namespace norvi::json {

namespace {

bool identifier_char(char c) {
  return base::is_ascii_alnum(c) || c == '_' || c == '$';
}

// Reserved words are not treated specially; an empty text or a leading digit is refused.
bool is_identifier(std::string_view text) {
  if (text.empty() || base::is_ascii_digit(text.front())) return false;
  for (char c : text) {
    if (!identifier_char(c)) return false;
  }
  return true;
}

// The identifiers of `text` outside its strings renamed by `renames`.
std::string renamed(std::string_view text, const std::map<std::string, std::string>& renames) {
  if (renames.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // A backslash at the very end can carry `i` past the text, which the next line clamps.
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
      i = i < text.size() ? i + 1 : text.size();
      out.append(text.substr(start, i - start));
    } else if (identifier_char(c)) {
      // Whole words are looked up, so a rename of Item leaves ItemInput alone.
      const std::size_t start = i;
      while (i < text.size() && identifier_char(text[i])) ++i;
      const std::string word(text.substr(start, i - start));
      const auto found = renames.find(word);
      out += found == renames.end() ? word : found->second;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string TsDeclarations::quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// With an indent each member gets its own line; without one the result is a single line such as {
// kind: 'a'; size?: number }.
std::string TsDeclarations::object_body(const std::vector<TsMember>& members, std::string_view indent) {
  if (members.empty()) return "{}";
  const bool lines = !indent.empty();
  std::string out = lines ? "{\n" : "{ ";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const TsMember& m = members[i];
    out += indent;
    out += is_identifier(m.key) ? std::string(m.key) : quote(m.key);
    out += m.may_be_left_out ? "?: " : ": ";
    out += m.type;
    out += lines ? ";\n" : (i + 1 < members.size() ? "; " : " }");
  }
  if (lines) out += "}";
  return out;
}

// Drops characters that cannot stand in an identifier, then makes the name unique: "3d view"
// becomes T3dview, and a second one T3dview2. The name is entered in names_ at once, which ends
// the recursion of a type that contains itself. An index is returned because entries_ may grow and
// move while the body is made.
std::size_t TsDeclarations::begin(const Key& key, std::string wanted) {
  std::string base;
  for (char c : wanted) {
    if (identifier_char(c)) base += c;
  }
  if (base.empty() || !is_identifier(base)) base = "T" + base;
  std::string name = base;
  for (int n = 2; taken_.count(name) != 0; ++n) name = base + std::to_string(n);
  taken_.insert(name);
  names_[key] = name;
  entries_.push_back(Entry{name, {}, {}, false});
  return entries_.size() - 1;
}

std::string TsDeclarations::finish(std::size_t at, std::string declaration, const std::string& written) {
  entries_[at].declaration = std::move(declaration);
  entries_[at].written = written;
  if (written.empty()) return entries_[at].name;
  // A read form equal to the written one is the written one; the read forms made while making
  // this one (a tree reaching back to it) are taken as their written forms as well.
  auto renames = same_as_;
  // Entries from `at` on were begun while this body was being made. They are assumed equal to
  // their written forms here, and the loop below tests that assumption.
  for (std::size_t i = at; i < entries_.size(); ++i) {
    if (!entries_[i].dropped && !entries_[i].written.empty()) renames[entries_[i].name] = entries_[i].written;
  }
  auto written_declaration = [&](const std::string& name) -> const std::string* {
    for (const Entry& e : entries_) {
      if (e.name == name) return &e.declaration;
    }
    return nullptr;
  };
  for (std::size_t i = at; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.dropped || e.written.empty()) continue;
    const std::string* same = written_declaration(e.written);
    // One mismatch keeps the whole group, as its members may refer to each other. An enclosing
    // read form may still drop the inner ones when it is finished.
    if (same == nullptr || renamed(e.declaration, renames) != *same) return entries_[at].name;
  }
  for (std::size_t i = at; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.dropped || e.written.empty()) continue;
    e.dropped = true;
    same_as_[e.name] = e.written;
  }
  // Later requests for a dropped read form then get the written name directly.
  for (auto& [k, name] : names_) {
    if (auto found = same_as_.find(name); found != same_as_.end()) name = found->second;
  }
  return entries_[at].written;
}

std::string TsDeclarations::text() const {
  std::string out;
  for (const Entry& entry : entries_) {
    if (entry.dropped) continue;
    // Bodies made before a read form was dropped may still use its name, so it is replaced here.
    const std::string body = renamed(entry.declaration, same_as_);
    // Type aliases rather than interfaces: a record then fits where the UI reads it as an object of free keys.
    out += "export type " + entry.name + " =" + (body.front() == '\n' ? "" : " ") + body + ";\n\n";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace norvi::json
