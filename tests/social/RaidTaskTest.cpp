// The raid records loot reads: a raid made over four party records, its
// loot setting (looter, types by grade), its dice flag in the first party,
// the members near a point, and the world manager's commands that change them.
#include <gtest/gtest.h>

#include <cstring>

#include "server/WorldManagerSession.h"
#include "social/PartyManufacture.h"
#include "social/RaidTask.h"
#include "social/SocialPacketHandlers.h"
#include "social/SocialServiceImpl.h"
#include "support/PacketBytes.h"
#include "world/BehaviourTestSupport.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelPlayer;

party::PartyMemberData RaidTaskMember(int32_t charNo) {
    party::PartyMemberData m;
    m.charNo = charNo;
    return m;
}

class Raids : public ::testing::Test {
protected:
    void SetUp() override {
        g_PartyManufacture.Clear();
        TheRaidSystem().Clear();
        InstallSocialService();
        ASSERT_EQ(g_PartyManufacture.pm_MakeParty(RaidTaskMember(11), RaidTaskMember(12), 17), 17);
        ASSERT_EQ(g_PartyManufacture.pm_AddMember(17, RaidTaskMember(13)), 17);
        ASSERT_EQ(g_PartyManufacture.pm_MakeParty(RaidTaskMember(21), RaidTaskMember(22), 18), 18);
    }
    void TearDown() override {
        zone.FreeAll();
        TheRaidSystem().Clear();
        g_PartyManufacture.Clear();
        SocialService::Install(nullptr);
    }
    // The world manager's command as it arrives.
    static void Command(void (*handler)(WorldManagerSession&, NETCOMMAND*, int), std::string body, uint16_t word) {
        std::string packet(2, '\0');
        std::memcpy(packet.data(), &word, 2);
        packet += body;
        WorldManagerSession session;
        handler(session, packet.data(), int(packet.size()));
    }
    static std::string U16s(std::initializer_list<uint16_t> values) {
        std::string s;
        for (uint16_t v : values) s.append(reinterpret_cast<const char*>(&v), 2);
        return s;
    }
    behaviour_test::MapZone zone;
};

TEST_F(Raids, ARaidTakesItsLeaderAsLooterAndReadsItsLootingAndDice) {
    const uint16_t parties[4] = {17, 18, 19, party::kNoParty};
    uint16_t error = 0;
    ASSERT_TRUE(TheRaidSystem().MakeRaid(7, parties, &error));
    EXPECT_FALSE(TheRaidSystem().MakeRaid(7, parties, &error));  // in use
    EXPECT_EQ(error, raid::kNoSlot);
    EXPECT_FALSE(TheRaidSystem().MakeRaid(500, parties, &error));
    const party::CLooting* looting = SocialService::Get().rd_GetLooting(7);
    ASSERT_NE(looting, nullptr);
    EXPECT_EQ(looting->looter, 11);  // the first party's master
    EXPECT_EQ(TheRaidSystem().FindRaid(7)->count, 3);
    EXPECT_EQ(SocialService::Get().rd_GetLooting(8), nullptr);
    EXPECT_TRUE(g_PartyManufacture.pm_GetParty(19).InUse());  // an empty party of the raid

    // Types by grade: below the boundary free, the rest by the type.
    struct Case {
        uint8_t boundary, type;
        bool taken;
        int32_t types[4];
    };
    const Case cases[] = {{2, 2, true, {0, 0, 2, 2}}, {0, 1, true, {1, 1, 1, 1}}, {4, 1, false, {1, 1, 1, 1}},
                          {1, 4, false, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        EXPECT_EQ(TheRaidSystem().SetLootingType(7, c.boundary, c.type), c.taken);
        for (int g = 0; g < 4; ++g) EXPECT_EQ(looting->type[g], c.types[g]) << int(c.boundary) << " " << g;
    }
    // Only a member becomes the looter.
    EXPECT_TRUE(TheRaidSystem().SetLooter(7, 22, &error));
    EXPECT_FALSE(TheRaidSystem().SetLooter(7, 99, &error));
    EXPECT_EQ(error, raid::kNotMember);
    EXPECT_EQ(looting->looter, 22);
    // The dice flag lives in the first party's record.
    EXPECT_FALSE(TheRaidSystem().IsDiceRunning(7));
    TheRaidSystem().SetDiceRunning(7, true);
    EXPECT_TRUE(TheRaidSystem().IsDiceRunning(7));
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).diceRunning, 1);
    // Dismissed: the raid and its party records are gone.
    ASSERT_TRUE(TheRaidSystem().Dismiss(7, &error));
    EXPECT_FALSE(TheRaidSystem().Dismiss(7, &error));
    EXPECT_EQ(error, raid::kUnknownRaid);
    EXPECT_EQ(SocialService::Get().rd_GetLooting(7), nullptr);
    EXPECT_FALSE(g_PartyManufacture.pm_GetParty(19).InUse());
    EXPECT_FALSE(TheRaidSystem().IsDiceRunning(7));
}

