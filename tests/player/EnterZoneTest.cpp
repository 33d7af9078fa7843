// Entering the zone on the zone's side: the end of the character data is
// taken only by a player that asked for it, the login complete refuses what
// it must, and a disconnect inside it only marks the player. The whole road
// onto a loaded map runs in tests/e2e/EnterZoneProcessTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/EnterZone.h"
#include "player/MapLoginFixture.h"

namespace {

using namespace record_test;

class EnterZoneLogin : public MapLoginFixture {
protected:
    void SetUp() override {
        MapLoginFixture::SetUp();
        gameDB.Sent();
    }

    // 6/1 and the world manager's 4/76: the player awaits its data.
    void Register(Player* p, const char* id) {
        Login(p, id);
        Answer(Handle(p), 7001, 8001, id);
        worldManager.Sent();
        State(p).tutorialState = 1;
    }
    void DataEnd(Player* p) {
        Packet end(4);
        end.Put<uint16_t>(0, Word(4, 29));
        end.Put<uint16_t>(2, Handle(p));
        WorldManagerSession session;
        PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARDATA_ACK(session, end.data(), end.n);
    }
    void Complete(Player* p) {
        Packet complete(2);
        complete.Put<uint16_t>(0, Word(6, 3));
        PlayerClientPackets::sp_NC_MAP_LOGINCOMPLETE_CMD(*p, complete.data(), complete.n, 0);
    }
    static PlayerState& State(Player* p) { return *PlayerState::Of(*p); }

    zone_test::LinkCapture<GameDBSession> gameDB{GameDBLinks()};
};

TEST_F(EnterZoneLogin, TheEndOfTheDataIsTakenOnceAndOnlyAfterTheDataRequest) {
    // bob never asked for data; alice asked, but already plays.
    DataEnd(bob);
    Register(alice, "Aldric");
    alice->so_SetMode(1);
    DataEnd(alice);
    EXPECT_TRUE(Packets(*bob).empty());
    alice->so_SetMode(0);
    EXPECT_TRUE(Packets(*alice).empty());
    EXPECT_EQ(record_test::Count(AllLogs(), "wms_NC_CHAR_ZONE_CHARDATA_ACK : Invalid Object"), 2u);

    // No map is loaded: the login map and its default point both refuse,
    // so the client is told 322 and no login answer goes out.
    DataEnd(alice);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::string("\x04\x18\x42\x01\xFF", 5));
    EXPECT_FALSE(SessionOf(alice).cs_IsMapLoginAnswered());
    alice->sp_OutputBatch().pcb_Clear();
    DataEnd(alice);
    EXPECT_TRUE(Packets(*alice).empty());
    EXPECT_EQ(record_test::Count(AllLogs(), "wms_NC_CHAR_ZONE_CHARDATA_ACK : Invalid Object"), 3u);
}

TEST_F(EnterZoneLogin, ACharacterWithoutTheTutorialIsToldThereIsNoTutorialMapAndGoesOn) {
    Register(alice, "Aldric");
    State(alice).tutorialState = 0;
    DataEnd(alice);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string("\x04\x18\xEC\x31\xFF", 5));  // 12780
    EXPECT_EQ(U16(out[1], 2), 322);
    EXPECT_EQ(record_test::Count(AllLogs(), "Not Find Empty TutorialMap - CharNo : "), 1u);
}

TEST_F(EnterZoneLogin, ALoginCompleteInPlayDoesOnlyItsFirstSteps) {
    Register(alice, "Aldric");
    State(alice).base.level = 10;
    alice->so_SetMode(1);
    Complete(alice);
    EXPECT_TRUE(worldManager.Sent().empty());
    EXPECT_TRUE(gameDB.Sent().empty());
    EXPECT_FALSE(Cut(alice));
    EXPECT_EQ(alice->so_GetMode(), 1);
}

TEST_F(EnterZoneLogin, AStoredLevelOutOfRangeDisconnectsAndOnlyMarksThePlayer) {
    for (uint8_t level : {uint8_t(0), uint8_t(151)}) {
        SCOPED_TRACE(int(level));
        Player* p = Add(600, 9600);
        Register(p, "Brenna");
        State(p).base.level = level;
        const uint16_t handle = Handle(p);
        Complete(p);
        // Marked and its session closing; the object stays until the main
        // loop's disconnect step frees it.
        EXPECT_TRUE(Cut(p));
        EXPECT_EQ(SessionOf(p).zbs_GetState(), ZoneBaseSession::kClosing);
        EXPECT_EQ(g_OrvelObjectManager.som_GetObject(handle), p);
        EXPECT_EQ(p->so_GetMode(), 0);
        std::vector<std::string> sent = worldManager.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(U16(sent[0], 0), Word(3, 26));
        EXPECT_EQ(U16(sent[0], 14), 1677);
        EXPECT_TRUE(gameDB.Sent().empty());
    }
}

TEST_F(EnterZoneLogin, ALoginCompleteOffEveryMapIsLoggedAndStaysOutOfPlay) {
    Register(alice, "Aldric");
    State(alice).base.level = 150;
    Complete(alice);
    EXPECT_FALSE(Cut(alice));
    EXPECT_EQ(alice->so_GetMode(), 0);
    EXPECT_TRUE(worldManager.Sent().empty());
    EXPECT_EQ(record_test::Count(AllLogs(), "sp_NC_MAP_LOGINCOMPLETE_CMD Field"), 1u);
}

TEST_F(EnterZoneLogin, ABareCommandWordReachesTheClientOnlyOnThePlayChannel) {
    player::ObjectOps& ops = player::ObjectOps::Of(*alice);
    ops.so_SendProtocol(*alice, 19, 11);
    EXPECT_TRUE(Packets(*alice).empty());
    alice->sp_MapSinkOpen();
    ops.so_SendProtocol(*alice, 19, 11 | 0x400);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::string("\x0B\x4C", 2));
    alice->sp_MapSinkClose();
    ops.so_SendProtocol(*alice, 19, 11);
    EXPECT_EQ(Packets(*alice).size(), 1u);
}

TEST(EnterZoneHeal, ACharacterEnteringWithNoHPKeepsAtLeastOne) {
    struct Case {
        uint32_t hp;
        int32_t factor;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 1000, 1}, {0, 999, 1}, {0, 0, 1}, {0, -5000, 1}, {0, 3000, 3}, {0, INT32_MAX, 2147483},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::EnterZone::HealOnEntry(c.hp, c.factor), c.expected) << c.factor;
}

} // namespace
