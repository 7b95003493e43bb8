/*
 * Tells glibc's malloc to keep large freed blocks in the process; with other C libraries it does
 * nothing.
 */
#include "platform/allocator_settings.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zalvern {

void keepFreedMemoryMapped() {
#if defined(__GLIBC__)
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  // Setting either threshold by hand also stops glibc from adjusting both at run time.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace zalvern
