/*
 * Opens the native file dialog through the desktop host, and reads a file's bytes when the host's
 * chosen files hold its path. The lookup compares whole strings, so the page has to send the path
 * back exactly as it was answered. Both functions need the context's application to be a
 * DesktopHost.
 */
#include "ipc/file_commands.hpp"

#include <utility>

#include "core/model/read_budgets.hpp"
#include "ipc/window_commands.hpp"
#include "platform/files.hpp"

namespace norvi::ipc {

namespace {

// Null when the context has no application as well as when the application is no DesktopHost,
// because dynamic_cast turns a null pointer into null.
DesktopHost* desktop_host_of(const CommandContext& context) { return dynamic_cast<DesktopHost*>(context.app); }

}  // namespace

void choose_open_file_command(Invoke&& invoke, const CommandContext& context) {
  // Taken out first, since each way out below answers through it; from here on only the request
  // part of the invoke is read.
  Responder responder = std::move(invoke.responder);
  if (auto failed = injected_failure(kApp, context)) {
    responder.reject(std::move(*failed));
    return;
  }
  DesktopHost* host = desktop_host_of(context);
  if (host == nullptr) {
    responder.reject(state_not_managed("app", context.command));
    return;
  }
  const CommandArgs args(invoke.request.command, invoke.request.arguments);
  Result<std::optional<std::vector<records::DialogFilter>>> filters =
      args.optional<std::vector<records::DialogFilter>>("filters");
  if (!filters) {
    responder.reject(filters.message());
    return;
  }
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::open_file;
  request.filters = std::move(filters).value().value_or(std::vector<records::DialogFilter>{});
  // The callback keeps its own copy of the responder, because the dialog can close after this
  // function has returned.
  host->ask_file_dialog(context.window_label, request, [responder](std::optional<std::string> path) mutable {
    responder.resolve(path ? quote_json(*path) : "null");
  });
}

Result<std::vector<std::uint8_t>> read_file_bytes(const CommandContext& context, const std::string& path) {
  DesktopHost* host = desktop_host_of(context);
  // No host and a path that was not chosen get the same refusal, before the file is touched.
  if (host == nullptr || !host->chosen_files().contains(path)) return make_error(kFileNotChosen);
  // The page stores what it reads here as an attachment: read within an attachment's bound, and
  // only a regular file (a FIFO chosen in the dialog answers at once).
  Result<std::string> content =
      platform::read_regular_file(path, model::read_budget(model::ProjectFileKind::attachment));
  if (!content) return content.error();
  return std::vector<std::uint8_t>(content->begin(), content->end());
}

}  // namespace norvi::ipc
