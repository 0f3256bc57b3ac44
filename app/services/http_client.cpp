#include "app/services/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace norvi::app {

namespace {

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The response's body is read and dropped.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<long> post_json(const std::string& url, std::string_view body, HttpTimeouts timeouts) {
  initialise_curl_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return make_error("the HTTP client could not be created");
  // No "Expect: 100-continue" round trip: the body goes with the request.
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  if (curl_slist* more = list != nullptr ? curl_slist_append(list, "Expect:") : nullptr) list = more;
  std::unique_ptr<curl_slist, ListDeleter> headers(list);
  char error_buffer[CURL_ERROR_SIZE] = {};

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard_body);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);

  const CURLcode code = curl_easy_perform(e);
  if (code != CURLE_OK) return make_error(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace norvi::app
