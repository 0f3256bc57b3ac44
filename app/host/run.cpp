#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ai/chat/chat_runs.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/sign_in.hpp"
#include "ai/tools/dispatch.hpp"
#include "aids/grammar/grammar_tagger.hpp"
#include "app/host/host.hpp"
#include "app/host/startup.hpp"
#include "app/services/crash_reports.hpp"
#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/recents_store.hpp"
#include "app/services/tab_reopening.hpp"
#include "core/base/network_words.hpp"
#include "history/files/history_files.hpp"
#include "ipc/ai_commands.hpp"
#include "history/recorder/project_history_store.hpp"
#include "platform/memory.hpp"
#include "platform/qt/qt_credential_store.hpp"
#include "platform/qt/qt_desktop.hpp"
#include "platform/qt/qt_file_opener.hpp"
#include "platform/qt/qt_services.hpp"
#include "platform/qt/qt_single_instance.hpp"
#include "platform/qt/qt_window_state.hpp"
#include "platform/single_instance.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace norvi::app {

namespace {

// How long a later start waits for the running instance to take its command line.
constexpr int kHandOverTimeoutMs = 10000;

// The version as the application was given it at start, the one text every part reads.
class BuildIdentity : public ipc::AppInfoProvider {
 public:
  ipc::AppInfo app_identity() const override {
    return {kProductName, QCoreApplication::applicationVersion().toStdString()};
  }
};

// In tests (only the end-to-end harness sets NORVI_TEST_OPENED_FILES) nothing is handed to the
// desktop: every file or folder to open is added as one line to the file the variable names.
constexpr const char* kOpenedFilesVariable = "NORVI_TEST_OPENED_FILES";

class RecordingFileOpener : public platform::FileOpener {
 public:
  explicit RecordingFileOpener(std::filesystem::path record) : record_(std::move(record)) {}
  Status open_with_default_application(const std::filesystem::path& file) override {
    std::FILE* out = std::fopen(record_.c_str(), "a");
    if (out == nullptr) return make_error("no application could be started to open " + file.string());
    std::fprintf(out, "%s\n", file.c_str());
    std::fclose(out);
    return {};
  }

 private:
  std::filesystem::path record_;
};

std::shared_ptr<platform::FileOpener> desktop_file_opener() {
  const char* record = std::getenv(kOpenedFilesVariable);
  if (record != nullptr && *record != '\0') return std::make_shared<RecordingFileOpener>(record);
  return std::make_shared<platform::QtFileOpener>();
}

std::optional<std::filesystem::path> documents_folder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return std::nullopt;
  return std::filesystem::path(documents.toStdString());
}

// In tests (only the end-to-end harness sets NORVI_TEST_BROWSER_CAPTURE) the sign-in's browser
// is a file: each address it is asked to open is appended to it as a line.
constexpr const char* kBrowserCaptureVariable = "NORVI_TEST_BROWSER_CAPTURE";

class CapturedBrowser : public platform::LinkOpener {
 public:
  explicit CapturedBrowser(std::filesystem::path file) : file_(std::move(file)) {}
  Status open_in_browser(const std::string& address) override {
    std::ofstream out(file_, std::ios::app);
    out << address << '\n';
    out.flush();
    if (!out) return make_error("the capture file cannot be written");
    return {};
  }

 private:
  std::filesystem::path file_;
};

std::shared_ptr<platform::LinkOpener> sign_in_browser() {
  const char* capture = std::getenv(kBrowserCaptureVariable);
  if (capture != nullptr && *capture != '\0') return std::make_shared<CapturedBrowser>(capture);
  return std::make_shared<platform::QtLinkOpener>();
}

