#pragma once

// A file of the window's project that the program could not read and went on without, as the
// window's notice shows it (list_unread_files).

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.hpp"

namespace norvi::records {

struct UnreadProjectFile {
  std::string path;    // relative to the project folder, with "/" between its parts
  std::string kind;    // the kind's name ("conversation", "history record")
  std::string reason;  // what the reader said of it
  friend bool operator==(const UnreadProjectFile&, const UnreadProjectFile&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::UnreadProjectFile> {
  using R = records::UnreadProjectFile;
  static constexpr std::string_view name = "UnreadProjectFile";
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("kind", &R::kind),
      field("reason", &R::reason),
  };
};

}  // namespace norvi::json
