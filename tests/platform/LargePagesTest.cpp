#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/LargePages.h"

namespace {

// Blocks below and above the huge-page size: zeroed, writable to the last
// byte, the large ones on a 2 MiB boundary, and given back.
TEST(LargePages, BlocksAreZeroedAlignedAndGivenBack) {
    for (size_t bytes : {size_t(1), size_t(4096), size_t(100000), size_t(2) << 20, (size_t(5) << 20) + 123}) {
        auto* block = static_cast<unsigned char*>(platform::AllocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
        if (bytes >= (size_t(2) << 20)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (uintptr_t(2) << 20), 0u) << bytes;
        }
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0xAB, bytes);
        EXPECT_EQ(block[bytes - 1], 0xAB);
        platform::FreeLarge(block, bytes);
    }
    platform::FreeLarge(nullptr, 10);
}

} // namespace
