/*
 * Builds small folder trees under the temporary directory and checks which folder
 * find_resource_folder picks for a program folder inside them. A row of the table gets a tree of
 * its own, is searched once and has the tree removed again, so no row sees another's folders.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/config/resource_folder.hpp"

namespace {

namespace fs = std::filesystem;
using norvi::app::find_resource_folder;

struct ResourceLayout {
  const char* what;
  const char* program_folder;           // relative to a fresh temporary folder
  std::vector<const char*> folders;     // made below it
  std::vector<const char*> files;       // made below it, empty
  const char* expected;                 // relative, or nullptr for none
};

// The rows expecting nullptr mark the limits of the search: "usr/lib/other" must not lead to
// "usr/share/norvi/resources", and a regular file named "resources" does not count as the folder.
const ResourceLayout kResourceLayouts[] = {
    {"a program folder of its own", "app", {"app/resources/tutorial"}, {}, "app/resources"},
    {"the Debian package's layout", "usr/lib/norvi", {"usr/lib/norvi", "usr/share/norvi/resources/tutorial"}, {},
     "usr/share/norvi/resources"},
    {"the program folder's own resources first", "usr/lib/norvi",
     {"usr/lib/norvi/resources", "usr/share/norvi/resources"}, {}, "usr/lib/norvi/resources"},
    {"a folder named norvi outside a lib folder", "opt/norvi", {"opt/norvi", "share/norvi/resources"}, {}, nullptr},
    {"a lib folder of another program", "usr/lib/other", {"usr/lib/other", "usr/share/norvi/resources"}, {}, nullptr},
    {"a file named resources", "app", {"app"}, {"app/resources"}, nullptr},
    {"the package's resources as a file", "usr/lib/norvi", {"usr/lib/norvi", "usr/share/norvi"},
     {"usr/share/norvi/resources"}, nullptr},
    {"nothing installed", "usr/lib/norvi", {"usr/lib/norvi"}, {}, nullptr},
};

TEST(ResourceFolder, FoundWhereEachLayoutPutsIt) {
  for (const ResourceLayout& layout : kResourceLayouts) {
    // mkdtemp overwrites the six X's in place, so the string has to be writable and afterwards
    // holds the name of the folder that was made.
    std::string pattern = (fs::temp_directory_path() / "norvi-resources-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    for (const char* folder : layout.folders) fs::create_directories(root / folder);
    for (const char* file : layout.files) std::ofstream(root / file).put('x');
    const auto found = find_resource_folder(root / layout.program_folder);
    if (layout.expected == nullptr) {
      EXPECT_FALSE(found.has_value()) << layout.what << ": " << found.value_or("").string();
    } else {
      // value_or turns a missing result into an ordinary mismatch, so the row is reported and its
      // tree is still removed.
      EXPECT_EQ(found.value_or(""), root / layout.expected) << layout.what;
    }
    fs::remove_all(root);
  }
}

}  // namespace
