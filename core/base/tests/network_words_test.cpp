// The author's words for failed network requests: each low-level text to the fault it names,
// the message said without the technical text, and that text kept for the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/network_words.hpp"

namespace norvi::base {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One row serves two tests: the text must map to `fault`, and it must not appear in the message
// shown to the user.
struct TextCase {
  const char* technical;
  NetworkFault fault;
};

// The texts the clients give: libcurl's error buffer and strerror texts, the AI client's
// descriptions of its errors.
const TextCase kTexts[] = {
    {"Could not resolve host: downloads.norvi.app", NetworkFault::address_unknown},
    {"Couldn't resolve host name", NetworkFault::address_unknown},
    {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", NetworkFault::unreachable},
    {"Connection timed out after 3001 milliseconds", NetworkFault::timed_out},
    {"Operation too slow. Less than 1 bytes/sec transferred the last 10 seconds", NetworkFault::timed_out},
    {"SSL certificate problem: certificate has expired", NetworkFault::secure_connection},
    {"Recv failure: Connection reset by peer", NetworkFault::broke_off},
    {"error sending request", NetworkFault::unreachable},
    {"error decoding response body", NetworkFault::unreadable},
    {"request or response body error", NetworkFault::broke_off},
    {"builder error", NetworkFault::bad_address},
    {"HTTP status client error (404 Not Found)", NetworkFault::not_found},
    {"HTTP status client error (401 Unauthorized)", NetworkFault::access_refused},
    {"HTTP status client error (429 Too Many Requests)", NetworkFault::too_many},
    {"HTTP status client error (418 I'm a teapot)", NetworkFault::refused},
    {"HTTP status server error (503 Service Unavailable)", NetworkFault::service_trouble},
    {"request cancelled", NetworkFault::cancelled},
    {"a failure nobody foresaw", NetworkFault::other},
};

// The HTTP rows share their opening words, so the number has to decide: 404, 401, 429 and 418 all
// say "client error" but name four different faults.
TEST(NetworkWordsTest, EachLowLevelTextNamesItsFault) {
  for (const TextCase& row : kTexts) {
    EXPECT_EQ(network_fault_of(row.technical), row.fault) << row.technical;
  }
}

// Codes with a meaning of their own go before their class: 408 is a time-out and 429 is too_many,
// while 400 falls back to refused. 302 is neither a 4xx nor a 5xx, so it ends as other.
TEST(NetworkWordsTest, StatusesNameTheirFaults) {
  const std::vector<std::pair<long, NetworkFault>> statuses = {
      {401, NetworkFault::access_refused}, {403, NetworkFault::access_refused}, {404, NetworkFault::not_found},
      {408, NetworkFault::timed_out},      {429, NetworkFault::too_many},       {400, NetworkFault::refused},
      {500, NetworkFault::service_trouble}, {503, NetworkFault::service_trouble}, {302, NetworkFault::other},
  };
  for (const auto& [status, fault] : statuses) EXPECT_EQ(network_fault_of_status(status), fault) << status;
}

TEST(NetworkWordsTest, EveryFaultHasWordsOfItsOwn) {
  std::vector<std::string> reasons;
  // The walk relies on the enumerators running from zero without gaps and on `other` being the
  // last; a fault added after it would not be visited here.
  for (int at = 0; at <= static_cast<int>(NetworkFault::other); ++at) {
    const NetworkWords words = network_words(static_cast<NetworkFault>(at));
    EXPECT_FALSE(words.reason.empty()) << at;
    // The advice closes the finished message, so it has to bring its own full stop.
    EXPECT_TRUE(words.advice.ends_with(".")) << at;
    // A form naming the server names it once.
    if (!words.reason_at.empty()) {
      // "{host}" is the place where the server's name goes; an empty reason_at means that the
      // fault has no such form.
      const std::size_t first = words.reason_at.find("{host}");
      EXPECT_NE(first, std::string_view::npos) << at;
      // Starting one past the first hit finds a second one. If there was no first, npos + 1 wraps
      // to 0 and this search simply covers the whole text again.
      EXPECT_EQ(words.reason_at.find("{host}", first + 1), std::string_view::npos) << at;
    }
    reasons.emplace_back(words.reason);
  }
  // adjacent_find compares neighbours only, so equal reasons must be sorted next to each other
  // before a duplicate can show.
  std::sort(reasons.begin(), reasons.end());
  EXPECT_EQ(std::adjacent_find(reasons.begin(), reasons.end()), reasons.end());
}

TEST(NetworkWordsTest, TheMessageSaysWhatFailedAndWhatToDoAndTheLogKeepsTheDetail) {
  std::vector<std::string> logged;
  // The callback holds a reference to the local `logged`, so it has to be taken out again before
  // this test returns.
  set_network_failure_log([&](std::string_view line) { logged.emplace_back(line); });
  const std::string shown =
      network_failure_message("Could not check for updates", "Could not resolve host: downloads.norvi.app");
  // The message is what failed, a colon, the reason, a full stop and the advice; the host name
  // from the technical text does not appear in it.
  EXPECT_EQ(shown,
            "Could not check for updates: the address could not be found. Check that the computer is connected to "
            "the internet, then try again.");
  // With a status there is no technical text to pass on, so the log line carries "HTTP status 503"
  // in its place.
  EXPECT_EQ(network_status_message("Could not send the report", 503),
            "Could not send the report: the service is having trouble. Try again later.");
  // Removing the callback here also keeps the messages made below out of `logged`, which must hold
  // exactly the two lines from above.
  set_network_failure_log(nullptr);
  EXPECT_THAT(logged, ::testing::ElementsAre(
                          "network failure: Could not check for updates: Could not resolve host: downloads.norvi.app",
                          "network failure: Could not send the report: HTTP status 503"));
  // This holds for the unforeseen text as well: even a fault of `other` must not fall back to
  // showing the raw words.
  for (const TextCase& row : kTexts) {
    EXPECT_THAT(network_failure_message("It failed", row.technical), Not(HasSubstr(row.technical)));
  }
  // A known fault with the server's name, where its words have a place for it.
  EXPECT_EQ(network_failure_message("It failed", NetworkFault::unreachable, "Couldn't connect", "api.example.com"),
            "It failed: Norvi could not reach api.example.com. Check that the computer is connected to the internet, "
            "then try again.");
  // The words for too_many have no place for a server, so the host passed in is left out, and so
  // is the technical "429".
  EXPECT_EQ(network_failure_message("It failed", NetworkFault::too_many, "429", "api.example.com"),
            "It failed: the service is receiving too many requests. Wait a minute, then try again.");
}

}  // namespace
}  // namespace norvi::base
