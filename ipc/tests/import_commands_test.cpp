/*
 * Runs the import commands on files made under base_ and checks their answers, the files they
 * write and the events they send. A preview answers a plan as JSON and an apply command takes a
 * plan back in its arguments, so the tests splice the answered text, or the fixed kPlan, into the
 * next call. The pictures of a previewed .docx wait in staged files of the cache, which the plan
 * names by token, while kPlan carries its picture inline. Previewing a single file also depends on
 * the paths held by the desktop host, which ChoosingHost lets a test fill.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/base/base64.hpp"
#include "core/json/read.hpp"
#include "core/json/value.hpp"
#include "import/importer.hpp"
#include "import/staged_assets.hpp"
#include "import/tests/docx_fixture.hpp"
#include "ipc/import_commands.hpp"
#include "ipc/tests/command_harness.hpp"
#include "ipc/tests/fake_desktop.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One board with one column and two cards, which is where the expected "importedCards":2 comes
// from. The second card links to attachments/a.png, the file name of the one asset. The raw
// strings need the json delimiter because that link, at the end of its JSON text, contains a
// parenthesis followed by a quote, which would end a plain raw string.
constexpr std::string_view kPlan =
    R"json({"source":"docx","title":"Draft","boards":[{"name":"Story","columns":[{"name":"Story","cards":[)json"
    R"json({"title":"One","body":"first"},{"title":"Two","body":"![](attachments/a.png)"}]}]}],)json"
    R"json("skipped":[{"path":"x.docx","reason":"broken"}],"assets":[{"fileName":"a.png","contentBase64":"UE5H"}]})json";

// Puts the ok flag in front of the text, so that one comparison checks both.
std::string outcome(const Answer& answer) { return (answer.ok ? "ok: " : "error: ") + answer.text; }

// A desktop host whose dialogs the test answers by naming the chosen paths.
class ChoosingHost : public FakeAppHandle, public DesktopHost {
 public:
  const platform::FontCatalog& fonts() const override { return fonts_; }
  platform::LinkOpener& links() override { return links_; }
  std::optional<fs::path> local_data_folder() const override { return std::nullopt; }
  // Answers at once, before returning, that no path was picked. Tests add paths to `chosen`
  // directly instead.
  void ask_file_dialog(const std::string&, const FileDialogRequest&,
                       std::function<void(std::optional<std::string>)> answer) override {
    answer(std::nullopt);
  }
  ChosenFiles& chosen_files() override { return chosen; }
  // Public, so that a test can add a path between two calls of the same command.
  ChosenFiles chosen;

 private:
  NoFonts fonts_;
  NoLinks links_;
};

class ImportCommandsTest : public CommandTest {
 protected:
  Answer preview(const std::string& args) { return call("preview_import_new_project", args); }
};

TEST_F(ImportCommandsTest, PreviewsReadWithoutWritingAndNameTheSourceOnFailure) {
  const fs::path file = base_ / "Book.docx";
  import::testing::write_docx(file, import::testing::paragraph("Chapter", "Heading1") + import::testing::paragraph("text") +
                                        import::testing::paragraph("Again", "Heading1"));
  // Without docxSplit the whole document becomes one card, titled after the file name without its
  // extension, with the headings kept as Markdown. The split that would suit the document is only
  // suggested in the answer, not applied.
  Answer whole = preview(R"({"path":")" + file.string() + R"(","source":"docx"})");
  ASSERT_TRUE(whole.ok) << whole;
  EXPECT_THAT(whole.text, HasSubstr(R"("cards":[{"title":"Book","body":"# Chapter\n\ntext\n\n# Again")"));
  EXPECT_THAT(whole.text, HasSubstr(R"("suggestedDocxSplit":"heading1")"));
  // Split at the first heading level, the heading becomes the card's title and leaves the body,
  // which is now just "text".
  Answer split = preview(R"({"path":")" + file.string() + R"(","source":"docx","docxSplit":"heading1"})");
  ASSERT_TRUE(split.ok) << split;
  EXPECT_THAT(split.text, HasSubstr(R"({"title":"Chapter","body":"text")"));
  // Two previews have run by now, and neither has sent an event to a window.
  EXPECT_TRUE(app_.events().empty());

  const fs::path missing = base_ / "gone.docx";
  // A null docxSplit is accepted like an absent one, so the failure is the missing file's, with
  // its full path and the system's message.
  Answer failed = preview(R"({"path":")" + missing.string() + R"(","source":"docx","docxSplit":null})");
  EXPECT_EQ(outcome(failed), "error: cannot import " + missing.string() + ": No such file or directory (os error 2)");
  // The source names are matched by case: "Docx" is refused as an argument, before the path "x"
  // matters.
  EXPECT_THAT(preview(R"({"path":"x","source":"Docx"})").text, StartsWith("invalid args `source` for command"));
}

TEST_F(ImportCommandsTest, APreviewWithPicturesAnswersThePlanAsItIsWrittenAndReadBack) {
  const fs::path file = base_ / "Pictures.docx";
  std::string body;
  // The first and the third paragraph show the same picture, so that storing it only once can be
  // checked below.
  for (const char* id : {"rId1", "rId2", "rId1"}) body += "<w:p>" + import::testing::picture(id) + "</w:p>";
  import::testing::write_docx(file, import::testing::paragraph("Chapter", "Heading1") + body,
                              {{"word/_rels/document.xml.rels",
                                import::testing::relationships_xml({{"rId1", "media/a.png"}, {"rId2", "media/b.png"}})},
                               {"word/media/a.png", std::string(3000, 'a')},
                               {"word/media/b.png", "\x89PNG\r\n"}});
  // The importer is called directly, with the same split as the command, to have a plan with the
  // pictures inline against which the answered one can be compared.
  auto read = import::ProjectImporter().read_import_plan(file, records::ImportSourceKind::Docx,
                                                         records::DocxSplitOption::Heading1);
  ASSERT_TRUE(read) << read.message();
  ASSERT_EQ(read->assets.size(), 2u);  // the picture shown twice is stored once
  Answer answered = preview(R"({"path":")" + file.string() + R"(","source":"docx","docxSplit":"heading1"})");
  ASSERT_TRUE(answered.ok) << answered;
  // The pictures stay in staged files of the cache; the plan names them, the rest is the read.
  Result<records::ImportPlan> plan = json::from_text<records::ImportPlan>(answered.text);
  ASSERT_TRUE(plan) << plan.message();
  const fs::path staged = import::staged_assets_folder(base_ / "cache");
  // The loop below uses one index for both lists, so their sizes must agree first.
  ASSERT_EQ(plan->assets.size(), read->assets.size());
  for (std::size_t i = 0; i < plan->assets.size(); ++i) {
    const records::ImportAsset& asset = plan->assets[i];
    ASSERT_TRUE(asset.staged) << asset.file_name;
    // An asset has either a token or its content here, not both: the bytes are found in the staged
    // file.
    EXPECT_TRUE(asset.content_base64.empty());
    EXPECT_EQ(asset.file_name, read->assets[i].file_name);
    EXPECT_EQ(platform::testing::read_file(staged / *asset.staged).value(),
              base::base64_decode(read->assets[i].content_base64).value());
  }
  // The assets differ by design, a token on one side and base64 on the other, and were compared
  // one by one above. With both lists emptied, all the rest of the two plans must be equal.
  records::ImportPlan rest = *plan;
  rest.assets.clear();
  read->assets.clear();
  EXPECT_EQ(rest, *read);

  // A plan naming anything but a staged picture is refused before anything is written.
  for (const std::string& token : {std::string("../../Pictures.docx"), std::string("staged-") + std::string(21, 'a')}) {
    records::ImportPlan forged = *plan;
    // Only the first asset is changed; the other still names its staged picture. One token is a
    // path that climbs out of the folder, the other starts with "staged-" but belongs to no staged
    // file.
    forged.assets[0].staged = token;
    const std::string args = R"({"parent":")" + base_.string() + R"(","name":"Forged","plan":)" + json::to_compact(forged) + "}";
    EXPECT_FALSE(call("apply_import_new_project", args).ok) << token;
    EXPECT_FALSE(fs::exists(base_ / "Forged")) << token;
  }
  // Applied, the pictures are the project's attachments; the staged files stay, so that the same
  // plan applied again makes its project with the pictures too.
  for (const std::string project : {"With Pictures", "With Pictures Again"}) {
    // The plan is passed on exactly as the preview answered it, not written again from the parsed
    // record.
    const std::string args = R"({"parent":")" + base_.string() + R"(","name":")" + project + R"(","plan":)" + answered.text + "}";
    // Each project is applied from its own window, "window-13" and "window-19" by the lengths of
    // the two names, so neither call comes from a window that already shows a project.
    Answer made = call("apply_import_new_project", args, "window-" + std::to_string(project.size()));
    ASSERT_TRUE(made.ok) << project << ": " << made;
    for (const records::ImportAsset& asset : plan->assets) {
      // Reading the staged file here, after the apply, also shows that applying did not move or
      // remove it.
      EXPECT_EQ(platform::testing::read_file(base_ / project / "attachments" / asset.file_name).value(),
                platform::testing::read_file(staged / *asset.staged).value())
          << project << ": " << asset.file_name;
    }
  }
  // Once a later preview has removed them (they are a day old), the plan is refused with a message
  // that says why, and names no file of the cache.
  for (const records::ImportAsset& asset : plan->assets) fs::remove(staged / *asset.staged);
  const std::string late = R"({"parent":")" + base_.string() + R"(","name":"Too Late","plan":)" + answered.text + "}";
  EXPECT_EQ(outcome(call("apply_import_new_project", late, "window-late")),
            "error: " + std::string(import::kStagedPictureGone));
  // The missing pictures are noticed early enough that no project folder is left behind.
  EXPECT_FALSE(fs::exists(base_ / "Too Late"));
  // Without pictures the plan is answered the same way.
  const fs::path plain = base_ / "Plain.docx";
  import::testing::write_docx(plain, import::testing::paragraph("text"));
  Answer without = preview(R"({"path":")" + plain.string() + R"(","source":"docx"})");
  ASSERT_TRUE(without.ok) << without;
  EXPECT_THAT(without.text, ::testing::EndsWith(R"("assets":[]})"));
}

TEST_F(ImportCommandsTest, PreviewingAFileReadsOnlyWhatTheAuthorChose) {
  const fs::path file = base_ / "Notes.md";
  std::ofstream(file) << "a note";
  const std::string args = R"({"path":")" + file.string() + R"(","source":"ulysses"})";
  // The file exists and the arguments are valid. The refusal is only because nobody chose this
  // path.
  EXPECT_EQ(outcome(call("preview_import_file", args)), std::string("error: ") + kImportSourceNotChosen);

  ChoosingHost host;
  // The context is rebuilt around the test's own host and keeps a pointer to it, so the host must
  // live through the calls below.
  context_ = std::make_unique<CommandContext>(CommandContext{*services_, app_, tasks_, &host});
  // Having a host is not enough: its list of chosen files is still empty.
  EXPECT_EQ(outcome(call("preview_import_file", args)), std::string("error: ") + kImportSourceNotChosen);
  // The path is added with the same spelling that the arguments carry, since chosen paths are
  // compared as they are written. The spelling with "/./" below leads to the same file and is
  // still refused.
  host.chosen.add(file.string());
  EXPECT_THAT(call("preview_import_file", args).text, HasSubstr(R"("body":"a note")"));
  // Another spelling of the chosen path is another path.
  EXPECT_EQ(outcome(call("preview_import_file", R"({"path":")" + (base_ / "." / "Notes.md").string() +
                                                    R"(","source":"ulysses"})")),
            std::string("error: ") + kImportSourceNotChosen);
}

TEST_F(ImportCommandsTest, ApplyingToTheOpenProjectRefreshesTheOtherWindows) {
  EXPECT_EQ(outcome(call("apply_import_file", R"({"plan":)" + std::string(kPlan) + "}")),
            "error: no project is open in this window");
  const fs::path root = make_project("Novel");
  ASSERT_TRUE(open(root).ok);
  // With telemetry off there would be no reason to expect a queued event below. The records are
  // cleared next, so that the refreshes counted later are those of the import and not of opening
  // the project.
  preferences_->set_telemetry(true);
  app_.clear_records();
  Answer applied = call("apply_import_file", R"({"plan":)" + std::string(kPlan) + R"(,"board":null})");
  ASSERT_TRUE(applied.ok) << applied;
  EXPECT_THAT(applied.text, HasSubstr(R"("skipped":[{"path":"x.docx","reason":"broken"}],"importedCards":2})"));
  EXPECT_TRUE(fs::exists(root / "attachments" / "a.png"));
  // The calling window gets the result as its answer and is not told to refresh. The check after
  // the loop is needed because the loop would also pass with no events at all.
  for (const SentEvent& event : app_.events_named("workspace-refresh")) EXPECT_NE(event.window, "main");
  EXPECT_FALSE(app_.events_named("workspace-refresh").empty());
  ASSERT_EQ(diagnostics_->queue().size(), 1u);
  EXPECT_EQ(diagnostics_->queue()[0].name, "project_import");
  // The format is the only property sent; titles, paths and counts stay out of the event.
  EXPECT_EQ(json::to_compact_text(json::Value(diagnostics_->queue()[0].props)), R"({"format":"docx"})");
}

TEST_F(ImportCommandsTest, ANewProjectOpensWhereTheCallerHasNoneWithProgressOnTheWay) {
  const std::string args = args_of({{"parent", base_.string()}, {"name", "Imported Book"}});
  // args_of writes its values as JSON strings, but the plan must be an object. So the closing
  // brace is cut off, the plan is added as a further key, and the brace is put back.
  Answer made = call("apply_import_new_project", args.substr(0, args.size() - 1) + R"(,"plan":)" + std::string(kPlan) + "}");
  ASSERT_TRUE(made.ok) << made;
  EXPECT_THAT(made.text, StartsWith(R"({"workspace":{"kind":"project-open")"));
  EXPECT_THAT(made.text, HasSubstr(R"("importedCards":2})"));
  EXPECT_EQ(app_.title_of("main"), "Imported Book \xE2\x80\x94 Norvi");
  std::vector<std::string> steps;
  for (const SentEvent& event : app_.events_named("copy-progress")) steps.push_back(event.payload);
  ASSERT_FALSE(steps.empty());
  // Only the last step is checked, so the steps before it may change in number and wording.
  EXPECT_THAT(steps.back(), HasSubstr(R"("label":"Saving history")"));
  EXPECT_THAT(steps.back(), HasSubstr(R"("done":2)"));
  // The progress window is closed exactly once, after the import has finished.
  ASSERT_EQ(app_.closed().size(), 1u);
  EXPECT_THAT(app_.closed()[0], StartsWith("copy-"));

  const std::string again = R"({"parent":")" + base_.string() + R"(","name":"Imported Book","plan":)" + std::string(kPlan) + "}";
  // The folder now exists, so a second import under the same name is refused, though it comes from
  // another window.
  EXPECT_EQ(outcome(call("apply_import_new_project", again, "board-b1")),
            "error: " + (base_ / "Imported Book").string() + " already exists");
  // From a window that shows a project: a new project window, the caller's own state answered.
  const std::string other = R"({"parent":")" + base_.string() + R"(","name":"Other","plan":)" + std::string(kPlan) + "}";
  app_.clear_records();
  Answer elsewhere = call("apply_import_new_project", other, "main");
  ASSERT_TRUE(elsewhere.ok) << elsewhere;
  // "main" still shows the first import, and its state is what the call answers, although the
  // project just made is "Other".
  EXPECT_THAT(elsewhere.text, HasSubstr(R"("name":"Imported Book")"));
  // The project window is built on a task of its own.
  EXPECT_TRUE(eventually([&] {
    for (const auto& window : app_.created()) {
      if (window.label.starts_with("project-")) return true;
    }
    return false;
  }));
}

}  // namespace
}  // namespace norvi::ipc::testing
