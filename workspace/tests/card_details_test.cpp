// The project's fields and a card's field values, formatting and face style, its image and the
// project's attachments, through the real workspace, store and history.

#include <sys/stat.h>

#include "workspace/attachment_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/field_ops.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Remembers what it was asked to open.
class RecordingOpener final : public platform::FileOpener {
 public:
  // Only records the path and answers with success, so no real application starts during a test.
  // Paths keep the order of the calls, which lets a test compare the whole list.
  Status open_with_default_application(const fs::path& file) override {
    opened.push_back(file);
    return {};
  }
  std::vector<fs::path> opened;
};

// Each test starts with a fresh project "Novel" open in window "main", holding the card "Chapter".
// No project is open in a window named "other", so tests use that name to reach the answer for a
// window without a project.
class CardDetailsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    root_ = create("Novel");
    const model::Project project = project_of("main");
    EXPECT_EQ(outcome(workspace::create_card(*workspace_, "main", project.boards.front().id,
                                              project.boards.front().columns.front().id, "Chapter")),
              "ok");
    // Takes the first card as the one just created, so the fixture relies on a new project listing
    // no card before it.
    card_ = project_of("main").cards.front().id;
    workspace_->attach_file_opener(opener_);
  }

  // Reads the saved project rather than the open session, so an assertion on the card also proves
  // that the change was saved. The lookup is dereferenced unchecked: card_ must still be in the
  // project.
  model::Card card() { return *on_disk(root_).card_by_id(card_); }
  std::vector<model::FieldSchema> fields() { return on_disk(root_).fields; }
  // A view of the text, not a copy, so the text must outlive the call that takes the bytes. The
  // length comes from the view, so an empty string gives an empty span and no terminator is
  // included.
  static std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  fs::path attachments() const { return root_ / "attachments"; }

  // Whether the last change made an undo step: undo once and compare.
  bool undo_step_since(const WorkspaceState& earlier) {
    // Taken before the undo, because the session moves with it and the last comparison needs the
    // state the change left.
    const WorkspaceState now = workspace_->session_for_window("main");
    // With nothing to undo, the change cannot have made a step.
    if (!history_of("main").can_undo) return false;
    EXPECT_EQ(outcome(workspace_->undo_project("main")), "ok");
    // If the change made no step, the undo takes back some older one and the project ends up
    // before the earlier state, so this comparison fails.
    const bool back = open_state(workspace_->session_for_window("main")).project() == open_state(earlier).project();
    // Puts the undone step back whatever the comparison said, so the caller can go on checking the
    // state its change left.
    EXPECT_EQ(outcome(workspace_->redo_project("main")), "ok");
    // Landing on the earlier project is not enough: the change must also have moved the project
    // away from it. Otherwise a step that altered nothing would count.
    return back && open_state(now).project() != open_state(earlier).project();
  }

  fs::path root_;
  std::string card_;
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
};

TEST_F(CardDetailsTest, CreatingFieldsDerivesUniqueKeys) {
  struct Case {
    std::string label;
    model::FieldKind kind;
    std::string answer, key, shown;
  };
  // The rows share one project, so their order matters: the second and third "Mood" become mood2
  // and mood3 only because mood is taken. Keys are lowercased and keep ASCII letters and digits,
  // so "Café 2" gives caf2, and "!!!", which leaves nothing, falls back to field. Labels are
  // trimmed but may repeat. The last row has both a blank name and an unsupported kind, and shows
  // that the name is checked first.
  const std::vector<Case> cases = {
      {"  Mood  ", model::FieldKind::text(), "ok", "mood", "Mood"},
      {"Mood", model::FieldKind::flag(), "ok", "mood2", "Mood"},
      {"Mood", model::FieldKind::list(), "ok", "mood3", "Mood"},
      {"Story date", model::FieldKind::text(), "ok", "storydate", "Story date"},
      {"!!!", model::FieldKind::text(), "ok", "field", "!!!"},
      {"Caf\u00e9 2", model::FieldKind::text(), "ok", "caf2", "Caf\u00e9 2"},
      {"Count", model::FieldKind::number(), "only Text, Flag, and List fields are supported", "", ""},
      {"Choice", model::FieldKind::select({"a"}), "only Text, Flag, and List fields are supported", "", ""},
      {"  ", model::FieldKind::number(), "field name is required", "", ""},
  };
  std::vector<std::string> keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", c.label, c.kind)), c.answer);
    // A refused row adds no field, so the last field would still be that of an earlier row.
    if (c.answer != "ok") continue;
    EXPECT_EQ(fields().back().key, c.key);
    EXPECT_EQ(fields().back().label, c.shown);
    EXPECT_EQ(fields().back().kind, c.kind);
  }
  // Six of the nine rows are accepted; the three refused ones must leave nothing behind.
  EXPECT_EQ(fields().size(), 6u);
}

