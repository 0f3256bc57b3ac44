/*
 * Both functions act only through glibc's malloc extensions; with another C library their bodies
 * are empty.
 */
#include "platform/memory.hpp"

#include <cstdlib>  // tells __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace norvi::platform {

namespace {
constexpr int kLargeBlockBytes = 1 << 20;
}

// Setting this threshold explicitly also turns off glibc's own adjusting of it.
void keep_large_blocks_apart() {
#if defined(__GLIBC__)
  (void)::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

}  // namespace norvi::platform
