/*
 * Runs the three update steps as pool tasks, which pass their results on through `offer_` and
 * `package_`. A check stores the offer, a download turns it into a package, and an install uses up
 * both. The two fields are touched only under `mutex_`, and a step whose input is missing rejects
 * its responder.
 */
#include "app/host/updates.hpp"

#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace norvi::app {

HostUpdates::HostUpdates(UpdaterSettings settings, std::string running_version, std::filesystem::path program,
                         ipc::TaskPool& tasks)
    : settings_(updater_settings_from_environment(std::move(settings))),
      running_version_(std::move(running_version)),
      program_(std::move(program)),
      tasks_(tasks) {}

void HostUpdates::check(std::string target, ipc::Responder responder) {
  // The task holds `this`, so the object has to outlive the tasks it has spawned.
  tasks_.spawn([this, target = std::move(target), responder]() mutable {
    Result<std::optional<UpdateOffer>> found = check_for_update(settings_, running_version_, target);
    if (!found) return responder.reject(found.message());
    std::lock_guard lock(mutex_);
    // A successful check replaces the old offer, even with none, and drops the stored package; a
    // failed one has returned above and left both as they were.
    offer_ = *found;
    package_.reset();
    if (!offer_) return responder.resolve("null");
    json::Object answer;
    answer.set("version", json::Value(offer_->version));
    answer.set("currentVersion", json::Value(running_version_));
    answer.set("notes", json::Value(offer_->notes));
    responder.resolve(json::to_compact_text(json::Value(std::move(answer))));
  });
}

void HostUpdates::download(ipc::Responder responder) {
  tasks_.spawn([this, responder]() mutable {
    std::optional<UpdateOffer> offer;
    {
      std::lock_guard lock(mutex_);
      // The offer is copied so that the lock is free during the download.
      offer = offer_;
    }
    if (!offer) return responder.reject("no update has been found to download");
    Result<std::string> package = download_update(*offer, settings_, running_version_);
    if (!package) return responder.reject(package.message());
    std::lock_guard lock(mutex_);
    package_ = std::move(package).value();
    responder.resolve("null");
  });
}

void HostUpdates::install(ipc::Responder responder) {
  tasks_.spawn([this, responder]() mutable {
    std::lock_guard lock(mutex_);
    if (!package_) return responder.reject("no update has been downloaded to install");
    Result<std::filesystem::path> folder = program_folder_of(program_);
    if (!folder) return responder.reject(folder.message());
    if (Status installed = install_update(*package_, *folder, program_.filename().string()); !installed) {
      return responder.reject(installed.message());
    }
    // Cleared only after success: a failed install keeps the package and can be tried again.
    package_.reset();
    offer_.reset();
    responder.resolve("null");
  });
}

}  // namespace norvi::app
