// What the program writes into a project folder stays within what its readers read back: for
// every kind of file of the budget table, the command that writes it, given a payload that makes
// the file one byte longer than the kind's bound, is refused with words that name what is too long
// and the bound, leaves the files of that kind as they were, and the project still opens. The
// kinds come from the table itself, so that a kind added there without a row here fails.
//
// The size of a file that holds a payload of n bytes is measured on a write of one byte: each
// writer below holds its payload once, unescaped, beside text whose length does not change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <fstream>
#include <functional>
#include <map>
#include <span>

#include "ai/conversations/conversation_store.hpp"
#include "ai/memory/memory_pass.hpp"
#include "ai/memory/memory_store.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "core/json/read.hpp"
#include "core/model/read_budgets.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"
#include "workspace/attachment_ops.hpp"

namespace norvi::ipc::testing {
namespace {

using model::ProjectFileKind;

// How the kind is written with a payload of n bytes, and the file that write makes; for a file
// that grows by entries, `prepare` first plants one entry of n bytes in it.
struct WritePlace {
  std::function<Answer(std::size_t)> write;
  std::function<fs::path()> file;
  std::function<void(std::size_t)> prepare = [](std::size_t) {};
  // The writer keeps the file short whatever it is handed (the memory summary is cut): the
  // write is done, and its file stays within the bound.
  bool cut = false;
  // The command holds the payload to a length of its own, far within the bound, and refuses
  // with these words before the file's writer is reached.
  std::string refusal = "";
};

// Sizes and hashes of the files of a folder, the way they stand.
std::map<std::string, std::string> folder_print(const fs::path& folder) {
  std::map<std::string, std::string> print;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    Result<std::string> bytes = platform::testing::read_file(it->path());
    print[it->path().filename().string()] =
        std::to_string(it->file_size()) + " " + std::to_string(std::hash<std::string>{}(bytes ? *bytes : ""));
  }
  return print;
}

// The file of the folder whose text holds `needle` (a record's id).
fs::path file_holding(const fs::path& folder, const std::string& needle) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    Result<std::string> bytes = platform::testing::read_file(it->path());
    if (bytes && bytes->find(needle) != std::string::npos) return it->path();
  }
  return folder / "(none)";
}

// The only file of a folder.
fs::path only_file(const fs::path& folder) {
  std::error_code ec;
  auto it = fs::directory_iterator(folder, ec);
  return !ec && it != fs::directory_iterator() ? it->path() : folder / "(none)";
}

std::string member(const std::string& answer, const std::string& key) {
  Result<json::Value> value = json::parse_json_value(answer);
  if (!value) return {};
  const json::Value* found = value->find(key);
  return found != nullptr && found->is_string() ? found->as_string() : std::string();
}

template <class T>
Answer answer_of(const T& result) {
  return {static_cast<bool>(result), result ? "" : result.message()};
}

class BoundedWritesTest : public CommandTest {
 protected:
  // The arguments with "@" replaced by a payload of n bytes as a JSON string.
  static std::string with_payload(std::string_view arguments, std::size_t n) {
    const std::size_t at = arguments.find('@');
    return std::string(arguments.substr(0, at)) + '"' + std::string(n, 'a') + '"' + std::string(arguments.substr(at + 1));
  }

  const model::Project& project() { return workspace_->session_for_window("main").open()->project(); }

  std::string new_conversation(const std::string& title) {
    const Answer made = call("create_conversation", R"({"input":{"title":")" + title + R"("}})");
    EXPECT_TRUE(made.ok) << made;
    return member(made.text, "id");
  }

