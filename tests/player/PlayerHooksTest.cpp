// The player's own answers: fixed values, the map permission tests, the
// client notices with their limits, the casting bar of an NPC and the
// tutorial step the client reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lua/LuaService.h"
#include "player/PlayerFixture.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerHooks.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "player/PlayerTableRows.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "support/LogFiles.h"
#include "world/FieldMap.h"

namespace {

using namespace player_test;

// A map with a field row the test writes, not loaded.
class PlayerHooksRowMap : public FieldMap {
public:
    PlayerHooksRowMap() : FieldMap("Rou") {}
    // Code that asks the map for its row reads these bytes directly, so a test can change a flag
    // between two calls without loading anything.
    const uint8_t* fm_GetFieldRow() const override { return row; }
    uint8_t row[FieldListRow::kSize] = {};
};

// What the Lua side was asked.
struct LuaCalls : lua::Service {
    // Turns each call into one line of text that a test can compare. A menu call becomes the
    // function, NPC handle, answer and player handle; a tutorial call becomes the function and its
    // two numbers, as in "Tutorial 7 0". Other argument kinds leave no line. The scenario pointer
    // is ignored, which is why the tests can pass the address of an int.
    int32_t lss_FuncExec(LuaScriptScenario*, const char* function,
                         LuaScriptArgument::LuaArgumentDefault& argument) override {
        using LuaScriptArgument::LuaArgumentKind;
        if (argument.la_Kind() == LuaArgumentKind::NPCMenu) {
            const auto& a = static_cast<const LuaScriptArgument::LuaArgumentNPCMenu&>(argument);
            calls.push_back(std::string(function) + " " + std::to_string(a.npc->so_OwnHandle()) + " " +
                            std::to_string(a.answer) + " " + std::to_string(a.player->so_OwnHandle()));
            // Runs inside the call and after it is recorded, so a test can call back into the
            // player while a casting bar is still ending.
            if (onMenu) onMenu();
        } else if (argument.la_Kind() == LuaArgumentKind::TutorialStep) {
            const auto& a = static_cast<const LuaScriptArgument::LuaArgumentTutorialStep&>(argument);
            calls.push_back(std::string(function) + " " + std::to_string(a.first) + " " + std::to_string(a.second));
        }
        return 1;
    }
    std::vector<std::string> calls;
    std::function<void()> onMenu;
};

// Adds a map whose row the test can write and a recording Lua service to the connected player.
// Both are members, so TearDown detaches them before they are destroyed.
class PlayerHooksTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        lua::Install(&lua);
        player->so_SetFieldMap(&map);
        player->so_SetMode(1);
        player->sp_MapSinkOpen(); // in play
    }
    void TearDown() override {
        // The map must be left before the base TearDown, which frees the player.
        player->so_SetFieldMap(nullptr);
        lua::Install(nullptr);
        PlayerFixture::TearDown();
    }
    player::ObjectOps& Ops() { return player::ObjectOps::Of(*player); }
    // Takes the frames as Sent does, so they are gone afterwards, and keeps only the command word
    // each one starts with.
    std::vector<uint16_t> Commands() {
        std::vector<uint16_t> words;
        for (const std::string& f : Sent()) words.push_back(Field<uint16_t>(f, 0));
        return words;
    }

    PlayerHooksRowMap map;
    LuaCalls lua;
};

// The department sits above the low ten bits that hold the command: 8 and 62 give 8 * 1024 + 62 =
// 0x203E. Frames carry the low byte first, so the byte strings below start with the command's low
// byte, as in "\x77\x20" for 8/119.
constexpr uint16_t PlayerHooksWord(int d, int c) { return uint16_t(d << 10 | c); }

