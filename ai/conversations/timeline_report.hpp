#pragma once

// The conversation of a timeline board: found among the project's conversations (the indexed
// ones first, then conversation files the index does not list), or created with one assistant
// message that reports the board's chronology issues and carries them as an attachment.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/timeline.hpp"
#include "core/records/conversation.hpp"

namespace norvi::ai {

// "The Timeline chronology looks consistent. ..." or "I found <n> chronology issue(s) ...".
std::string timeline_report_sentence(std::size_t issue_count);

// A blank board id is refused with "timeline board id is required"; otherwise the id is used
// as given. A conversation that exists is answered unchanged (its id added to the index when
// only its file named it); nothing is posted into it.
Result<records::StoredConversation> post_timeline_issue_report(const std::filesystem::path& root,
                                                               std::string_view board_id,
                                                               const std::vector<model::TimelineIssue>& issues);

}  // namespace norvi::ai
