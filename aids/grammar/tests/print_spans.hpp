#pragma once

// Spans printed readably in test failures.

#include <ostream>

#include "core/records/side_expansions.hpp"

namespace norvi::records {

inline void PrintTo(const GrammarSpan& span, std::ostream* out) {
  *out << span.category << "[" << span.start << "," << span.end << ")";
}

}  // namespace norvi::records
