#pragma once

// What the workspace keeps per window: the project session, and the history group a window has
// open.

#include <filesystem>
#include <memory>
#include <string>

#include "core/model/project.hpp"
#include "history/recorder/history_recorder.hpp"
#include "store/record_marks.hpp"
#include "workspace/folder_standing.hpp"

namespace norvi::workspace {

struct ProjectSession {
  std::filesystem::path root;  // normalised when the project was opened
  // Cards hold summaries only between operations. Never changed in place: the sessions of a
  // folder and the states answered hold the very project a step handed them.
  std::shared_ptr<const model::Project> project;
  // The folder's record files as the sessions of the folder last read or wrote them (taken
  // before the read, after the write); none when they could not be marked. A step that writes
  // compares it with the folder first, so that it never writes over a change made from outside.
  std::shared_ptr<const store::RecordMark> mark;
  // Whether the folder still holds this project; the sessions copied from this one share it, and
  // writes under the folder are checked by it while one holds it.
  std::shared_ptr<const FolderStanding> standing;
  // The places of the project's cards by id, kept from one read of the session to the next under
  // the workspace lock (the page reads a long board's bodies a few cards a call); shared by the
  // sessions copied from this one, each look-up checked against the project read.
  std::shared_ptr<model::CardPlaces> card_places = std::make_shared<model::CardPlaces>();
};

struct HistoryGroup {
  std::string label;
  history::ProjectSnapshot snapshot;  // the window's project when the group began
};

// A session whose cards hold summaries only.
ProjectSession new_project_session(std::filesystem::path root, model::Project project);

// A session's project taken out, under the workspace lock, by a step that hands the session a
// new one when it lands, so that the step does not copy it (each copy of a long project is a
// pass over every card) unless another holds it too (another window's session, a state still
// being answered). A step that ends otherwise gives it back; the bodies it was given
// meanwhile are let go then, since hydration leaves each card with its body's summary and a
// session's cards hold summaries only.
class TakenSessionProject {
 public:
  explicit TakenSessionProject(ProjectSession& session);
  TakenSessionProject(const TakenSessionProject&) = delete;
  TakenSessionProject& operator=(const TakenSessionProject&) = delete;
  ~TakenSessionProject() { give_back(); }

  model::Project& project() { return project_; }

  // Puts the project back into the session (once).
  void give_back();
  // The project, for a step about to hand the session a new one: nothing is given back.
  model::Project keep() {
    session_ = nullptr;
    return std::move(project_);
  }

 private:
  ProjectSession* session_;
  model::Project project_;
};

// Field-by-field equality of two projects; lists compare in order.
inline bool project_equals(const model::Project& a, const model::Project& b) { return a == b; }

}  // namespace norvi::workspace