TEST_F(PlayerHooksTest, FixedAnswersAndHandlesOfThePool) {
    EXPECT_EQ(Ops().so_GetBodySize(*player), 50u);
    EXPECT_EQ(Ops().so_GetKillScore(*player), 150u);
    EXPECT_EQ(Ops().so_GetAttackDistance(*player), 100u); // not the archer line
    // A player's handle is 8000 plus its pool index. The last valid index is 1499, giving 9499;
    // the next one answers 0xFFFF, the value for no object.
    EXPECT_EQ(player->so_RemakeHandle(0), 8000);
    EXPECT_EQ(player->so_RemakeHandle(1499), 9499);
    EXPECT_EQ(player->so_RemakeHandle(1500), 0xFFFF);
}

TEST_F(PlayerHooksTest, AttackIntervalScalesByTheStateRateAndNeverGoesNegative) {
    // A reference into the live container, so every rate written in the loop is what the next call
    // reads.
    Parameter::Cluster& rates = state->parameters.container.c_Source(12);
    struct Case {
        int32_t speed, rate, interval;
    } cases[] = {{2000, 1000, 2000}, {2000, 500, 1000}, {1999, 333, 665}, {2000, -10, 0}};
    // The interval is speed * rate / 1000 with the fraction dropped: 1999 * 333 = 665667 gives
    // 665. A rate of -10 would give -20 and is held at 0.
    for (const Case& c : cases) {
        rates[34] = c.rate;
        EXPECT_EQ(Ops().sp_GetAttackInterval(*player, c.speed), c.interval) << c.rate;
    }
}

TEST_F(PlayerHooksTest, ASpeedFactorScalesTheSpeedsAndTheClientHearsIt) {
    // The speeds come out of the parameter calculation, so it has to run before the base value is
    // read.
    PlayerParameter::so_allparametercalculate(*player);
    const uint16_t run = Ops().so_GetRunSpeed(*player);
    ASSERT_GT(run, 0);
    Sent();
    Ops().sp_SetEditSpeed(*player, 1500);
    // The factor counts in thousandths, so 1500 is one and a half times the speed.
    EXPECT_EQ(Ops().so_GetRunSpeed(*player), run * 3 / 2);
    const std::vector<uint16_t> sent = Commands();
    // The speed frame may come with others, so it is searched for and not expected at a fixed
    // place.
    EXPECT_NE(std::find(sent.begin(), sent.end(), PlayerHooksWord(8, 62)), sent.end());
    Ops().sp_SetEditSpeed(*player, 1000);
    // Going back to 1000 restores the exact first value: the factor is applied to the calculated
    // speed and not to the result of the factor before it.
    EXPECT_EQ(Ops().so_GetRunSpeed(*player), run);

    // The mount's factor is at least 1000.
    EXPECT_EQ(Ops().sp_GetMoverSpeed(*player), 1000u);
    Ops().sp_SetMoverSpeed(*player, 500);
    EXPECT_EQ(Ops().sp_GetMoverSpeed(*player), 1000u);
    Ops().sp_SetMoverSpeed(*player, 2500);
    EXPECT_EQ(Ops().sp_GetMoverSpeed(*player), 2500u);
}

TEST_F(PlayerHooksTest, MapPermissionTestsAnswerWithTheirCodes) {
    // Each error frame is the word 6/29 followed by a two-byte code, low byte first: 42 1E is
    // 0x1E42, or 7746. In the last case the closed flag wins over both permissions, and each of
    // the two checks sends its own 7745, so the same frame is expected twice.
    struct Case {
        uint8_t summon, search, closed;
        bool summonOk, searchOk;
        std::vector<std::string> errors;
    } cases[] = {
        {1, 1, 0, true, true, {}},
        {0, 1, 0, false, true, {std::string("\x1D\x18\x42\x1E", 4)}},          // 7746
        {1, 0, 0, true, false, {std::string("\x1D\x18\x43\x1E", 4)}},          // 7747
        {1, 1, 1, false, false, {std::string("\x1D\x18\x41\x1E", 4), std::string("\x1D\x18\x41\x1E", 4)}},
    };
    for (const Case& c : cases) {
        map.row[FieldListRow::kPlayerSlotFlag] = c.summon;
        map.row[FieldListRow::kWingSaveFlag] = c.search;
        map.row[FieldListRow::kSpareFlag] = c.closed;
        EXPECT_EQ(Ops().sp_MapSummonCheck(*player), c.summonOk);
        EXPECT_EQ(Ops().sp_MapSearchCheck(*player), c.searchOk);
        // Both checks have run by now, so a summon error comes before a search error.
        EXPECT_EQ(Sent(), c.errors) << int(c.summon) << int(c.search) << int(c.closed);
    }
    // Without a map the summon check still refuses, but no code is sent.
    player->so_SetFieldMap(nullptr);
    EXPECT_FALSE(Ops().sp_MapSummonCheck(*player));
    EXPECT_TRUE(Sent().empty());
}