TEST_F(CardDetailsTest, RenamingAFieldKeepsEveryCardsValue) {
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Mood", model::FieldKind::text())), "ok");
  const model::Project project = project_of("main");
  ASSERT_EQ(outcome(workspace::create_card(*workspace_, "main", project.boards.front().id,
                                            project.boards.front().columns.front().id, "Second")),
            "ok");
  // Each card gets a value made from its own title, "Chapter mood" and "Second mood", so a value
  // lost or moved to the other card would show.
  for (const model::Card& each : project_of("main").cards) {
    ASSERT_EQ(
        outcome(workspace::update_card_field(*workspace_, "main", each.id, "mood", std::string(each.title + " mood"))),
        "ok");
  }
  // A blank name is refused before the field is looked up, so this call reports the name although
  // the field is missing as well.
  EXPECT_EQ(outcome(workspace::rename_project_field(*workspace_, "main", "missing", "   ")), "field name is required");
  EXPECT_EQ(outcome(workspace::rename_project_field(*workspace_, "main", "missing", "Feeling")), "field not found");
  ASSERT_EQ(outcome(workspace::rename_project_field(*workspace_, "main", "mood", " Feeling ")), "ok");

  const model::Project saved = on_disk(root_);
  // Renaming changes the label alone. Card values are filed under the key, so a key that followed
  // the label would cut every card off from its value.
  EXPECT_EQ(saved.fields.front().key, "mood");
  EXPECT_EQ(saved.fields.front().label, "Feeling");
  for (const model::Card& each : saved.cards) {
    EXPECT_EQ(each.fields.at("mood"), model::FieldValue(std::string(each.title + " mood")));
  }
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(on_disk(root_).fields.front().label, "Mood");
}

TEST_F(CardDetailsTest, FieldValuesMustFitTheFieldsKind) {
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Note", model::FieldKind::text())), "ok");
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Done", model::FieldKind::flag())), "ok");
  // create_project_field refuses number and select fields, so these two are put into the project
  // directly.
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.fields.push_back({"size", "Size", model::FieldKind::number()});
              project.fields.push_back({"pick", "Pick", model::FieldKind::select({"yes", "no"})});
              return {};
            }, ChangeOptions::recorded("Add fields"))),
            "ok");
  using V = model::FieldValue;
  struct Case {
    std::string card, field;
    V value;
    std::string answer;
  };
  // The rows with two faults fix the order of the checks: the field first, then the kind of the
  // value, then the card. A select field takes any text, so "maybe" is stored although the options
  // are yes and no.
  const std::vector<Case> cases = {
      {card_, "note", V(3.0), "field value does not match field kind"},
      {card_, "size", V(std::string("3")), "field value does not match field kind"},
      {card_, "done", V(std::vector<std::string>{"a"}), "field value does not match field kind"},
      {"missing", "unknown", V(true), "field not found"},
      {"missing", "done", V(std::string("x")), "field value does not match field kind"},
      {"missing", "done", V(true), "card not found"},
      {card_, "pick", V(std::string("maybe")), "ok"},
      {card_, "size", V(3.0), "ok"},
      {card_, "done", V(true), "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + "/" + c.card);
    EXPECT_EQ(outcome(workspace::update_card_field(*workspace_, "main", c.card, c.field, c.value)), c.answer);
  }
  // The note field is absent because its only value was refused, and the earlier refused values
  // for size and done left no trace.
  EXPECT_EQ(card().fields, (model::CardFields{{"done", true}, {"pick", std::string("maybe")}, {"size", 3.0}}));

  // The same value again saves nothing.
  const int saves = log_->saves();
  ASSERT_EQ(outcome(workspace::update_card_field(*workspace_, "main", card_, "done", V(true))), "ok");
  EXPECT_EQ(log_->saves(), saves);
}

