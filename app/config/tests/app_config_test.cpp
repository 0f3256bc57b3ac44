/*
 * Checks the start-up context from generate_context and the version parser against fixed expected
 * values. Three tests each build their own context and read its window, package and extension
 * settings; the last runs a table of texts through parse_semantic_version. A new product version
 * has to be entered here twice, as text and as parsed numbers.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "app/config/app_config.hpp"

namespace {

using namespace norvi::app;

TEST(ApplicationContext, HoldsTheMainWindowEntry) {
  // The context keeps the address of this table, which the last check compares, so the table is a
  // named local that outlives the context.
  const AssetTable assets{};
  const auto context = generate_context(assets);
  const ApplicationConfiguration& config = context->configuration;
  EXPECT_EQ(config.product_name, "Norvi");
  EXPECT_EQ(config.version, "2026.1.12");
  EXPECT_EQ(config.identifier, "com.norviworks.desktop");
  // An ASSERT, because the next line must not index an empty list.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowEntry& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Norvi");
  EXPECT_EQ(main.inner_size, (LogicalSize{1280, 820}));
  EXPECT_EQ(main.minimum_inner_size, (LogicalSize{900, 600}));
  EXPECT_FALSE(main.maximum_inner_size.has_value());
  EXPECT_FALSE(main.decorations);
  EXPECT_FALSE(main.created_by_host_at_launch);
  EXPECT_FALSE(main.native_drag_and_drop);
  EXPECT_FALSE(main.zoom_hotkeys);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_FALSE(config.content_security_policy.has_value());
  EXPECT_EQ(config.asset_protocol_scope, std::vector<std::string>{"**/*"});
  EXPECT_EQ(context->assets, &assets);
}

TEST(ApplicationContext, PackageInformationAndVersion) {
  const auto context = generate_context(AssetTable{});
  EXPECT_EQ(context->package.name, "Norvi");
  EXPECT_EQ(context->package.version, (SemanticVersion{2026, 1, 12}));
  // The space after \x94 also ends that escape; a hex digit there, such as the d of "desktop",
  // would be read as part of it.
  EXPECT_EQ(context->package.description, "Norvi \xE2\x80\x94 desktop writing software for authors");
  EXPECT_EQ(context->package.short_name, "norvi-desktop");
  EXPECT_EQ(context->package.authors, "");
}

TEST(ApplicationContext, ExtensionSettings) {
  const auto context = generate_context(AssetTable{});
  const ApplicationConfiguration& config = context->configuration;
  const std::string& endpoint = config.updater.endpoints.at(0);
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_EQ(endpoint.substr(endpoint.size() - 12), "/latest.json");
  // Compared as exact text, so member order and the absence of spaces count too.
  EXPECT_EQ(config.plugin_settings_json(),
            R"({"deep-link":{"desktop":{"schemes":["norvi"]}},"updater":{"endpoints":[")" + endpoint +
                R"("],"pubkey":")" + config.updater.pubkey + R"(","windows":{"installMode":"passive"}}})");

  // The key is the Base64 text of a two-line minisign public-key file.
  const std::string& key = config.updater.pubkey;
  // Base64 turns 4 characters into 3 bytes, so 152 characters give 152 / 4 * 3 = 114 bytes, the
  // length used below.
  ASSERT_EQ(key.size(), 152u);
  unsigned char decoded[152];
  const int length = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(key.data()), 152);
  ASSERT_GT(length, 0);
  const std::string file(reinterpret_cast<char*>(decoded), 114);
  EXPECT_EQ(file.rfind("untrusted comment: ", 0), 0u);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
}

TEST(SemanticVersion, Parsing) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> expected;
  };
  // The rejected texts cover wrong part counts, a leading zero, stray characters and a number
  // above 4294967295, the largest 32-bit unsigned value.
  const Case cases[] = {
      {"2026.1.12", SemanticVersion{2026, 1, 12}},
      {"0.0.0", SemanticVersion{0, 0, 0}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.02.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"99999999999.0.0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_semantic_version(c.text), c.expected) << c.text;
}

}  // namespace
