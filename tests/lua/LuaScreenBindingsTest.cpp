// Map marks, timers and score lines to one player, run by a real Lua state
// on the brain fixture's map.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "lua/LuaGlobals.h"
#include "support/PacketBytes.h"
#include "tests/lua/LuaRun.h"

using namespace brain_test;
using OrvelObjectClass::OrvelPlayer;

namespace {

// ScreenWord(27, 23) is 27 * 1024 + 23 = 27671; a command must stay below 1024 to keep out of the
// department's bits.
constexpr uint16_t ScreenWord(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

template <class T>
T ScreenAt(const std::string& frame, size_t at) {
    T v{};
    if (at + sizeof v <= frame.size()) std::memcpy(&v, frame.data() + at, sizeof v);
    return v;
}

// Sets up a Lua state and one player for each test. The calls name the player by the handle text
// in h, and their effect is read from the player's output batch.
class ScreenBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
        a = AddPlayer(1050, 1000);
        h = std::to_string(a->so_OwnHandle());
    }
    void TearDown() override {
        lua_close(L);
        BrainFixture::TearDown();
    }
    std::string Run(const std::string& call) { return lua_test::Run(L, call); }
    // The frames of the word the player got since the last call.
    std::vector<std::string> Got(uint16_t word) {
        std::vector<std::string> out;
        for (const std::string& f : zone_test::BatchFrames(a->sp_OutputBatch()))
            if (ScreenAt<uint16_t>(f, 0) == word) out.push_back(f);
        // Clears the whole batch, frames of other words included. That is why the tests open with
        // Got(0): its answer is ignored, the emptied batch is what counts.
        a->sp_OutputBatch().pcb_Clear();
        return out;
    }

    lua_State* L = nullptr;
    OrvelPlayer* a = nullptr;
    std::string h;
};

TEST_F(ScreenBindings, MarksForOnePlayerTakeTenIconsAndCompleteMarksOnly) {
    Got(0);
    const std::string mark = "{Group = 3, x = 1200, y = 800, IconIndex = 'Gate', KeepTime = 60}";
    EXPECT_EQ(Run("cMapMark_Obj(" + h + ", {" + mark + "})"), "1");
    auto frames = Got(ScreenWord(27, 23));
    ASSERT_EQ(frames.size(), 1u);
    // 2 bytes of command word, 2 of mark count and 15 for the mark: group 2, x 4, y 4, icon 1,
    // keep time 4.
    ASSERT_EQ(frames[0].size(), 19u);
    EXPECT_EQ(ScreenAt<uint16_t>(frames[0], 2), 1);
    EXPECT_EQ(ScreenAt<uint16_t>(frames[0], 4), 3);
    EXPECT_EQ(ScreenAt<uint32_t>(frames[0], 6), 1200u);
    EXPECT_EQ(ScreenAt<uint32_t>(frames[0], 10), 800u);
    // The icon's name 'Gate' goes out as its number.
    EXPECT_EQ(uint8_t(frames[0][14]), 5);
    EXPECT_EQ(ScreenAt<uint32_t>(frames[0], 15), 60u);
    EXPECT_EQ(Run("cMapMark_Obj(" + h + ", {})"), "1");
    frames = Got(ScreenWord(27, 23));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 4u) << "an empty list";

    struct Case {
        std::string list, why;
    };
    // A single wrong mark refuses the whole list, also when a good one stands before it. By size,
    // 546 marks would take 4 + 15 * 546 = 8194 bytes and the 545 that still fit take 8179, so the
    // limit lies between the two.
    const Case refusals[] = {
        {"{{Group = 3, x = 1, y = 1, IconIndex = 'Kingdom', KeepTime = 60}}", "a whole map's icon"},
        {"{{Group = 3, x = 1, y = 1, IconIndex = 'Gate'}}", "no keep time"},
        {"{{Group = '3', x = 1, y = 1, IconIndex = 'Gate', KeepTime = 60}}", "a text group"},
        {"{" + mark + ", {Group = 3, x = 1, IconIndex = 'Gate', KeepTime = 60}}", "the second without y"},
        {"(function() local t = {} for i = 1, 546 do t[i] = " + mark + " end return t end)()", "past the buffer"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(Run("cMapMark_Obj(" + h + ", " + c.list + ")"), "") << c.why;
        EXPECT_TRUE(Got(ScreenWord(27, 23)).empty()) << c.why;
    }
    // 545 marks still fit.
    EXPECT_EQ(Run("cMapMark_Obj(" + h + ", (function() local t = {} for i = 1, 545 do t[i] = " + mark +
                  " end return t end)())"),
              "1");
    frames = Got(ScreenWord(27, 23));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 4u + 15 * 545);
    EXPECT_EQ(Run("cMapMark_Obj(nil, {})"), "");
    EXPECT_EQ(Run("cMapMark_Obj(" + h + ", 5)"), "");
    // Neither the accepted nor the refused calls leave a value on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScreenBindings, TimersAndScoreLinesReachThePlayer) {
    Got(0);
    EXPECT_EQ(Run("cTimer_Obj(" + h + ", 90)"), "1");
    auto frames = Got(ScreenWord(27, 22));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 4u);
    EXPECT_EQ(ScreenAt<uint16_t>(frames[0], 2), 90);

    struct Case {
        std::string args;
        uint32_t first, second;
    };
    // The first argument says how many of the two scores are kept: 1 sends 7 and 0, 5 sends both,
    // 0 and -1 send neither. What is not kept goes out as zero, so the frame stays at 2 + 4 + 4 =
    // 10 bytes.
    const Case cases[] = {{"1, 7, 9", 7, 0}, {"5, 7, 9", 7, 9}, {"0, 7, 9", 0, 0}, {"-1, 7, 9", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Run("cScoreInfo(" + h + ", " + c.args + ")"), "");
        frames = Got(ScreenWord(22, 54));
        ASSERT_EQ(frames.size(), 1u) << c.args;
        EXPECT_EQ(frames[0].size(), 10u);
        EXPECT_EQ(ScreenAt<uint32_t>(frames[0], 2), c.first) << c.args;
        EXPECT_EQ(ScreenAt<uint32_t>(frames[0], 6), c.second) << c.args;
    }
    a->so_SetMode(3);
    a->smo_SetDeadFlag(1);
    EXPECT_EQ(Run("cScoreInfo(" + h + ", 1, 7, 9)"), "");
    EXPECT_TRUE(Got(ScreenWord(22, 54)).empty()) << "a dead player";
}

} // namespace
