#pragma once
// The C library allocator's settings for a program that draws on a CPU
// Vulkan driver. With glibc's defaults, the large blocks such a driver frees
// at the end of every frame go back to the kernel and are faulted in again at
// the next one, which can cost more than the drawing itself.

namespace zalvern {

// Keeps freed memory in the process (trim threshold 1 GiB) and serves blocks
// below 32 MiB from the heap. Leaves the allocator alone when the
// environment already tunes it (GLIBC_TUNABLES) and outside glibc.
void keepFreedMemoryMapped();

}  // namespace zalvern
