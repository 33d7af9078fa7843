// Raids over four party records: the world manager's commands that make,
// fill, reorder and end them, the operator's raid from a party, the members
// told of each other (44/34, 44/35, 44/38), the members found near a point
// for loot, and the refusals with their codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "PartyFixture.h"

namespace {

using party_test::PartyFixture;
using party_test::Player;
using W = SocialWorldManagerPackets;

party::PartyMemberData RaidMember(int32_t charNo, const char* name = "X") { return PartyFixture::Data(charNo, name); }

class Raids : public PartyFixture {
protected:
    // Party 17 of three (11, 12, 13) and party 18 of two (21, 22), none here.
    void TwoParties() {
        ASSERT_EQ(g_PartyManufacture.pm_MakeParty(RaidMember(11), RaidMember(12), 17), 17);
        ASSERT_EQ(g_PartyManufacture.pm_AddMember(17, RaidMember(13)), 17);
        ASSERT_EQ(g_PartyManufacture.pm_MakeParty(RaidMember(21), RaidMember(22), 18), 18);
    }
    Raid* Make(uint16_t raidNo, uint16_t a, uint16_t b, uint16_t c = party::kNoParty, uint16_t d = party::kNoParty) {
        const uint16_t parties[4] = {a, b, c, d};
        return RaidTask::rt_MakeRaid(raidNo, parties);
    }
    // 44/4 with the first party's members listed in order.
    static void MakeCommand(uint16_t raidNo, const uint16_t parties[4], const int32_t listed[5]) {
        std::string body = Bytes(uint16_t(0)) + Bytes(raidNo);
        for (int i = 0; i < 4; ++i) body += Bytes(parties[i]);
        for (int i = 0; i < 5; ++i) body += Bytes(listed[i]);
        Command(&W::wms_NC_RAID_ZONE_MAKE_CMD, 44, 4, body);
    }
};

TEST_F(Raids, ARaidTakesItsLeaderAsLooterAndKeepsItsDiceInTheFirstParty) {
    TwoParties();
    Raid* r = Make(7, 17, 18, 19);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Make(7, 17, 18), nullptr);  // in use
    uint16_t error = 0;
    const uint16_t parties[4] = {17, 18, 19, party::kNoParty};
    EXPECT_FALSE(RaidTask::rt_GetRaidSystem().MakeRaid(500, parties, &error));
    EXPECT_EQ(error, raid::kNoSlot);
    EXPECT_EQ(SocialService::Get().rd_GetLooting(7)->looter, 11);
    EXPECT_EQ(r->GetMemberCount(), 3);
    EXPECT_TRUE(g_PartyManufacture.pm_GetParty(19).InUse());  // an empty party of the raid

    // 44/11: types by grade; a type of 4 changes nothing.
    struct Case {
        uint8_t boundary, type;
        int32_t types[4];
    } cases[] = {{2, 2, {0, 0, 2, 2}}, {0, 1, {1, 1, 1, 1}}, {1, 4, {1, 1, 1, 1}}, {4, 3, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        Command(&W::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD, 44, 11, Bytes(uint16_t(7)) + Bytes(c.boundary) + Bytes(c.type));
        for (int g = 0; g < 4; ++g) EXPECT_EQ(r->GetLooting().type[g], c.types[g]) << int(c.type) << " " << g;
    }
    // 44/62: the member at party index 1, slot 1 loots.
    Command(&W::wms_NC_RAID_ZONE_SET_LOOTER_CMD, 44, 62,
            Bytes(uint16_t(7)) + std::string(6, '\0') + Bytes(uint8_t(1)) + Bytes(uint8_t(1)));
    EXPECT_EQ(r->GetLooter(), 22);
    EXPECT_FALSE(r->SetLooter(99, &error));
    EXPECT_EQ(error, raid::kNotMember);

    SocialService::Get().rd_SetDiceRunning(7, true);
    EXPECT_TRUE(SocialService::Get().rd_IsDiceRunning(7));
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).diceRunning, 1);
    // Ended: the raid and its party records are free.
    Command(&W::wms_NC_RAID_ZONE_DISMISS_CMD, 44, 7, Bytes(uint16_t(7)));
    EXPECT_EQ(RaidTask::rt_FindRaid(7), nullptr);
    EXPECT_FALSE(g_PartyManufacture.pm_GetParty(19).InUse());
    EXPECT_EQ(g_PartyManufacture.pm_FindParty(12), party::kNoParty);
    EXPECT_FALSE(SocialService::Get().rd_IsDiceRunning(7));
    Command(&W::wms_NC_RAID_ZONE_DISMISS_CMD, 44, 7, Bytes(uint16_t(7)));
    EXPECT_EQ(CountInLogs("Not Reset Raid"), 1u);
}

