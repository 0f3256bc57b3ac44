#pragma once

// The host's updater as the pages use it: a check keeps the offer it found, a download keeps
// the verified package of that offer, an install puts it in place of the program folder, and a
// restart ends the program and starts the installed one. The work runs off the main thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/config/app_config.hpp"
#include "app/services/updater.hpp"
#include "ipc/invoke.hpp"
#include "ipc/task_pool.hpp"

namespace norvi::app {

class HostUpdates {
 public:
  // `program` is the running program's file, as it was at start.
  HostUpdates(UpdaterSettings settings, std::string running_version, std::filesystem::path program,
              ipc::TaskPool& tasks);

  // Answers null, or {version, currentVersion, notes}.
  void check(std::string target, ipc::Responder responder);
  void download(ipc::Responder responder);
  void install(ipc::Responder responder);

  const std::filesystem::path& program() const { return program_; }

 private:
  UpdaterSettings settings_;
  std::string running_version_;
  std::filesystem::path program_;
  ipc::TaskPool& tasks_;

  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
  std::optional<std::string> package_;
};

}  // namespace norvi::app
