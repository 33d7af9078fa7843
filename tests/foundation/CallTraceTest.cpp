/*
 * Exercises the call trace: a stack of function names with a number each, a 64-slot ring of
 * commands, and the text file written from both. Two tests use the shared g_StackStruct and so
 * compare against the depth they found; the others use a local structure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FixedTime.h"
#include "foundation/CallTrace.h"

using zone_test::ReadFile;

TEST(CallTrace, DeepNestingNeverOverrunsAndEveryPopMatches) {
    uint32_t before = g_StackStruct.depth;
    {
        FunctionTraceGuard outer("Outer::fn");
        // However many of the 300 pushes find room, 300 pops must end with the outer guard's entry
        // on top, neither popping it nor leaving a deep one behind.
        for (int i = 0; i < 300; ++i) g_StackStruct.Push("Deep::fn", uint32_t(i));
        EXPECT_EQ(g_StackStruct.depth, OrvelStackStruct::kMaxDepth);
        for (int i = 0; i < 300; ++i) g_StackStruct.Pop("Deep::fn");
        EXPECT_EQ(g_StackStruct.depth, before + 1);
        EXPECT_STREQ(g_StackStruct.names[before], "Outer::fn");
    }
    EXPECT_EQ(g_StackStruct.depth, before);
}

TEST(CallTrace, GuardPopsWhenAnExceptionPasses) {
    uint32_t before = g_StackStruct.depth;
    try {
        // The guard's destructor runs while the stack unwinds, so the entry is popped although the
        // block is left by a throw.
        FUNCTION_TRACE("Thrower::fn");
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(g_StackStruct.depth, before);
}

TEST(CallTrace, CommandRingMarksTheSlotAfterTheNewest) {
    OrvelStackStruct s;
    // Value i lands in slot i - 1. The 64th fills slot 63, the index wraps to 0, and slot 0, which
    // held 1, is zeroed.
    for (int i = 1; i <= 64; ++i) s.sss_PushProtocol(uint16_t(i));
    EXPECT_EQ(s.commandIndex, 0u);
    EXPECT_EQ(s.commands[0], 0);
    EXPECT_EQ(s.commands[63], 64);
}

using CallTraceFile = FixedTimeTest;

// The main loop idle between rounds: its own name marked, stale deeper names
// above it, the ring wrapped once.
TEST_F(CallTraceFile, MarksTheRunningFunctionAndKeepsStaleNames) {
    OrvelStackStruct s;
    s.Push("ZoneServer::zs_mainthreadfunction", 0xFFFFFFFFu);
    s.Push("OrvelObjectEachList::soel_Routine", 7);
    s.Push("OrvelPlayer::so_Routine", 0xFFFFFFFFu);
    s.Pop("OrvelPlayer::so_Routine");
    s.Pop("OrvelObjectEachList::soel_Routine");
    // Packs j % 32 above the low ten bits and j into them; the file prints the two parts with a
    // slash, so 35 becomes 3/35.
    auto command = [](int j) { return uint16_t((j % 32) << 10 | j); };
    for (int j = 1; j <= 65; ++j) s.sss_PushProtocol(command(j));

    ASSERT_TRUE(s.sss_WriteFile("OrvelStackStruct"));
    ASSERT_TRUE(s.sss_WriteFile("OrvelStackStruct"));  // the same hour replaces the file
    std::string expected = "1/65\n0/0\n";
    // The 65th command overwrote slot 0 and zeroed slot 1, so slots 2 to 63 still hold commands 3
    // to 64.
    for (int slot = 2; slot < 64; ++slot)
        expected += std::to_string((slot + 1) % 32) + "/" + std::to_string(slot + 1) + "\n";
    expected += "  OrvelPlayer::so_Routine[4294967295]\n"
                "  OrvelObjectEachList::soel_Routine[7]\n"
                "> ZoneServer::zs_mainthreadfunction[4294967295]\n";
    EXPECT_EQ(ReadFile("OrvelStackStruct2026011513.txt"), expected);
}

TEST_F(CallTraceFile, EmptyTraceHasNoMarkAndFreshRingReadsZero) {
    OrvelStackStruct s;
    s.Push("Stage::fn", 1);
    s.Pop("Stage::fn");
    ASSERT_TRUE(s.sss_WriteFile("GravelDumpStack"));
    std::string text = ReadFile("GravelDumpStack2026011513.txt");
    std::string ring;
    for (int i = 0; i < 64; ++i) ring += "0/0\n";
    EXPECT_EQ(text, ring + "  Stage::fn[1]\n");
    EXPECT_FALSE(s.sss_WriteFile("no-such-folder/GravelDumpStack"));
}
