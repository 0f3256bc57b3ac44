// The files the host reads for the pages: the dialog answers of tests and the images of open
// projects, on real folders with real symbolic links.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "app/host/dialogs.hpp"
#include "app/host/project_files.hpp"
#include "platform/files.hpp"
#include "platform/tests/test_folder.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  Result<std::string> text = platform::testing::read_file(file);
  return text ? *text : "(unreadable)";
}

TEST(DialogAnswers, TakeTheFirstAnswerAndKeepTheRest) {
  const fs::path folder = platform::testing::fresh_test_folder("norvi-dialog-answers");
  const fs::path file = folder / "answers.json";
  ASSERT_TRUE(platform::write_file_atomically(file, R"(["/home/a/Novel", null, "/tmp/x \"q\".png"])"));
  EXPECT_EQ(take_dialog_answer(file), std::optional<std::string>("/home/a/Novel"));
  EXPECT_EQ(read(file), R"([null,"/tmp/x \"q\".png"])");
  EXPECT_EQ(take_dialog_answer(file), std::nullopt);
  EXPECT_EQ(take_dialog_answer(file), std::optional<std::string>("/tmp/x \"q\".png"));
  EXPECT_EQ(read(file), "[]");
  EXPECT_EQ(take_dialog_answer(file), std::nullopt);
  EXPECT_EQ(read(file), "[]");

  // Whatever is not an array of answers answers null and is left as it is.
  for (const char* text : {"", "not json", R"({"a":1})", R"("/home/a")"}) {
    ASSERT_TRUE(platform::write_file_atomically(file, text));
    EXPECT_EQ(take_dialog_answer(file), std::nullopt) << text;
    EXPECT_EQ(read(file), text);
  }
  // An answer of another kind counts as cancelled and is used up.
  ASSERT_TRUE(platform::write_file_atomically(file, R"([7, "/next"])"));
  EXPECT_EQ(take_dialog_answer(file), std::nullopt);
  EXPECT_EQ(take_dialog_answer(file), std::optional<std::string>("/next"));
  EXPECT_EQ(take_dialog_answer(folder / "missing.json"), std::nullopt);
  fs::remove_all(folder);
}

// The request path of an absolute path, each segment encoded as the page encodes it.
std::string request_for(const fs::path& path) {
  std::string out(kProjectFilesPrefix);
  bool first = true;
  for (const auto& part : path.relative_path()) {
    if (!first) out += "/";
    first = false;
    for (unsigned char c : part.string()) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        out += static_cast<char>(c);
      } else {
        static const char* hex = "0123456789ABCDEF";
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  return out;
}

TEST(ProjectFiles, OnlyRegularFilesWhoseRealPathIsInsideAnOpenRoot) {
  const fs::path base = fs::canonical(platform::testing::fresh_test_folder("norvi-project-files"));
  const fs::path root = base / "My Novel #1";
  const fs::path outside = base / "elsewhere";
  fs::create_directories(root / "attachments");
  fs::create_directories(outside);
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "cover é.png", "png"));
  ASSERT_TRUE(platform::write_file_atomically(outside / "secret.png", "png"));
  fs::create_symlink(outside / "secret.png", root / "attachments" / "link.png");
  fs::create_symlink(outside, root / "attachments" / "out");
  fs::create_symlink(root / "attachments" / "cover é.png", root / "attachments" / "inner.png");
  // A root reached through a link is compared by its real path.
  fs::create_symlink(root, base / "linked root");
  const std::vector<fs::path> roots{root};

  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "cover é.png"), roots),
            root / "attachments" / "cover é.png");
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "inner.png"), roots),
            root / "attachments" / "cover é.png");
  EXPECT_EQ(project_file_path(request_for(base / "linked root" / "attachments" / "cover é.png"), roots),
            root / "attachments" / "cover é.png");

  const std::string refused[] = {
      request_for(outside / "secret.png"),
      request_for(root / "attachments" / "link.png"),
      request_for(root / "attachments" / "out" / "secret.png"),
      request_for(root / "attachments"),
      request_for(root / "attachments" / "missing.png"),
      request_for(root) + "/attachments/../../elsewhere/secret.png",
      request_for(root) + "/attachments/%2E%2E/%2E%2E/elsewhere/secret.png",
      request_for(root) + "/attachments//cover%20%C3%A9.png",
      request_for(root) + "/attachments/.%2Fcover%20%C3%A9.png",
      request_for(root) + "/attachments%2Fcover%20%C3%A9.png",
      request_for(root) + "/attachments/cover%20%C3%A9.png%00.txt",
      std::string(kProjectFilesPrefix),
      "/assets/index.js",
  };
  for (const std::string& request : refused) EXPECT_EQ(project_file_path(request, roots), std::nullopt) << request;
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "cover é.png"), {}), std::nullopt);
  // A root whose name is a prefix of another folder's does not admit that folder.
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "cover é.png"), {base / "My Novel"}), std::nullopt);
  fs::remove_all(base);
}

// A card refers to a picture under the composed form of its name while the folder holds it
// decomposed, as a Mac names the files it copies, or the other way round: the picture is shown.
// A link so named is still refused.
TEST(ProjectFiles, APictureIsFoundUnderEitherFormOfItsName) {
  const fs::path base = fs::canonical(platform::testing::fresh_test_folder("norvi-project-forms"));
  const fs::path root = base / "Novel";
  fs::create_directories(root / "attachments");
  fs::create_directories(base / "elsewhere");
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "Cafe\xcc\x81.png", "png"));
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "Sm\u00f8rrebr\u00f8d.png", "png"));
  ASSERT_TRUE(platform::write_file_atomically(base / "elsewhere" / "secret.png", "png"));
  fs::create_symlink(base / "elsewhere" / "secret.png", root / "attachments" / "Nai\u0308ve.png");
  const std::vector<fs::path> roots{root};
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "Caf\xc3\xa9.png"), roots),
            root / "attachments" / "Cafe\xcc\x81.png");
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "Cafe\xcc\x81.png"), roots),
            root / "attachments" / "Cafe\xcc\x81.png");
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "Sm\u00f8rrebr\u00f8d.png"), roots),
            root / "attachments" / "Sm\u00f8rrebr\u00f8d.png");
  EXPECT_EQ(project_file_path(request_for(root / "attachments" / "Na\u00efve.png"), roots), std::nullopt);
  fs::remove_all(base);
}

}  // namespace
}  // namespace norvi::app
