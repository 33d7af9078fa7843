#pragma once
// Large blocks that are filled at once (object pools): mapped apart and, from
// 2 MiB up, asked of the kernel in huge pages, so that filling them takes one
// page fault per 2 MiB instead of one per 4 KiB.
#include <cstddef>

namespace platform {

// Zeroed memory of at least bytes, aligned to 64; nullptr when none is left.
void* AllocateLarge(size_t bytes);
// Gives back a block of AllocateLarge with the same size.
void FreeLarge(void* block, size_t bytes);

} // namespace platform
