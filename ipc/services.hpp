#pragma once

#include <memory>
#include <string>

#include "ai/story_jobs/job_control.hpp"
#include "core/records/app_preferences.hpp"
#include "ipc/answer_caches.hpp"
#include "ipc/event_gate.hpp"

namespace norvi::workspace {
class Workspace;
}
namespace norvi::store {
class ProjectStore;
}
namespace norvi::history {
class ProjectHistoryStore;
}
namespace norvi::ai {
class AiConfigState;
class AiToolState;
class AiOAuthState;
class ChatRunRegistry;
}

namespace norvi::ipc {

class PreferencesStore;
class RecentsStore;
class Diagnostics;
class TabReopeningGate;

// The product name and the build's version text, answered by `app_info`.
using AppInfo = records::AppInfo;

class AppInfoProvider {
 public:
  virtual ~AppInfoProvider() = default;
  virtual AppInfo app_identity() const = 0;
};

// The application's services, built once at start-up and handed to every command. The record
// is never changed once the host runs; each member guards its own state. The workspace, the
// record and the history share one store and one history object. A member left empty makes
// the commands that need it answer "state not managed for field `<member>` ...".
struct Services {
  std::shared_ptr<const AppInfoProvider> identity = nullptr;
  std::shared_ptr<workspace::Workspace> workspace = nullptr;
  std::shared_ptr<store::ProjectStore> store = nullptr;
  // The history browser: the history store the workspace records with.
  std::shared_ptr<history::ProjectHistoryStore> history = nullptr;
  std::shared_ptr<PreferencesStore> preferences = nullptr;
  std::shared_ptr<RecentsStore> recents = nullptr;
  std::shared_ptr<Diagnostics> diagnostics = nullptr;
  // Whether a start reopens a project's stored tabs.
  std::shared_ptr<TabReopeningGate> tab_reopening = nullptr;
  // The AI providers: their list, credentials and the HTTP client of every AI request.
  std::shared_ptr<ai::AiConfigState> ai_config = nullptr;
  // Pending AI proposals, their waiting tool steps and the chat runs approved for all edits.
  std::shared_ptr<ai::AiToolState> ai_tools = nullptr;
  // The browser sign-ins started and not yet completed, and the cloud service's address.
  std::shared_ptr<ai::AiOAuthState> ai_sign_in = nullptr;
  // The controls of the three story-job kinds, one each, shared with every running job of the kind.
  std::shared_ptr<ai::AiJobControl> story_analysis_jobs = std::make_shared<ai::AiJobControl>();
  std::shared_ptr<ai::AiJobControl> outline_jobs = std::make_shared<ai::AiJobControl>();
  std::shared_ptr<ai::AiJobControl> timeline_jobs = std::make_shared<ai::AiJobControl>();
  // Events of work running on threads of its own pass through here; the host closes it before
  // it goes.
  std::shared_ptr<EventGate> background_events = std::make_shared<EventGate>();
  // The assistant's chat runs, one at a time per window.
  std::shared_ptr<ai::ChatRunRegistry> ai_chats = nullptr;
  // The caches every command answer is written through (ipc/answer_caches.hpp).
  std::shared_ptr<AnswerCaches> answers = std::make_shared<AnswerCaches>();
};

}  // namespace norvi::ipc
