// Every kind of file the program reads from a project folder is read within its bound and only
// as a regular file: a FIFO, a link to a device or a file one byte past the bound, put where the
// program reads that kind, leaves the command that reads it answering (with the reader's refusal
// or without the file), never hanging or reading without end. The kinds come from the budget
// table itself, so that a kind added there without a row here fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

#include "ai/memory/memory_search.hpp"
#include "ai/memory/memory_store.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/records/conversation.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/testing/read_file.hpp"
#include "workspace/ui_session.hpp"
#include "platform/files.hpp"
#include "platform/testing/planted_files.hpp"

namespace norvi::ipc::testing {
namespace {

using model::ProjectFileKind;
using platform::testing::kEveryPlanting;
using platform::testing::name_of;
using platform::testing::plant;

// Where a kind is read, relative to the project folder, and the command that reads it there
// (the project is opened first, except for the kinds that opening itself reads).
struct ReadPlace {
  std::string path;
  std::string command;
  std::string args = "{}";
  // What the command answers when it refuses the file, beside the reader's own refusals.
  std::string refusal = "";
  // For a file the project must name before a command reads it: names it in the open project
  // and answers the command's arguments.
  std::string (*prepare)(workspace::Workspace&) = nullptr;
};

// The cover is read when the board's publication is previewed.
std::string name_planted_cover(workspace::Workspace& workspace) {
  std::string board;
  auto changed = workspace.run_change("main", [&](model::Project& project) -> workspace::WorkspaceStatus {
    project.cover_image = "attachments/Planted.png";
    board = project.boards.front().id;
    return {};
  }, workspace::ChangeOptions::recorded("Cover"));
  EXPECT_TRUE(changed.ok());
  return R"({"board":")" + board + R"(","options":{"columns":[],"includeFields":[]}})";
}

const std::map<ProjectFileKind, ReadPlace>& read_places() {
  static const std::map<ProjectFileKind, ReadPlace> places = {
      {ProjectFileKind::card, {"cards/Planted.md", "open_project"}},
      {ProjectFileKind::board, {"boards/Planted.json", "open_project"}},
      {ProjectFileKind::filter, {"filters/Planted.json", "open_project"}},
      {ProjectFileKind::manifest, {".norvi/project.json", "open_project", "{}", "is not a Norvi project"}},
      {ProjectFileKind::fields, {".norvi/fields.json", "open_project"}},
      {ProjectFileKind::side_file, {".norvi/spelling.json", "get_spelling_state"}},
      {ProjectFileKind::comment_file, {".norvi/comments/meta.json", "get_inline_comments_meta"}},
      {ProjectFileKind::conversation, {".norvi/conversations/planted.json", "list_conversations"}},
      {ProjectFileKind::conversation_index, {".norvi/conversations/index.json", "list_conversations"}},
      {ProjectFileKind::memory_facts, {".norvi/memories/MEMORY.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_summary, {".norvi/memories/memory_summary.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_state, {".norvi/memories/state.json", "run_project_memory_pass"}},
      {ProjectFileKind::memory_evidence, {".norvi/memories/evidence/planted.md", "run_project_memory_pass"}},
      {ProjectFileKind::history_record, {".norvi/history/operations/planted.json", "list_history_timeline"}},
      {ProjectFileKind::attachment,
       {"attachments/Planted.png", "preview_publish_html", "{}", "", &name_planted_cover}},
  };
  return places;
}

class OutsideReadsTest : public CommandTest {};

TEST_F(OutsideReadsTest, EveryKindOfProjectFileIsReadOnlyAsARegularFileWithinItsBound) {
  for (const model::ReadBudget& budget : model::kReadBudgets) {
    const auto place = read_places().find(budget.kind);
    if (place == read_places().end()) {
      ADD_FAILURE() << "the kind \"" << budget.name << "\" has no place here where a command reads it";
      continue;
    }
    for (const platform::testing::Planted how : kEveryPlanting) {
      SCOPED_TRACE(std::string(budget.name) + " as " + name_of(how) + " at " + place->second.path);
      const std::string name = std::string(budget.name) + "-" + std::to_string(static_cast<int>(how));
      std::string folder_name;
      for (char c : name) folder_name.push_back(c == ' ' ? '-' : c);
      const fs::path root = make_project(folder_name);
      if (place->second.command != "open_project") {
        ASSERT_TRUE(open(root).ok);
      }
      const std::string args = place->second.prepare ? place->second.prepare(*workspace_) : place->second.args;
      plant(root / place->second.path, how, budget.max_bytes);
      // The harness fails a call that does not answer; an answer either way is the reader's
      // refusal or the file left out.
      const Answer answer =
          place->second.command == "open_project" ? open(root) : call(place->second.command, args);
      if (!answer.ok) {
        const std::string refusal = place->second.refusal.empty() ? "is larger than" : place->second.refusal;
        EXPECT_THAT(answer.text, ::testing::AnyOf(::testing::HasSubstr(std::string(platform::kNotRegularFile)),
                                                ::testing::HasSubstr("is larger than"),
                                                ::testing::HasSubstr(refusal)))
            << answer;
      }
      workspace_->close_project_session("main");
    }
  }
}

// A file of each kind as the program writes it (or as an author writes it by hand, for the kinds
// the program writes only through a model's work) and how the program reads it back.
struct KeptPlace {
  // Makes a file of the kind in the open project; answers its path.
  std::function<fs::path(const fs::path& root)> make;
  // What the program shows of it.
  std::function<Answer(const fs::path& root)> read;
  // A change that makes the program write the file of the kind again, where one can be made
  // while the file does not read (the project opens without it).
  std::function<void(const fs::path& file)> write = nullptr;
};

void put(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The one file of the folder whose name is not `other`.
fs::path only_file_in(const fs::path& folder, std::string_view other = "") {
  fs::path found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != other) found = entry.path();
  }
  EXPECT_FALSE(found.empty()) << folder;
  return found;
}

Answer answer_of(const Result<json::Value>& value) {
  return value ? Answer{true, json::to_compact(*value)} : Answer{false, value.message()};
}

class KeptFilesTest : public CommandTest {
 protected:
  const std::map<ProjectFileKind, KeptPlace>& places() {
    // Opened afresh: an open project answers from what it holds.
    const auto reopen = [this](const fs::path& root) {
      workspace_->close_project_session("main");
      return open(root);
    };
    const auto in_root = [](std::string path, std::string text) {
      return [path, text](const fs::path& root) {
        put(root / path, text);
        return root / path;
      };
    };
    const auto memory_search = [](const fs::path& root) { return answer_of(ai::search_project_memory(root, "planted")); };
    const auto conversation = [this](const fs::path& root) {
      EXPECT_TRUE(call("create_conversation", R"({"input":{"title":"Planted plans"}})").ok);
      return root;
    };
    static const std::string cover = "\x89PNG\r\n\x1A\nplanted\n";
    places_ = {
        {ProjectFileKind::card,
         {in_root("cards/Planted.md", "---\nid: card-planted\ntitle: Planted\nfields: {}\n---\n\nOne line.\n\nTwo lines\nhere.\n"),
          reopen}},
        {ProjectFileKind::board,
         {in_root("boards/Planted.json",
                  "{\n  \"id\": \"board-planted\",\n  \"name\": \"Planted\",\n  \"columns\": [{\"id\": \"A\", \"name\": \"A\", "
                  "\"placements\": []}],\n  \"settings\": {}\n}\n"),
          reopen}},
        {ProjectFileKind::filter,
         {in_root("filters/Planted.json", "{\n  \"id\": \"filter-planted\",\n  \"name\": \"Planted\",\n  \"criteria\": []\n}\n"),
          reopen,
          [this](const fs::path&) {
            call("create_filter", R"({"name":"Planted","criteria":[{"type":"notOnAnyBoard"}]})");
          }}},
        {ProjectFileKind::manifest, {[](const fs::path& root) { return root / ".norvi/project.json"; }, reopen}},
        {ProjectFileKind::fields,
         {[this](const fs::path& root) {
            EXPECT_TRUE(call("create_project_field", R"({"label":"Mood","kind":{"type":"flag"}})").ok);
            return root / ".norvi/fields.json";
          },
          reopen}},
        {ProjectFileKind::side_file,
         {[this](const fs::path& root) {
            EXPECT_TRUE(call("learn_spelling_word", R"({"word":"Elsinore"})").ok);
            return root / ".norvi/spelling.json";
          },
          [this](const fs::path&) { return call("get_spelling_state"); },
          [this](const fs::path&) { call("learn_spelling_word", R"({"word":"Ophelia"})"); }}},
        {ProjectFileKind::comment_file,
         {[this](const fs::path& root) {
            EXPECT_TRUE(call("create_inline_comment",
                             R"({"input":{"cardId":"card-planted","tag":"note","body":"Planted note","anchor":{"excerpt":"a","start":0,"end":1}}})")
                            .ok);
            return root / ".norvi/comments/card-planted.json";
          },
          [this](const fs::path&) { return call("list_inline_comments"); },
          [this](const fs::path&) {
            call("create_inline_comment",
                 R"({"input":{"cardId":"card-planted","tag":"note","body":"Second note","anchor":{"excerpt":"a","start":0,"end":1}}})");
          }}},
        {ProjectFileKind::conversation,
         {[conversation](const fs::path& root) {
            conversation(root);
            return only_file_in(root / ".norvi/conversations", "index.json");
          },
          [this](const fs::path&) { return call("list_conversations"); },
          [this](const fs::path& file) {
            call("rename_conversation", R"({"id":")" + file.stem().string() + R"(","title":"Renamed"})");
          }}},
        {ProjectFileKind::conversation_index,
         {[conversation](const fs::path& root) {
            conversation(root);
            return root / ".norvi/conversations/index.json";
          },
          [this](const fs::path&) { return call("list_conversations"); },
          [conversation](const fs::path& file) { conversation(file); }}},
        {ProjectFileKind::memory_facts,
         {[this](const fs::path& root) {
            EXPECT_TRUE(ai::remember_project_fact(*workspace_, "main", "Planted fact"));
            return ai::memory_facts_path(root);
          },
          memory_search,
          [this](const fs::path&) { (void)ai::remember_project_fact(*workspace_, "main", "Second fact"); }}},
        {ProjectFileKind::memory_summary,
         {in_root(".norvi/memories/memory_summary.md", "Planted summary\nplanted second line\n"), memory_search}},
        {ProjectFileKind::memory_state,
         {in_root(".norvi/memories/state.json",
                  "{\n  \"schemaVersion\": 1,\n  \"extracted\": {\n    \"conversation-a\": {\n      \"status\": \"extracted\",\n"
                  "      \"at\": \"1\"\n    }\n  },\n  \"dirtyForConsolidate\": true\n}\n"),
          [](const fs::path& root) {
            Result<records::MemoryState> state = ai::read_memory_state(root);
            return state ? Answer{true, records::write_memory_state(*state)} : Answer{false, state.message()};
          },
          [](const fs::path& file) {
            (void)ai::record_memory_extraction(file.parent_path().parent_path().parent_path(), "conversation-b", "extracted");
          }}},
        {ProjectFileKind::memory_evidence,
         {in_root(".norvi/memories/evidence/planted.md", "# Planted evidence\n\nplanted words\n"), memory_search}},
        {ProjectFileKind::history_record,
         {[this](const fs::path& root) {
            EXPECT_TRUE(call("create_board", R"({"name":"Planted"})").ok);
            wait_for_session_writes(*workspace_);
            return only_file_in(root / ".norvi/history/operations");
          },
          [this](const fs::path&) { return call("list_history_timeline"); }}},
        {ProjectFileKind::attachment,
         {[this](const fs::path& root) {
            args_ = name_planted_cover(*workspace_);
            put(root / "attachments/Planted.png", cover);
            return root / "attachments/Planted.png";
          },
          [this](const fs::path&) { return call("preview_publish_html", args_); }}},
    };
    return places_;
  }

