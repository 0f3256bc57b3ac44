#pragma once

#include <memory>
#include <string>

#include "core/records/app_preferences.hpp"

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
class ChatRunRegistry;
}

namespace norvi::ipc {

class PreferencesStore;
class RecentsStore;
class Diagnostics;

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
  // The AI providers: their list, credentials and the HTTP client of every AI request.
  std::shared_ptr<ai::AiConfigState> ai_config = nullptr;
  // Pending AI proposals, their waiting tool steps and the chat runs approved for all edits.
  std::shared_ptr<ai::AiToolState> ai_tools = nullptr;
  // The assistant's chat runs, one at a time per window.
  std::shared_ptr<ai::ChatRunRegistry> ai_chats = nullptr;
};

}  // namespace norvi::ipc
