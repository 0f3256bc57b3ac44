#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/host/host.hpp"

namespace norvi::app {

namespace {

class BuildIdentity : public ipc::AppInfoProvider {
 public:
  ipc::AppInfo app_identity() const override { return {kProductName, kVersion}; }
};

ipc::Services build_services() {
  ipc::Services services;
  services.identity = std::make_shared<BuildIdentity>();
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

}  // namespace

int run(int argc, char** argv) {
  register_app_scheme();
  QApplication::setApplicationName(QStringLiteral("Norvi"));
  QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);

  const std::unique_ptr<ApplicationContext> context = build_context();
  Host host(*context, build_services());

  // Set-up: the main window comes from the first window entry.
  if (context->configuration.windows.empty()) {
    std::fprintf(stderr, "failed to start Norvi: %s\n", kMissingMainWindow);
    return 1;
  }
  if (Status created = host.create_window(context->configuration.windows.front()); !created) {
    std::fprintf(stderr, "failed to start Norvi: %s\n", created.message().c_str());
    return 1;
  }
  return application.exec();
}

}  // namespace norvi::app