// The services record, each member made once, in this order; the store, the history store and
// the diagnostics are shared with the workspace.
ipc::Services build_services(const platform::AppFolders& folders) {
  ipc::Services services;
  // The store's log lines go to the diagnostics, which exist from the third step on.
  auto log_target = std::make_shared<std::shared_ptr<AppDiagnostics>>();
  services.store =
      store::make_project_store(std::make_shared<platform::QtTrash>(), [log_target](std::string_view line) {
        if (*log_target) (void)(*log_target)->append_log_line(line);
      });
  // The history keeps its index connections in the store's caches.
  auto history = std::make_shared<history::ProjectHistoryStore>(history::load_origin_id(), history::HistoryCaching::on,
                                                                store::history_index_connections(services.store));
  services.history = history;
  std::shared_ptr<AppDiagnostics> diagnostics = open_diagnostics(folders, kVersion);
  *log_target = diagnostics;
  // The technical text of every failed network request goes to the log; the author reads words.
  base::set_network_failure_log([log = std::weak_ptr<AppDiagnostics>(diagnostics)](std::string_view line) {
    if (auto diagnostics = log.lock()) (void)diagnostics->append_log_line(line);
  });
  services.diagnostics = diagnostics;
  services.workspace = workspace::new_workspace(services.store, history);
  services.workspace->attach_diagnostics(diagnostics);
  services.workspace->attach_app_folders(std::make_shared<platform::QtAppFolders>());
  services.workspace->attach_file_opener(desktop_file_opener());
  services.ai_tools = ai::new_ai_tool_state(services.workspace);
  services.ai_chats = std::make_shared<ai::ChatRunRegistry>();
  services.identity = std::make_shared<BuildIdentity>();
  services.preferences = load_preferences(preferences_file_path(folders), documents_folder(), diagnostics.get());
  services.recents = load_recents(recents_file_path(folders));
  services.tab_reopening = std::make_shared<TabReopening>(folders.local_data);
  ai::AiStateOptions ai_options;
  ai_options.file = ai::ai_providers_path(folders.config);
  ai_options.credentials = std::make_shared<platform::QtCredentialStore>();
  ai_options.log = diagnostics;
  services.ai_config = ai::load_ai_state(std::move(ai_options));
  ai::AiOAuthOptions sign_in;
  sign_in.cloud_url = diagnostics->cloud_base_url();
  sign_in.browser = sign_in_browser();
  services.ai_sign_in = std::make_shared<ai::AiOAuthState>(std::move(sign_in));
  return services;
}

// The context is built on a thread of its own with an 8 MiB stack.
std::unique_ptr<ApplicationContext> build_context() {
  std::unique_ptr<ApplicationContext> context;
  bool failed = false;
  QThread* thread = QThread::create([&] {
    try {
      context = generate_context(embedded_assets());
    } catch (const std::exception&) {
      failed = true;
    }
  });
  thread->setStackSize(8u * 1024u * 1024u);
  thread->start();
  if (!thread->isRunning() && !thread->isFinished()) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(1);
  }
  thread->wait();
  delete thread;
  if (failed || !context) {
    std::fprintf(stderr, "norvi: the generated context panicked during creation\n");
    std::exit(101);
  }
  return context;
}

// The program path the desktop starts for a link: the AppImage when running from one.
std::string launcher_path() {
  if (const char* appimage = std::getenv("APPIMAGE"); appimage != nullptr && *appimage != '\0') return appimage;
  return QCoreApplication::applicationFilePath().toStdString();
}

// The setup hook on the real host and desktop.
class HostSetup : public SetupTarget {
 public:
  HostSetup(Host& host, const DeepLinks& links, const platform::AppFolders& folders)
      : host_(host), links_(links), folders_(folders) {}

  Status create_main_window(const WindowEntry& entry) override {
    ipc::WindowDescription window = description_from_entry(entry);
    // The start-up benchmark compares the first page with a page of the app scheme that runs no
    // script, drawn as the first page of a fresh process; only that benchmark sets the variable.
    if (const char* page = std::getenv("NORVI_BENCH_FIRST_PAGE"); page != nullptr && *page != '\0') window.address = page;
    return host_.open_window(window);
  }
  Status register_deep_link_schemes(const std::vector<std::string>& schemes) override {
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (applications.isEmpty()) return make_error("the user's applications folder is unknown");
    return platform::register_scheme_handler(applications.toStdString(), kProductName, launcher_path(), schemes);
  }
  void handle_deep_link(const std::string& link) override { links_.handle(link); }
  void install_crash_handler() override {
    const ipc::Services& services = host_.services();
    auto diagnostics = std::dynamic_pointer_cast<AppDiagnostics>(services.diagnostics);
    if (!services.preferences || !diagnostics) return;
    app::install_crash_handler(
        std::make_shared<CrashHandler>(services.preferences, diagnostics, crash_dump_folders(folders_.local_data)));
  }
  void start_grammar_warm_up() override {
    host_.tasks().spawn([] { aids::load_grammar_model(); });
  }

