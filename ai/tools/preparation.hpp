#pragma once

// What is said about a change before and after it happens: the check of a call on a snapshot,
// the one-line summary and the split or combine preview shown to the author, and the result
// the model receives once the change is applied.

#include <optional>
#include <string>
#include <vector>

#include "ai/tools/catalogue.hpp"
#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

// The preview of a split or a combine.
struct ProposalDetail {
  std::optional<std::string> before_snippet;
  std::optional<std::string> after_snippet;
  std::optional<std::string> new_title;
  std::vector<std::string> flag_notes;
  friend bool operator==(const ProposalDetail&, const ProposalDetail&) = default;
};

// {"beforeSnippet", "afterSnippet", "newTitle", "flagNotes"} in this order, absent parts left out.
std::string proposal_detail_json_text(const ProposalDetail& detail);

// None when the call may go ahead, else the refusal for the model.
std::optional<std::string> prepare_tool_action(const model::Project& project, AiTool tool,
                                               const json::Value& arguments);
// The change tried on the project, which it may leave changed: none when it can be applied,
// else the refusal for the model, naming the read tool that finds the card or board it missed.
std::optional<std::string> try_tool_action(model::Project& project, AiTool tool, const json::Value& arguments);
// The line the author reads: what changes, naming each card by its title and the board that
// holds it.
std::string proposal_summary(const model::Project& project, AiTool tool, const json::Value& arguments);
std::optional<ProposalDetail> describe_split_or_combine(const std::vector<model::Card>& cards, AiTool tool,
                                                        const json::Value& arguments);
// {"applied": true, "history", "tool"} and, for an applied split, the ids, titles and the
// source's remaining line count. `before` is the project before the change when at hand.
json::Value tool_result_json(AiTool tool, const model::Project* before, const workspace::WorkspaceState& state,
                             const json::Value& arguments);

// The lines of a body: pieces between line feeds, an empty last piece included.
std::size_t body_line_count(std::string_view body);

}  // namespace norvi::ai
