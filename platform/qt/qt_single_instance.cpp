#include "platform/qt/qt_single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <memory>

namespace norvi::platform {

namespace {

// How long a later start may take to send its command line, and waits for the answer.
constexpr int kTimeoutMs = 10000;

// Holds an exclusive lock on "<socket>.lock" while a start looks at the socket and listens,
// so that of two starts at once only one listens. Without a lock file the start goes on
// unguarded.
class ListenLock {
 public:
  explicit ListenLock(const std::filesystem::path& socket)
      : fd_(::open((socket.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ListenLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ListenLock(const ListenLock&) = delete;
  ListenLock& operator=(const ListenLock&) = delete;

 private:
  int fd_;
};

}  // namespace

SingleInstanceServer::SingleInstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* connection = server_->nextPendingConnection()) take(connection);
  });
}

Status SingleInstanceServer::listen(const std::filesystem::path& socket) {
  address_in_use_ = false;
  const ListenLock lock(socket);
  // A socket file is in use when an instance answers on it, else left behind by one that
  // ended. Listening would put a new socket in the place of one in use.
  if (instance_listening(socket)) {
    address_in_use_ = true;
    return make_error("another instance listens on " + socket.string());
  }
  const QString name = QString::fromStdString(socket.string());
  QLocalServer::removeServer(name);
  if (server_->listen(name)) return {};
  return make_error("cannot listen on " + socket.string() + ": " + server_->errorString().toStdString());
}

void SingleInstanceServer::take(QLocalSocket* connection) {
  connection->setParent(this);
  QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
  if (!peer_is_same_user(static_cast<int>(connection->socketDescriptor()))) {
    connection->abort();
    connection->deleteLater();
    return;
  }
  QTimer::singleShot(kTimeoutMs, connection, [connection] { connection->abort(); });
  auto buffer = std::make_shared<std::string>();
  QObject::connect(connection, &QLocalSocket::readyRead, this, [this, connection, buffer] {
    const QByteArray bytes = connection->readAll();
    buffer->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Result<std::optional<std::size_t>> size = instance_message_size(*buffer);
    if (!size) {
      connection->abort();
      return;
    }
    if (!*size) return;
    Result<InstanceMessage> message = decode_instance_message(std::string_view(*buffer).substr(0, **size));
    buffer->clear();
    if (!message) {
      connection->abort();
      return;
    }
    connection->write(&kInstanceAck, 1);
    connection->flush();
    connection->disconnectFromServer();
    // Handled from the event loop, so that the handler may open windows or end the program.
    QMetaObject::invokeMethod(
        this, [this, message = std::move(*message)]() mutable { handler_(std::move(message)); }, Qt::QueuedConnection);
  });
}

Result<InstanceRole> claim_instance(SingleInstanceServer& server, const std::filesystem::path& socket,
                                    const InstanceMessage& message) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Result<HandOver> handed = hand_over_to_running_instance(socket, message, kTimeoutMs);
    if (!handed) return handed.error();
    if (*handed == HandOver::handed_over) return InstanceRole::secondary;
    Status listening = server.listen(socket);
    if (listening) return InstanceRole::primary;
    // Another start began listening in between: hand the message to it instead.
    if (!server.address_in_use()) return listening.error();
  }
  return make_error("cannot settle which instance runs at " + socket.string());
}

}  // namespace norvi::platform
