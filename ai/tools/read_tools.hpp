#pragma once

// The thirteen read-only tools: they look at a snapshot of the window's project, its search
// index, the stored chat conversation, the window's screen context and the project memory, and
// never change anything. Each answers a JSON value for the model or a failure text.

#include <string_view>

#include "ai/tools/catalogue.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

inline constexpr std::size_t kNumberedBodyLimit = 24000;
inline constexpr std::size_t kExcerptLimit = 1200;
inline constexpr std::size_t kExcerptsBudget = 8000;
inline constexpr std::uint64_t kMaxExcerpts = 8;

Result<json::Value> run_read_tool(workspace::Workspace& workspace, std::string_view window, AiTool tool,
                                  const json::Value& arguments, const json::Value& context);

// The outline of one section node and its subtree.
json::Value board_outline_json(const model::SectionNode& node, std::size_t index);
json::Value list_boards_json(const std::vector<model::Board>& boards);
// The body with each line prefixed "<n>|", cut to 24,000 bytes at a line boundary.
json::Value numbered_card_body_json(std::string_view id, std::string_view title, std::string_view body);

}  // namespace norvi::ai
