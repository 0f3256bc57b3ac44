#pragma once

// The application the import benchmarks call through the dispatcher: a workspace with its
// store, history and folders in a scratch folder, and services that answer as the host's do.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "history/recorder/project_history_store.hpp"
#include "ipc/invoke.hpp"
#include "ipc/services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "ipc/tests/fake_app_services.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace norvi::bench {

class BenchIdentity : public ipc::AppInfoProvider {
 public:
  ipc::AppInfo app_identity() const override { return {"Norvi", "bench"}; }
};

struct ImportApp {
  explicit ImportApp(const std::filesystem::path& scratch)
      : store(store::make_project_store(std::make_shared<platform::testing::FolderTrash>(scratch / "trash"))),
        history(std::make_shared<history::ProjectHistoryStore>("bench_origin_AAAAAAAA", history::HistoryCaching::on,
                                                               store::history_index_connections(store))),
        workspace(workspace::new_workspace(store, history)),
        diagnostics(std::make_shared<ipc::testing::MemoryDiagnostics>()),
        services{std::make_shared<BenchIdentity>(), workspace, store, history,
                 std::make_shared<ipc::testing::MemoryPreferences>(), std::make_shared<ipc::testing::MemoryRecents>(),
                 diagnostics} {
    workspace->attach_app_folders(std::make_shared<platform::testing::FixedFolders>(
        platform::AppFolders{scratch / "data", scratch / "config", scratch / "cache"}));
    workspace->attach_diagnostics(diagnostics);
  }

  std::shared_ptr<store::ProjectStore> store;
  std::shared_ptr<history::ProjectHistoryStore> history;
  std::shared_ptr<workspace::Workspace> workspace;
  std::shared_ptr<ipc::testing::MemoryDiagnostics> diagnostics;
  ipc::Services services;
  ipc::testing::FakeAppHandle app;
};

// The arguments of `apply_import_new_project` as the page sends them: the plan it was answered
// by the preview (`wire`, as the host's bridge wraps it, given up here) as `plan`.
inline std::string new_project_arguments(const std::filesystem::path& parent, std::string_view name, std::string& wire) {
  std::string arguments = R"({"parent":)" + ipc::quote_json(parent.string()) + R"(,"name":)" +
                          ipc::quote_json(std::string(name)) + R"(,"plan":)";
  const std::string_view prefix = R"({"ok":true,"value":)";
  arguments.append(std::string_view(wire).substr(prefix.size(), wire.size() - prefix.size() - 1));
  arguments += '}';
  std::string().swap(wire);
  return arguments;
}

}  // namespace norvi::bench