// Six calls leave four frames: effect 15 and the sound name of 257 bytes are each one past their
// limit and are dropped without a frame.
TEST_F(PlayerHooksTest, NoticesKeepToTheirLimits) {
    Ops().so_ply_EffectMsg(*player, 14);
    Ops().so_ply_EffectMsg(*player, 15);
    const std::string longest(256, 'a');
    Ops().so_ply_PlaySound(*player, longest.c_str(), 256);
    Ops().so_ply_PlaySound(*player, longest.c_str(), 257);
    map.fm_SetReviveFlags(3);
    Ops().so_ply_SendCanUseReviveItem(*player);
    Ops().sp_SendKQTeamType(*player);
    std::vector<std::string> out = Sent();
    ASSERT_EQ(out.size(), 4u);
    // The length is passed with the bytes because the string holds zeros, at which a plain C
    // string would end.
    EXPECT_EQ(out[0], std::string("\x77\x20\x0E\x00\x00\x00", 6));
    EXPECT_EQ(Field<uint16_t>(out[1], 0), PlayerHooksWord(8, 120));
    EXPECT_EQ(Field<uint16_t>(out[1], 2), 256);
    // The command word and a two-byte length come first, then the name without a closing zero.
    EXPECT_EQ(out[1].size(), 4u + 256u);
    // Revive flags of 3 reach the client as the single byte 1 behind the word 6/43.
    EXPECT_EQ(out[2], std::string("\x2B\x18\x01", 3));
    EXPECT_EQ(out[3], std::string("\x3A\x58\x00", 3));
    player->so_SetFieldMap(nullptr);
    Ops().so_ply_SendCanUseReviveItem(*player);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerHooksTest, NoticeLinesAndTheOperatorsParameterView) {
    Ops().so_ply_Notice(*player, "hi");
    const std::string tooLong(300, 'x');
    Ops().so_ply_Notice(*player, tooLong.c_str());
    std::vector<std::string> out = Sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string("\x11\x20\x02hi", 5));
    // The text length travels in one byte, so a line of 300 characters is cut to 255 and still
    // sent. The three bytes in front are the command word and that length.
    EXPECT_EQ(out[1].size(), 3u + 255u);
    // The cast matters where char is signed, since 255 would then read as -1.
    EXPECT_EQ(uint8_t(out[1][2]), 255);

    // The view lists sources 0, 1, 2 and 5 to 10 of the kind asked.
    Parameter::Container& c = PlayerParameter::Of(*player)->container;
    const int shown[9] = {0, 1, 2, 5, 6, 7, 8, 9, 10};
    // Every listed source gets a different value, so the text shows the order as well as the
    // selection. The 99 put into sources 3 and 11 must not turn up in it.
    for (int i = 0; i < 9; ++i) c.c_Source(shown[i])[Parameter::TB] = i + 1;
    c.c_Source(3)[Parameter::TB] = 99;
    c.c_Source(11)[Parameter::TB] = 99;
    c.c_Source(0)[Parameter::STR] = -4;
    PlayerParameter::sp_ParameterView(*player, Parameter::TB);
    PlayerParameter::sp_ParameterView(*player, Parameter::STR);
    // Kinds 10 and -1 are refused without a line, which leaves two frames from the four requests.
    PlayerParameter::sp_ParameterView(*player, 10);
    PlayerParameter::sp_ParameterView(*player, -1);
    out = Sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].substr(3), "TB/1/2/3/4/5/6/7/8/9");
    EXPECT_EQ(out[1].substr(3, 7), "Str/-4/");
}

