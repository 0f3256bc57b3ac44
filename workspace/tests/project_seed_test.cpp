/*
 * Runs the tutorial seeding code against real files below a temporary directory that every test
 * creates afresh and deletes. Most tests build a seed with make_seed, copy or seed it, then
 * compare paths from tree_of and bytes from read_file with what should have arrived. Seeding takes
 * its loader as an argument, so load_manifest_and_cards can read a finished copy back, and a
 * loader that refuses can show what a late failure leaves on disk. The test of the shipped seed
 * also needs NORVI_SOURCE_DIR in the environment.
 */
#include "workspace/project_seed.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/json/value.hpp"

namespace norvi::workspace {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using model::Card;
using model::Project;
using model::ProjectLoader;
using model::ProjectOpenError;
namespace open_error = model::open_error;

// Binary mode keeps line endings as they are, so comparisons see exact bytes. A file that cannot
// be opened reads as an empty string, without an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, std::string_view content) {
  // An output stream does not create folders, so the parents must exist first; callers may then
  // write files in any order.
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the next read.
  std::ofstream(path, std::ios::binary) << content;
}

// Every path below the folder, relative to it, links included.
std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> paths;
  // The iterator does not descend into linked folders by default, so such a link counts as one
  // entry. fs::relative resolves links, so cards/linked in the sample seed is listed by its
  // target, ../outside.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  // Directory order is unspecified. Sorting by bytes makes exact list comparisons possible and
  // puts cards/Scene.md before cards/history.md.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Stands in for the project store: reads the manifest's id and name and counts card files
// framed by front-matter fences.
std::variant<Project, ProjectOpenError> load_manifest_and_cards(const fs::path& folder) {
  if (!has_project_manifest(folder)) {
    return ProjectOpenError{open_error::NotAProject{folder}};
  }
  const fs::path manifest = folder / ".norvi" / "project.json";
  Result<json::Value> value = json::parse_json_value(read_file(manifest));
  if (!value) return ProjectOpenError{open_error::Invalid{"a Norvi manifest", manifest, value.message()}};
  Project project;
  // Neither lookup is checked, so a manifest that reaches this point must hold both keys.
  project.id = value->find("projectId")->as_string();
  project.name = value->find("name")->as_string();
  for (const auto& entry : fs::directory_iterator(folder / "cards")) {
    std::string text = read_file(entry.path());
    // The second search needs a newline before the dashes, so the opening fence cannot match
    // itself and a closing one is required. A README holding "read me" fails here, which means a
    // copy that kept it would not load.
    if (!text.starts_with("---\n") || text.find("\n---\n") == std::string::npos) {
      return ProjectOpenError{open_error::Invalid{"a card file", entry.path(), "no fences"}};
    }
    // Blank cards are enough, because the tests look only at how many there are.
    project.cards.push_back(Card{});
  }
  return project;
}

class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norvi-model-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and root_ may
    // take the name only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A small seed with the bookkeeping a copy must leave out.
  fs::path make_seed() {
    fs::path seed = root_ / "seed";
    // The keys are unsorted and zeta is not read by the loader, so a rewritten manifest shows both
    // the sorting and whether extra members survive.
    write_file(seed / ".norvi" / "project.json",
               "{\"schemaVersion\":6,\"projectId\":\"p1\",\"name\":\"Seed\",\"zeta\":{\"b\":1,\"a\":2.5}}");
    write_file(seed / ".norvi" / "history" / "ops.json", "{}");
    write_file(seed / ".norvi" / "comments" / "c.json", "{}");
    write_file(seed / ".norvi" / "search.sqlite", "db");
    write_file(seed / ".norvi" / "ui-session.json", "{}");
    write_file(seed / ".norvi" / "word-count.json", "{}");
    write_file(seed / ".norvi" / "fields.json", "{\"fields\": []}\n");
    write_file(seed / "cards" / "README.md", "read me");
    // This card shares its name with the .norvi/history folder but must still be copied, so
    // leaving out by bare name would be too broad.
    write_file(seed / "cards" / "history.md", "---\nid: h\ntitle: history\nfields: {}\n---\n");
    write_file(seed / "cards" / "Scene.md", "---\nid: s\ntitle: Scene\nfields: {}\n---\n\nBody\n");
    write_file(seed / ".gitignore", "*");
    write_file(root_ / "outside" / "secret.txt", "not part of the seed");
    fs::create_directory_symlink(root_ / "outside", seed / "cards" / "linked");
    // The link ends in .md like a real card, so only its being a link tells it apart.
    fs::create_symlink(root_ / "outside" / "secret.txt", seed / "cards" / "secret.md");
    return seed;
  }

  fs::path root_;
};

