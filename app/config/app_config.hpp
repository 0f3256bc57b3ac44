#pragma once

#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/assets.hpp"
#include "app/config/window_permissions.hpp"

namespace norvi::app {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  auto operator<=>(const SemanticVersion&) const = default;
};

// "MAJOR.MINOR.PATCH" with plain decimal numbers; none for anything else.
std::optional<SemanticVersion> parse_semantic_version(const std::string& text);

struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A window the host creates at start-up.
struct WindowEntry {
  std::string label;
  std::string page;  // a path inside the embedded assets
  std::string title;
  LogicalSize inner_size;
  LogicalSize minimum_inner_size;
  std::optional<LogicalSize> maximum_inner_size;
  bool centered = false;
  bool created_by_host_at_launch = false;
  bool native_drag_and_drop = false;
  bool decorations = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
  bool javascript = true;
  bool link_preview = true;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // the update manifest, ".../latest.json"
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string windows_install_mode;    // "passive"
};

struct DeepLinkSettings {
  std::vector<std::string> desktop_schemes;
};

struct ApplicationConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowEntry> windows;
  std::optional<std::string> content_security_policy;  // the host adds no such header
  bool freeze_prototype = false;
  std::vector<std::string> asset_protocol_scope;
  std::string frontend_dist;
  std::string dev_url;
  std::vector<std::string> bundle_icons;
  DeepLinkSettings deep_link;
  UpdaterSettings updater;

  // The extension settings as the JSON object {"deep-link": ..., "updater": ...}.
  std::string plugin_settings_json() const;
};

struct PackageInformation {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string short_name;
};

struct WindowIcon {
  std::vector<unsigned char> rgba;
  int width = 0;
  int height = 0;
};

// The record the host is driven by, built once per process before the first window opens.
struct ApplicationContext {
  ApplicationConfiguration configuration;
  PackageInformation package;
  std::optional<WindowIcon> default_window_icon;  // filled in by the host, which can load images
  const AssetTable* assets = nullptr;
  // Which host operations the pages of which windows may use.
  const ShellAccessList* permissions = &shell_access_list();
};

inline constexpr const char* kProductName = "Norvi";
inline constexpr const char* kVersion = "2026.1.12";
inline constexpr const char* kIdentifier = "com.norviworks.desktop";
inline constexpr const char* kMissingMainWindow = "norvi: missing main window config";

// Builds the context around the given asset table.
std::unique_ptr<ApplicationContext> generate_context(const AssetTable& assets);

}  // namespace norvi::app
