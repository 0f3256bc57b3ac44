// Stores, reads and removes a secret in a real Secret Service. Run inside its own D-Bus session
// with an unlocked keyring (see platform/qt/CMakeLists.txt, test label "keyring").

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/qt/qt_credential_store.hpp"

namespace norvi::platform {
namespace {

constexpr std::string_view kService = "com.norvi-works.desktop.ai.test";

TEST(SecretServiceCredentials, StoresReadsReplacesAndRemovesASecret) {
  QtCredentialStore store;
  // The leading space, quote, brace and two-byte letter would expose trimming, escaping or
  // re-encoding on the way through the store.
  const std::string secret = " sk-canary+/=é\"{";
  ASSERT_TRUE(store.write_secret(kService, "provider-1", secret).ok());
  auto read = store.read_secret(kService, "provider-1");
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->value_or(""), secret);

  ASSERT_TRUE(store.write_secret(kService, "provider-1", "second").ok());
  EXPECT_EQ(store.read_secret(kService, "provider-1")->value_or(""), "second");

  // An account with no entry reads as success holding no value, so callers can tell it from a
  // store failure.
  auto other = store.read_secret(kService, "provider-2");
  ASSERT_TRUE(other.ok()) << other.message();
  EXPECT_FALSE(other->has_value());

  ASSERT_TRUE(store.delete_secret(kService, "provider-1").ok());
  auto gone = store.read_secret(kService, "provider-1");
  ASSERT_TRUE(gone.ok()) << gone.message();
  EXPECT_FALSE(gone->has_value());
}

TEST(SecretServiceCredentials, AnotherThreadIsServedByTheApplicationThread) {
  QtCredentialStore store;
  std::atomic<bool> done{false};
  Result<std::optional<std::string>> read = std::optional<std::string>();
  std::thread worker([&] {
    (void)store.write_secret(kService, "worker", "from a task");
    read = store.read_secret(kService, "worker");
    (void)store.delete_secret(kService, "worker");
    // Set after the last store call, because each of the three needs the loop below still running.
    done = true;
  });
  // The worker's calls are queued to this thread and block until it runs them. Joining without a
  // running loop would leave each one waiting out its 120-second limit.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(10);
  loop.exec();
  // The join comes before `read` is looked at, since `read` itself has no lock.
  worker.join();
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->value_or(""), "from a task");
}

}  // namespace
}  // namespace norvi::platform

int main(int argc, char** argv) {
  // Created before the tests run: without an application instance every store call fails, and the
  // thread that makes it is where the keychain jobs run.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