TEST_F(CardDetailsTest, FormattingAndFaceStyle) {
  EXPECT_EQ(outcome(workspace::update_card_formatting(*workspace_, "main", "missing", model::CardFormatting::Normal)),
            "card not found");
  // A new card already has Normal formatting, so setting it again must succeed without adding a
  // step.
  WorkspaceState earlier = workspace_->session_for_window("main");
  ASSERT_EQ(outcome(workspace::update_card_formatting(*workspace_, "main", card_, model::CardFormatting::Normal)),
            "ok");
  EXPECT_FALSE(undo_step_since(earlier)) << "an unchanged formatting made a step";
  ASSERT_EQ(outcome(workspace::update_card_formatting(*workspace_, "main", card_, model::CardFormatting::Screenplay)),
            "ok");
  EXPECT_TRUE(undo_step_since(earlier));
  EXPECT_EQ(card().formatting, model::CardFormatting::Screenplay);

  struct Case {
    std::optional<std::string> color, gradient;
    std::optional<std::string> stored_color, stored_gradient;
  };
  // Each row starts from what the row before it stored. Both values are replaced together, so one
  // that is not given is cleared, and a colour of spaces counts as not given.
  const std::vector<Case> cases = {
      {"  rose ", "dawn", "rose", "dawn"},
      {"teal", std::nullopt, "teal", std::nullopt},  // naming only a colour clears the gradient
      {"   ", "sea", std::nullopt, "sea"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(outcome(workspace::update_card_face_style(*workspace_, "main", card_, c.color, c.gradient)), "ok");
    EXPECT_EQ(card().face_color_id, c.stored_color);
    EXPECT_EQ(card().face_gradient_id, c.stored_gradient);
  }
  // The last row cleared both values, so the style is set again before the padded call. Trimming
  // has to come before the comparison, or " rose" would differ from "rose" and make a step.
  ASSERT_EQ(outcome(workspace::update_card_face_style(*workspace_, "main", card_, "rose", "dawn")), "ok");
  earlier = workspace_->session_for_window("main");
  ASSERT_EQ(outcome(workspace::update_card_face_style(*workspace_, "main", card_, " rose", "dawn  ")), "ok");
  EXPECT_FALSE(undo_step_since(earlier)) << "the same face style padded with spaces made a step";
}

TEST_F(CardDetailsTest, CardImagesAreNamedAfterTheCardAndTheirType) {
  // The file type is checked before the window, so the .tif name gets the image answer even though
  // no project is open there. The .png name passes that check and reaches the next.
  EXPECT_EQ(outcome(workspace::set_card_image(*workspace_, "other", "x", "scan.tif", bytes_of("t"))),
            "Card images must be image files (png, jpg, gif, webp, svg, bmp, avif)");
  EXPECT_EQ(outcome(workspace::set_card_image(*workspace_, "other", "x", "a.png", bytes_of("t"))),
            "no project is open in this window");
  EXPECT_EQ(outcome(workspace::set_card_image(*workspace_, "main", "missing", "a.png", bytes_of("t"))),
            "card not found");
  struct Case {
    std::string name, extension;
  };
  // Only the extension of the given name survives: it is lowercased, jpeg becomes jpg, and a name
  // without one counts as png. Folders in the name, with either kind of slash, are dropped.
  const std::vector<Case> cases = {
      {"photo.JPEG", "jpg"}, {"noextension", "png"}, {"trailing.", "png"},
      {"C:\\Users\\me\\Pictures\\pic.gif", "gif"}, {"../../up/over.webp", "webp"}, {"", "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(outcome(workspace::set_card_image(*workspace_, "main", card_, c.name, bytes_of(c.name))), "ok");
    const std::string stored = "card-" + card_ + "." + c.extension;
    EXPECT_EQ(card().card_image, "attachments/" + stored);
    EXPECT_EQ(read_text(attachments() / stored), c.name);
  }
  // Six images leave four files. The three png rows write to the same name, while an image of
  // another type leaves the card's earlier files in place.
  EXPECT_EQ(names_in(attachments()), (std::vector<std::string>{"card-" + card_ + ".gif", "card-" + card_ + ".jpg",
                                                               "card-" + card_ + ".png", "card-" + card_ + ".webp"}));
  EXPECT_EQ(names_in(root_ / "up"), std::vector<std::string>{});
}

TEST_F(CardDetailsTest, ANewImageOfTheSameTypeReplacesTheBytesWithoutAStep) {
  ASSERT_EQ(outcome(workspace::set_card_image(*workspace_, "main", card_, "a.png", bytes_of("first"))), "ok");
  const WorkspaceState earlier = workspace_->session_for_window("main");
  // The stored name depends on the card and the type, not on "b.png", so the card's reference
  // stays the same and only the bytes change.
  ASSERT_EQ(outcome(workspace::set_card_image(*workspace_, "main", card_, "b.png", bytes_of("second"))), "ok");
  EXPECT_EQ(read_text(attachments() / ("card-" + card_ + ".png")), "second");
  EXPECT_FALSE(undo_step_since(earlier));

  ASSERT_EQ(outcome(workspace::clear_card_image(*workspace_, "main", card_)), "ok");
  EXPECT_EQ(card().card_image, std::nullopt);
  // Clearing drops the card's reference and keeps the file.
  EXPECT_TRUE(fs::exists(attachments() / ("card-" + card_ + ".png")));
  const WorkspaceState cleared = workspace_->session_for_window("main");
  ASSERT_EQ(outcome(workspace::clear_card_image(*workspace_, "main", card_)), "ok");
  EXPECT_FALSE(undo_step_since(cleared));
  EXPECT_EQ(outcome(workspace::clear_card_image(*workspace_, "main", "missing")), "card not found");
}

TEST_F(CardDetailsTest, AttachmentsNeverReplaceAFile) {
  struct Case {
    std::string given, stored;
  };
  // The rows fill one folder in turn, so the numbers depend on their order. The number goes before
  // the last extension, giving archive.tar-2.gz. An empty name becomes file, and ".." then becomes
  // file-2 because file is taken. Characters such as : ? < > | * and the tab each become one
  // underscore.
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf"},       {"report.pdf", "report-2.pdf"},
      {"report.pdf", "report-3.pdf"},     {"archive.tar.gz", "archive.tar.gz"},
      {"archive.tar.gz", "archive.tar-2.gz"}, {"README", "README"},
      {"README", "README-2"},             {"", "file"},
      // Windows drops the dot that ends a name, so the name is stored without it.
      {"notes.", "notes"},                {"notes.", "notes-2"},
      {"..", "file-2"},                   {"../../escape.txt", "escape.txt"},
      {"C:\\docs\\plan.doc", "plan.doc"}, {"a:b?<c>|*\".txt", "a_b__c____.txt"},
      {"tab\there", "tab_here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    WorkspaceResult<std::string> stored =
        workspace::store_card_attachment(*workspace_, "main", c.given, bytes_of(c.given));
    ASSERT_EQ(outcome(stored), "ok");
    EXPECT_EQ(*stored, "attachments/" + c.stored);
    EXPECT_EQ(read_text(attachments() / c.stored), c.given);
  }
  // Followed literally from the attachments folder, "../../escape.txt" would land beside the
  // project folder.
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escape.txt"));
  // Nothing but the stored files: no staging file is left behind.
  EXPECT_EQ(names_in(attachments()).size(), cases.size());
}

TEST_F(CardDetailsTest, StoringAnAttachmentIsAnUndoStepUnlessAGroupIsOpen) {
  ASSERT_EQ(outcome(workspace::store_card_attachment(*workspace_, "main", "one.txt", bytes_of("1"))), "ok");
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // Undo reaches the stored file itself, not just the project's data, and redo has to bring its
  // content back.
  EXPECT_FALSE(fs::exists(attachments() / "one.txt"));
  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_EQ(read_text(attachments() / "one.txt"), "1");

  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Import")), "ok");
  ASSERT_EQ(outcome(workspace::store_card_attachment(*workspace_, "main", "two.txt", bytes_of("2"))), "ok");
  ASSERT_EQ(outcome(workspace_->end_project_history_group("main")), "ok");
  // The step belongs to the group, so one undo removes two.txt and leaves one.txt, which was
  // stored in an earlier step.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_FALSE(fs::exists(attachments() / "two.txt"));
  EXPECT_TRUE(fs::exists(attachments() / "one.txt"));
  EXPECT_EQ(outcome(workspace::store_card_attachment(*workspace_, "other", "x", bytes_of("x"))),
            "no project is open in this window");
}

// A card refers to the file under the composed form of its name while the folder holds it
// decomposed, as a Mac names the files it copies: it opens.
TEST_F(CardDetailsTest, AnAttachmentOpensUnderEitherFormOfItsName) {
  // The folder's name spells the last letter as e plus a combining accent and the request uses the
  // single character, so the two names differ byte for byte.
  write_text(attachments() / "Cafe\u0301.pdf", "%PDF");
  ASSERT_EQ(outcome(workspace::open_attachment_externally(*workspace_, "main", "attachments/Caf\u00e9.pdf")), "ok");
  // The opener must get the name the folder really holds, since the requested spelling may not
  // exist on disk.
  EXPECT_THAT(opener_->opened, ElementsAre(root_ / "attachments/Cafe\u0301.pdf"));
}

TEST_F(CardDetailsTest, OpeningAnAttachment) {
  write_text(attachments() / "notes.pdf", "%PDF");
  write_text(attachments() / "sub" / "photo.jpg", "jpg");
  // A backslash is accepted as a separator and reaches the opener as a normal path.
  ASSERT_EQ(outcome(workspace::open_attachment_externally(*workspace_, "main", "attachments\\notes.pdf")), "ok");
  ASSERT_EQ(outcome(workspace::open_attachment_externally(*workspace_, "main", "attachments/sub/photo.jpg")), "ok");
  EXPECT_THAT(opener_->opened, ElementsAre(root_ / "attachments/notes.pdf", root_ / "attachments/sub/photo.jpg"));

  write_text(attachments() / "run.sh", "echo");
  write_text(attachments() / "app.desktop", "[Desktop Entry]");
  write_text(attachments() / "script", "#!/bin/sh\necho");
  // The literal is split because E is a hex digit and would otherwise be read as part of the
  // escape.
  write_text(attachments() / "tool", "\x7f" "ELF");
  ::chmod((attachments() / "tool").c_str(), 0755);
  write_text(root_ / "secret.txt", "s");
  fs::create_symlink(root_ / "secret.txt", attachments() / "link.txt");
  struct Case {
    std::string path, answer;
  };
  // The prefix must match exactly, including case, and a path containing ".." is refused even when
  // it leads to an existing file, as secret.txt does. Programs are recognised by more than their
  // extension: script and tool have none.
  const std::vector<Case> cases = {
      {"Attachments/notes.pdf", "path must be under attachments/"},
      {"/attachments/notes.pdf", "path must be under attachments/"},
      {"attachments/../notes.pdf", "path must be under attachments/"},
      {"attachments/sub/../../secret.txt", "path must be under attachments/"},
      {"attachments/missing.pdf", "attachments/missing.pdf is not a file"},
      {"attachments/sub", "attachments/sub is not a file"},
      {"attachments/run.sh", "attachments/run.sh can run a program and is not opened"},
      {"attachments/app.desktop", "attachments/app.desktop can run a program and is not opened"},
      {"attachments/script", "attachments/script can run a program and is not opened"},
      {"attachments/tool", "attachments/tool can run a program and is not opened"},
      {"attachments/link.txt", (attachments() / "link.txt").string() + " lies outside the project folder"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(workspace::open_attachment_externally(*workspace_, "main", c.path)), c.answer);
  // Still the two files opened at the start, so no refused path reached the opener.
  EXPECT_EQ(opener_->opened.size(), 2u);
  EXPECT_EQ(outcome(workspace::open_attachment_externally(*workspace_, "other", "attachments/notes.pdf")),
            "no project is open in this window");
}

// An "attachments" folder that is a link to a folder outside the project is never written or
// deleted through, whichever operation reaches it.
TEST_F(CardDetailsTest, AnAttachmentsFolderLinkingOutOfTheProjectIsRefused) {
  const fs::path outside = base_ / "outside";
  fs::create_directories(outside);
  write_text(outside / "cover.png", "someone else's file");
  // The cover is set directly in the project, so no image is stored and the attachments name stays
  // free for the link created below.
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.cover_image = "attachments/cover.png";
              return {};
            }, ChangeOptions::aligned())),
            "ok");
  fs::create_directory_symlink(outside, attachments());
  const std::string refusal = attachments().string() + " lies outside the project folder";

  // Clearing the cover still succeeds, but the file behind the link must survive it.
  EXPECT_EQ(outcome(workspace::clear_project_cover(*workspace_, "main")), "ok");
  EXPECT_EQ(read_text(outside / "cover.png"), "someone else's file");
  EXPECT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "new.png", bytes_of("x"))), refusal);
  EXPECT_EQ(outcome(workspace::set_card_image(*workspace_, "main", card_, "a.png", bytes_of("x"))), refusal);
  EXPECT_EQ(outcome(workspace::store_card_attachment(*workspace_, "main", "a.txt", bytes_of("x"))), refusal);
  // The refused calls must not have written anything through the link, under a final name or a
  // temporary one.
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"cover.png"});
  // A refused image must not leave the card referring to a file that was never stored.
  EXPECT_EQ(card().card_image, std::nullopt);
}

}  // namespace
}  // namespace norvi::workspace
