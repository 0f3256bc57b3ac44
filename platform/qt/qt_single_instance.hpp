#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

#include "platform/single_instance.hpp"

class QLocalServer;
class QLocalSocket;

namespace norvi::platform {

// The listening end of the single-instance guard: takes the command lines that later starts
// hand over, from processes of the same user only, and passes each to the handler on the
// thread of this object (the main thread).
class SingleInstanceServer : public QObject {
 public:
  using Handler = std::function<void(InstanceMessage)>;

  explicit SingleInstanceServer(Handler handler, QObject* parent = nullptr);

  // Listens at `socket`, replacing a socket that nobody listens on any more. Fails, with
  // address_in_use() true, when another instance listens there already.
  Status listen(const std::filesystem::path& socket);
  bool address_in_use() const { return address_in_use_; }

 private:
  void take(QLocalSocket* connection);

  Handler handler_;
  QLocalServer* server_;
  bool address_in_use_ = false;
};

enum class InstanceRole { primary, secondary };

// The guard of one start: hands `message` to the instance running at `socket` (answering
// secondary) or, when none runs, listens there with `server` (answering primary). Two starts
// at once settle which of them listens.
Result<InstanceRole> claim_instance(SingleInstanceServer& server, const std::filesystem::path& socket,
                                    const InstanceMessage& message);

}  // namespace norvi::platform
