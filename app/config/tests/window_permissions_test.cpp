/*
 * Pins down the two halves of the window access rule: how a label pattern matches a label, and
 * which pairs of operation and label the access list grants. Operation names are written out here,
 * while the labels of the granted cases come from the constants in window_labels.hpp. A label
 * constant that drifts away from the patterns in the list therefore fails in this test.
 */
#include "app/config/window_permissions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/model/window_labels.hpp"

namespace norvi::app {
namespace {

TEST(LabelPatterns, MatchWholeLabelsWithStarsForAnyRun) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  // "abbbc" matches "a*b*c" because the second star can take "bb"; "acb" does not, since no "c"
  // follows its "b". "xcard-abc" and "main2" show that a match has to cover the label from its
  // first character to its last.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"docs", "docs-extra", false},
      {"docs", "doc", false},
      {"card-*", "card-", true},
      {"card-*", "card-abc--2", true},
      {"card-*", "Card-abc", false},
      {"card-*", "xcard-abc", false},
      {"project-*", "project-history", true},
      {"project-*", "project-AbCdEfGhIj", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
}

TEST(ShellAccess, WindowsOfTheSevenPatternsGetTheWholeGrant) {
  const ShellAccessList& list = shell_access_list();
  const std::string_view granted[] = {
      "plugin:window|minimize",    "plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize",
      "plugin:window|close",       "plugin:window|start_dragging",  "plugin:window|set_title",
      "plugin:window|inner_size",  "plugin:window|scale_factor",    "plugin:dialog|open",
      "plugin:dialog|save",        "plugin:event|emit",             "plugin:event|emit_to",
      "plugin:event|listen",       "plugin:process|restart",        "plugin:updater|download_and_install",
      "plugin:notification|notify", "plugin:window-state|filename", "plugin:resources|close",
  };
  namespace names = model::window_label;
  // The bare card prefix is a label of its own here: the star of its pattern may stand for no
  // characters.
  const std::string labels[] = {
      std::string(names::kMain),
      std::string(names::kDocs),
      std::string(names::kProjectHistory),
      std::string(names::kProjectPrefix) + "AbCdEfGhIj",
      std::string(names::kBoardPrefix) + "b1",
      std::string(names::kFilterPrefix) + "allCards",
      std::string(names::kContinuousPrefix) + "b1",
      std::string(names::kCardPrefix),
      std::string(names::kCardPrefix) + "c1--alt",
  };
  for (const std::string& label : labels) {
    for (std::string_view operation : granted) EXPECT_TRUE(list.allows(operation, label)) << operation << " " << label;
  }
}

TEST(ShellAccess, RefusesWhatIsNotGrantedAndWindowsOutsideThePatterns) {
  const ShellAccessList& list = shell_access_list();
  const std::string_view refused[] = {
      "plugin:window|maximize",  "plugin:window|hide",         "plugin:window|set_size",
      "plugin:window|destroy",   "plugin:dialog|message",      "plugin:process|exit",
      "plugin:deep-link|register", "plugin:deep-link|get_current", "plugin:app|exit",
      "plugin:webview|create_webview_window", "plugin:window|minimize ", "plugin:Window|minimize",
      "window|minimize",         "",
  };
  // "main" is a granted label, so a refusal in this loop can only come from the operation. The
  // near misses, a trailing space and a capital "W", show that identifiers are compared exactly.
  for (std::string_view operation : refused) EXPECT_FALSE(list.allows(operation, "main")) << operation;
  const std::string copy_window = std::string(model::window_label::kCopyPrefix) + "AbCdEfGh";
  // The roles are swapped: the operation is a granted one, so the label alone decides.
  for (std::string_view label : {std::string_view(copy_window), std::string_view("Main"), std::string_view("DOCS"),
                                 std::string_view("docs2"), std::string_view(""), std::string_view("settings")}) {
    EXPECT_FALSE(list.allows("plugin:window|minimize", label)) << label;
  }
}

}  // namespace
}  // namespace norvi::app
