#pragma once

// The error and result types of every workspace operation: a store or history error passed
// through, "no project is open in this window", or a rule's message.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/base/result.hpp"
#include "history/files/history_error.hpp"
#include "store/project_store.hpp"

namespace norvi::workspace {

inline constexpr std::string_view kNoProjectOpenText = "no project is open in this window";
inline constexpr std::string_view kIndexNotReadyText = "INDEX_NOT_READY";

// The error of every workspace operation; `text()` is what the command answers.
class WorkspaceError {
 public:
  enum class Kind { Store, History, NoProjectOpen, Message };

  // Store and history errors convert implicitly, so that their results pass straight through.
  WorkspaceError(store::ProjectStoreError error) : error_(std::move(error)) {}
  WorkspaceError(history::HistoryError error) : error_(std::move(error)) {}
  static WorkspaceError no_project_open() { return WorkspaceError(NoProjectOpenTag{}); }
  static WorkspaceError message(std::string text) { return WorkspaceError(std::move(text)); }
  // A rule's own failure (the model's Error) as a Message error.
  static WorkspaceError from(const Error& error) { return message(error.message); }

  Kind kind() const { return static_cast<Kind>(error_.index()); }
  const store::ProjectStoreError* store_error() const { return std::get_if<store::ProjectStoreError>(&error_); }
  const history::HistoryError* history_error() const { return std::get_if<history::HistoryError>(&error_); }

  // The store's or the history's own text, "no project is open in this window", or the message.
  std::string text() const;
  Error to_error() const { return Error{text()}; }

  friend bool operator==(const WorkspaceError&, const WorkspaceError&) = default;

 private:
  struct NoProjectOpenTag {
    friend bool operator==(const NoProjectOpenTag&, const NoProjectOpenTag&) = default;
  };
  explicit WorkspaceError(NoProjectOpenTag tag) : error_(tag) {}
  explicit WorkspaceError(std::string text) : error_(std::move(text)) {}

  std::variant<store::ProjectStoreError, history::HistoryError, NoProjectOpenTag, std::string> error_;
};

inline std::string error_text(const WorkspaceError& error) { return error.text(); }

// A value or a WorkspaceError. Store and history errors, and the model's Error (as a Message
// error), convert to a failed result directly.
template <typename T>
class [[nodiscard]] WorkspaceResult : public Result<T, WorkspaceError> {
  using Base = Result<T, WorkspaceError>;

 public:
  using Base::Base;
  WorkspaceResult(store::ProjectStoreError error) : Base(WorkspaceError(std::move(error))) {}
  WorkspaceResult(history::HistoryError error) : Base(WorkspaceError(std::move(error))) {}
  WorkspaceResult(Error error) : Base(WorkspaceError::from(error)) {}
};

template <>
class [[nodiscard]] WorkspaceResult<void> : public Result<void, WorkspaceError> {
  using Base = Result<void, WorkspaceError>;

 public:
  WorkspaceResult() = default;
  using Base::Base;
  WorkspaceResult(store::ProjectStoreError error) : Base(WorkspaceError(std::move(error))) {}
  WorkspaceResult(history::HistoryError error) : Base(WorkspaceError(std::move(error))) {}
  WorkspaceResult(Error error) : Base(WorkspaceError::from(error)) {}
};

using WorkspaceStatus = WorkspaceResult<void>;

// A model rule's status as a workspace status (its failure as a Message error).
WorkspaceStatus from_status(const Status& status);

// What a window is told when its project folder is no longer where it was opened from (moved,
// renamed, removed, its drive gone), or now holds another project: nothing is written there.
std::string folder_gone_text(const std::filesystem::path& root);
std::string folder_replaced_text(const std::filesystem::path& root);
// What an opening is told when no project folder is found where the project was (a recent
// project moved, renamed or removed, its drive not connected).
std::string folder_missing_text(const std::filesystem::path& root);
// A change refused because the project's files kept changing from outside while it was made.
inline constexpr std::string_view kChangedFromOutsideText =
    "The project's files were changed by another program or computer while this change was made, so it was "
    "not made; the project now shows them as they are. Try it again.";
// An undo or redo refused because the project's files were changed from outside since they were
// last read: the step would write over that change.
std::string moved_from_outside_text(bool forward);

// The display text of a store error, exactly as the store renders it.
std::string store_error_text(const store::ProjectStoreError& error);

}  // namespace norvi::workspace