 private:
  Host& host_;
  const DeepLinks& links_;
  const platform::AppFolders& folders_;
};

platform::InstanceMessage this_start(int argc, char** argv) {
  platform::InstanceMessage message;
  message.arguments.assign(argv, argv + argc);
  std::error_code ec;
  message.working_folder = std::filesystem::current_path(ec).string();
  return message;
}

}  // namespace

namespace {

int run_program(int argc, char** argv, std::optional<std::filesystem::path>& restart,
                std::vector<std::string>& arguments) {
  // The single-instance guard comes first: a later start hands its command line to the
  // running instance and ends without a window (and without needing a display).
  const platform::InstanceMessage start = this_start(argc, argv);
  arguments = start.arguments;
  const Result<std::filesystem::path> socket = platform::instance_socket_path(QDir::tempPath().toStdString());
  if (!socket) {
    std::fprintf(stderr, "norvi: running without the single-instance guard: %s\n", socket.message().c_str());
  } else {
    const Result<platform::HandOver> handed =
        platform::hand_over_to_running_instance(*socket, start, kHandOverTimeoutMs);
    if (!handed) {
      std::fprintf(stderr, "norvi: %s\n", handed.message().c_str());
      return 1;
    }
    if (*handed == platform::HandOver::handed_over) return 0;
  }

  register_app_scheme();
  QApplication::setApplicationName(QStringLiteral("Norvi"));
  QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  const std::string engine_flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString();
  // A renderer the user chose for Qt Quick is kept.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") &&
      web_engine_draws_without_gpu(engine_flags, start.arguments)) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(web_engine_flags(engine_flags, start.arguments)));
  QApplication application(argc, argv);

  // Later starts' command lines wait in the event loop until the host below exists.
  Host* running_host = nullptr;
  std::unique_ptr<DeepLinks> links;
  platform::SingleInstanceServer guard([&](platform::InstanceMessage message) {
    if (running_host != nullptr && links) single_instance_callback(*running_host, *links, message);
  });
  if (socket) {
    const Result<platform::InstanceRole> role = platform::claim_instance(guard, *socket, start);
    if (!role) {
      std::fprintf(stderr, "norvi: running without the single-instance guard: %s\n", role.message().c_str());
    } else if (*role == platform::InstanceRole::secondary) {
      return 0;
    }
  }

  // Window state: size, position and maximised state by label.
  const platform::AppFolders folders = platform::QtAppFolders().folders();
  auto window_state = std::make_shared<platform::QtWindowStateFile>(folders.config / platform::kWindowStateFile);

  ipc::Services services = build_services(folders);
  const std::unique_ptr<ApplicationContext> context = build_context();
  Host host(*context, std::move(services), window_state);
  links = std::make_unique<DeepLinks>(context->configuration.deep_link.desktop_schemes, host);
  links->set_sign_in_completion([&host](std::string code, std::string state) {
    host.tasks().spawn([&host, code = std::move(code), state = std::move(state)]() mutable {
      ipc::finish_oauth_from_deep_link(host.services(), host, host, std::move(code), std::move(state));
    });
  });
  running_host = &host;
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &host, [&host] { host.remember_all_placements(); });

  HostSetup setup(host, *links, folders);
  if (Status ready = setup_app(setup, context->configuration, start.arguments); !ready) {
    std::fprintf(stderr, "failed to start Norvi: %s\n", ready.message().c_str());
    return 1;
  }
  const int status = application.exec();
  restart = host.restart_requested();
  return status;
}

}  // namespace

// A restart asked for starts the program file anew in this process once everything of the
// ending one (its windows, its single-instance guard, its open files) is gone.
int run(int argc, char** argv) {
  platform::keep_large_blocks_apart();
  std::optional<std::filesystem::path> restart;
  std::vector<std::string> arguments;
  const int status = run_program(argc, argv, restart, arguments);
  if (!restart) return status;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // What the ending program left open (the web engine's sockets among them) is not handed on.
  ::close_range(3, ~0U, 0);
  ::execv(restart->c_str(), pointers.data());
  std::fprintf(stderr, "norvi: could not restart %s: %s\n", restart->c_str(), std::strerror(errno));
  return status;
}

}  // namespace norvi::app