TEST_F(ProjectFolder, SuggestsAFreeTutorialFolderName) {
  EXPECT_EQ(suggest_tutorial_folder_name(root_), "Getting Started Tutorial");
  fs::create_directory(root_ / "Getting Started Tutorial");
  write_file(root_ / "Getting Started Tutorial 2", "a file counts as taken");
  // The plain name is taken by a folder and number 2 by a file, so the search moves on to 3. A
  // check for folders alone would have answered 2.
  EXPECT_EQ(suggest_tutorial_folder_name(root_), "Getting Started Tutorial 3");
}

TEST_F(ProjectFolder, CopyLeavesOutBookkeepingAndLinks) {
  fs::path seed = make_seed();
  // The parent folder "nested" does not exist yet, so the copy has to create it as well.
  fs::path copy = root_ / "nested" / "copy";
  ASSERT_TRUE(copy_tutorial_seed(seed, copy).ok());
  EXPECT_THAT(tree_of(copy), ElementsAre(".norvi", ".norvi/fields.json", ".norvi/project.json",
                                         "cards", "cards/Scene.md", "cards/history.md"));
  EXPECT_EQ(read_file(copy / "cards" / "Scene.md"), read_file(seed / "cards" / "Scene.md"));
}

TEST_F(ProjectFolder, CopyReportsAnUnreadableSource) {
  Status status = copy_project_tree(root_ / "missing", root_ / "to");
  // Only the prefix is compared, since the text after the colon depends on the system error.
  EXPECT_THAT(status.message(), ::testing::StartsWith("read " + (root_ / "missing").string() + ": "));
}

TEST_F(ProjectFolder, SeedingNamesAndOpensTheCopy) {
  fs::path seed = make_seed();
  fs::path target = root_ / "Mine";
  Result<Project> project = seed_tutorial_project(seed, target, "My \"Tour\"", load_manifest_and_cards);
  ASSERT_TRUE(project.ok()) << project.message();
  EXPECT_EQ(project->name, "My \"Tour\"");
  // Scene.md and history.md are counted; the README and both links did not come along.
  EXPECT_EQ(project->cards.size(), 2u);
  // The exact text fixes sorted keys at each level, two-space indentation, escaped quotes and a
  // final newline, while 2.5 and 1 keep their number forms.
  EXPECT_EQ(read_file(target / ".norvi" / "project.json"),
            "{\n"
            "  \"name\": \"My \\\"Tour\\\"\",\n"
            "  \"projectId\": \"p1\",\n"
            "  \"schemaVersion\": 6,\n"
            "  \"zeta\": {\n"
            "    \"a\": 2.5,\n"
            "    \"b\": 1\n"
            "  }\n"
            "}\n");
  EXPECT_THAT(tree_of(root_), ::testing::Not(::testing::Contains(::testing::HasSubstr("seeding"))));
  EXPECT_EQ(read_file(seed / ".norvi" / "project.json").find("Mine"), std::string::npos);
}

