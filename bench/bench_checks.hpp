#pragma once

// Stopping a benchmark run whose setup or measured call failed: the step and the reason go to
// the error stream and the run ends, so that no figure is taken on a broken fixture. And the
// median of a row's own samples, and the process's peak resident memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The process's peak resident memory since the last reset, in MiB.
inline double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// Starts a step's peak from what is resident now; false where the system does not allow it.
inline bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace norvi::bench