TEST_F(PlayerHooksTest, ACastingBarEndsWithTheNPCsEventWhileTheNPCStaysNear) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    // The end of the bar depends on the NPC standing on the player's map, so the NPC has to be
    // placed here first.
    npc->so_SetFieldMap(&map);
    const uint16_t npcHandle = uint16_t(npc->so_OwnHandle());
    int scenarioTag = 0;  // the NPC's menu script; the service above runs it
    npc->so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    npc->so_AIBinding().ab_SetName(AIScriptBinding::NPCMenu, "Menu");
    // Points into the live record, so each check below sees the caption as it stands at that
    // moment.
    uint8_t* caption = player->sp_BriefRecord() + BriefRecord::Char::kCaption;

    // Refused without a message: dead, no text, no NPC.
    player->so_SetMode(3);
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, "Mining"));
    // Mode 1 is set again so that the next two refusals can come only from the missing text and
    // the missing NPC.
    player->so_SetMode(1);
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, nullptr));
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, 0xFFFF, 3000, "Mining"));
    EXPECT_TRUE(Sent().empty());

    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, "Mining"));
    std::vector<std::string> out = Sent();
    ASSERT_FALSE(out.empty());
    // The bar's own frame comes last, behind any frames that the caption change may cause. Its
    // time is sent low byte first: B8 0B is 0x0BB8.
    EXPECT_EQ(out.back(), std::string("\x47\x20\xB8\x0B", 4)); // 8/71, 3000 ms
    EXPECT_STREQ(reinterpret_cast<const char*>(caption), "Mining");
    EXPECT_EQ(state->scheduler.ts_Kind(), TimeScheduler::Cast);

    // The NPC left the map: at the end nothing happens and the bar stays.
    npc->so_SetFieldMap(nullptr);
    // The 3000 ms are over after 30 ticks. With the NPC off the map no event is called, and
    // castingBarNPC keeps its handle instead of going back to 0xFFFF.
    Advance(30);
    EXPECT_FALSE(Ops().sp_TimeScheduler(*player));
    EXPECT_TRUE(lua.calls.empty());
    EXPECT_EQ(state->castingBarNPC, npcHandle);

    npc->so_SetFieldMap(&map);
    // The bar left over from the first part does not stop a new one from starting.
    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 1000, "Mining"));
    Advance(10);
    EXPECT_FALSE(Ops().sp_TimeScheduler(*player));
    ASSERT_EQ(lua.calls.size(), 1u);
    // The menu function is called with answer 0, the same path as a menu choice takes in the fake.
    EXPECT_EQ(lua.calls[0], "Menu " + std::to_string(npcHandle) + " 0 " + std::to_string(player->so_OwnHandle()));
    // A bar that ends normally clears both of its traces: the NPC handle and the caption in the
    // brief record.
    EXPECT_EQ(state->castingBarNPC, 0xFFFF);
    EXPECT_EQ(caption[0], 0);
    npc->so_SetFieldMap(nullptr);
    // The pool outlives the test, so the NPC taken from it is given back here.
    g_OrvelObjectManager.som_FreeObject(npcHandle, 0, 0);
}