TEST_F(ProjectFolder, SeedingRefusesAnExistingTargetBeforeCopying) {
  fs::path seed = make_seed();
  fs::path target = root_ / "Taken";
  fs::create_directory(target);
  Result<Project> project = seed_tutorial_project(seed, target, "x", load_manifest_and_cards);
  EXPECT_EQ(project.message(), target.string() + " already exists");
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(ProjectFolder, SeedingNeverWritesIntoTheSeed) {
  fs::path seed = make_seed();
  // The snapshot holds paths, not contents, so the comparison at the end notices added or removed
  // entries.
  const std::vector<std::string> before = tree_of(seed);
  Result<Project> project =
      seed_tutorial_project(seed, seed / "cards" / "copy", "x", load_manifest_and_cards);
  EXPECT_THAT(project.message(), ::testing::HasSubstr("is inside the tutorial seed"));
  EXPECT_EQ(tree_of(seed), before);
}

TEST_F(ProjectFolder, SeedingRefusesASeedWithoutManifestFile) {
  fs::path seed = root_ / "seed";
  fs::create_directories(seed / ".norvi" / "project.json");  // a folder, not a file
  EXPECT_FALSE(has_project_manifest(seed));
  Result<Project> project = seed_tutorial_project(seed, root_ / "t", "x", load_manifest_and_cards);
  EXPECT_EQ(project.message(),
            "tutorial seed is not a Norvi project (missing .norvi/project.json): " + seed.string());
  EXPECT_FALSE(fs::exists(root_ / "t"));
}

TEST_F(ProjectFolder, AFailedSeedingLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string manifest;
    ProjectLoader loader;
    std::string error_start;
  };
  // Ignores the folder's content, so the last case fails in the loading step although its manifest
  // parses.
  auto refuse = [](const fs::path& folder) -> std::variant<Project, ProjectOpenError> {
    return ProjectOpenError{open_error::Access{folder / "boards", "Permission denied"}};
  };
  const Case cases[] = {
      {"unparsable manifest", "{\"name\": ", load_manifest_and_cards, "parse "},
      {"manifest not an object", "[1, 2]", load_manifest_and_cards, "parse "},
      {"load fails", "{\"projectId\": \"p\", \"name\": \"n\"}", refuse, "cannot access "},
  };
  for (const Case& c : cases) {
    // Each case has its own parent folder, so the listing at the end cannot pick up entries from
    // an earlier case.
    fs::path seed = root_ / c.name / "seed";
    write_file(seed / ".norvi" / "project.json", c.manifest);
    Result<Project> project = seed_tutorial_project(seed, root_ / c.name / "target", "x", c.loader);
    ASSERT_FALSE(project.ok()) << c.name;
    EXPECT_THAT(project.message(), ::testing::StartsWith(c.error_start)) << project.message();
    EXPECT_THAT(tree_of(root_ / c.name), ::testing::Each(::testing::StartsWith("seed"))) << c.name;
  }
}

TEST_F(ProjectFolder, TheShippedSeedIsAProject) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path resources = fs::path(source) / "resources";
  // The last argument makes setenv replace a value that is already set, so the lookup below must
  // answer this folder.
  ASSERT_EQ(::setenv("NORVI_RESOURCES_DIR", resources.c_str(), 1), 0);
  EXPECT_EQ(default_resource_dir(), resources);
  fs::path seed = tutorial_seed_path(default_resource_dir());
  EXPECT_EQ(seed, resources / "tutorial");

  Result<Project> project =
      seed_tutorial_project(seed, root_ / "Getting Started Tutorial", "Tour", load_manifest_and_cards);
  ASSERT_TRUE(project.ok()) << project.message();
  EXPECT_EQ(project->name, "Tour");
  // A lower bound leaves room for further cards in the shipped tutorial.
  EXPECT_GE(project->cards.size(), 3u);
  EXPECT_TRUE(fs::is_regular_file(root_ / "Getting Started Tutorial" / "boards" / "Getting Started Tutorial.json"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "Getting Started Tutorial" / ".norvi" / "fields.json"));
  ::unsetenv("NORVI_RESOURCES_DIR");
}

TEST_F(ProjectFolder, SeedPathFallsBackWithoutAProjectFolder) {
  // The folder exists but has no manifest, so the name alone must not make it a usable seed.
  fs::create_directories(root_ / "res" / "tutorial");
  fs::path fallback = tutorial_seed_path(root_ / "res");
  EXPECT_NE(fallback, root_ / "res" / "tutorial");
  EXPECT_EQ(fallback.filename(), "tutorial");
}

}  // namespace
}  // namespace norvi::workspace