TEST_F(Raids, NearMembersArePresentOnesWithinRangeOnTheSameMap) {
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.First();
    OrvelPlayer* near = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelPlayer* far = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelPlayer* point = zone.Take<OrvelPlayer>(ObjectKind::Player);
    ASSERT_TRUE(near && far && point);
    behaviour_test::MapZone::Place(point, map, 500, 500);
    behaviour_test::MapZone::Place(near, map, 500, 1400);
    behaviour_test::MapZone::Place(far, map, 500, 1600);
    g_PartyManufacture.pm_GetParty(17).members[0].object = near;
    g_PartyManufacture.pm_GetParty(18).members[1].object = far;
    const uint16_t parties[4] = {17, 18, party::kNoParty, party::kNoParty};
    uint16_t error = 0;
    ASSERT_TRUE(TheRaidSystem().MakeRaid(3, parties, &error));
    OrvelObjectClass::OrvelObject* out[20] = {};
    EXPECT_EQ(SocialService::Get().rt_NearMembers(3, *point, 1000, out, 20), 1);
    EXPECT_EQ(out[0], near);
    EXPECT_EQ(SocialService::Get().rt_NearMembers(3, *point, 1100, out, 20), 2);
    EXPECT_EQ(SocialService::Get().rt_NearMembers(3, *point, 1100, out, 1), 1);  // room
    EXPECT_EQ(SocialService::Get().rt_NearMembers(4, *point, 1100, out, 20), -1);
}

TEST_F(Raids, TheWorldManagerMakesARaidAndSetsItsLooting) {
    using W = SocialWorldManagerPackets;
    const uint16_t make = MakeCommandWord(44, 4), type = MakeCommandWord(44, 11), looter = MakeCommandWord(44, 62);
    std::string body = U16s({0, 9, 17, 18, 0xFFFF, 0xFFFF});
    body.append(20, '\xFF');
    Command(&W::wms_NC_RAID_ZONE_MAKE_CMD, body.substr(0, 20), make);  // short: nothing
    EXPECT_EQ(TheRaidSystem().FindRaid(9), nullptr);
    Command(&W::wms_NC_RAID_ZONE_MAKE_CMD, body, make);
    ASSERT_NE(TheRaidSystem().FindRaid(9), nullptr);
    Command(&W::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD, U16s({9}) + std::string("\x01\x02", 2), type);
    EXPECT_EQ(TheRaidSystem().FindRaid(9)->looting.type[0], 0);
    EXPECT_EQ(TheRaidSystem().FindRaid(9)->looting.type[1], 2);
    // The member at party index 1, slot 1 (character 22) loots; an empty place changes nothing.
    Command(&W::wms_NC_RAID_ZONE_SET_LOOTER_CMD, U16s({9, 0, 0, 0}) + std::string("\x01\x01", 2), looter);
    EXPECT_EQ(TheRaidSystem().FindRaid(9)->looting.looter, 22);
    Command(&W::wms_NC_RAID_ZONE_SET_LOOTER_CMD, U16s({9, 0, 0, 0}) + std::string("\x03\x00", 2), looter);
    EXPECT_EQ(TheRaidSystem().FindRaid(9)->looting.looter, 22);
    Command(&W::wms_NC_RAID_ZONE_DISMISS_CMD, U16s({9}), MakeCommandWord(44, 7));
    EXPECT_EQ(TheRaidSystem().FindRaid(9), nullptr);
}

} // namespace