  // For each kind of the budget table (the text kinds alone when `text_only`) and each form named
  // in `forms`: a project of its own, open, with a file of the kind made through the program's
  // commands and its writes settled. `each` is given the kind, its place, the project, the file
  // and the form's place in `forms`; the project's session is closed after. A kind without a
  // place here fails by its name.
  void for_each_kind_made(std::string_view prefix, bool text_only, const std::vector<std::string>& forms,
                          const std::function<void(const model::ReadBudget&, const KeptPlace&, const fs::path& root,
                                                   const fs::path& file, std::size_t form)>& each) {
    const std::map<ProjectFileKind, KeptPlace>& kept = places();
    int project = 0;
    for (const model::ReadBudget& budget : model::kReadBudgets) {
      if (text_only && !model::holds_text(budget.kind)) continue;
      const auto place = kept.find(budget.kind);
      if (place == kept.end()) {
        ADD_FAILURE() << "the kind \"" << budget.name << "\" has no place here where a file of it is made and read";
        continue;
      }
      for (std::size_t form = 0; form < forms.size(); ++form) {
        SCOPED_TRACE(std::string(budget.name) + " saved " + forms[form]);
        const fs::path root = make_project(std::string(prefix) + "-" + std::to_string(++project));
        ASSERT_TRUE(open(root).ok);
        const fs::path file = place->second.make(root);
        wait_for_session_writes(*workspace_);
        each(budget, place->second, root, file, form);
        workspace_->close_project_session("main");
      }
    }
  }

