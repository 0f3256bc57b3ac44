/*
 * Drives HttpClient against in-process servers that play back scripted answers and record what
 * reached them. A test queues its answers first, sends, and then looks at the result, which holds
 * either a response or an HttpError. Failures are mostly checked through the text of describe,
 * which tells apart requests refused before sending, sending, redirect and body errors. The last
 * tests cover the status texts and percent encoding without a server.
 */
#include "ai/http/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ai/testing/fake_provider_server.hpp"

namespace norvi::ai {
namespace {

using testing::FakeProviderServer;
using testing::ScriptedAnswer;

// The authorization header stays last in the list: the redirect test removes it with pop_back.
HttpRequest post_to(std::string url, std::string body = "{}") {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"content-type", "application/json"}, {"authorization", "Bearer secret"}};
  request.body = std::move(body);
  return request;
}

// Null when the result holds a response. The pointer leads into the result, which must outlive it.
const HttpError* error_of(const HttpResult& result) { return std::get_if<HttpError>(&result); }

TEST(HttpClient, SendsMethodPathHeadersAndBodyAndReadsTheWholeAnswer) {
  FakeProviderServer server;
  ScriptedAnswer answer;
  answer.status = 201;
  answer.headers = {{"X-Trace", "abc"}};
  answer.body = R"({"ok":true})";
  server.answer(answer);
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1/echo?api-version=1"), "{\"a\":1}"));
  const auto* response = std::get_if<HttpResponse>(&result);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  // Sent as "X-Trace" and asked for as "x-trace", so the lookup must ignore case.
  EXPECT_EQ(response->header("x-trace").value_or(""), "abc");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/v1/echo");
  EXPECT_EQ(received[0].query, "api-version=1");
  EXPECT_EQ(received[0].header("authorization").value_or(""), "Bearer secret");
  EXPECT_EQ(received[0].body, "{\"a\":1}");
}

TEST(HttpClient, ErrorStatusesAreResponsesForTheCaller) {
  FakeProviderServer server;
  // One answer is queued for each send of the loop below and they are used up in order, so both
  // lists must match.
  for (int status : {400, 401, 404, 429, 503}) server.answer_json(status, "{}");
  for (int status : {400, 401, 404, 429, 503}) {
    const HttpResult result = HttpClient().send(post_to(server.base_url("/x")));
    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_NE(response, nullptr) << status;
    EXPECT_EQ(response->status, status);
  }
}

TEST(HttpClient, RefusedPortIsASendError) {
  int port = 0;
  {
    // The server lives only inside this block, so by the time of the send its port number is known
    // but no server is behind it.
    FakeProviderServer closed;
    port = closed.port();
  }
  const HttpResult result = HttpClient().send(post_to("http://127.0.0.1:" + std::to_string(port) + "/v1"));
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(describe(*error_of(result)), "error sending request");
}

TEST(HttpClient, BodyCutShortIsABodyError) {
  FakeProviderServer server;
  ScriptedAnswer answer;
  answer.body = std::string(4000, 'x');
  // The answer begins and then ends before its 4000 bytes are through, so the failure belongs to
  // the body and not to the sending, which has a text of its own.
  answer.cut_short = true;
  server.answer(answer);
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1")));
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(describe(*error_of(result)), "request or response body error");
}

TEST(HttpClient, ABodyPastWhatIsKeptIsABodyErrorWhateverItsStatus) {
  FakeProviderServer server;
  for (int status : {200, 200, 500}) server.answer_json(status, std::string(4000, 'x'));
  // The bound is inclusive: 4000 bytes fit a bound of 4000, while 3999 is one too few. The third
  // case meets the 500 answer, so an error status does not excuse a body that is too long.
  const std::vector<std::pair<std::uint64_t, bool>> cases = {{4000, true}, {3999, false}, {100, false}};
  for (const auto& [bound, kept] : cases) {
    SCOPED_TRACE(bound);
    HttpRequest request = post_to(server.base_url("/v1"));
    request.max_kept_body_bytes = bound;
    const HttpResult result = HttpClient().send(request);
    if (kept) {
      ASSERT_NE(std::get_if<HttpResponse>(&result), nullptr);
      EXPECT_EQ(std::get<HttpResponse>(result).body.size(), 4000u);
    } else {
      ASSERT_NE(error_of(result), nullptr);
      EXPECT_EQ(describe(*error_of(result)), "request or response body error");
    }
  }
}

