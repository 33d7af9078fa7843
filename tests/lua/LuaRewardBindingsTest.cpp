// The progress globals on one connected player: the tutorial, titles and
// title counters, money takes and kingdom-quest results, with what they
// send to the player, the game database and the world manager.
#include <gtest/gtest.h>

#include <lua5.2/lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "foundation/BinaryTableWriter.h"
#include "lua/LuaGlobals.h"
#include "platform/Clock.h"
#include "player/CharacterTitle.h"
#include "player/CharacterTitleData.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "tests/lua/LuaRun.h"
#include "tests/player/PlayerFixture.h"

namespace {

using player_test::Field;

// Builds the word that opens a packet: the department from bit 10 up, the command in the low 10
// bits. Department 4 with command 280 gives 4 * 1024 + 280 = 4376. A command of 1024 or more would
// run into the department.
constexpr uint16_t RewardWord(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

// Picks the frames that begin with the given word and keeps their order. Each frame needs at least
// two bytes, and its own fields start at offset 2.
std::vector<std::string> OfWord(const std::vector<std::string>& frames, uint16_t word) {
    std::vector<std::string> out;
    for (const std::string& f : frames)
        if (Field<uint16_t>(f, 0) == word) out.push_back(f);
    return out;
}

// One player with character number 501, a title table and a Lua state. Tests call a global, then
// look at the player's state and at the captured packets, whose sizes and offsets are checked byte
// by byte.
class RewardBindings : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->sp_MapSinkOpen();
        // The clock is shared by the process and this one is a member of the fixture, so TearDown
        // must take it out again.
        platform::SetClock(&clock);
        player->so_SetMode(1);
        state->base.level = 10;
        std::memcpy(state->charID, "Hero", 4);
        // Titles 1 to 9 are defined.
        std::vector<CharacterTitleData> table(10);
        for (size_t t = 0; t < table.size(); ++t)
            for (int L = 0; L < 4; ++L) {
                // Levels 0 to 3 get thresholds 1 to 4 and the texts A to D, the same for each row.
                table[t].levels[L].threshold = uint32_t(L + 1);
                table[t].levels[L].text[0] = char('A' + L);
            }
        BinaryTableWriter w = BinaryTableWriter::For<CharacterTitleData>();
        for (const CharacterTitleData& t : table) w.btw_AddRow(t);
        const std::string path = (dir.path() / "CharacterTitleData.orv").string();
        // The table goes through a real file and the game's own loader, so the title checks run on
        // loaded rows.
        ASSERT_TRUE(w.btw_Write(path));
        ASSERT_TRUE(gCharacterTitleData.bdb_TryReadData(path.c_str()));
        // Starts the player with no titles, so a title owned later can only come from the call
        // under test.
        WithTitles(*player, [](CCharacterTitleZone& t) { t.ClearState(); });
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
        h = std::to_string(player->so_OwnHandle());
    }
    void TearDown() override {
        lua_close(L);
        platform::SetClock(nullptr);
        PlayerFixture::TearDown();
    }
    std::string Run(const std::string& call) { return lua_test::Run(L, call); }

    platform::ManualClock clock;
    lua_State* L = nullptr;
    std::string h;
};

