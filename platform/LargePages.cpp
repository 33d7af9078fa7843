#include "platform/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZONE_LEAK_CHECKED 1
#endif
#endif
#if !defined(ZONE_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
#define ZONE_LEAK_CHECKED 1
#endif
#ifdef ZONE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace {
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// The leak checker does not read mapped memory: what the objects in a block
// point to would count as leaked unless the block is one of its roots.
void WatchBlock(void* block, uintptr_t size) {
#ifdef ZONE_LEAK_CHECKED
    __lsan_register_root_region(block, size);
#else
    (void)block, (void)size;
#endif
}
void UnwatchBlock(void* block, uintptr_t size) {
#ifdef ZONE_LEAK_CHECKED
    __lsan_unregister_root_region(block, size);
#else
    (void)block, (void)size;
#endif
}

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
    if (mapped == size) {
        WatchBlock(m, size);
        return m;
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(m);
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    if (start > first)
        munmap(m, start - first);
    if (first + mapped > start + size)
        munmap(reinterpret_cast<void*>(start + size), first + mapped - (start + size));
    void* block = reinterpret_cast<void*>(start);
    // Only advice: without huge pages the block is the same memory.
    madvise(block, size, MADV_HUGEPAGE);
    WatchBlock(block, size);
    return block;
}

void FreeLarge(void* block, size_t bytes) {
    if (block == nullptr)
        return;
    UnwatchBlock(block, PageRounded(bytes));
    munmap(block, PageRounded(bytes));
}

} // namespace platform
