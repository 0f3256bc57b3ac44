/*
 * Runs HttpClient against scripted servers on loopback and checks what a caller gets back: a
 * response, or an error of a certain kind with certain words. The usual path is to script an
 * answer, send a request built by post_to or open_request, then take the result apart with
 * error_of and response_of. Where it matters that nothing was sent or followed, the server's count
 * of requests is checked as well. The tests on time give the server a 20 second hold and measure
 * how soon send returns.
 */
#include "platform/http/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ai/testing/fake_provider_server.hpp"

namespace norvi::platform {
namespace {

using ai::testing::FakeProviderServer;
using ai::testing::ScriptedAnswer;

// Leaves carries_secret at its default of true, which fits the authorization header: redirects are
// not followed for it.
HttpRequest post_to(std::string url, std::string body = "{}") {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"content-type", "application/json"}, {"authorization", "Bearer secret"}};
  request.body = std::move(body);
  return request;
}

// A request that carries no secret, as the update check and the uploads send theirs.
HttpRequest open_request(std::string url, HttpRedirects redirects = HttpRedirects::followed) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::move(url);
  request.carries_secret = false;
  request.redirects = redirects;
  return request;
}

// Null when the result holds the other alternative, so a test asserts on the pointer before
// reading through it. The pointer is into result, which must outlive it.
const HttpError* error_of(const HttpResult& result) { return std::get_if<HttpError>(&result); }
const HttpResponse* response_of(const HttpResult& result) { return std::get_if<HttpResponse>(&result); }

TEST(HttpClient, SendsMethodPathHeadersAndBodyAndReadsTheWholeAnswer) {
  FakeProviderServer server;
  ScriptedAnswer answer;
  answer.status = 201;
  answer.headers = {{"X-Trace", "abc"}};
  answer.body = R"({"ok":true})";
  server.answer(answer);
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1/echo?api-version=1"), "{\"a\":1}"));
  const HttpResponse* response = response_of(result);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  EXPECT_EQ(response->header("x-trace").value_or(""), "abc");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/v1/echo");
  EXPECT_EQ(received[0].query, "api-version=1");
  EXPECT_EQ(received[0].header("authorization").value_or(""), "Bearer secret");
  // send puts an "Expect:" line without a value in its list, which tells libcurl to leave that
  // header out; otherwise a large body could bring one.
  EXPECT_EQ(received[0].header("expect"), std::nullopt);
  EXPECT_EQ(received[0].body, "{\"a\":1}");
}

TEST(HttpClient, ErrorStatusesAreResponsesForTheCaller) {
  FakeProviderServer server;
  for (int status : {400, 401, 404, 429, 503}) server.answer_json(status, "{}");
  for (int status : {400, 401, 404, 429, 503}) {
    const HttpResult result = HttpClient().send(post_to(server.base_url("/x")));
    ASSERT_NE(response_of(result), nullptr) << status;
    EXPECT_EQ(response_of(result)->status, status);
  }
}

TEST(HttpClient, RefusedPortIsASendErrorWithLibcurlsTextForTheLog) {
  int port = 0;
  {
    // The inner scope closes this server again, leaving a port number at which nothing should be
    // listening.
    FakeProviderServer closed;
    port = closed.port();
  }
  const HttpResult result = HttpClient().send(post_to("http://127.0.0.1:" + std::to_string(port) + "/v1"));
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(describe(*error_of(result)), "error sending request");
  // Leaves out the first letter, so that both "Connect" and "connect" in libcurl's text match.
  EXPECT_NE(error_of(result)->detail.find("onnect"), std::string::npos) << error_of(result)->detail;
}

TEST(HttpClient, BodyCutShortIsABodyError) {
  FakeProviderServer server;
  ScriptedAnswer answer;
  answer.body = std::string(4000, 'x');
  // The head arrives but the body ends early, so head_arrived is already set in send and the
  // failure is told as body, not send.
  answer.cut_short = true;
  server.answer(answer);
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1")));
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(error_of(result)->kind, HttpErrorKind::body);
  EXPECT_EQ(describe(*error_of(result)), "request or response body error");
  EXPECT_FALSE(error_of(result)->detail.empty());
}

