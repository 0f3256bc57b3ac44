#pragma once

// What the author reads when a request over the network fails: what failed, why in plain words,
// and what to do. One table turns the low-level text (libcurl's error text, the AI client's
// description of an error, a response status) into those words; the low-level text itself goes
// to the log that the host names, never into the message shown.

#include <functional>
#include <string>
#include <string_view>

namespace norvi::base {

// Why a request failed, as the author is told.
enum class NetworkFault {
  address_unknown,   // the host name could not be resolved
  unreachable,       // no connection could be made
  timed_out,         // no answer in time
  secure_connection, // TLS or certificate failure
  broke_off,         // the connection ended before the answer was whole
  unreadable,        // an answer that is not what was expected
  redirected,        // sent elsewhere, and not followed
  bad_address,       // the address itself is not usable
  access_refused,    // 401 or 403
  not_found,         // 404
  too_many,          // 429
  refused,           // any other 4xx
  service_trouble,   // 5xx
  cancelled,
  other,
};

struct NetworkWords {
  std::string_view reason;  // lower case, no full stop: "the address could not be found"
  std::string_view advice;  // whole sentences
  // The reason naming the server, "{host}" standing for its name ("Norvi could not find
  // {host}"); empty where the server's name tells the author nothing more.
  std::string_view reason_at = {};
};

// The words of a fault, from the one table.
NetworkWords network_words(NetworkFault fault);

// The fault a low-level error text names (case does not matter); `other` when none does.
NetworkFault network_fault_of(std::string_view technical);
// The fault of an error status (400 to 599); `other` for any other.
NetworkFault network_fault_of_status(long status);

// "<what failed>: <reason>. <advice>", and the technical text written to the log as
// "network failure: <what failed>: <technical>".
std::string network_failure_message(std::string_view what_failed, std::string_view technical);
// The same for a response with an error status.
std::string network_status_message(std::string_view what_failed, long status);
// The same for a fault already known, the reason naming `host` where its words have a form for
// it and the host is not empty.
std::string network_failure_message(std::string_view what_failed, NetworkFault fault, std::string_view technical,
                                    std::string_view host = {});

// Where the technical text of each failure goes (the host's diagnostic log); none by default.
// Safe to set and use from any thread.
void set_network_failure_log(std::function<void(std::string_view)> log);

}  // namespace norvi::base