TEST_F(Raids, FindRaidKnowsOnlyTheSlotsInUseBelowFiveHundred) {
    TwoParties();
    EXPECT_EQ(RaidTask::rt_GetRaidSystem().FindRaid(499), nullptr);
    ASSERT_NE(Make(499, 17, 18), nullptr);
    EXPECT_NE(RaidTask::rt_GetRaidSystem().FindRaid(499), nullptr);
    EXPECT_EQ(RaidTask::rt_GetRaidSystem().FindRaid(500), nullptr);
    EXPECT_EQ(CountInLogs("RaidSystem::FindRaid : INVALID RAID SLOT INDEX : 500"), 1u);
    EXPECT_EQ(RaidTask::rt_GetRaidSystem().FindRaidOfMember(22), 499);
    EXPECT_EQ(RaidTask::rt_GetRaidSystem().FindRaidOfMember(99), raid::kNoRaid);
}

TEST_F(Raids, TheOperatorsRaidTakesThreeFreeRecordsOrGivesBackWhatItTook) {
    TwoParties();
    uint16_t raidNo = raid::kNoRaid, error = 0;
    ASSERT_TRUE(RaidTask::rt_GetRaidSystem().MakeRaidFromParty(17, &raidNo, &error));
    Raid* r = RaidTask::rt_FindRaid(raidNo);
    ASSERT_NE(r, nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(g_PartyManufacture.pm_GetParty(r->parties[i]).raidParty, 1) << i;
    EXPECT_FALSE(RaidTask::rt_GetRaidSystem().MakeRaidFromParty(party::kNoParty, &raidNo, &error));
    EXPECT_EQ(error, raid::kBadParty);

    // Two free records left: refused with 7813, the two free again.
    uint16_t free[2] = {party::kNoParty, party::kNoParty};
    int left = 0;
    for (uint16_t n = 0; n < party::kPartyCount; ++n) {
        if (g_PartyManufacture.pm_GetParty(n).InUse()) continue;
        if (left < 2) free[left++] = n;
        else g_PartyManufacture.pm_MarkRaidParty(n);
    }
    const uint32_t inUse = g_PartyManufacture.RecordsInUse();
    EXPECT_FALSE(RaidTask::rt_GetRaidSystem().MakeRaidFromParty(18, &raidNo, &error));
    EXPECT_EQ(error, raid::kNoRecords);
    EXPECT_EQ(g_PartyManufacture.RecordsInUse(), inUse);
    for (uint16_t n : free) EXPECT_FALSE(g_PartyManufacture.pm_GetParty(n).InUse()) << n;
}

TEST_F(Raids, MovesAppendToTheTargetAndAMoveWithoutRoomLeavesTheMemberWhereHeIs) {
    TwoParties();
    Raid* r = Make(3, 17, 18);
    ASSERT_NE(r, nullptr);
    uint16_t error = 0;
    // Slot 4 of a party of two: he becomes its third member.
    ASSERT_TRUE(r->MoveMember(13, 1, 4, &error));
    EXPECT_EQ(r->GetMember(1, 2), 13);
    EXPECT_EQ(r->GetMember(0, 2), -1);
    EXPECT_EQ(r->GetMemberCount(), 3);
    struct Refusal {
        int32_t charNo;
        uint8_t index, slot;
        uint16_t error;
    } refusals[] = {{99, 1, 4, raid::kNotMember}, {-1, 1, 4, raid::kNotMember}, {11, 4, 0, raid::kBadPlace},
                    {11, 1, 5, raid::kBadPlace},  {11, 1, 1, raid::kPlaceTaken}, {11, 2, 0, raid::kAddRefused}};
    for (const Refusal& c : refusals) {
        EXPECT_FALSE(r->MoveMember(c.charNo, c.index, c.slot, &error)) << c.charNo;
        EXPECT_EQ(error, c.error) << c.charNo << " " << int(c.index) << " " << int(c.slot);
    }
    // None of them moved anybody: a target without a party keeps him in his own.
    EXPECT_EQ(r->GetMember(0, 0), 11);
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).memberCount, 2);
    EXPECT_EQ(r->GetMemberCount(), 3);
    ASSERT_EQ(g_PartyManufacture.pm_AddMember(18, RaidMember(23)), 18);
    ASSERT_EQ(g_PartyManufacture.pm_AddMember(18, RaidMember(24)), 18);
    // A swap exchanges whole records.
    ASSERT_TRUE(r->SwapMember(11, 24, &error));
    EXPECT_EQ(r->GetMember(0, 0), 24);
    EXPECT_EQ(r->GetMember(1, 4), 11);
}

