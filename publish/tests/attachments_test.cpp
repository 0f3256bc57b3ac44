#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/tests/test_folder.hpp"
#include "publish/attachments.hpp"

namespace norvi::publish {
namespace {

namespace fs = std::filesystem;

// A card refers to its pictures and the project to its cover under the composed form of their
// names while the folder holds them decomposed, as a Mac names the files it copies, or the
// other way round: the manuscript carries them.
TEST(Attachments, APictureIsReadUnderEitherFormOfItsName) {
  const fs::path root = platform::testing::fresh_test_folder("norvi-publish-forms");
  fs::create_directories(root / "attachments");
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "Cafe\xcc\x81.png", "decomposed"));
  ASSERT_TRUE(platform::write_file_atomically(root / "attachments" / "Cr\xc3\xa8me.jpg", "composed"));
  EXPECT_EQ(read_attachment(root.string(), "attachments/Caf\xc3\xa9.png").bytes, "decomposed");
  EXPECT_EQ(read_attachment(root.string(), "Caf\xc3\xa9.png").bytes, "decomposed");
  EXPECT_EQ(read_attachment(root.string(), "attachments/Cre\xcc\x80me.jpg").bytes, "composed");
  EXPECT_EQ(read_attachment(root.string(), "attachments/caf\xc3\xa9.png").bytes, std::nullopt);
  const std::optional<PublishCover> cover = read_publish_cover(root.string(), "attachments/Caf\xc3\xa9.png");
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(cover->bytes, "decomposed");
  fs::remove_all(root);
}

}  // namespace
}  // namespace norvi::publish
