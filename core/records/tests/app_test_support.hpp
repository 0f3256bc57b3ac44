#pragma once

// The reading helpers of the application-data and history record tests: the ones the side-file
// record tests use (one document read on the text road and on the value road).

#include "core/records/tests/side_test_support.hpp"

namespace norvi::records::app_testing {
using namespace norvi::records::side_testing;
}  // namespace norvi::records::app_testing