TEST_F(Raids, LeadersSubLeadersAndTheIteratorsEdges) {
    TwoParties();
    Raid* r = Make(3, 17, 18);
    ASSERT_NE(r, nullptr);
    uint16_t error = 0;
    EXPECT_TRUE(r->SetLeader(11, &error));  // already the leader: nothing changes
    EXPECT_EQ(r->leader, 11);
    ASSERT_TRUE(r->SetSubLeader(21, &error));
    EXPECT_FALSE(r->SetSubLeader(21, &error));
    EXPECT_EQ(error, raid::kAlreadySub);
    EXPECT_FALSE(r->SetSubLeader(99, &error));
    EXPECT_EQ(error, raid::kNotMemberSub);
    for (int32_t c : {12, 13, 22}) ASSERT_TRUE(r->SetSubLeader(c, &error));
    ASSERT_EQ(g_PartyManufacture.pm_AddMember(18, RaidMember(23)), 18);
    EXPECT_FALSE(r->SetSubLeader(23, &error));
    EXPECT_EQ(error, raid::kNoSubPlace);
    // A sub-leader made leader leaves his place.
    ASSERT_TRUE(r->SetLeader(21, &error));
    EXPECT_EQ(r->leader, 21);
    EXPECT_EQ(std::count(std::begin(r->subLeaders), std::end(r->subLeaders), 21), 0);
    EXPECT_TRUE(r->SetSubLeader(23, &error));
    EXPECT_FALSE(r->DelSubLeader(11, &error));
    EXPECT_EQ(error, raid::kNotSubLeader);

    // The iterator: -1 where there is nothing to read, the end stays the end.
    RaidIterator at(r, 2, 0);
    EXPECT_EQ(at.PartyNo(), party::kNoParty);
    EXPECT_EQ(at.CharNo(), -1);
    RaidIterator end = r->End();
    end.Next();
    EXPECT_TRUE(end == r->End());
    EXPECT_EQ(r->GetMember(1, 4), -1);
    // Parties 0xFFFF do not keep a raid from ending.
    EXPECT_TRUE(RaidTask::rt_DismissRaid(3));
    EXPECT_EQ(RaidTask::rt_FindRaid(3), nullptr);
}

TEST_F(Raids, MembersHereAreBoundToldAndFoundNear) {
    Player* ann = Join(11, "Ann", 500, 500);
    Player* bo = Join(12, "Bo", 500, 1400);
    Player* cy = Join(13, "Cy", 500, 1600);
    Form(17, {ann, bo, cy});
    ASSERT_EQ(g_PartyManufacture.pm_MakeParty(RaidMember(21), RaidMember(22), 18), 18);
    Sent(ann), Sent(bo), Sent(cy);
    // 44/4 lists the first party as Cy, Ann, Bo.
    const uint16_t parties[4] = {17, 18, party::kNoParty, party::kNoParty};
    const int32_t listed[5] = {13, 11, 12, -1, -1};
    MakeCommand(9, parties, listed);
    Raid* r = RaidTask::rt_FindRaid(9);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetMember(0, 0), 13);
    EXPECT_EQ(r->GetMember(0, 1), 11);
    for (Player* p : {ann, bo, cy}) {
        EXPECT_EQ(party::sp_GetRaid(*p), r);
        EXPECT_EQ(PlayerState::Of(*p)->raidNo, 9);
        // Each member's record and location, from each of the three.
        const std::vector<std::string> got = Sent(p);
        ASSERT_EQ(Of(got, 44, 35).size(), 3u);
        EXPECT_EQ(Of(got, 44, 35)[0].size(), 61u);
        ASSERT_EQ(Of(got, 44, 38).size(), 3u);
        EXPECT_EQ(Of(got, 44, 38)[0].size(), 15u);
    }
    // The members near a point for loot: within range, on the map, at most room.
    OrvelObjectClass::OrvelObject* out[20] = {};
    EXPECT_EQ(SocialService::Get().rt_NearMembers(9, *ann, 1000, out, 20), 2);
    EXPECT_EQ(SocialService::Get().rt_NearMembers(9, *ann, 1100, out, 20), 3);
    EXPECT_EQ(SocialService::Get().rt_NearMembers(9, *ann, 1100, out, 1), 1);
    EXPECT_EQ(SocialService::Get().rt_NearMembers(8, *ann, 1100, out, 20), -1);

    // 44/38 to a player with the three on his map: 39 bytes. 44/35 of the
    // whole raid after four more join (not here): 7 records, 409 bytes.
    RaidTask::rt_SendMeRaidPlayersLocation(*ann);
    std::vector<std::string> got = Of(Sent(ann), 44, 38);
    ASSERT_EQ(got.size(), 2u);  // his own to the raid, then the list to him
    EXPECT_EQ(got[1].size(), 39u);
    uint16_t error = 0;
    for (int32_t c : {14, 15}) {
        const party::PartyMemberData m = RaidMember(c);
        ASSERT_TRUE(r->AddMember(&m, &error));  // fills party 17
    }
    const party::PartyMemberData joining = RaidMember(23, "Di");
    std::string body = Bytes(uint16_t(9)) + Bytes(uint16_t(18)) + Bytes(uint8_t(1)) + Bytes(uint8_t(0)) +
                       Bytes(int32_t(23)) + Bytes(joining);
    Command(&W::wms_NC_RAID_ZONE_MEMBER_JOIN_CMD, 44, 19, body);
    EXPECT_EQ(r->GetMember(1, 2), 23);
    ASSERT_EQ(Of(Sent(ann), 44, 35).size(), 1u);  // the absent joiner's record, to every member here
    RaidTask::rt_SendMeRaidPlayersData(*ann);
    got = Of(Sent(ann), 44, 35);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 3u + 58u * 8u);
    // One less (Cy leaves by 44/23): he loses the raid and his numbers.
    Command(&W::wms_NC_RAID_ZONE_LEAVE_CMD, 44, 23, Bytes(uint16_t(9)) + Bytes(int32_t(0)) + Bytes(int32_t(13)));
    EXPECT_EQ(party::sp_GetRaid(*cy), nullptr);
    EXPECT_EQ(PlayerState::Of(*cy)->raidNo, raid::kNoRaid);
    EXPECT_EQ(party::sp_GetPartyNo(*cy), party::kNoParty);
    RaidTask::rt_SendMeRaidPlayersData(*ann);
    got = Of(Sent(ann), 44, 35);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 409u);
    // A closed link tells the raid (44/33), not the party.
    social::ObjectOps::Of(*bo).sp_partylogout(*bo);
    got = Sent(ann);
    EXPECT_EQ(Of(got, 44, 33).size(), 1u);
    EXPECT_TRUE(Of(got, 14, 74).empty());
    // Ended: nobody keeps it.
    Command(&W::wms_NC_RAID_ZONE_DISMISS_CMD, 44, 7, Bytes(uint16_t(9)));
    EXPECT_EQ(party::sp_GetRaid(*ann), nullptr);
    EXPECT_EQ(PlayerState::Of(*ann)->raidNo, raid::kNoRaid);
}