TEST_F(PlayerHooksTest, AnActionCancelEndsARunningCastingBarWithoutItsEvent) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    npc->so_SetFieldMap(&map);
    const uint16_t npcHandle = uint16_t(npc->so_OwnHandle());
    int scenarioTag = 0;
    npc->so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    npc->so_AIBinding().ab_SetName(AIScriptBinding::NPCMenu, "Menu");
    const uint8_t* caption = player->sp_BriefRecord() + BriefRecord::Char::kCaption;

    // Without a bar the cancel answers 0xFFFF and sends nothing.
    EXPECT_EQ(PlayerHooks::sp_CancelCastingBar(*player), 0xFFFF);
    EXPECT_TRUE(Sent().empty());

    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 1000, "Mining"));
    // Throws away the frames of the start, so that the first frame checked below belongs to the
    // cancel.
    Sent();
    // Cancelling through the general call must take down all parts of the bar: the client is told,
    // the handle and caption are cleared, and the scheduler holds nothing that could still fire.
    Ops().sp_CancelCasts(*player);
    const std::vector<std::string> out = Sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], std::string("\x48\x20", 2));  // 8/72
    EXPECT_EQ(state->castingBarNPC, 0xFFFF);
    EXPECT_EQ(caption[0], 0);
    EXPECT_FALSE(state->scheduler.ts_IsPending());
    // Twice the bar's 1000 ms, so an event left in the scheduler would be due by now.
    Advance(20);
    EXPECT_FALSE(Ops().sp_TimeScheduler(*player));
    EXPECT_TRUE(lua.calls.empty()) << "a cancelled bar never runs the NPC's event";
    EXPECT_EQ(PlayerHooks::sp_CancelCastingBar(*player), 0xFFFF);
    npc->so_SetFieldMap(nullptr);
    g_OrvelObjectManager.som_FreeObject(npcHandle, 0, 0);
}

// The NPC's event may start another bar while the first is still ending. The handle, caption and
// scheduler entry then belong to the second bar, and the ending of the first must not clear them.
TEST_F(PlayerHooksTest, ABarStartedByTheEndOfTheLastOneKeepsRunning) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    npc->so_SetFieldMap(&map);
    const uint16_t npcHandle = uint16_t(npc->so_OwnHandle());
    int scenarioTag = 0;
    npc->so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    npc->so_AIBinding().ab_SetName(AIScriptBinding::NPCMenu, "Menu");
    const char* caption = reinterpret_cast<const char*>(player->sp_BriefRecord() + BriefRecord::Char::kCaption);

    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 1000, "First"));
    lua.onMenu = [&] {
        lua.onMenu = nullptr;
        EXPECT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 1000, "Second"));
    };
    // Ten ticks end the first bar, and its event starts the second from inside sp_TimeScheduler.
    Advance(10);
    Ops().sp_TimeScheduler(*player);
    ASSERT_EQ(lua.calls.size(), 1u);
    EXPECT_EQ(state->castingBarNPC, npcHandle) << "the second bar runs";
    EXPECT_STREQ(caption, "Second");
    EXPECT_TRUE(state->scheduler.ts_IsPending());
    // The second bar's time counts from its own start, so it needs another ten ticks.
    Advance(10);
    Ops().sp_TimeScheduler(*player);
    EXPECT_EQ(lua.calls.size(), 2u) << "and ends with its own event";
    EXPECT_EQ(state->castingBarNPC, 0xFFFF);
    npc->so_SetFieldMap(nullptr);
    g_OrvelObjectManager.som_FreeObject(npcHandle, 0, 0);
}

TEST_F(PlayerHooksTest, TheTutorialStepReachesTheMapScenarioOnlyWithItsByteAndDuringTheTutorial) {
    int scenarioTag = 0;  // any scenario address; the service above runs it
    map.fm_GetLuaScriptScenario()->scenario = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    map.fm_GetLuaScriptScenario()->functions[FieldMap::Tutorial] = "Tutorial";
    const uint8_t step[3] = {0x17, 0x11, 7};
    auto report = [&](int n) {
        // Copies just the first n bytes, so the buffer is exactly as long as the length passed
        // with it.
        std::vector<char> packet(step, step + n);
        PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK(*player, packet.data(), n, 0);
    };
    // Two bytes are the command word alone. The handler logs the short packet and does not reach
    // the scenario.
    report(2); // no step byte
    state->tutorialState = 1;
    report(3); // done with the tutorial
    EXPECT_TRUE(lua.calls.empty());
    state->tutorialState = 0;
    // The same packet that was ignored with tutorialState 1 gets through with 0, and its third
    // byte, 7, becomes the first number of the call.
    report(3);
    EXPECT_EQ(lua.calls, std::vector<std::string>{"Tutorial 7 0"});
    EXPECT_NE(zone_test::AllLogText().find("sp_NC_CHAR_TUTORIAL_STEP_ACK : Short packet"), std::string::npos);
    // The tag is a local variable while the map lives until the fixture ends, so the address must
    // not stay behind.
    map.fm_GetLuaScriptScenario()->scenario = nullptr;
}

} // namespace

