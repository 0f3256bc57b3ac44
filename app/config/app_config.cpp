/*
 * Assembles the application's configuration and package data from build constants, and renders the
 * deep-link and updater settings as JSON for plugins. The version text is stored in the
 * configuration first and then parsed for the package data, so both come from one constant. A
 * version that does not parse stops the construction with an exception.
 */
#include "app/config/app_config.hpp"

#include <charconv>
#include <stdexcept>

#include "app/config/build_settings.hpp"
#include "core/json/writer.hpp"
#include "core/model/window_labels.hpp"

namespace norvi::app {

namespace {

// The JSON below is joined by hand and adds no quotes around values, so each text value must pass
// through here.
std::string json_quote(const std::string& text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

WindowEntry main_window_entry() {
  WindowEntry entry;
  entry.label = std::string(model::window_label::kMain);
  entry.page = "index.html";
  entry.title = kProductName;
  entry.inner_size = {1280, 820};
  entry.minimum_inner_size = {900, 600};
  return entry;
}

}  // namespace

// Takes exactly three numbers joined by dots: "1.2.3" is read, while "1.2", "1.02.3" and
// "1.2.3-beta" give none.
std::optional<SemanticVersion> parse_semantic_version(const std::string& text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (cursor == end || *cursor != '.') return std::nullopt;
      ++cursor;
    }
    // Refuses an empty part, as in "1..3", and guards the reads of the cursor on the next line.
    if (cursor == end || *cursor < '0' || *cursor > '9') return std::nullopt;
    // A lone zero is allowed, a leading one is not: "0.1.0" passes, "01.1.0" fails.
    if (*cursor == '0' && cursor + 1 != end && cursor[1] >= '0' && cursor[1] <= '9') return std::nullopt;
    auto [next, error] = std::from_chars(cursor, end, *parts[i]);
    // A digit is known to be there, so this catches numbers too large for an unsigned.
    if (error != std::errc()) return std::nullopt;
    cursor = next;
  }
  if (cursor != end) return std::nullopt;
  return version;
}

std::string ApplicationConfiguration::plugin_settings_json() const {
  std::string schemes;
  for (const auto& scheme : deep_link.desktop_schemes) {
    // The comma goes before each entry but the first, so an empty list renders as [].
    if (!schemes.empty()) schemes += ",";
    schemes += json_quote(scheme);
  }
  std::string endpoints;
  for (const auto& endpoint : updater.endpoints) {
    if (!endpoints.empty()) endpoints += ",";
    endpoints += json_quote(endpoint);
  }
  return R"({"deep-link":{"desktop":{"schemes":[)" + schemes + R"(]}},"updater":{"endpoints":[)" + endpoints +
         R"(],"pubkey":)" + json_quote(updater.pubkey) + R"(,"windows":{"installMode":)" +
         json_quote(updater.windows_install_mode) + "}}}";
}

std::unique_ptr<ApplicationContext> generate_context(const AssetTable& assets) {
  auto context = std::make_unique<ApplicationContext>();
  ApplicationConfiguration& config = context->configuration;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.windows = {main_window_entry()};
  config.asset_protocol_scope = {"**/*"};
  config.frontend_dist = "../dist";
  config.dev_url = "http://localhost:1430/";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.deep_link.desktop_schemes = {"norvi"};
  config.updater.endpoints = {std::string(kUpdateEndpoint)};
  config.updater.pubkey = kUpdaterPublicKey;
  config.updater.windows_install_mode = "passive";

  const std::optional<SemanticVersion> version = parse_semantic_version(config.version);
  // A logic error, since the text is fixed at build time and no input at run time can cause it.
  if (!version) throw std::logic_error("the build's version text is not a semantic version");
  context->package = PackageInformation{kProductName, *version, "",
                                        "Norvi \xE2\x80\x94 desktop writing software for authors", "norvi-desktop"};
  // The context keeps a pointer, not a copy, so the caller's table must outlive every use of it
  // through the context.
  context->assets = &assets;
  return context;
}

}  // namespace norvi::app