TEST(HttpClient, ABodyPastWhatIsKeptIsTooLongWhateverItsStatus) {
  FakeProviderServer server;
  // The statuses pair with the cases below: 4000 bytes against a bound of 4000 is kept, against
  // 3999 it is one byte too long, and the 500 answer is held to its bound of 100 in the same way.
  for (int status : {200, 200, 500}) server.answer_json(status, std::string(4000, 'x'));
  const std::vector<std::pair<std::uint64_t, bool>> cases = {{4000, true}, {3999, false}, {100, false}};
  for (const auto& [bound, kept] : cases) {
    SCOPED_TRACE(bound);
    HttpRequest request = post_to(server.base_url("/v1"));
    request.max_kept_body_bytes = bound;
    const HttpResult result = HttpClient().send(request);
    if (kept) {
      ASSERT_NE(response_of(result), nullptr);
      EXPECT_EQ(response_of(result)->body.size(), 4000u);
    } else {
      ASSERT_NE(error_of(result), nullptr);
      EXPECT_EQ(error_of(result)->kind, HttpErrorKind::too_long);
      EXPECT_EQ(describe(*error_of(result)), "request or response body error");
    }
  }
}

TEST(HttpClient, ADroppedBodyIsReadWhateverItsLengthAndKeptNowhere) {
  FakeProviderServer server;
  for (int status : {200, 500}) server.answer_json(status, std::string(4000, 'x'));
  for (long status : {200L, 500L}) {
    HttpRequest request = post_to(server.base_url("/v1"));
    request.drop_body = true;
    // Far under the 4000 bytes of the answer: with drop_body set the bound must not be applied.
    request.max_kept_body_bytes = 10;
    const HttpResult result = HttpClient().send(request);
    ASSERT_NE(response_of(result), nullptr) << status;
    EXPECT_EQ(response_of(result)->status, status);
    EXPECT_EQ(response_of(result)->body, "");
  }
}

// The three answers are used in turn: one taken whole by the sink, one that the sink stops, and
// one whose 404 keeps the sink out of it.
TEST(HttpClient, ASinkTakesTheBodyOfASuccessAndMayEndTheRequest) {
  FakeProviderServer server;
  server.answer_json(200, std::string(3000, 'a'));
  server.answer_json(200, std::string(3000, 'b'));
  server.answer_json(404, "missing");
  std::string taken;
  HttpRequest request = post_to(server.base_url("/v1"));
  request.body_sink = [&](std::string_view piece) {
    taken.append(piece);
    return true;
  };
  const HttpResult whole = HttpClient().send(request);
  ASSERT_NE(response_of(whole), nullptr);
  EXPECT_EQ(response_of(whole)->body, "");
  EXPECT_EQ(taken, std::string(3000, 'a'));

  request.body_sink = [](std::string_view) { return false; };
  const HttpResult stopped = HttpClient().send(request);
  ASSERT_NE(error_of(stopped), nullptr);
  EXPECT_EQ(error_of(stopped)->kind, HttpErrorKind::cancelled);

  // The sink that answers false is still set. The request succeeds all the same, because on_body
  // gives a sink only statuses 200 to 299.
  const HttpResult refused = HttpClient().send(request);
  ASSERT_NE(response_of(refused), nullptr);
  EXPECT_EQ(response_of(refused)->status, 404);
  EXPECT_EQ(response_of(refused)->body, "missing");
}

