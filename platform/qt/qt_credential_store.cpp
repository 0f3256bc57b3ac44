#include "platform/qt/qt_credential_store.hpp"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace norvi::platform {

namespace {

constexpr const char* kNoStore = "The system credential store is not available.";

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// How long a call from another thread waits for the application's thread (which may be showing
// the keyring's unlock prompt); after that the store counts as unavailable. The wait also ends
// when the application's thread is shutting down and never runs the job.
constexpr std::chrono::seconds kApplicationThreadWait{120};

// Runs the work on the application's thread and answers its outcome. From another thread the
// work is queued there and awaited with a limit: the work owns copies of everything it uses, so
// a late run after the wait gave up touches nothing of the caller.
template <class Outcome>
Outcome on_application_thread(std::function<Outcome()> work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return Outcome(make_error(kNoStore));
  if (QThread::currentThread() == application->thread()) return work();

  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<Outcome> outcome;
  };
  auto shared = std::make_shared<Shared>();
  QMetaObject::invokeMethod(
      application,
      [shared, work = std::move(work)] {
        Outcome outcome = work();
        std::lock_guard lock(shared->mutex);
        shared->outcome.emplace(std::move(outcome));
        shared->finished.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(shared->mutex);
  if (!shared->finished.wait_for(lock, kApplicationThreadWait, [&] { return shared->outcome.has_value(); })) {
    return Outcome(make_error(kNoStore));
  }
  return std::move(*shared->outcome);
}

// Starts the job and waits for it in a local event loop.
void run_job(QKeychain::Job& job, std::string_view account) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(qt_text(account));
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

std::string failure_text(const QKeychain::Job& job) {
  const QString text = job.errorString();
  if (text.isEmpty()) return "The system credential store failed.";
  return text.toStdString();
}

}  // namespace

Status QtCredentialStore::write_secret(std::string_view service, std::string_view account, std::string_view secret) {
  return on_application_thread<Status>(
      [service = std::string(service), account = std::string(account), secret = std::string(secret)]() -> Status {
        QKeychain::WritePasswordJob job(qt_text(service));
        job.setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
        run_job(job, account);
        if (job.error() != QKeychain::NoError) return make_error(failure_text(job));
        return {};
      });
}

Result<std::optional<std::string>> QtCredentialStore::read_secret(std::string_view service, std::string_view account) {
  using Read = Result<std::optional<std::string>>;
  return on_application_thread<Read>([service = std::string(service), account = std::string(account)]() -> Read {
    QKeychain::ReadPasswordJob job(qt_text(service));
    run_job(job, account);
    if (job.error() == QKeychain::EntryNotFound) return std::optional<std::string>();
    if (job.error() != QKeychain::NoError) return make_error(failure_text(job));
    const QByteArray data = job.binaryData();
    return std::optional<std::string>(std::string(data.constData(), static_cast<std::size_t>(data.size())));
  });
}

Status QtCredentialStore::delete_secret(std::string_view service, std::string_view account) {
  return on_application_thread<Status>([service = std::string(service), account = std::string(account)]() -> Status {
    QKeychain::DeletePasswordJob job(qt_text(service));
    run_job(job, account);
    if (job.error() != QKeychain::NoError) return make_error(failure_text(job));
    return {};
  });
}

}  // namespace norvi::platform
