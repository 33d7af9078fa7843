// Score boards, ranking tables and the one-player screen globals (camera,
// top view, timers, arrows, object effects and sounds, animations), run by a
// real Lua state on the brain fixture's map.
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

// The department takes the bits from 10 up, the command the ten below: ScoreViewWord(27, 20) is 27
// * 1024 + 20 = 27668.
constexpr uint16_t ScoreViewWord(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

// Offsets such as 23 are not aligned for a uint32_t, hence memcpy. A frame too short for the value
// gives zero instead of a read past its end.
template <class T>
T ScoreViewAt(const std::string& frame, size_t at) {
    T v{};
    if (at + sizeof v <= frame.size()) std::memcpy(&v, frame.data() + at, sizeof v);
    return v;
}

// Gives each test its own Lua state with the game's globals and one player on the map. The
// player's handle is kept as decimal text in h, ready to be pasted into a Lua call, and what the
// call sent is read back from the player's output batch.
class ScoreViewBindings : public BrainFixture {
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
    // Every frame the player got since the last call.
    std::vector<std::string> All() {
        std::vector<std::string> out = zone_test::BatchFrames(a->sp_OutputBatch());
        a->sp_OutputBatch().pcb_Clear();
        return out;
    }
    // Goes through All(), so frames of other words are dropped as well. An empty answer here rules
    // out this one word, while All().empty() rules out any frame.
    std::vector<std::string> Got(uint16_t word) {
        std::vector<std::string> out;
        for (const std::string& f : All())
            if (ScoreViewAt<uint16_t>(f, 0) == word) out.push_back(f);
        return out;
    }
    // Nothing here brings the player back to life, so this must follow the cases that need a
    // living one.
    void Kill() {
        a->so_SetMode(3);
        a->smo_SetDeadFlag(1);
    }

    lua_State* L = nullptr;
    OrvelPlayer* a = nullptr;
    std::string h;
};

TEST_F(ScoreViewBindings, AScoreBoardTakesLowBytesAndHoldsItsSmallFields) {
    All();
    struct Case {
        std::string args;
        uint8_t bytes[6];
    };
    // First row: 9 is held at 5, 250 and 100 at 99, while 1 and 3 pass. Second row: 263 keeps its
    // low byte, 263 - 256 = 7. Third row: -1 becomes 255 and nil counts as false.
    const Case cases[] = {
        {"true, 1, 9, 250, 3, 100", {1, 1, 5, 99, 3, 99}},
        {"false, 263, 4, 99, 5, 98", {0, 7, 4, 99, 5, 98}},
        {"nil, -1, 0, 0, 0, 0", {0, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("cScoreBoard(" + h + ", " + c.args + ")"), "");
        const auto frames = Got(ScoreViewWord(22, 60));
        ASSERT_EQ(frames.size(), 1u) << c.args;
        ASSERT_EQ(frames[0].size(), 8u);
        EXPECT_EQ(frames[0].substr(2), std::string(reinterpret_cast<const char*>(c.bytes), 6)) << c.args;
    }
    Run("cScoreBoard(nil, true, 1, 1, 1, 1, 1)");
    Run("cScoreBoard_AllInMap('NoMap', true, 1, 1, 1, 1, 1)");
    Run("cWinter_Event_ScoreBoard_AllInMap('NoMap', 1, 2)");
    Kill();
    Run("cScoreBoard(" + h + ", true, 1, 1, 1, 1, 1)");
    EXPECT_TRUE(All().empty()) << "no player, no map, a dead player";
}

TEST_F(ScoreViewBindings, ARankingTableFillsTwentyEntriesAListAndSendsNothingForAWrongField) {
    All();
    const std::string longName(25, 'N');
    // 257 does not fit the one-byte rank and arrives as 1; 70000 does not fit 16 bits and so shows
    // that the score is sent as 32. The text given for the second list leaves that list zero.
    EXPECT_EQ(Run("cSendRankingList(" + h + ", {{nRanking = 257, sCharID = '" + longName +
                  "', nScore = 70000}}, 'none')"),
              "");
    auto frames = Got(ScoreViewWord(27, 32));
    ASSERT_EQ(frames.size(), 1u);
    // 2 bytes of command word plus two lists of 20 entries at 25 bytes (rank 1, name 20, score 4):
    // 2 + 2 * 500 = 1002.
    ASSERT_EQ(frames[0].size(), 1002u);
    EXPECT_EQ(uint8_t(frames[0][2]), 1);
    EXPECT_EQ(frames[0].substr(3, 20), std::string(20, 'N')) << "the name cut at 20";
    EXPECT_EQ(ScoreViewAt<uint32_t>(frames[0], 23), 70000u);
    EXPECT_EQ(frames[0].substr(27), std::string(1002 - 27, '\0')) << "the rest and the second list zero";

    // 25 entries in the second list: 20 are written and the frame keeps its size.
    EXPECT_EQ(Run("cSendRankingList(" + h +
                  ", nil, (function() local t = {} for i = 1, 25 do t[i] = {nRanking = i, sCharID = 'P', "
                  "nScore = i} end return t end)())"),
              "");
    frames = Got(ScoreViewWord(27, 32));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 1002u);
    // The second list starts at 2 + 500 = 502 and its twentieth entry at 502 + 475 = 977. The
    // score lies 21 bytes further, at 998, and fills the last four bytes, so entries 21 to 25 have
    // no place.
    EXPECT_EQ(uint8_t(frames[0][502 + 25 * 19]), 20);
    EXPECT_EQ(ScoreViewAt<uint32_t>(frames[0], 502 + 25 * 19 + 21), 20u);

    struct Case {
        std::string first, answer, why;
    };
    // One wrong field holds back the whole frame: the last row has a good first entry and still
    // sends nothing. Indexing a text is legal in Lua because the string library gives strings a
    // metatable; an unknown field just reads as nil.
    const Case refusals[] = {
        {"{{nRanking = '1', sCharID = 'P', nScore = 1}}", "", "a text ranking"},
        {"{{nRanking = 1, sCharID = 'P'}}", "", "no score"},
        {"{{nRanking = 1, sCharID = {}, nScore = 1}}", "", "a table name"},
        {"{{nRanking = 1, sCharID = 'P', nScore = 1}, 'entry'}", "", "a text entry gives nil fields"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(Run("cSendRankingList(" + h + ", " + c.first + ")"), c.answer) << c.why;
        EXPECT_TRUE(Got(ScoreViewWord(27, 32)).empty()) << c.why;
    }
    // A number has no metatable, so reading a field of it raises an error. The prefix alone is
    // compared, since the rest of the message is Lua's wording.
    EXPECT_EQ(Run("cSendRankingList(" + h + ", {5})").substr(0, 6), "error:") << "a number entry is a Lua error";
    EXPECT_TRUE(Got(ScoreViewWord(27, 32)).empty());
    Run("cSendRankingList(65535, {})");
    Kill();
    Run("cSendRankingList(" + h + ", {})");
    EXPECT_TRUE(All().empty());
}

TEST_F(ScoreViewBindings, OnePlayerScreenPacketsCarryTheirFields) {
    All();
    // In the first table body is the expected bytes; in the second, where no frame comes, it holds
    // the reason for the failure message and word is not used.
    struct Case {
        std::string call, answer;
        uint16_t word;
        std::string body;  // after the command word
    };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string handle = u16(uint16_t(a->so_OwnHandle()));
    // The camera's type is the last Lua argument but the first byte of the body. 65537 sent as 16
    // bits is 1, and a type of -1 goes out as 0xFF. A sound name fills 32 bytes: 40 letters are
    // cut, and 'Bell' is followed by 28 zeros.
    const Case cases[] = {
        {"cCameraMove_Obj(" + h + ", 100, 200, 65537, 2, 300, 1)", "", ScoreViewWord(27, 20),
         std::string(1, '\1') + u32(100) + u32(200) + u16(1) + u16(2) + u16(300)},
        {"cCameraMove_Obj(" + h + ", 1, 2, 3, 4, 5, -1)", "", ScoreViewWord(27, 20),
         std::string(1, '\xFF') + u32(1) + u32(2) + u16(3) + u16(4) + u16(5)},
        {"cTopView(" + h + ", 0, 99999, 99999, 7, 8)", "", ScoreViewWord(27, 26),
         std::string(1, '\0') + u32(99999) + u32(99999) + u16(7) + u16(8)},
        {"cEffectTimer(" + h + ", 1, 30)", "", ScoreViewWord(27, 29), std::string(1, '\1') + u16(30)},
        {"cTimerStart(" + h + ")", "", ScoreViewWord(27, 33), std::string(1, '\0')},
        {"cTimerEnd(" + h + ", 70000)", "", ScoreViewWord(27, 34), u32(70000)},
        {"cShowKQTimerWithLife_Obj(" + h + ", 45)", "1", ScoreViewWord(2, 16), std::string(1, '\1') + u16(45)},
        {"cDirectionalArrow(" + h + ", 5, 6)", "", ScoreViewWord(27, 30), u32(5) + u32(6)},
        {"cDelDirectionalArrow(" + h + ")", "", ScoreViewWord(27, 31), std::string(1, '\0')},
        {"cObjectEffect(" + h + ", 9)", "1", ScoreViewWord(8, 123), handle + u32(9)},
        {"cActByEventCode(" + h + ", 4)", "1", ScoreViewWord(8, 124), handle + u32(4)},
        {"cObjectSound(" + h + ", '" + std::string(40, 'B') + "')", "1", ScoreViewWord(8, 122), handle + std::string(32, 'B')},
        {"cObjectSound(" + h + ", 'Bell')", "1", ScoreViewWord(8, 122), handle + "Bell" + std::string(28, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.call), c.answer) << c.call;
        const auto frames = Got(c.word);
        ASSERT_EQ(frames.size(), 1u) << c.call;
        EXPECT_EQ(frames[0].substr(2), c.body) << c.call;
    }

    // Each of these sends nothing.
    const Case nothing[] = {
        {"cCameraMove_Obj(" + h + ", 1, 2, 3, 4, 5, 2)", "", 0, "a camera type of 2"},
        {"cEffectTimer(" + h + ", 2, 30)", "", 0, "an effect timer mode of 2"},
        {"cTimerStart('" + h + "')", "", 0, "a numeric text names a map"},
        {"cTimerEnd(true, 5)", "", 0, "neither handle nor map"},
        {"cObjectEffect('" + h + "', 9)", "", 0, "a text handle"},
        {"cObjectSound(" + h + ", 5)", "", 0, "a number for a sound name"},
        {"cAnimate(" + h + ", 'pause', 'Dance')", "1", 0, "an unknown animation word"},
        {"cAnimate(" + h + ")", "", 0, "no animation word"},
        {"cAnimateForcedly(" + h + ", 'start')", "", 0, "a forced start without a name"},
        {"cAnimateForcedly('" + h + "', 'stop')", "", 0, "a text handle"},
        {"cMapFog('NoMap', 1, 2)", "", 0, "no map"},
        {"cCameraMove('NoMap', 1, 2, 3, 4, 5, 1)", "", 0, "no map"},
        {"cShowKQTimerWithLife_Obj(65535, 1)", "", 0, "no player"},
    };
    // All() and not Got(), so that a frame of any word fails the case. The answer is no sign of
    // sending: cAnimate with an unknown word answers 1 and sends nothing.
    for (const Case& c : nothing) {
        EXPECT_EQ(Run(c.call), c.answer) << c.body;
        EXPECT_TRUE(All().empty()) << c.body;
    }
    EXPECT_EQ(Run("cEmotion == cEmoticon"), "true");
    Kill();
    for (const char* call : {"cDirectionalArrow(%, 5, 6)", "cCameraMove_Obj(%, 1, 2, 3, 4, 5, 1)", "cTimerStart(%)"}) {
        std::string text = call;
        text.replace(text.find('%'), 1, h);
        Run(text);
        EXPECT_TRUE(All().empty()) << "a dead player: " << text;
    }
}

// The action view table of the test: one emotion row, 3.
struct OneEmotion : move_test::TestClientPort {
    // On false, out is left untouched.
    bool avi_Find(uint8_t emotion, ActionView* out) override {
        if (emotion != 3) return false;
        *out = ActionView{0, 0, 0};
        return true;
    }
};

TEST_F(ScoreViewBindings, AnEmotionOfTheTableIsSeenByThePlayersAround) {
    OneEmotion table;
    PlayerService::Install(&table);
    OrvelPlayer* b = AddPlayer(1100, 1000);
    auto seen = [&] {
        std::vector<std::string> out;
        for (const std::string& f : zone_test::BatchFrames(b->sp_OutputBatch()))
            if (ScoreViewAt<uint16_t>(f, 0) == ScoreViewWord(8, 33)) out.push_back(f);
        b->sp_OutputBatch().pcb_Clear();
        return out;
    };
    seen();
    struct Case {
        std::string call;
        bool shown;
    };
    // 259 keeps its low byte, 259 - 256 = 3, and so finds the row of emotion 3. 4 is not in the
    // table, and nil and 65535 name no player.
    const Case cases[] = {
        {"cEmotion(" + h + ", 3)", true},  {"cEmoticon(" + h + ", 259)", true}, {"cEmotion(" + h + ", 4)", false},
        {"cEmotion(nil, 3)", false},       {"cEmotion(65535, 3)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.call), "") << c.call;
        const auto frames = seen();
        ASSERT_EQ(frames.size(), c.shown ? 1u : 0u) << c.call;
        if (!c.shown) continue;
        EXPECT_EQ(ScoreViewAt<uint16_t>(frames[0], 2), uint16_t(a->so_OwnHandle()));
        EXPECT_EQ(uint8_t(frames[0][4]), 3);
    }
    // table is a local object, so the fixture's own port is installed again before it goes out of
    // scope.
    PlayerService::Install(&port);
}

TEST_F(ScoreViewBindings, ATopViewInModeOneStaysWithinTheViewReach) {
    All();
    const LocationRecord at = *a->so_GetLocation();
    // Mode 257 has the low byte 1, so the refusal further down also shows that the cut to a byte
    // comes before the mode is judged. y stays the same, which makes dx the distance; the answer
    // is the number of frames sent.
    auto topView = [&](int dx) {
        Run("cTopView(" + h + ", 257, " + std::to_string(at.x + dx) + ", " + std::to_string(at.y) + ", 1, 1)");
        return Got(ScoreViewWord(27, 26)).size();
    };
    // The map's open view reaches the whole map.
    EXPECT_EQ(topView(5000), 1u);
    // Without it this map (no view table) reaches only the player's own point.
    map->map->fm_SetTopView(0);
    EXPECT_EQ(topView(0), 1u);
    EXPECT_EQ(topView(1), 0u);
    // Must come last: once this state is set, a point out of the map's reach is sent too, and the
    // check at distance 1 could not fail.
    a->so_SetSightState(1);
    EXPECT_EQ(topView(5000), 1u) << "the player's own sight state";
}

} // namespace