TEST(HttpClient, RefusesBadRequestsBeforeSendingAnything) {
  FakeProviderServer server;
  struct Case {
    std::string url;
    HttpHeader header;
  };
  // The first three rows pair a good address with a bad header, the others a valid header with a
  // bad address, so each row has one reason to be refused. The zero byte needs the length 3, or
  // the string would end after "a".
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
    EXPECT_FALSE(error_of(result)->detail.empty()) << c.url;
  }
  // Counts over all rows: the three that name this server must have been refused before
  // connecting.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, RedirectsGoOnlyWhereTheRequestAllows) {
  struct Case {
    const char* name;
    bool carries_secret;
    HttpRedirects redirects;
    long status;  // of the response; 0: an error of the redirect kind
    std::size_t elsewhere;
  };
  const Case cases[] = {
      {"a secret", true, HttpRedirects::followed, 0, 0},
      {"followed", false, HttpRedirects::followed, 200, 1},
      // The loopback server speaks plain http, which an https-only request does not follow to.
      {"https only", false, HttpRedirects::followed_to_https, 0, 0},
      {"not followed", false, HttpRedirects::not_followed, 307, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New servers for each case, so that request_count starts from zero and no unused answer is
    // left for the next row.
    FakeProviderServer server;
    FakeProviderServer elsewhere;
    ScriptedAnswer moved;
    moved.status = 307;
    moved.headers = {{"Location", elsewhere.base_url("/steal")}};
    server.answer(moved);
    elsewhere.answer_json(200, "{}");
    HttpRequest request = open_request(server.base_url("/v1"), c.redirects);
    // Set after open_request, which makes it false. In the first row it has to win over
    // HttpRedirects::followed.
    request.carries_secret = c.carries_secret;
    const HttpResult result = HttpClient().send(request);
    if (c.status == 0) {
      ASSERT_NE(error_of(result), nullptr);
      EXPECT_EQ(describe(*error_of(result)), "error following redirect");
    } else {
      ASSERT_NE(response_of(result), nullptr);
      EXPECT_EQ(response_of(result)->status, c.status);
    }
    // A status alone would not show that nothing was sent on, so the target's own count is
    // compared too: 1 for the followed row, 0 for the others.
    EXPECT_EQ(elsewhere.request_count(), c.elsewhere);
  }
}

TEST(HttpClient, CompressedAnswersAreAskedForOnlyWhenTheRequestTakesThem) {
  FakeProviderServer server;
  for (bool compressed : {true, false}) {
    server.answer_json(200, "{}");
    HttpRequest request = open_request(server.base_url("/v1"));
    request.compressed_answers = compressed;
    ASSERT_NE(response_of(HttpClient().send(request)), nullptr);
    EXPECT_EQ(server.received().back().header("accept-encoding").has_value(), compressed) << compressed;
  }
}

