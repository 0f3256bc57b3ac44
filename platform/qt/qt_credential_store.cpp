#include "platform/qt/qt_credential_store.hpp"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <functional>

namespace norvi::platform {

namespace {

constexpr const char* kNoStore = "The system credential store is not available.";

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Runs the work on the application's thread, waiting for it from any other thread.
bool on_application_thread(const std::function<void()>& work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  if (QThread::currentThread() == application->thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
  }
  return true;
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
  Status outcome = make_error(kNoStore);
  const bool ran = on_application_thread([&] {
    QKeychain::WritePasswordJob job(qt_text(service));
    job.setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    run_job(job, account);
    outcome = job.error() == QKeychain::NoError ? Status{} : Status{make_error(failure_text(job))};
  });
  if (!ran) return make_error(kNoStore);
  return outcome;
}

Result<std::optional<std::string>> QtCredentialStore::read_secret(std::string_view service, std::string_view account) {
  Result<std::optional<std::string>> outcome = make_error(kNoStore);
  const bool ran = on_application_thread([&] {
    QKeychain::ReadPasswordJob job(qt_text(service));
    run_job(job, account);
    if (job.error() == QKeychain::NoError) {
      const QByteArray data = job.binaryData();
      outcome = std::optional<std::string>(std::string(data.constData(), static_cast<std::size_t>(data.size())));
    } else if (job.error() == QKeychain::EntryNotFound) {
      outcome = std::optional<std::string>();
    } else {
      outcome = make_error(failure_text(job));
    }
  });
  if (!ran) return make_error(kNoStore);
  return outcome;
}

Status QtCredentialStore::delete_secret(std::string_view service, std::string_view account) {
  Status outcome = make_error(kNoStore);
  const bool ran = on_application_thread([&] {
    QKeychain::DeletePasswordJob job(qt_text(service));
    run_job(job, account);
    outcome = job.error() == QKeychain::NoError ? Status{} : Status{make_error(failure_text(job))};
  });
  if (!ran) return make_error(kNoStore);
  return outcome;
}

}  // namespace norvi::platform
