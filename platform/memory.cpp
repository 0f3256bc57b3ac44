#include "platform/memory.hpp"

#include <cstdlib>  // tells __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace norvi::platform {

namespace {
constexpr int kLargeBlockBytes = 1 << 20;
// Free memory at the heap's top kept for the next allocations rather than given back at once.
constexpr int kKeptHeapTopBytes = 16 << 20;
}

void keep_large_blocks_apart() {
#if defined(__GLIBC__)
  (void)::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  (void)::mallopt(M_TRIM_THRESHOLD, kKeptHeapTopBytes);
#endif
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

}  // namespace norvi::platform