TEST(HttpClient, ACancelEndsARequestThatReceivesNothingWithinASecond) {
  FakeProviderServer server;
  ScriptedAnswer held;
  held.hold = std::chrono::seconds(20);
  server.answer(held);
  HttpCancel cancel;
  std::thread canceller([&] {
    // Waits until the server has the request, so the cancel meets a transfer already under way and
    // not the early check in send.
    server.wait_for_requests(1, std::chrono::seconds(5));
    cancel.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result = HttpClient().send(post_to(server.base_url("/v1")), &cancel);
  const auto waited = std::chrono::steady_clock::now() - started;
  // Joined before the first assertion, since ASSERT_NE returns from the test on failure and a
  // std::thread destroyed while joinable ends the process.
  canceller.join();
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_EQ(error_of(result)->kind, HttpErrorKind::cancelled);
  // Well short of the 20 second hold, so the end must have come from the cancel.
  EXPECT_LT(waited, std::chrono::seconds(1) + std::chrono::milliseconds(900));
}

TEST(HttpClient, AStalledAnswerEndsAtTheStallLimit) {
  FakeProviderServer server;
  ScriptedAnswer held;
  held.hold = std::chrono::seconds(20);
  server.answer(held);
  HttpLimits limits;
  // Becomes (1000 + 999) / 1000 = 1 whole second in send, while the other limits keep their
  // defaults and are too long to matter here.
  limits.stall = std::chrono::seconds(1);
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result = HttpClient(limits).send(post_to(server.base_url("/v1")));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_NE(error_of(result), nullptr);
  // No head came before the limit, so the time-out counts as a send error.
  EXPECT_EQ(describe(*error_of(result)), "error sending request");
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(HttpClient, WithoutAStallLimitTheTotalLimitEndsASilentAnswer) {
  FakeProviderServer server;
  ScriptedAnswer held;
  held.hold = std::chrono::seconds(20);
  server.answer(held);
  // A stall of zero skips the low-speed options altogether, which leaves the 1500 ms total as the
  // limit that ends the wait.
  const HttpLimits limits{.connect = std::chrono::seconds(1), .stall = std::chrono::milliseconds(0),
                          .total = std::chrono::milliseconds(1500)};
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result = HttpClient(limits).send(open_request(server.base_url("/v1")));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_NE(error_of(result), nullptr);
  EXPECT_NE(error_of(result)->detail.find("timed out"), std::string::npos) << error_of(result)->detail;
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(HttpClient, StatusDescriptionsNameCodeAndReason) {
  EXPECT_EQ(describe(status_error(404)), "HTTP status client error (404 Not Found)");
  EXPECT_EQ(describe(status_error(429)), "HTTP status client error (429 Too Many Requests)");
  EXPECT_EQ(describe(status_error(503)), "HTTP status server error (503 Service Unavailable)");
  EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
}

// Each way a request fails against a real server on loopback, and the fault the author is told
// of, with the server's name where the words have a place for it; the client's own text goes to
// the log, never into the message.
TEST(HttpClient, EachFailureIsToldInTheAuthorsWordsAndItsOwnTextIsLogged) {
  std::vector<std::string> logged;
  // The hook holds a reference to logged, so it is taken out again at the end of the test, before
  // logged is destroyed.
  base::set_network_failure_log([&](std::string_view line) { logged.emplace_back(line); });
  FakeProviderServer server;
  int closed_port = 0;
  {
    FakeProviderServer closed;
    closed_port = closed.port();
  }
  ScriptedAnswer cut;
  cut.body = std::string(4000, 'x');
  cut.cut_short = true;
  struct Case {
    const char* what;
    std::string url;
    std::optional<ScriptedAnswer> answer;
    base::NetworkFault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(closed_port) + "/v1", std::nullopt,
       base::NetworkFault::unreachable, "Norvi could not reach 127.0.0.1"},
      {"unknown host", "http://no-such-host.invalid/v1", std::nullopt, base::NetworkFault::address_unknown,
       "Norvi could not find no-such-host.invalid"},
      {"cut short", server.base_url("/v1"), cut, base::NetworkFault::broke_off,
       "the connection broke off before the answer arrived"},
      {"server error", server.base_url("/v1"), ScriptedAnswer{500, {}, "{}"}, base::NetworkFault::service_trouble,
       "the service is having trouble"},
      {"refused key", server.base_url("/v1"), ScriptedAnswer{401, {}, "{}"}, base::NetworkFault::access_refused,
       "the service refused access"},
  };
  for (const Case& row : cases) {
    // Only rows that reach the server queue an answer; for the others one would stay behind and be
    // served to a later row.
    if (row.answer) server.answer(*row.answer);
    const HttpResult result = HttpClient().send(post_to(row.url));
    // To the client a 500 or 401 is a response, so the error is made from its status here, as a
    // caller would.
    const HttpError error = error_of(result) != nullptr ? *error_of(result) : status_error(response_of(result)->status);
    EXPECT_EQ(network_fault_of(error), row.fault) << row.what;
    const std::string shown = failure_message("It failed", error, row.url);
    // The ". " at the end closes the reason, so a longer reason fails even if it begins alike.
    EXPECT_TRUE(shown.starts_with("It failed: " + row.reason + ". ")) << row.what << ": " << shown;
    if (!error.detail.empty()) {
      EXPECT_EQ(shown.find(error.detail), std::string::npos) << shown;
    }
    // The path must not show: only the host of an address may reach the author.
    EXPECT_EQ(shown.find("/v1"), std::string::npos) << shown;
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find(describe(error)), std::string::npos) << logged.back();
  }
  // An answer that is not what the caller expected, told the same way whatever the caller.
  EXPECT_EQ(failure_message("It failed", HttpError{HttpErrorKind::decode}, server.base_url("/v1")),
            "It failed: the answer of 127.0.0.1 could not be read. Try again; if it keeps happening, the service may "
            "be having trouble or its address may be wrong.");
  base::set_network_failure_log(nullptr);
}

TEST(HttpClient, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
  // "é" is two bytes in UTF-8, 0xC3 and 0xA9, so it becomes two escapes; the space becomes "%20"
  // and not "+".
  EXPECT_EQ(percent_encode("a+b/c d=é"), "a%2Bb%2Fc%20d%3D%C3%A9");
}

}  // namespace
}  // namespace norvi::platform
