// The player's own answers: fixed values, the map permission tests, the
// client notices with their limits, the casting bar of an NPC and the
// tutorial step the client reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua/LuaScriptScenario.h"
#include "lua/LuaService.h"
#include "player/PlayerFixture.h"
#include "player/PlayerHooks.h"
#include "player/PlayerPacketHandlers.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "support/LogFiles.h"
#include "world/FieldMap.h"

namespace {

using namespace player_test;

// A map with a field row the test writes, not loaded.
class RowMap : public FieldMap {
public:
    RowMap() : FieldMap("Rou") {}
    const uint8_t* fm_GetFieldRow() const override { return row; }
    uint8_t row[FieldListRow::kSize] = {};
};

// What the Lua side was asked.
struct LuaCalls : lua::Service {
    void npc_ScriptEvent(OrvelObjectClass::OrvelObject& npc, int event, OrvelObjectClass::OrvelObject& who) override {
        calls.push_back("npc " + std::to_string(npc.so_OwnHandle()) + " " + std::to_string(event) + " " +
                        std::to_string(who.so_OwnHandle()));
    }
    int32_t lss_FuncExec(LuaScriptScenario*, const char* function, const void* argument) override {
        const auto* a = static_cast<const lua::LuaArgumentTutorialStep*>(argument);
        calls.push_back(std::string(function) + " " + std::to_string(a->first) + " " + std::to_string(a->second));
        return 1;
    }
    std::vector<std::string> calls;
};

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
        player->so_SetFieldMap(nullptr);
        lua::Install(nullptr);
        PlayerFixture::TearDown();
    }
    player::ObjectOps& Ops() { return player::ObjectOps::Of(*player); }
    std::vector<uint16_t> Commands() {
        std::vector<uint16_t> words;
        for (const std::string& f : Sent()) words.push_back(Field<uint16_t>(f, 0));
        return words;
    }

    RowMap map;
    LuaCalls lua;
};

constexpr uint16_t Word(int d, int c) { return uint16_t(d << 10 | c); }

TEST_F(PlayerHooksTest, FixedAnswersAndHandlesOfThePool) {
    EXPECT_EQ(Ops().so_GetBodySize(*player), 50u);
    EXPECT_EQ(Ops().so_GetKillScore(*player), 150u);
    EXPECT_EQ(Ops().so_GetAttackDistance(*player), 100u); // not the archer line
    EXPECT_EQ(player->so_RemakeHandle(0), 8000);
    EXPECT_EQ(player->so_RemakeHandle(1499), 9499);
    EXPECT_EQ(player->so_RemakeHandle(1500), 0xFFFF);
}

TEST_F(PlayerHooksTest, AttackIntervalScalesByTheStateRateAndNeverGoesNegative) {
    Parameter::Cluster& rates = state->parameters.container.c_Source(12);
    struct Case {
        int32_t speed, rate, interval;
    } cases[] = {{2000, 1000, 2000}, {2000, 500, 1000}, {1999, 333, 665}, {2000, -10, 0}};
    for (const Case& c : cases) {
        rates[34] = c.rate;
        EXPECT_EQ(Ops().sp_GetAttackInterval(*player, c.speed), c.interval) << c.rate;
    }
}

TEST_F(PlayerHooksTest, MapPermissionTestsAnswerWithTheirCodes) {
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
        EXPECT_EQ(Sent(), c.errors) << int(c.summon) << int(c.search) << int(c.closed);
    }
    player->so_SetFieldMap(nullptr);
    EXPECT_FALSE(Ops().sp_MapSummonCheck(*player));
    EXPECT_TRUE(Sent().empty());
}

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
    EXPECT_EQ(out[0], std::string("\x77\x20\x0E\x00\x00\x00", 6));
    EXPECT_EQ(Field<uint16_t>(out[1], 0), Word(8, 120));
    EXPECT_EQ(Field<uint16_t>(out[1], 2), 256);
    EXPECT_EQ(out[1].size(), 4u + 256u);
    EXPECT_EQ(out[2], std::string("\x2B\x18\x01", 3));
    EXPECT_EQ(out[3], std::string("\x3A\x58\x00", 3));
    player->so_SetFieldMap(nullptr);
    Ops().so_ply_SendCanUseReviveItem(*player);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerHooksTest, ACastingBarEndsWithTheNPCsEventWhileTheNPCStaysNear) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    npc->so_SetFieldMap(&map);
    const uint16_t npcHandle = uint16_t(npc->so_OwnHandle());
    uint8_t* caption = player->sp_BriefRecord() + BriefRecord::Char::kCaption;

    // Refused without a message: dead, no text, no NPC.
    player->so_SetMode(3);
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, "Mining"));
    player->so_SetMode(1);
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, nullptr));
    EXPECT_FALSE(Ops().sp_CreateCastingBar(*player, 0xFFFF, 3000, "Mining"));
    EXPECT_TRUE(Sent().empty());

    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 3000, "Mining"));
    std::vector<std::string> out = Sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), std::string("\x47\x20\xB8\x0B", 4)); // 8/71, 3000 ms
    EXPECT_STREQ(reinterpret_cast<const char*>(caption), "Mining");
    EXPECT_EQ(state->scheduler.ts_Kind(), TimeScheduler::Cast);

    // The NPC left the map: at the end nothing happens and the bar stays.
    npc->so_SetFieldMap(nullptr);
    Advance(30);
    EXPECT_FALSE(Ops().sp_TimeScheduler(*player));
    EXPECT_TRUE(lua.calls.empty());
    EXPECT_EQ(state->castingBarNPC, npcHandle);

    npc->so_SetFieldMap(&map);
    ASSERT_TRUE(Ops().sp_CreateCastingBar(*player, npcHandle, 1000, "Mining"));
    Advance(10);
    EXPECT_FALSE(Ops().sp_TimeScheduler(*player));
    ASSERT_EQ(lua.calls.size(), 1u);
    EXPECT_EQ(lua.calls[0], "npc " + std::to_string(npcHandle) + " 60 " + std::to_string(player->so_OwnHandle()));
    EXPECT_EQ(state->castingBarNPC, 0xFFFF);
    EXPECT_EQ(caption[0], 0);
    npc->so_SetFieldMap(nullptr);
    g_OrvelObjectManager.som_FreeObject(npcHandle, 0, 0);
}

TEST_F(PlayerHooksTest, TheTutorialStepReachesTheMapScenarioOnlyWithItsByteAndDuringTheTutorial) {
    LuaScriptScenario scenario;
    map.fm_GetLuaScriptScenario()->scenario = &scenario;
    map.fm_GetLuaScriptScenario()->functions[FieldMap::Tutorial] = "Tutorial";
    const uint8_t step[3] = {0x17, 0x11, 7};
    auto report = [&](int n) {
        std::vector<char> packet(step, step + n);
        PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK(*player, packet.data(), n, 0);
    };
    report(2); // no step byte
    state->tutorialState = 1;
    report(3); // done with the tutorial
    EXPECT_TRUE(lua.calls.empty());
    state->tutorialState = 0;
    report(3);
    EXPECT_EQ(lua.calls, std::vector<std::string>{"Tutorial 7 0"});
    EXPECT_NE(zone_test::AllLogText().find("sp_NC_CHAR_TUTORIAL_STEP_ACK : Short packet"), std::string::npos);
    map.fm_GetLuaScriptScenario()->scenario = nullptr;
}

} // namespace