TEST_F(RewardBindings, TutorialIsSavedToBothPeersAndStepsReachThePlayer) {
    // The captures stand in for the two peers while they are in scope. Sent() hands over the
    // frames gathered since the last call and empties the list.
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    EXPECT_EQ(Run("cSaveTutorialInfo(" + h + ", 0, 263)"), "");
    EXPECT_EQ(state->tutorialState, 0u);
    // Only the low byte of the step is kept: 263 = 256 + 7.
    EXPECT_EQ(state->tutorialStep, 7);
    EXPECT_EQ(Run("cGetTutorialInfo(" + h + ")"), "7");
    const auto save = OfWord(db.Sent(), RewardWord(4, 280));
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].size(), 15u);
    EXPECT_EQ(Field<uint32_t>(save[0], 2), 501u);
    // The step is the last of the 15 bytes; the character number sits right after the word.
    EXPECT_EQ(uint8_t(save[0][14]), 7);
    const auto told = OfWord(wm.Sent(), RewardWord(4, 284));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].size(), 11u);

    // Drops what was sent to the player so far, so that the next read shows only the tutorial
    // step.
    Sent();
    EXPECT_EQ(Run("cProgressTutorial(" + h + ", 515)"), "");
    const auto step = OfWord(Sent(), RewardWord(4, 278));
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(step[0].size(), 3u);
    // Cut to a byte as well: 515 = 512 + 3.
    EXPECT_EQ(uint8_t(step[0][2]), 3);

    // Refusals: nil, a free slot.
    EXPECT_EQ(Run("cGetTutorialInfo(nil)"), "");
    EXPECT_EQ(Run("cGetTutorialInfo(65000)"), "");
}

// One reset asks the database once with the spent points; the answer ends
// the wait, and only then may the script ask again.
TEST_F(RewardBindings, AFreeStatResetWaitsForTheDatabase) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    const uint8_t spent[5] = {1, 2, 3, 4, 5};
    std::memcpy(state->base.statPoints, spent, sizeof spent);
    EXPECT_EQ(Run("cFreeStatInit(" + h + ")"), "");  // a dead player asks nothing
    EXPECT_TRUE(OfWord(db.Sent(), RewardWord(4, 282)).empty());
    // The fixture's player has no HP and so counts as dead until this line.
    state->SetHP(100);
    ASSERT_FALSE(player->so_IsDead());
    EXPECT_EQ(Run("cFreeStatInit(" + h + ")"), "");
    // Ignored because the first request is still waiting, which is why only one packet is found
    // below.
    EXPECT_EQ(Run("cFreeStatInit(" + h + ")"), "");
    auto asked = OfWord(db.Sent(), RewardWord(4, 282));
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].size(), 12u);
    EXPECT_EQ(Field<uint32_t>(asked[0], 2), 501u);
    // The five spent points fill bytes 7 to 11 in their stored order and end the 12-byte packet.
    EXPECT_EQ(asked[0].substr(7, 5), std::string(reinterpret_cast<const char*>(spent), 5));
    EXPECT_TRUE(state->freeStatInitPending);

    // Plays the part of the database's answer, which is what ends the wait.
    player::ObjectOps::Of(*player).sp_ClearFreeStatWaiting(*player);
    EXPECT_FALSE(state->freeStatInitPending);
    EXPECT_EQ(Run("cFreeStatInit(" + h + ")"), "");
    // The earlier request was already taken from the capture, so this one is new.
    EXPECT_EQ(OfWord(db.Sent(), RewardWord(4, 282)).size(), 1u);
    EXPECT_EQ(Run("cFreeStatInit(nil)"), "");
    EXPECT_EQ(Run("cFreeStatInit(65000)"), "");
    EXPECT_TRUE(OfWord(db.Sent(), RewardWord(4, 282)).empty());
}

