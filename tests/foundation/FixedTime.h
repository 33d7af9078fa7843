#pragma once
// A test folder and a fixed clock at 2026-01-15 13:04:05 UTC, with the process
// in the UTC time zone so local time equals it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "support/TempDir.h"

constexpr time_t kFixedWall = 1768482245;  // 2026-01-15 13:04:05 UTC

class FixedTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        platform::SetClock(&clock_);
    }
    void TearDown() override { platform::SetClock(nullptr); }

    zone_test::ScopedTempDir dir_;
    platform::ManualClock clock_{kFixedWall};
};
