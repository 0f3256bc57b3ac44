#pragma once

// Stopping a benchmark run whose setup or measured call failed: the step and the reason go to
// the error stream and the run ends, so that no figure is taken on a broken fixture. And the
// median of a row's own samples.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The median of the samples (the upper one of an even count); 0 for none.
inline double median_ms(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace norvi::bench
