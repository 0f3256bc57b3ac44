/*
 * Turns a failed request into a message for the author and a line for the log. The fault is
 * matched from a low-level text, mapped from a response status or named by the caller; message_of
 * then looks up its words in kFaultWords. Each message function logs first and composes
 * afterwards, and the technical text goes only to the log. Both tables are constant and need no
 * lock, while the log function is shared state that log_mutex guards.
 */
#include "core/base/network_words.hpp"

#include <mutex>
#include <utility>

#include "core/base/text.hpp"

namespace norvi::base {

namespace {

constexpr std::string_view kCheckConnection = "Check that the computer is connected to the internet, then try again.";

// Rows are found by their fault, so their order is free. Where a row leaves out the third text,
// reason_at is empty and message_of falls back on the plain reason even when a host is given.
struct FaultWords {
  NetworkFault fault;
  NetworkWords words;
};

// The author's words for each fault.
constexpr FaultWords kFaultWords[] = {
    {NetworkFault::address_unknown, {"the address could not be found", kCheckConnection, "Norvi could not find {host}"}},
    {NetworkFault::unreachable, {"the server could not be reached", kCheckConnection, "Norvi could not reach {host}"}},
    {NetworkFault::timed_out,
     {"the server took too long to answer", "Check the internet connection and try again in a moment.",
      "{host} took too long to answer"}},
    {NetworkFault::secure_connection,
     {"a secure connection could not be made",
      "Check that the computer's date and time are right, then try again; a network that inspects secure "
      "connections can also cause this.",
      "a secure connection to {host} could not be made"}},
    {NetworkFault::broke_off, {"the connection broke off before the answer arrived", "Try again."}},
    {NetworkFault::unreadable,
     {"its answer could not be read",
      "Try again; if it keeps happening, the service may be having trouble or its address may be wrong.",
      "the answer of {host} could not be read"}},
    {NetworkFault::redirected,
     {"the server sent the request to another address", "Check the address, then try again."}},
    {NetworkFault::bad_address, {"the address is not a usable web address", "Check the address, then try again."}},
    {NetworkFault::access_refused,
     {"the service refused access", "Check the key, or sign in again, then try again."}},
    {NetworkFault::not_found,
     {"the service does not know the address asked for", "Check the address, then try again."}},
    {NetworkFault::too_many,
     {"the service is receiving too many requests", "Wait a minute, then try again."}},
    {NetworkFault::refused, {"the service refused the request", "Check the settings, then try again."}},
    {NetworkFault::service_trouble, {"the service is having trouble", "Try again later."}},
    {NetworkFault::cancelled, {"it was cancelled", "Try again when you are ready."}},
    {NetworkFault::other, {"something went wrong on the way", "Try again; if it keeps happening, see the log."}},
};

// Order matters in the table of these: narrower texts must stand before wider ones. "(404 " comes
// before "http status client error", which would otherwise claim a text holding both as refused.
struct TextFault {
  // Searched for in lowered text, so a capital letter here would never match.
  std::string_view contains;  // lower case
  NetworkFault fault;
};

// The low-level texts and the fault each names, the first match counting: libcurl's error texts
// (its error buffer or curl_easy_strerror) and the AI client's descriptions (ai/http).
constexpr TextFault kTextFaults[] = {
    {"resolve host", NetworkFault::address_unknown},
    {"resolve proxy", NetworkFault::address_unknown},
    {"resolving timed out", NetworkFault::address_unknown},
    {"timed out", NetworkFault::timed_out},
    {"timeout", NetworkFault::timed_out},
    {"too slow", NetworkFault::timed_out},
    {"ssl", NetworkFault::secure_connection},
    {"tls", NetworkFault::secure_connection},
    {"certificate", NetworkFault::secure_connection},
    {"failed to connect", NetworkFault::unreachable},
    {"couldn't connect", NetworkFault::unreachable},
    {"could not connect", NetworkFault::unreachable},
    {"connection refused", NetworkFault::unreachable},
    {"network is unreachable", NetworkFault::unreachable},
    {"no route to host", NetworkFault::unreachable},
    {"error sending request", NetworkFault::unreachable},
    {"request or response body error", NetworkFault::broke_off},
    {"connection reset", NetworkFault::broke_off},
    {"recv failure", NetworkFault::broke_off},
    {"send failure", NetworkFault::broke_off},
    {"transfer closed", NetworkFault::broke_off},
    {"empty reply", NetworkFault::broke_off},
    {"partial file", NetworkFault::broke_off},
    {"maximum file size", NetworkFault::unreadable},
    {"error decoding response body", NetworkFault::unreadable},
    {"error following redirect", NetworkFault::redirected},
    {"redirect", NetworkFault::redirected},
    {"builder error", NetworkFault::bad_address},
    {"url using bad", NetworkFault::bad_address},
    {"malformed", NetworkFault::bad_address},
    {"unsupported protocol", NetworkFault::bad_address},
    {"(401 ", NetworkFault::access_refused},
    {"(403 ", NetworkFault::access_refused},
    {"(404 ", NetworkFault::not_found},
    {"(429 ", NetworkFault::too_many},
    {"http status server error", NetworkFault::service_trouble},
    {"http status client error", NetworkFault::refused},
    {"request cancelled", NetworkFault::cancelled},
    {"callback aborted", NetworkFault::cancelled},
};

// Made on first use, so it is ready even if a log is set while other static objects are still
// being built.
std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Hold log_mutex for as long as the returned reference is used.
std::function<void(std::string_view)>& failure_log() {
  static std::function<void(std::string_view)> log;
  return log;
}

// The lock is held while the log function runs, so calls come one at a time; that function must
// not call back into anything here that logs or sets the log, as the mutex is not recursive.
void log_failure(std::string_view what_failed, std::string_view technical) {
  std::lock_guard lock(log_mutex());
  // Calling an empty std::function throws, hence the test first.
  if (failure_log()) failure_log()("network failure: " + std::string(what_failed) + ": " + std::string(technical));
}

// With "Import failed", timed_out and host "alpha" this gives "Import failed: alpha took too long
// to answer. Check the internet connection and try again in a moment."
std::string message_of(std::string_view what_failed, NetworkFault fault, std::string_view host = {}) {
  const NetworkWords words = network_words(fault);
  std::string reason(words.reason);
  if (!host.empty() && !words.reason_at.empty()) {
    reason = words.reason_at;
    // 6 is the length of "{host}". Every reason_at that is not empty must contain it, since
    // replace throws when find comes back with npos; only the first one is filled in.
    reason.replace(reason.find("{host}"), 6, host);
  }
  return std::string(what_failed) + ": " + reason + ". " + std::string(words.advice);
}

}  // namespace

NetworkWords network_words(NetworkFault fault) {
  for (const FaultWords& row : kFaultWords) {
    if (row.fault == fault) return row.words;
  }
  // Reached only for a value without a row. The row for `other` must stay in the table, or this
  // call would never end.
  return network_words(NetworkFault::other);
}

// "Resolving timed out after 5000 ms" matches "resolving timed out" before the search gets to
// "timed out", so it is address_unknown rather than timed_out.
NetworkFault network_fault_of(std::string_view technical) {
  const std::string lower = ascii_lower(technical);
  for (const TextFault& row : kTextFaults) {
    if (lower.find(row.contains) != std::string::npos) return row.fault;
  }
  return NetworkFault::other;
}

NetworkFault network_fault_of_status(long status) {
  switch (status) {
    case 401:
    case 403:
      return NetworkFault::access_refused;
    case 404:
      return NetworkFault::not_found;
    case 408:
      return NetworkFault::timed_out;
    case 429:
      return NetworkFault::too_many;
    default:
      break;
  }
  // The statuses with a fault of their own have returned by now, so 503 gives service_trouble, 418
  // gives refused, and 200 or 302 falls through to other.
  if (status >= 500 && status <= 599) return NetworkFault::service_trouble;
  if (status >= 400 && status <= 499) return NetworkFault::refused;
  return NetworkFault::other;
}

std::string network_failure_message(std::string_view what_failed, std::string_view technical) {
  log_failure(what_failed, technical);
  return message_of(what_failed, network_fault_of(technical));
}

std::string network_status_message(std::string_view what_failed, long status) {
  log_failure(what_failed, "HTTP status " + std::to_string(status));
  return message_of(what_failed, network_fault_of_status(status));
}

// The caller's fault is taken as it is: the technical text is logged but not searched, so the two
// may differ.
std::string network_failure_message(std::string_view what_failed, NetworkFault fault, std::string_view technical,
                                    std::string_view host) {
  log_failure(what_failed, technical);
  return message_of(what_failed, fault, host);
}

// Waits for a log call under way, so the former function is no longer called once this returns. An
// empty function switches logging off.
void set_network_failure_log(std::function<void(std::string_view)> log) {
  std::lock_guard lock(log_mutex());
  failure_log() = std::move(log);
}

}  // namespace norvi::base