  // The places of every kind, for the project at `root` opened in "main".
  std::map<ProjectFileKind, WritePlace> places(const fs::path& root) {
    const fs::path side = root / ".norvi";
    const std::string board = project().boards.front().id;
    const std::string column = project().boards.front().columns.front().id;
    const Answer card_made = call("create_card", args_of({{"board", board}, {"column", column}, {"title", "Big"}}));
    EXPECT_TRUE(card_made.ok) << card_made;
    const std::string card = project().cards.back().id;
    std::map<ProjectFileKind, WritePlace> places;
    places[ProjectFileKind::card] = {
        [=, this](std::size_t n) {
          return call("update_card", with_payload(R"({"card":")" + card + R"(","title":"Big","body":@,"fields":{}})", n));
        },
        [=] { return file_holding(root / "cards", card); }};
    // Names are held to 1000 characters by their commands; a board's card scaffold is not.
    places[ProjectFileKind::board] = {
        [=, this](std::size_t n) {
          return call("update_board_settings",
                      with_payload(R"({"board":")" + board +
                                       R"(","settings":{"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],)"
                                       R"("includeFields":[],"emptyBodyPlaceholder":null},"bodyScaffoldMarkdown":@}})",
                                   n));
        },
        [=] { return file_holding(root / "boards", board); }};
    places[ProjectFileKind::filter] = {
        [=, this](std::size_t n) {
          if (project().filters.empty()) {
            EXPECT_TRUE(call("create_filter", R"({"name":"Loose","criteria":[{"type":"notOnAnyBoard"}]})").ok);
          }
          return call("update_filter",
                      with_payload(R"({"filter":")" + project().filters.front().id +
                                       R"(","name":"Loose","criteria":[{"type":"fieldMatch","field":"status",)"
                                       R"("kind":"contains","value":@}]})",
                                   n));
        },
        [=, this] { return file_holding(root / "filters", project().filters.front().id); }};
    places[ProjectFileKind::manifest] = {
        [=, this](std::size_t n) {
          return call("update_project_settings",
                      with_payload(R"({"name":"Novel","alwaysOpenCardsAsTabs":false,"industryScreenplayTypography":false,)"
                                   R"("lineBreaks":"hard","paragraphIndent":false,"pageWidth":"wide","colorThemeId":@})",
                                   n));
        },
        [=] { return side / "project.json"; }};
    places[ProjectFileKind::fields] = {
        [=, this](std::size_t n) {
          return call("create_project_field", with_payload(R"({"label":@,"kind":{"type":"flag"}})", n));
        },
        [=] { return side / "fields.json"; },
        [](std::size_t) {},
        false,
        "is too long (at most 1000 characters)"};
    places[ProjectFileKind::side_file] = {
        [=, this](std::size_t n) {
          return call("set_project_expansions_state",
                      with_payload(R"({"state":{"expansions":[{"trigger":"a","replacement":@}]}})", n));
        },
        [=] { return side / "expansions.json"; }};
    places[ProjectFileKind::comment_file] = {
        [=, this](std::size_t n) {
          std::string comment;
          if (!fs::exists(side / "comments" / (card + ".json"))) {
            const Answer made = call("create_inline_comment",
                                     R"({"input":{"cardId":")" + card +
                                         R"(","tag":"note","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})");
            EXPECT_TRUE(made.ok) << made;
          }
          Result<std::vector<records::InlineComment>> listed =
              json::from_text<std::vector<records::InlineComment>>(*platform::testing::read_file(side / "comments" / (card + ".json")));
          comment = listed && !listed->empty() ? listed->front().id : "";
          return call("update_inline_comment", with_payload(R"({"id":")" + comment + R"(","patch":{"body":@}})", n));
        },
        [=] { return side / "comments" / (card + ".json"); }};
    const std::string conversation = new_conversation("Plans");
    places[ProjectFileKind::conversation] = {
        [=, this](std::size_t n) {
          return call("rename_conversation", with_payload(R"({"id":")" + conversation + R"(","title":@})", n));
        },
        [=] { return side / "conversations" / (conversation + ".json"); }};
    // The index holds ids: a conversation made beside the first one and one planted id of n
    // bytes (the one made by an earlier write left out, so that the write adds the same entry).
    const auto listed = std::make_shared<std::vector<std::string>>();
    places[ProjectFileKind::conversation_index] = {
        [=, this](std::size_t) {
          const Answer made = call("create_conversation", R"({"input":{"title":"Listed"}})");
          if (made.ok) listed->push_back(member(made.text, "id"));
          return made;
        },
        [=] { return side / "conversations" / "index.json"; },
        [=](std::size_t n) {
          std::vector<std::string> ids = ai::read_conversation_index(root);
          std::erase_if(ids, [&](const std::string& id) {
            return id.starts_with("a") || std::find(listed->begin(), listed->end(), id) != listed->end();
          });
          ids.push_back(std::string(n, 'a'));
          const Status planted = ai::write_conversation_index(root, ids);
          EXPECT_TRUE(planted) << planted.message().substr(0, 300);
        }};
    // The handbook grows by a line for each fact, after a planted line of n bytes.
    places[ProjectFileKind::memory_facts] = {
        [=, this](std::size_t) { return answer_of(ai::remember_project_fact(*workspace_, "main", "Past tense")); },
        [=] { return side / "memories" / "MEMORY.md"; },
        [=](std::size_t n) { EXPECT_TRUE(ai::write_memory_facts(root, "- " + std::string(n, 'a') + "\n")); }};
    places[ProjectFileKind::memory_summary] = {
        [=, this](std::size_t n) {
          return answer_of(ai::remember_project_fact(*workspace_, "main", "Past tense " + std::to_string(n)));
        },
        [=] { return side / "memories" / "memory_summary.md"; },
        [=](std::size_t n) {
          fs::create_directories(side / "memories");
          std::ofstream(side / "memories" / "memory_summary.md") << std::string(n, 'a');
        },
        /*cut=*/true};
    // The state holds an entry for each conversation examined: the pass (a day from now, when
    // every conversation has been quiet long enough) examines the one made, beside the entries
    // planted for the others and one of n bytes.
    const auto plant_state = [=, this](std::size_t n) {
      records::MemoryState state;
      for (const std::string& id : ai::read_conversation_index(root)) {
        state.extracted[id] = records::ExtractRecord{"skipped_short", "1"};
      }
      (void)new_conversation("Examined");
      state.extracted[std::string(n, 'a')] = records::ExtractRecord{"skipped_short", "1"};
      EXPECT_TRUE(ai::write_memory_state(root, state));
    };
    const auto pass = [=] {
      const std::int64_t tomorrow =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count() +
          24 * 3600 * 1000;
      return answer_of(ai::extract_project_memory(root, nullptr, tomorrow));
    };
    places[ProjectFileKind::memory_state] = {[=](std::size_t) { return pass(); },
                                             [=] { return side / "memories" / "state.json"; }, plant_state};
    // An evidence note heads the conversation's signal messages with its title.
    places[ProjectFileKind::memory_evidence] = {
        [=, this](std::size_t n) {
          const std::string id = new_conversation(std::string(n, 'a'));
          for (int i = 0; i < 2; ++i) {
            const Answer added = call("append_conversation_message",
                                      R"({"conversationId":")" + id + R"(","message":{"role":"user","content":")" +
                                          "Always keep the past tense. " + std::string(300, 'b') + R"("}})");
            EXPECT_TRUE(added.ok) << added;
          }
          return pass();
        },
        [=] { return only_file(side / "memories" / "evidence"); },
        [=](std::size_t) {
          records::MemoryState state;
          for (const std::string& id : ai::read_conversation_index(root)) {
            state.extracted[id] = records::ExtractRecord{"extracted", "1"};
          }
          EXPECT_TRUE(ai::write_memory_state(root, state));
        }};
    places[ProjectFileKind::history_record] = {
        [=, this](std::size_t n) { return call("create_snapshot_tag", with_payload(R"({"name":@})", n)); },
        [=] { return only_file(side / "history" / "tags"); },
        [](std::size_t) {},
        false,
        "is too long (at most 1000 characters)"};
    // An attachment's bytes are written as handed: a mapping that is never touched stands for
    // them, so that a file of the bound takes neither memory nor disk.
    places[ProjectFileKind::attachment] = {
        [=, this](std::size_t n) {
          void* bytes = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
          EXPECT_NE(bytes, MAP_FAILED);
          const Answer stored = answer_of(workspace::store_card_attachment(
              *workspace_, "main", "picture.png", std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), n)));
          ::munmap(bytes, n);
          return stored;
        },
        [=] { return only_file(root / "attachments"); }};
    return places;
  }
};

