#pragma once

// Stopping a benchmark run whose setup or measured call failed: the step and the reason go to
// the error stream and the run ends, so that no figure is taken on a broken fixture.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvi::bench {

[[noreturn]] inline void fail(const char* what, const std::string& message) {
  std::fprintf(stderr, "%s failed: %s\n", what, message.c_str());
  std::exit(1);
}

// Ends the run when `result` holds an error (any result type whose error has display_text()).
template <class R>
void check(const char* what, const R& result) {
  if (!result) fail(what, result.error().display_text());
}

}  // namespace norvi::bench