namespace {

TEST(PlayerBoxSizes, GrowWithExtensionsUpToTheirCaps) {
    struct Case {
        uint32_t extensions, inventory, storage;
    };
    // The inventory grows by 24 for each extension: 48 + 2 * 24 = 96, then 120, then the cap of
    // 144. Storage starts at 72 and is already at 144 with two. Counts far past the cap, such as
    // 200, change nothing more.
    for (const Case& c : {Case{0, 48, 72}, Case{2, 96, 144}, Case{3, 120, 144}, Case{4, 144, 144}, Case{5, 144, 144},
                          Case{200, 144, 144}}) {
        EXPECT_EQ(PlayerHooks::sp_InventorySize(c.extensions), c.inventory) << c.extensions;
        EXPECT_EQ(PlayerHooks::sp_StorageSize(c.extensions), c.storage) << c.extensions;
    }
    EXPECT_EQ(PlayerHooks::sp_BagCount(3, 4), 7u);
    // The sum of 510 is held at 20.
    EXPECT_EQ(PlayerHooks::sp_BagCount(255, 255), 20u);
}

TEST_F(PlayerHooksTest, StatExcessSumsEachStatOverTheLimitInOneByte) {
    PlayerState* s = PlayerState::Of(*player);
    const uint8_t stats[5] = {10, 3, 5, 250, 6};
    memcpy(s->base.statPoints, stats, 5);
    // Only stats above the limit count, each with the part that exceeds it: 10 gives 5, 250 gives
    // 245 and 6 gives 1, while 3 and 5 add nothing.
    EXPECT_EQ(PlayerHooks::sp_StatExcess(*player, 5), 5 + 245 + 1);
    // With limit 0 the whole sum is 274, which wraps to 18 in one byte. The cast on the expected
    // side wraps it in the same way.
    EXPECT_EQ(PlayerHooks::sp_StatExcess(*player, 0), uint8_t(10 + 3 + 5 + 250 + 6));
    EXPECT_TRUE(PlayerHooks::sp_IsClassKind(*player, 6));
    EXPECT_FALSE(PlayerHooks::sp_IsClassKind(*player, 7));
}

// Items by name: "Sword" one-handed, "Great" two-handed, "Shield" of the
// shield class, "Ghost" known by name but without a row.
class FakeItems : public PlayerHooks::LookItems {
public:
    FakeItems() {
        // Rows 0 to 2 belong to "Sword", "Great" and "Shield". Row 3 stays all zero and is shared
        // by the plain clothes.
        for (auto& r : rows) r.fill(0);
        rows[1][PlayerHooks::kTwoHandedAt] = 1;
        rows[2][PlayerHooks::kItemClassAt] = PlayerHooks::kShieldClass;
    }
    // An id is 10 plus the position in the list, so "Ghost" is 18. An unknown name gives 0xFFFF,
    // the same value that marks an empty slot.
    uint16_t Id(const char* name) const override {
        static const char* const kNames[] = {"Sword", "Great", "Shield", "Hat", "Coat", "Boots", "Gloves",
                                             "Club", "Ghost"};
        for (uint16_t i = 0; i < 9; ++i)
            if (strcmp(name, kNames[i]) == 0) return uint16_t(10 + i);
        return 0xFFFF;
    }
    const uint8_t* Row(uint16_t id) const override {
        // Ids 10 to 12 have their own rows and 13 to 16 share the last. "Club" (17) has a name but
        // no row, as "Ghost" does, so the case that puts it on also shows that N7 is taken without
        // needing a row.
        return id >= 10 && id < 17 ? (id < 13 ? rows[id - 10].data() : rows[3].data()) : nullptr;
    }
    std::array<std::array<uint8_t, 378>, 4> rows;
};

JobEquipInfo LookRow(const char* weapon, const char* offHand) {
    JobEquipInfo row{};
    // The position fixes the role: N1 is the weapon, N2 the off-hand, N3 to N6 the clothes, and N7
    // the weapon used when a held shield rules out a two-handed N1.
    const char* names[7] = {weapon, offHand, "Hat", "Coat", "Boots", "Gloves", "Club"};
    for (int i = 0; i < 7; ++i) strncpy(row.names[i], names[i], JobEquipInfo::kNameWidth);
    return row;
}

TEST(PlayerDefaultLook, FillsOnlyEmptySlotsByTheHandRules) {
    constexpr uint16_t E = 0xFFFF;
    constexpr uint16_t kSword = 10, kGreat = 11, kShield = 12, kHat = 13, kCoat = 14, kBoots = 15, kGloves = 16,
                       kClub = 17, kGhost = 18;
    // The hands are settled first, and an item without a row there can end the whole fill. With
    // both hands empty, "Ghost" is put on and nothing else follows. With a shield held, "Ghost" is
    // passed over and the clothes are still filled. A two-handed weapon, held or new, keeps an
    // empty off-hand empty.
    struct Case {
        const char* what;
        const char* n1;
        uint16_t weapon, offHand; // before
        uint16_t wantWeapon, wantOffHand;
        bool rest; // the four other slots filled
    };
    const Case cases[] = {
        {"both empty, one-handed", "Sword", E, E, kSword, kShield, true},
        {"both empty, two-handed", "Great", E, E, kGreat, E, true},
        {"both empty, N1 without a row stops", "Ghost", E, E, kGhost, E, false},
        {"shield held, one-handed N1", "Sword", E, kShield, kSword, kShield, true},
        {"shield held, two-handed N1 takes N7", "Great", E, kShield, kClub, kShield, true},
        {"shield held, N1 without a row", "Ghost", E, kShield, E, kShield, true},
        {"off-hand not a shield", "Sword", E, kSword, E, kSword, true},
        {"off-hand without a row stops", "Sword", E, kGhost, E, kGhost, false},
        {"one-handed weapon held", "Sword", kSword, E, kSword, kShield, true},
        {"two-handed weapon held", "Sword", kGreat, E, kGreat, E, true},
        {"weapon without a row stops", "Sword", kGhost, E, kGhost, E, false},
        {"both held", "Sword", kGreat, kGreat, kGreat, kGreat, true},
    };
    FakeItems items;
    for (const Case& c : cases) {
        uint8_t record[BriefRecord::Char::kSize];
        // Filling with 0xFF makes each two-byte item slot read 0xFFFF, which is empty.
        memset(record, 0xFF, sizeof record);
        memcpy(record + 41, &c.weapon, 2);
        memcpy(record + 45, &c.offHand, 2);
        const uint16_t worn = 99;
        memcpy(record + 43, &worn, 2); // a worn slot keeps its item
        PlayerHooks::FillDefaultLook(record, LookRow(c.n1, "Shield"), items);
        auto slot = [&](int at) {
            uint16_t v;
            memcpy(&v, record + at, 2);
            return v;
        };
        EXPECT_EQ(slot(41), c.wantWeapon) << c.what;
        EXPECT_EQ(slot(45), c.wantOffHand) << c.what;
        EXPECT_EQ(slot(43), worn) << c.what;
        // When the fill stopped at the hands, the clothes must still be empty, so one flag decides
        // what all three slots should hold.
        EXPECT_EQ(slot(37), c.rest ? kCoat : E) << c.what;
        EXPECT_EQ(slot(47), c.rest ? kBoots : E) << c.what;
        EXPECT_EQ(slot(49), c.rest ? kHat : E) << c.what;
    }
    (void)kGloves;
}

} // namespace