TEST_F(BoundedWritesTest, EveryKindOfProjectFileIsWrittenOnlyWithinTheBoundItsReaderReads) {
  for (const model::ReadBudget& budget : model::kReadBudgets) {
    SCOPED_TRACE(std::string(budget.name));
    std::string folder_name = "bounded-" + std::string(budget.name);
    std::replace(folder_name.begin(), folder_name.end(), ' ', '-');
    const fs::path root = make_project(folder_name);
    ASSERT_TRUE(open(root).ok);
    std::map<ProjectFileKind, WritePlace> all = places(root);
    const auto place = all.find(budget.kind);
    if (place == all.end()) {
      ADD_FAILURE() << "the kind \"" << budget.name << "\" has no place here where a command writes it";
      workspace_->close_project_session("main");
      continue;
    }
    place->second.prepare(1);
    const Answer small = place->second.write(1);
    std::error_code ec;
    const std::uint64_t beside = fs::file_size(place->second.file(), ec) - 1;  // the file's own text
    if (!small.ok || ec || beside >= budget.max_bytes) {
      ADD_FAILURE() << "a write of one byte: " << small << " " << place->second.file();
      workspace_->close_project_session("main");
      continue;
    }
    const fs::path folder = place->second.file().parent_path();
    const std::size_t n = budget.max_bytes + 1 - beside;
    place->second.prepare(n);
    const auto before = folder_print(folder);

    const Answer past = place->second.write(n);
    if (place->second.cut) {
      EXPECT_TRUE(past.ok) << past;
      EXPECT_LE(fs::file_size(place->second.file()), budget.max_bytes);
    } else {
      EXPECT_FALSE(past.ok);
      const std::string refusal = !place->second.refusal.empty()
                                      ? place->second.refusal
                                      : "would make a file " + platform::too_large_text(budget.max_bytes).substr(3);
      EXPECT_NE(past.text.find(refusal), std::string::npos) << past.text.substr(0, 400);
      EXPECT_EQ(folder_print(folder), before);
    }
    // What was written reads back: the project opens, and its conversations list.
    workspace_->close_project_session("main");
    const Answer reopened = open(root);
    EXPECT_TRUE(reopened.ok) << reopened;
    const Answer listed = call("list_conversations");
    EXPECT_TRUE(listed.ok && listed.text != "[]") << listed;
    workspace_->close_project_session("main");
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