TEST_F(Raids, ShortRaidCommandsAreDropped) {
    TwoParties();
    struct Short {
        void (*handler)(WorldManagerSession&, NETCOMMAND*, int);
        uint16_t command;
        size_t need;
    } cases[] = {{&W::wms_NC_RAID_ZONE_MAKE_CMD, 4, 34},        {&W::wms_NC_RAID_ZONE_MEMBER_JOIN_CMD, 19, 44},
                 {&W::wms_NC_RAID_ZONE_SLOT_MOVE_CMD, 42, 52},  {&W::wms_NC_RAID_ZONE_LEAVE_CMD, 23, 12},
                 {&W::wms_NC_RAID_ZONE_SET_LEADER_CMD, 47, 12}, {&W::wms_NC_RAID_ZONE_LOOTING_TYPE_CMD, 11, 6}};
    for (const Short& c : cases) Command(c.handler, 44, c.command, std::string(c.need - 3, '\x01'));
    EXPECT_EQ(CountInLogs("Short packet"), std::size(cases));
    EXPECT_EQ(RaidTask::rt_FindRaid(1), nullptr);
}

} // namespace

namespace {

TEST_F(Raids, ANewCharacterIdReachesHisRaidOrPartyEntry) {
    TwoParties();
    ASSERT_NE(Make(3, 17, party::kNoParty), nullptr);
    char renamed[20] = "Renamed";
    SocialService& social = SocialService::Get();
    social.pm_ChangeCharID(12, 0, renamed);  // in the raid
    EXPECT_STREQ(g_PartyManufacture.pm_GetParty(17).members[1].data.name, "Renamed");
    social.pm_ChangeCharID(22, 0, renamed);  // in a party
    EXPECT_STREQ(g_PartyManufacture.pm_GetParty(18).members[1].data.name, "Renamed");
    social.pm_ChangeCharID(13, 1, renamed);  // flag 1: out of the raid
    EXPECT_EQ(RaidTask::rt_FindRaid(3)->GetMember(0, 2), -1);
    social.pm_ChangeCharID(21, 1, renamed);  // out of the party, which ends
    EXPECT_FALSE(g_PartyManufacture.pm_GetParty(18).InUse());
    social.pm_ChangeCharID(99, 1, renamed);  // in neither: nothing
}

} // namespace