  std::map<ProjectFileKind, KeptPlace> places_;
  std::string args_;
};

// An answer with the CR LF pairs it shows (escaped in its JSON) as line feeds.
std::string lf_only(std::string text) {
  for (std::size_t at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n", at)) {
    text.erase(at, 2);
  }
  return text;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every kind of project file saved again by another editor, with a byte-order mark before it or
// CR LF line ends, reads as the program wrote it: a text kind shows the same (a text shown as it
// is, an evidence note, may show its CR LF line ends), the attachments (bytes, not text) keep
// every byte. The kinds come from the budget table.
TEST_F(KeptFilesTest, EveryKindSavedByAnotherEditorReadsAsWritten) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> forms = {
      {"a byte-order mark", [&](const std::string& text) { return bom + text; }},
      {"CRLF line ends", [](const std::string& text) { return with_crlf(text); }},
      {"both", [&](const std::string& text) { return bom + with_crlf(text); }},
  };
  std::vector<std::string> names;
  for (const auto& [what, form] : forms) names.push_back("with " + what);
  for_each_kind_made("kept", false, names, [&](const model::ReadBudget& budget, const KeptPlace& place, const fs::path& root,
                                               const fs::path& file, std::size_t form) {
    const Answer written = place.read(root);
    ASSERT_TRUE(written.ok) << written;
    Result<std::string> bytes = platform::testing::read_file(file);
    ASSERT_TRUE(bytes) << file;
    put(file, forms[form].second(*bytes));
    const Answer saved_elsewhere = place.read(root);
    if (model::holds_text(budget.kind)) {
      EXPECT_TRUE(saved_elsewhere.ok) << saved_elsewhere;
      EXPECT_EQ(lf_only(saved_elsewhere.text), written.text);
    } else {
      EXPECT_TRUE(saved_elsewhere.ok) << saved_elsewhere;
      EXPECT_NE(saved_elsewhere.text, written.text) << "the bytes are the file's own";
    }
  });
}

// The text as UTF-16 with its byte-order mark, in either byte order.
std::string as_utf16(std::string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  const auto unit = [&](std::uint32_t u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    if (code < 0x10000) {
      unit(code);
    } else {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// The text with a Windows-1252 opening quote (0x93) in one of its texts: before a planted word,
// else at the start of the first JSON text value.
std::string with_windows_1252_quote(std::string text) {
  std::size_t at = text.find("lanted");
  if (at == std::string::npos) at = text.find("\": \"") == std::string::npos ? 0 : text.find("\": \"") + 4;
  return text.insert(at, "\x93");
}

// A project file saved in another encoding than UTF-8: how, and what a refusal says of it.
struct Form {
  std::string what;
  std::string named;  // in the refusal
  std::function<std::string(const std::string&)> make;
};

// How each form is named in a trace: "as UTF-16 LE".
std::vector<std::string> saved_as(const std::vector<Form>& forms) {
  std::vector<std::string> names;
  for (const Form& form : forms) names.push_back("as " + form.what);
  return names;
}

std::vector<Form> foreign_forms() {
  return {
      {"UTF-16 LE", "UTF-16 text (little-endian", [](const std::string& text) { return as_utf16(text, false); }},
      {"UTF-16 BE", "UTF-16 text (big-endian", [](const std::string& text) { return as_utf16(text, true); }},
      {"Windows-1252", "Windows-1252", [](const std::string& text) { return with_windows_1252_quote(text); }},
  };
}

// Every kind of text file of a project saved in another encoding than UTF-8 (UTF-16 with its
// byte-order mark, in either order, or Windows-1252 quotes) is either refused with a message
// that names the file and what its bytes are, or read as if missing; and a change that writes
// the kind again afterwards keeps the author's bytes, in the file or beside it as
// "<name>.corrupt". The kinds come from the budget table.
TEST_F(KeptFilesTest, EveryKindSavedInAnotherEncodingIsRefusedByNameOrKept) {
  const std::vector<Form> forms = foreign_forms();
  for_each_kind_made("foreign", true, saved_as(forms), [&](const model::ReadBudget&, const KeptPlace& place, const fs::path& root,
                                                  const fs::path& file, std::size_t at) {
    const Form& form = forms[at];
    Result<std::string> bytes = platform::testing::read_file(file);
    ASSERT_TRUE(bytes) << file;
    const std::string foreign = form.make(*bytes);
    put(file, foreign);
    const Answer answer = place.read(root);
    if (!answer.ok) {
      EXPECT_THAT(answer.text, ::testing::HasSubstr(file.filename().string()));
      EXPECT_THAT(answer.text, ::testing::HasSubstr(form.named));
    }
    if (place.write && open(root).ok) {
      place.write(file);
      wait_for_session_writes(*workspace_);
      fs::path corrupt = file;
      corrupt += ".corrupt";
      Result<std::string> now = platform::testing::read_file(file);
      Result<std::string> aside = platform::testing::read_file(corrupt);
      EXPECT_TRUE((now && *now == foreign) || (aside && *aside == foreign))
          << "the author's file is gone after a write: " << file;
    }
  });
}

// Every kind of text file of a project that does not read (saved in another encoding, or a record
// that does not parse) is never dropped without a word: the command that reads it refuses it by
// its name, or answers without it and the window's files not read list it, by its path, with its
// kind and what its reader said; once the file is put back as it was, it is no longer listed.
// The kinds come from the budget table.
TEST_F(KeptFilesTest, EveryKindThatDoesNotReadIsRefusedByNameOrListedAsNotRead) {
  std::vector<Form> forms = foreign_forms();
  forms.push_back({"a record that does not parse", "", [](const std::string& text) {
                     // JSON cut inside its first value; a card's front matter left open.
                     const std::size_t brace = text.find('{');
                     if (text.starts_with("---\n")) return "---\nid: [card-planted\n" + text.substr(4);
                     return brace == std::string::npos ? text : text.substr(0, brace + 1) + "\"";
                   }});
  for_each_kind_made("unread", true, saved_as(forms), [&](const model::ReadBudget& budget, const KeptPlace& place,
                                                 const fs::path& root, const fs::path& file, std::size_t at) {
    const Form& form = forms[at];
    Result<std::string> bytes = platform::testing::read_file(file);
    ASSERT_TRUE(bytes) << file;
    const std::string broken = form.make(*bytes);
    if (broken == *bytes) return;  // a memory note is text of any form
    put(file, broken);
    const Answer answer = place.read(root);
    const std::string relative = file.lexically_relative(root).generic_string();
    if (!answer.ok) {
      EXPECT_THAT(answer.text, ::testing::HasSubstr(file.filename().string()));
    } else {
      const Answer unread = call("list_unread_files");
      ASSERT_TRUE(unread.ok) << unread;
      EXPECT_THAT(unread.text, ::testing::HasSubstr("\"path\":\"" + relative + "\""));
      EXPECT_THAT(unread.text, ::testing::HasSubstr("\"kind\":\"" + std::string(budget.name) + "\""));
      if (!form.named.empty()) {
        EXPECT_THAT(unread.text, ::testing::HasSubstr(form.named));
      }
      put(file, *bytes);
      EXPECT_EQ(call("list_unread_files").text, "[]") << "a file put back as it was still listed";
    }
  });
}

// Where each file the program keeps directly in a project's side folder is read, and the change
// that writes it again; or why no such walk fits it.
struct SideFilePlace {
  std::string read_command;
  std::string write_command;
  std::string write_args;
  std::string why_none = "";
};

const std::map<std::string, SideFilePlace, std::less<>>& side_file_places() {
  static const std::map<std::string, SideFilePlace, std::less<>> places = {
      {".norvi/project.json", {"", "", "", "the project does not open without it (open_project refuses it by name)"}},
      {".norvi/fields.json", {"", "", "", "a kind of its own, walked by the kinds of the budget table"}},
      {".norvi/search.sqlite", {"", "", "", "an index of the cards, built again from them when it does not open"}},
      {".norvi/ui-session.json",
       {"get_board_sessions", "update_board_sessions", R"({"changes":{"b1":{"tabs":[]}}})"}},
      {".norvi/word-count.json",
       {"get_word_count_state", "set_word_count_settings", R"({"settings":{"countTitle":false,"dailyGoalWords":null}})"}},
      {".norvi/spelling.json", {"get_spelling_state", "learn_spelling_word", R"({"word":"Elsinore"})"}},
      {".norvi/grammar-highlighting.json",
       {"get_grammar_highlighting_state", "set_grammar_highlighting_state", R"({"state":{"disabledCardIds":[]}})"}},
      {".norvi/expansions.json",
       {"get_project_expansions_state", "set_project_expansions_state",
        R"({"state":{"expansions":[{"trigger":"a","replacement":"A"}]}})"}},
  };
  return places;
}

// Every file kept directly in the side folder that does not parse (JSON cut short, or JSON of
// another shape than its record) is listed among the files not read, by its path, while the
// program goes on with its defaults; a change that writes it again keeps the author's bytes as
// "<name>.corrupt", and the list then names the kept copy, until it goes. The files come from the
// project's own table of entries.
TEST_F(KeptFilesTest, EverySideFileThatDoesNotParseIsListedAndItsKeptCopyAfterAWrite) {
  const std::pair<std::string, std::string> forms[] = {{"cut short", "{\"sessions\": {\"b1\""},
                                                       {"of another shape", "[1, 2, 3]\n"}};
  int project = 0;
  for (const model::layout::ProjectEntry& entry : model::layout::kProjectEntries) {
    if (entry.kind != model::layout::EntryKind::file) continue;
    const auto place = side_file_places().find(entry.path);
    if (place == side_file_places().end()) {
      ADD_FAILURE() << "the file \"" << entry.path << "\" has no place here where it is read and written";
      continue;
    }
    if (!place->second.why_none.empty()) continue;
    for (const auto& [what, bytes] : forms) {
      SCOPED_TRACE(std::string(entry.path) + " " + what);
      const fs::path root = make_project("side-" + std::to_string(++project));
      ASSERT_TRUE(open(root).ok);
      const fs::path file = root / entry.path;
      put(file, bytes);
      const Answer read = call(place->second.read_command);
      ASSERT_TRUE(read.ok) << read;
      const std::string listed = "\"path\":\"" + std::string(entry.path) + "\"";
      EXPECT_THAT(call("list_unread_files").text, ::testing::HasSubstr(listed));

      const Answer written = call(place->second.write_command, place->second.write_args);
      ASSERT_TRUE(written.ok) << written;
      wait_for_session_writes(*workspace_);
      fs::path corrupt = file;
      corrupt += ".corrupt";
      Result<std::string> aside = platform::testing::read_file(corrupt);
      ASSERT_TRUE(aside) << "the author's file is gone after a write: " << file;
      EXPECT_EQ(*aside, bytes);
      const Answer unread = call("list_unread_files");
      EXPECT_THAT(unread.text, ::testing::HasSubstr("\"path\":\"" + std::string(entry.path) + ".corrupt\"")) << unread;
      EXPECT_THAT(unread.text, ::testing::Not(::testing::HasSubstr(listed))) << unread;
      fs::remove(corrupt);
      EXPECT_EQ(call("list_unread_files").text, "[]");
      workspace_->close_project_session("main");
    }
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