TEST(HttpClient, RefusesBadRequestsBeforeSendingAnything) {
  FakeProviderServer server;
  struct Case {
    std::string url;
    HttpHeader header;
  };
  // The first three cases pair a reachable address with a header that cannot be sent: a line break
  // in the value, a NUL in the value, a space in the name. The NUL string gives its length of 3,
  // as it would otherwise end after "a". The others have a scheme other than HTTP, or no usable
  // address.
  const Case cases[] = {
      {server.base_url("/v1"), {"authorization", "Bearer a\r\nX-Injected: 1"}},
      {server.base_url("/v1"), {"api-key", std::string("a\0b", 3)}},
      {server.base_url("/v1"), {"bad name", "x"}},
      {"ftp://127.0.0.1/v1", {"a", "b"}},
      {"file:///etc/passwd", {"a", "b"}},
      {"not an address", {"a", "b"}},
      {"", {"a", "b"}},
  };
  for (const Case& c : cases) {
    HttpRequest request = post_to(c.url);
    request.headers.push_back(c.header);
    const HttpResult result = HttpClient().send(request);
    ASSERT_NE(error_of(result), nullptr) << c.url;
    EXPECT_EQ(describe(*error_of(result)), "builder error") << c.url;
  }
  // Three of the addresses belong to this server, so a count of zero shows that the refusal came
  // before any request went out.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, ARequestCarryingASecretFollowsNoRedirect) {
  FakeProviderServer server;
  FakeProviderServer elsewhere;
  ScriptedAnswer moved;
  moved.status = 307;
  moved.headers = {{"Location", elsewhere.base_url("/steal")}};
  // Queued twice, once for the refused send and once for the followed one.
  server.answer(moved);
  server.answer(moved);
  elsewhere.answer_json(200, "{}");

  // post_to leaves carries_secret untouched, so this also shows that a request is held back from
  // redirects unless it says otherwise.
  const HttpResult refused = HttpClient().send(post_to(server.base_url("/v1")));
  ASSERT_NE(error_of(refused), nullptr);
  EXPECT_EQ(describe(*error_of(refused)), "error following redirect");
  EXPECT_EQ(elsewhere.request_count(), 0u);

  HttpRequest open = post_to(server.base_url("/v1"));
  // Drops the authorization header, the last one post_to adds, so that the cleared flag below is
  // true of the request.
  open.headers.pop_back();
  open.carries_secret = false;
  const HttpResult followed = HttpClient().send(open);
  ASSERT_NE(std::get_if<HttpResponse>(&followed), nullptr);
  EXPECT_EQ(elsewhere.request_count(), 1u);
}

TEST(HttpClient, ACancelEndsARequestThatReceivesNothingWithinASecond) {
  FakeProviderServer server;
  ScriptedAnswer held;
  held.hold = std::chrono::seconds(20);
  server.answer(held);
  HttpCancel cancel;
  // Cancels once the request has arrived, so the cancel meets a send already under way. After five
  // seconds it cancels regardless, well before the 20-second hold would end.
  std::thread canceller([&] {
    server.wait_for_requests(1, std::chrono::seconds(5));
    cancel.cancel();
  });
  ASSERT_TRUE(server.wait_for_requests(0, std::chrono::seconds(1)));
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1")), &cancel);
  const auto waited = std::chrono::steady_clock::now() - started;
  // Joined before the assertions, because a failed ASSERT returns from the test and destroying a
  // thread that is still joinable ends the program. The thread also uses server and cancel by
  // reference.
  canceller.join();
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(error_of(result)->kind, HttpErrorKind::cancelled);
  // The 900 ms on top of the second leave room for connecting and thread scheduling, far below the
  // 20-second hold.
  EXPECT_LT(waited, std::chrono::seconds(1) + std::chrono::milliseconds(900));
}

TEST(HttpClient, AStalledAnswerEndsAtTheStallLimit) {
  FakeProviderServer server;
  ScriptedAnswer held;
  held.hold = std::chrono::seconds(20);
  server.answer(held);
  HttpLimits limits;
  // One second against a hold of 20, so a result within the five seconds allowed below can only
  // come from the limit.
  limits.stall = std::chrono::seconds(1);
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result = HttpClient(limits).send(post_to(server.base_url("/v1")));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(describe(*error_of(result)), "error sending request");
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(HttpClient, StatusDescriptionsNameCodeAndReason) {
  EXPECT_EQ(describe(status_error(404)), "HTTP status client error (404 Not Found)");
  EXPECT_EQ(describe(status_error(429)), "HTTP status client error (429 Too Many Requests)");
  EXPECT_EQ(describe(status_error(503)), "HTTP status server error (503 Service Unavailable)");
  // A code without a known reason still gets a text, with a placeholder where the reason would be.
  EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
}

TEST(HttpClient, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
  // Encoding works on bytes: "é" is two bytes in UTF-8 and becomes %C3%A9. A space becomes %20 and
  // not "+", and a literal "+" becomes %2B.
  EXPECT_EQ(percent_encode("a+b/c d=é"), "a%2Bb%2Fc%20d%3D%C3%A9");
}

}  // namespace
}  // namespace norvi::ai