TEST_F(RewardBindings, AddCharacterTitleChecksTitleAndLevel) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    struct Case {
        std::string call, answer;
    };
    // A bad title or level answers false, while a bad character number gives no result at all.
    // Title 60 is refused because the table has just ten rows.
    const Case cases[] = {
        {"cAddCharacterTitle(501, 5, 4)", "false"},   // level past 3
        {"cAddCharacterTitle(501, 256, 1)", "false"}, // low 8 bits 0
        {"cAddCharacterTitle(501, 60, 1)", "false"},  // no row
        {"cAddCharacterTitle(nil, 5, 1)", ""},
        {"cAddCharacterTitle(-1, 5, 1)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    // None of the refusals may reach the database.
    EXPECT_TRUE(db.Sent().empty());

    // 67 keeps its low 6 bits: level 3, owned here.
    EXPECT_EQ(Run("cAddCharacterTitle(501, 5, 67)"), "true");
    WithTitles(*player, [](CCharacterTitleZone& t) { EXPECT_TRUE(t.IsOwned(5, 3)); });
    const auto sets = OfWord(db.Sent(), RewardWord(24, 5));
    // More than one set packet is allowed here, and the last one is checked for the level that was
    // asked for.
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().size(), 10u);
    EXPECT_EQ(Field<uint16_t>(sets.back(), 2), 0xFFFF);
    EXPECT_EQ(Field<uint32_t>(sets.back(), 4), 501u);
    // The title is in the low byte and the level, with its top bit set, in the high byte: 5 and
    // 0x83 make 0x8305.
    EXPECT_EQ(Field<uint16_t>(sets.back(), 8), uint16_t(5 | (0x80 | 3) << 8));
    // The character is on this zone, so the world manager is not told.
    EXPECT_TRUE(OfWord(wm.Sent(), RewardWord(24, 9)).empty());

    // A character on another zone: the world manager and the database.
    EXPECT_EQ(Run("cAddCharacterTitle(777, 6, 1)"), "true");
    const auto added = OfWord(wm.Sent(), RewardWord(24, 9));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].size(), 8u);
    EXPECT_EQ(Field<uint32_t>(added[0], 2), 777u);
    EXPECT_EQ(Field<uint16_t>(added[0], 6), uint16_t(6 | 0x81 << 8));
    // The packets for 501 were taken out above, so this single one belongs to 777.
    EXPECT_EQ(OfWord(db.Sent(), RewardWord(24, 5)).size(), 1u);
}

TEST_F(RewardBindings, TitleCounterTakesOnlyPositiveAmountsOnPositiveCounters) {
    const std::string base = "cCharTitleAddValue(" + h + ", ";
    // As a signed byte 200 is -56, so it names no counter.
    EXPECT_EQ(Run(base + "200, 5)"), "");  // a negative signed byte
    EXPECT_EQ(Run(base + "9, 0)"), "");
    EXPECT_EQ(Run(base + "9, -3)"), "");   // would wrap the counter
    // Read after all three refusals, so none of them touched counter 9.
    EXPECT_EQ(state->titles.counters[9], 0u);
    EXPECT_EQ(Run(base + "9, 3)"), "1");
    EXPECT_EQ(state->titles.counters[9], 3u);
    EXPECT_EQ(Run("cCharTitleAddValue(nil, 9, 3)"), "");
}

TEST_F(RewardBindings, UseMoneyAnswersOnlyForATakeThatWentOut) {
    state->SetMoney(100);
    // One more than the player has.
    EXPECT_EQ(Run("cUseMoney(" + h + ", 101)"), "");
    EXPECT_EQ(Run("cUseMoney(nil, 1)"), "");
    // No database link: nothing asked, nothing answered, nothing spent.
    EXPECT_EQ(Run("cUseMoney(" + h + ", 100)"), "");
    // The amount was affordable, so the missing link alone stopped it.
    EXPECT_EQ(state->Money(), 100u);
}

TEST_F(RewardBindings, KingdomQuestResultToOnePlayer) {
    // Clears earlier packets, so the counts below cover these four calls only.
    Sent();
    EXPECT_EQ(Run("cQuestResult_Individual(" + h + ", 'Success')"), "1");
    EXPECT_EQ(Run("cQuestResult_Individual(" + h + ", 'Fail')"), "1");
    // The result name must match by case, and a missing name is refused in the same way. Neither
    // adds a packet, so each word is found exactly once.
    EXPECT_EQ(Run("cQuestResult_Individual(" + h + ", 'success')"), "");
    EXPECT_EQ(Run("cQuestResult_Individual(" + h + ")"), "");
    const auto frames = Sent();
    EXPECT_EQ(OfWord(frames, RewardWord(22, 18)).size(), 1u);
    EXPECT_EQ(OfWord(frames, RewardWord(22, 19)).size(), 1u);
}

} // namespace