namespace {

// Slot s shows item 100 + s at upgrade level s; the ride is item 77.
struct SlotLook : PlayerHooks::EquipLook {
    uint16_t Id(int slot) const override { return uint16_t(100 + slot); }
    uint8_t Upgrade(int slot) const override { return uint8_t(slot); }
    uint16_t RideId() const override { return 77; }
};

TEST_F(PlayerHooksTest, TheEquipmentLookFollowsTheMode) {
    namespace R = BriefRecord::Char;
    enum Form { Normal, Riding, Untouched };
    // Modes 0 to 3 write the equipment, mode 6 writes the equipment and the ride, and modes 4, 5
    // and 7 leave the look as it is.
    const struct {
        uint8_t mode;
        Form form;
    } cases[] = {{0, Normal}, {1, Normal}, {2, Normal}, {3, Normal}, {4, Untouched},
                 {5, Untouched}, {6, Riding}, {7, Untouched}};
    for (const auto& c : cases) {
        player->so_SetMode(c.mode);
        uint8_t* r = player->sp_BriefRecord();
        // A known filler makes skipped bytes visible: a two-byte field nobody wrote reads 0xEEEE.
        memset(r + R::kLook, 0xEE, R::kLookWidth);
        PlayerHooks::sp_BriefEquipmentSetting(*player, SlotLook{});
        uint16_t first, weapon, ride;
        memcpy(&first, r + 37, 2);
        memcpy(&weapon, r + 41, 2);
        memcpy(&ride, r + 80, 2);
        if (c.form == Untouched) {
            EXPECT_EQ(first, 0xEEEE) << int(c.mode);
            continue;
        }
        // The item numbers tell which slot was read: 101 at offset 37 is slot 1, and 112 at offset
        // 41 is slot 12.
        EXPECT_EQ(first, 101) << int(c.mode);
        EXPECT_EQ(weapon, 112) << int(c.mode);
        // Upgrades: slot 10 low and 12 high, 7 low and 19 high, 21 low.
        EXPECT_EQ(r[77], 0xCA) << int(c.mode);
        EXPECT_EQ(r[78], 0x37) << int(c.mode);
        EXPECT_EQ(r[79], 0x05) << int(c.mode);
        // Outside the riding mode the ride field is not cleared but left alone, so the filler is
        // still there.
        EXPECT_EQ(ride, c.form == Riding ? 77 : 0xEEEE) << int(c.mode);
    }
}

TEST_F(PlayerHooksTest, BriefRefreshTakesTheBaseRecordUnlessTheMapHidesPlayers) {
    namespace R = BriefRecord::Char;
    PlayerState* s = PlayerState::Of(*player);
    s->base.level = 42;
    uint8_t* r = player->sp_BriefRecord();
    // The hidden case has to run first: after a normal refresh the record would already hold level
    // 42 and the check could not tell the two apart.
    map.row[FieldListRow::kAnonymousFlag] = 1;
    PlayerHooks::sp_BriefInfoRefresh(*player);
    EXPECT_NE(r[R::kLevel], 42);
    map.row[FieldListRow::kAnonymousFlag] = 0;
    PlayerHooks::sp_BriefInfoRefresh(*player);
    EXPECT_EQ(r[R::kLevel], 42);
    uint16_t value;
    memcpy(&value, r + R::kTitleValue, 2);
    EXPECT_EQ(value, 0xFFFF); // no title
}

TEST_F(PlayerHooksTest, AMenuOpenRemembersTheNPCAndSendsItsMenuKind) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    PlayerHooks::so_ply_SendMenuOpenReq(*player, *npc);
    // The handle is kept from the opening of the menu until sp_EndOfTrade sets it back to 0xFFFF.
    EXPECT_EQ(Ops().sp_GetOpenNPC(*player), npc->so_OwnHandle());
    const std::vector<std::string> out = Sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::string("\x1C\x20\0\0", 4)); // 8/28, menu kind 0
    PlayerHooks::sp_EndOfTrade(*player);
    EXPECT_EQ(Ops().sp_GetOpenNPC(*player), 0xFFFF);
    g_OrvelObjectManager.som_FreeObject(uint16_t(npc->so_OwnHandle()), 0, 0);
}

} // namespace
