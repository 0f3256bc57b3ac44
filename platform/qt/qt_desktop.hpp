#pragma once

// The desktop's services through Qt: the installed font families, the default browser, and
// registering the program as the handler of its URL schemes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.hpp"
#include "platform/links.hpp"

namespace norvi::platform {

// The families of QFontDatabase (a GUI application must exist).
class QtFontCatalog : public FontCatalog {
 public:
  std::vector<std::string> family_names() const override;
};

// QDesktopServices, which starts the desktop's handler of web addresses.
class QtLinkOpener : public LinkOpener {
 public:
  Status open_in_browser(const std::string& address) override;
};

// The file name of the program's scheme-handler desktop entry.
inline constexpr const char* kSchemeHandlerEntry = "norvi-handler.desktop";

// Writes the desktop entry that starts `executable` with links of the schemes into
// `applications` (the user's "applications" data folder; made when missing), rewriting it only
// when it changed, then asks the desktop's tools, where they are installed, to make it the
// default handler. Fails only when the entry cannot be written.
Status register_scheme_handler(const std::filesystem::path& applications, std::string_view product_name,
                               std::string_view executable, const std::vector<std::string>& schemes);

}  // namespace norvi::platform
