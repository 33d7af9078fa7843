#include "platform/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

uintptr_t PageRounded(size_t bytes) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    return (uintptr_t(bytes == 0 ? 1 : bytes) + page - 1) & ~(page - 1);
}
} // namespace

// Blocks of 2 MiB and more start on a huge-page boundary: mapped one huge
// page larger, with the slack before and after the block given back.
void* AllocateLarge(size_t bytes) {
    const uintptr_t size = PageRounded(bytes);
    const uintptr_t mapped = size >= kHugePage ? size + kHugePage : size;
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    if (mapped == size)
        return m;
    const uintptr_t first = reinterpret_cast<uintptr_t>(m);
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    if (start > first)
        munmap(m, start - first);
    if (first + mapped > start + size)
        munmap(reinterpret_cast<void*>(start + size), first + mapped - (start + size));
    void* block = reinterpret_cast<void*>(start);
    // Only advice: without huge pages the block is the same memory.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes) {
    if (block != nullptr)
        munmap(block, PageRounded(bytes));
}

} // namespace platform
