#pragma once

// The labels of the program's windows. A label tells the kind of its window: the command
// surface names windows with these forms and the workspace reads them back (which window of a
// folder shows the project).
//
//   "main"                   the first window
//   "project-<10-char id>"   a further project window; "project-history" the history window
//   "card-<card id>"         a card window
//   "board-<board id>"  "filter-<filter id>"  "continuous-<board id>"
//                            each of these four "--<n>" or "--alt" suffixed for a further window
//                            of one id: a card's second, or one of another project sharing ids
//   "docs"                   the documentation window
//   "copy-<8-char id>"       the progress window of a project copy

#include <string_view>

namespace norvi::model::window_label {

inline constexpr std::string_view kMain = "main";
inline constexpr std::string_view kDocs = "docs";
inline constexpr std::string_view kProjectHistory = "project-history";
inline constexpr std::string_view kProjectPrefix = "project-";
inline constexpr std::string_view kCardPrefix = "card-";
inline constexpr std::string_view kBoardPrefix = "board-";
inline constexpr std::string_view kFilterPrefix = "filter-";
inline constexpr std::string_view kContinuousPrefix = "continuous-";
inline constexpr std::string_view kCopyPrefix = "copy-";

}  // namespace norvi::model::window_label
