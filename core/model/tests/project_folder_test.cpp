/*
 * Runs tables of cases through the texts of project-opening errors and through the clean-up and
 * acceptance of image extensions. The tests share no state, so a new behaviour needs just a new
 * row.
 */
#include "core/model/project_folder.hpp"

#include "core/json/value.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace norvi::model {
namespace {

namespace fs = std::filesystem;

TEST(ProjectOpenErrors, Texts) {
  struct Case {
    ProjectOpenError error;
    const char* text;
  };
  const Case cases[] = {
      {{open_error::NotAProject{"C:\\x"}}, "C:\\x is not a Norvi project (no .norvi/project.json)"},
      {{open_error::Access{"/p/boards", "Permission denied"}},
       "cannot access /p/boards: Permission denied"},
      {{open_error::Invalid{"a board file", "/p/boards/a.json", "missing field `id`"}},
       "/p/boards/a.json is not valid a board file: missing field `id`"},
      {{open_error::Migration{"unsupported schema version 9"}}, "unsupported schema version 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(ImageExtensions, NormaliseAndAccept) {
  struct Case {
    const char* given;
    const char* normalized;
    bool card_image;
  };
  // An empty extension counts as "png", and "jpeg" becomes "jpg" after dots, spaces and capitals
  // are dealt with. Normalising refuses nothing: "exe" comes back unchanged and is turned down by
  // is_card_image_extension, which takes the raw text as well.
  const Case cases[] = {
      {".JPEG", "jpg", true}, {" .Png ", "png", true}, {"", "png", true},
      {"tiff", "tiff", false}, {"AVIF", "avif", true}, {"..gif", "gif", true},
      {"svg\u00A0", "svg", true}, {"exe", "exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_image_extension(c.given), c.normalized) << c.given;
    EXPECT_EQ(is_card_image_extension(c.given), c.card_image) << c.given;
  }
}

}  // namespace
}  // namespace norvi::model
