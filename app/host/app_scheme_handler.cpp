/*
 * Answers the requests that pages make to the program's own URL scheme. A request is sorted by the
 * start of its path into a handed answer, a project file or an embedded page. Handed answers pass
 * two stations: the guard on a window's page compares the label in the address with its own
 * window, then the handler takes the held bytes by label and token. The functions that write and
 * read such addresses have to agree on the encoding of the label.
 */
#include "app/host/app_scheme_handler.hpp"

#include <QBuffer>
#include <QIODevice>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "app/host/project_files.hpp"

namespace norvi::app {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // SecureScheme gives the pages a secure context, as https would, and CorsEnabled lets the scheme
  // take part in cross-origin requests.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool is_app_url(const QUrl& url) {
  return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost);
}

namespace {

// Reads held bytes in place: a large answer is not copied into a buffer of its own.
class HeldBytesDevice : public QIODevice {
 public:
  HeldBytesDevice(ipc::HandedAnswers::Bytes bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return static_cast<qint64>(bytes_->size()); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const auto at = static_cast<std::size_t>(pos());
    // With 10 bytes held, a read of 5 at position 8 yields 2 bytes, and the next one, at position
    // 10, yields -1 for the end.
    if (at >= bytes_->size()) return -1;
    const std::size_t count = std::min(bytes_->size() - at, static_cast<std::size_t>(max));
    std::memcpy(data, bytes_->data() + at, count);
    return static_cast<qint64>(count);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  ipc::HandedAnswers::Bytes bytes_;
};

// The label and token of an answer address's path after the prefix, when it has exactly these
// two segments.
std::optional<std::pair<std::string, std::string>> label_and_token(const QString& rest) {
  // The split comes before the decoding, so an encoded slash stays inside the label: "a%2Fb/t1"
  // gives "a/b" and "t1". Empty pieces are kept, so "a//t1" has three parts and is turned down.
  const QStringList parts = rest.split(QLatin1Char('/'));
  if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
  return std::pair{QUrl::fromPercentEncoding(parts[0].toUtf8()).toStdString(), parts[1].toStdString()};
}

QString answer_rest(const QUrl& url) {
  const QString path = url.path(QUrl::FullyEncoded);
  const QLatin1String prefix(kHandedAnswerPrefix);
  return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

}  // namespace

// The five values go in through one arg call, which fills the places in a single pass. With
// chained calls, a percent sequence in an encoded label could be taken for a place marker.
QString handed_answer_address(const std::string& label, const std::string& token) {
  return QStringLiteral("%1://%2%3%4/%5")
      .arg(QLatin1String(kAppScheme), QLatin1String(kAppHost), QLatin1String(kHandedAnswerPrefix),
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(label))), QString::fromStdString(token));
}

// The asset table and the held answers are kept by reference and must outlive the handler.
AppSchemeHandler::AppSchemeHandler(const AssetTable& assets,
                                   std::function<std::vector<std::filesystem::path>()> project_roots,
                                   ipc::HandedAnswers& handed, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), project_roots_(std::move(project_roots)), handed_(handed) {}

void AppSchemeHandler::serve_handed_answer(QWebEngineUrlRequestJob* job, const QString& rest) {
  const auto parts = label_and_token(rest);
  // A malformed address never reaches take; it ends as not found, just like a null from take.
  ipc::HandedAnswers::Bytes bytes = parts ? handed_.take(parts->first, parts->second) : nullptr;
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The device is a child of the job, so it keeps the bytes alive for as long as the job exists
  // and goes with it.
  job->reply(QByteArrayLiteral("application/json"), new HeldBytesDevice(std::move(bytes), job));
}

HandedAnswerGuard::HandedAnswerGuard(std::string label, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), label_(std::move(label)) {}

// The handler sees only the label in the address, not which page is asking; that comparison is
// made here. On the page of "main", an address for "docs" is blocked, and so is one without
// exactly a label and a token.
void HandedAnswerGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!is_app_url(info.requestUrl())) return;
  const QString rest = answer_rest(info.requestUrl());
  if (rest.isEmpty()) return;
  const auto parts = label_and_token(rest);
  if (!parts || parts->first != label_) info.block(true);
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(kAppHost)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::string path = url.path(QUrl::FullyEncoded).toStdString();
  if (path.rfind(kHandedAnswerPrefix, 0) == 0) {
    serve_handed_answer(job, answer_rest(url));
    return;
  }
  if (path.rfind(kProjectFilesPrefix, 0) == 0) {
    // The roots are asked for at each request, so the answer follows the projects open at that
    // moment.
    serve_project_file(job, path, project_roots_());
    return;
  }
  PageResponse response = serve_page(assets_, path);
  if (response.status != 200) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  // The data is set before the buffer is opened, because QBuffer ignores setData while it is open.
  buffer->setData(QByteArray::fromStdString(response.body));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(response.content_type), buffer);
}

}  // namespace norvi::app
