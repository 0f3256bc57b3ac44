#include "app/host/app_scheme_handler.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <string>

#include "app/host/project_files.hpp"

namespace norvi::app {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool is_app_url(const QUrl& url) {
  return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost);
}

AppSchemeHandler::AppSchemeHandler(const AssetTable& assets,
                                   std::function<std::vector<std::filesystem::path>()> project_roots,
                                   QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), project_roots_(std::move(project_roots)) {}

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
  if (path.rfind(kProjectFilesPrefix, 0) == 0) {
    serve_project_file(job, path, project_roots_());
    return;
  }
  PageResponse response = serve_page(assets_, path);
  if (response.status != 200) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(response.body));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(response.content_type), buffer);
}

}  // namespace norvi::app
