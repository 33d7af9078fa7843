#include <gtest/gtest.h>

#include "foundation/CallTrace.h"

TEST(CallTrace, DeepNestingNeverOverrunsAndEveryPopMatches) {
    uint32_t before = g_StackStruct.depth;
    {
        FunctionTraceGuard outer("Outer::fn");
        for (int i = 0; i < 300; ++i) g_StackStruct.Push("Deep::fn", uint32_t(i));
        EXPECT_EQ(g_StackStruct.depth, OrvelStackStruct::kMaxDepth);
        for (int i = 0; i < 300; ++i) g_StackStruct.Pop("Deep::fn");
        EXPECT_EQ(g_StackStruct.depth, before + 1);
        EXPECT_STREQ(g_StackStruct.names[before], "Outer::fn");
    }
    EXPECT_EQ(g_StackStruct.depth, before);
}

TEST(CallTrace, CommandRingMarksTheSlotAfterTheNewest) {
    OrvelStackStruct s;
    for (int i = 1; i <= 64; ++i) s.sss_PushProtocol(uint16_t(i));
    EXPECT_EQ(s.commandIndex, 0u);
    EXPECT_EQ(s.commands[0], 0);
    EXPECT_EQ(s.commands[63], 64);
}
