#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "platform/ResourceLimits.h"

namespace {
// 0 when every step holds; else the number of the first that did not.
int RaiseWithinAHardLimitOf128() {
    struct rlimit r{};
    r.rlim_cur = 64;
    r.rlim_max = 128;
    if (setrlimit(RLIMIT_NOFILE, &r) != 0) return 10;
    std::string error;
    if (!platform::RaiseDescriptorLimit(100, &error) || platform::CurrentDescriptorLimit().soft != 100) return 11;
    // A lower need leaves the limit as it is.
    if (!platform::RaiseDescriptorLimit(50, &error) || platform::CurrentDescriptorLimit().soft != 100) return 12;
    if (platform::RaiseDescriptorLimit(200, &error)) return 13;
    if (error.find("hard limit 128") == std::string::npos || error.find("200") == std::string::npos) return 14;
    if (platform::CurrentDescriptorLimit().soft != 100) return 15;
    return 0;
}
} // namespace

// In a child process: the limits are the whole process's.
TEST(DescriptorLimit, RaisedToTheNeedUpToTheHardLimitNeverLowered) {
    EXPECT_EXIT(_exit(RaiseWithinAHardLimitOf128()), ::testing::ExitedWithCode(0), "");
}

TEST(DescriptorLimit, TheNeedCoversThePoolAndItsLinks) {
    EXPECT_GT(platform::DescriptorsFor(1500), 1500u + 16);
    EXPECT_GE(platform::kUnitDescriptorLimit, platform::DescriptorsFor(1500));
}
