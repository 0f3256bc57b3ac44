// A published file that cannot be written is named in the failure, whatever its format.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish {
namespace {

namespace fs = std::filesystem;
using testing::card_entry;
using testing::render_context;

// Publishes one card in each format to a path whose parent folder does not exist, and expects a
// failure that names the path and creates nothing. The name in each pair serves as file extension,
// test name and printed parameter.
struct Format {
  const char* name;
  PublishFormat format;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

class UnwritableTarget : public ::testing::TestWithParam<Format> {
 protected:
  testing::TempFolder folder_;
};

TEST_P(UnwritableTarget, FailsNamingTheFileAndLeavesNothing) {
  const fs::path target = folder_ / ("missing/book." + std::string(GetParam().name));
  auto written = publish_manuscript_file(target.string(), GetParam().format, {card_entry("A", "x")}, render_context());
  ASSERT_FALSE(written.ok());
  const std::string named = "cannot access " + target.string() + ": ";
  EXPECT_EQ(written.message().substr(0, named.size()), named) << written.message();
  // The reason after the colon differs by system, so only its presence is checked.
  EXPECT_GT(written.message().size(), named.size());
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

INSTANTIATE_TEST_SUITE_P(Formats, UnwritableTarget,
                         ::testing::Values(Format{"html", PublishFormat::html}, Format{"pdf", PublishFormat::pdf},
                                           Format{"epub", PublishFormat::epub}, Format{"docx", PublishFormat::docx}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvi::publish
