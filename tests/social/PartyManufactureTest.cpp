// The zone's party records: the world manager's commands that fill them, the
// members kept informed of each other in the routine's rounds, a closed link
// and a logout, and the refusals that keep a bad number, slot, list or a
// reused player object from reaching past a record.
#include <gtest/gtest.h>

#include <cstring>

#include "PartyFixture.h"

namespace {

using party_test::PartyFixture;
using party_test::Player;
using W = SocialWorldManagerPackets;

party::PartyMemberData Member(int32_t charNo, const char* name) { return PartyFixture::Data(charNo, name); }

class Parties : public PartyFixture {};

TEST_F(Parties, RecordsKeepTheirMembersPackedAndAnswerTheirCodes) {
    PartyManufacture& pm = g_PartyManufacture;
    // Numbers past the table: the shared empty record, which nobody can fill for the next reader.
    EXPECT_EQ(&pm.pm_GetParty(4000), &pm.pm_GetParty(0xFFFF));
    pm.pm_GetParty(4000).memberCount = 3;
    EXPECT_EQ(pm.pm_GetParty(4000).memberCount, 0);

    ASSERT_EQ(pm.pm_MakeParty(Member(11, "Ann"), Member(12, "Bo"), 17), 17);
    EXPECT_EQ(pm.pm_GetParty(17).looting.looter, 11);
    struct Add {
        uint16_t party;
        int32_t charNo;
        uint16_t answer;
    } adds[] = {{4000, 30, 0xFFF9}, {18, 30, 0xFFFA}, {17, 12, 0xFFFD}, {17, 13, 17}, {17, 14, 17}, {17, 15, 17},
                {17, 16, 0xFFFB}};
    for (const Add& a : adds) EXPECT_EQ(pm.pm_AddMember(a.party, Member(a.charNo, "X")), a.answer) << a.charNo;
    ASSERT_EQ(pm.pm_MakeParty(Member(20, "Di"), Member(21, "Ed"), 18), 18);
    EXPECT_EQ(pm.pm_AddMember(18, Member(13, "X")), 0xFFFE);  // a member of another party
    EXPECT_EQ(pm.pm_MakeParty(Member(22, "Fa"), Member(13, "X"), 19), 0xFFFE);
    EXPECT_EQ(pm.pm_MakeParty(Member(11, "Ann"), Member(40, "Gi"), 19), 0xFFF9);  // master in another party

    // The master of five leaves: the former second is master, answer 1.
    EXPECT_EQ(pm.pm_RemoveMember(17, 11), 1);
    EXPECT_EQ(pm.pm_GetParty(17).members[0].data.charNo, 12);
    EXPECT_EQ(pm.pm_GetParty(17).members[4].data.charNo, -1);
    EXPECT_EQ(pm.pm_RemoveMember(17, 14), 0);
    EXPECT_EQ(pm.pm_RemoveMember(17, 99), 3);
    EXPECT_EQ(pm.pm_RemoveMember(4000, 12), 4);
    // A party of two ends with its first leaver.
    const uint32_t inUse = pm.RecordsInUse();
    EXPECT_EQ(pm.pm_RemoveMember(18, 20), 2);
    EXPECT_FALSE(pm.pm_GetParty(18).InUse());
    EXPECT_EQ(pm.RecordsInUse(), inUse - 1);
    EXPECT_EQ(pm.pm_FindParty(21), party::kNoParty);

    // The master changes by exchanging slots.
    EXPECT_EQ(pm.pm_ChangeMaster(17, 15), 1);
    EXPECT_EQ(pm.pm_GetParty(17).members[0].data.charNo, 15);
    EXPECT_EQ(pm.pm_ChangeMaster(17, 15), 1);
    EXPECT_EQ(pm.pm_ChangeMaster(17, 99), 0);
    EXPECT_EQ(pm.pm_ChangeMaster(4000, 15), 0);
    EXPECT_FALSE(pm.pm_SwapMember(17, 5, 17, 0));
    EXPECT_FALSE(pm.pm_SwapMember(4000, 0, 17, 0));

    // A raid's record stays in use when its last member leaves.
    uint16_t raidParty = party::kNoParty;
    ASSERT_EQ(pm.pm_NewRaidParty(&raidParty), 0xFFF8);
    ASSERT_EQ(pm.pm_AddMember(raidParty, Member(50, "Ra")), raidParty);
    EXPECT_EQ(pm.pm_RemoveMember(raidParty, 50), 0);
    EXPECT_TRUE(pm.pm_GetParty(raidParty).InUse());
    EXPECT_EQ(pm.pm_GetParty(raidParty).memberCount, 0);
}

TEST_F(Parties, TheFreeRecordCursorWrapsAfterTheLast) {
    PartyManufacture& pm = g_PartyManufacture;
    for (uint16_t n = 0; n < 3999; ++n) ASSERT_EQ(pm.pm_FindEmptySlot(), n);
    EXPECT_EQ(pm.pm_FindEmptySlot(), 3999);
    EXPECT_EQ(pm.pm_FindEmptySlot(), 0);
    pm.pm_MarkRaidParty(1);
    EXPECT_EQ(pm.pm_FindEmptySlot(), 2);  // a raid's empty record is not free
}

TEST_F(Parties, TheWorldManagerMakesJoinsAndEndsAPartyOfPlayersHere) {
    Player* ann = Join(11, "Ann");
    Player* bo = Join(12, "Bo");
    Player* cy = Join(13, "Cy");
    Form(17, {ann, bo, cy});
    for (Player* p : {ann, bo, cy}) {
        EXPECT_EQ(party::sp_GetPartyNo(*p), 17);
        EXPECT_EQ(&party::sp_PartyRecord(*p), &g_PartyManufacture.pm_GetParty(17));
    }
    EXPECT_EQ(g_PartyManufacture.pm_FindMember(17, 2), cy);
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).members[1].data.zoneHandle, bo->so_OwnHandle());
    // A second 14/1 for a record in use is refused whole.
    Command(&W::wms_NC_PARTY_FUNDAMENTAL_CMD, 14, 1, Bytes(uint16_t(17)) + Bytes(Member(90, "Zed")) + Bytes(Member(91, "Yu")));
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).memberCount, 3);
    EXPECT_EQ(CountInLogs("New party in nonempty slot"), 1u);

    // A member leaves a party of three: only he loses the number.
    Command(&W::wms_NC_PARTY_LEAVE_CMD, 14, 12, Bytes(uint16_t(17)) + Bytes(int32_t(13)));
    EXPECT_EQ(party::sp_GetPartyNo(*cy), party::kNoParty);
    EXPECT_EQ(party::sp_GetPartyNo(*ann), 17);
    // One of a party of two leaves: neither keeps a number, the record is free.
    Command(&W::wms_NC_PARTY_KICKOFF_CMD, 14, 22, Bytes(uint16_t(17)) + Bytes(int32_t(12)));
    EXPECT_EQ(party::sp_GetPartyNo(*ann), party::kNoParty);
    EXPECT_EQ(party::sp_GetPartyNo(*bo), party::kNoParty);
    EXPECT_FALSE(g_PartyManufacture.pm_GetParty(17).InUse());

    Form(5, {ann, bo, cy});
    Command(&W::wms_NC_PARTY_DISMISS_CMD, 14, 31, Bytes(uint16_t(5)));
    for (Player* p : {ann, bo, cy}) EXPECT_EQ(party::sp_GetPartyNo(*p), party::kNoParty);
    EXPECT_FALSE(g_PartyManufacture.pm_GetParty(5).InUse());

    // Numbers past the table are logged with their command's text.
    Command(&W::wms_NC_PARTY_JOIN_CMD, 14, 8, Bytes(uint16_t(4000)) + Bytes(Member(90, "Zed")));
    Command(&W::wms_NC_PARTY_DISMISS_CMD, 14, 31, Bytes(uint16_t(4001)));
    EXPECT_EQ(CountInLogs("join to empty party"), 1u);
    EXPECT_EQ(CountInLogs("delete party in empty slot"), 1u);
}

TEST_F(Parties, LootingRulesTakeOnlyTypesBelowFourButAlwaysTheLooter) {
    ASSERT_EQ(g_PartyManufacture.pm_MakeParty(Member(11, "Ann"), Member(12, "Bo"), 17), 17);
    const party::CLooting& looting = g_PartyManufacture.pm_GetParty(17).looting;
    struct Case {
        uint8_t boundary, type;
        int32_t looter;
        int32_t types[4];
    } cases[] = {{2, 3, 12, {0, 0, 3, 3}}, {0, 1, 11, {1, 1, 1, 1}}, {1, 4, 12, {1, 1, 1, 1}}, {4, 2, 11, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        Command(&W::wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD, 14, 77,
                Bytes(uint16_t(17)) + Bytes(c.boundary) + Bytes(c.type) + Bytes(c.looter));
        for (int g = 0; g < 4; ++g) EXPECT_EQ(looting.type[g], c.types[g]) << int(c.type) << " grade " << g;
        EXPECT_EQ(looting.looter, c.looter);
    }
    Command(&W::wms_NC_PARTY_LOOTER_ZONE_CMD, 14, 94, Bytes(uint16_t(17)) + Bytes(int32_t(12)));
    EXPECT_EQ(looting.looter, 12);
    Command(&W::wms_NC_PARTY_ITEM_LOOTING_ZONE_CMD, 14, 77, Bytes(uint16_t(17)) + Bytes(uint8_t(1)));  // short
    EXPECT_EQ(looting.looter, 12);
    // The dice flag through the service; numbers past the table read as not running.
    SocialService::Get().pm_SetDiceRunning(17, true);
    EXPECT_TRUE(SocialService::Get().pm_IsDiceRunning(17));
    SocialService::Get().pm_SetDiceRunning(4000, true);
    EXPECT_FALSE(SocialService::Get().pm_IsDiceRunning(4000));
}

TEST_F(Parties, AMemberListRebuildsTheRecordOnlyWhenItDiffers) {
    Player* ann = Join(11, "Ann");
    Player* bo = Join(12, "Bo");
    Form(17, {ann, bo});
    ASSERT_EQ(g_PartyManufacture.pm_AddMember(17, Member(13, "Cy")), 17);
    g_PartyManufacture.pm_GetParty(17).looting.looter = 12;
    auto entry = [](int32_t charNo, const char* name) {
        const party::PartyMemberData m = Member(charNo, name);
        return Bytes(&m, 31);
    };
    auto list = [&](uint8_t count, const std::string& entries) {
        Command(&W::wms_NC_PARTY_MEMBERINFORM_ACK, 14, 79, Bytes(uint16_t(17)) + Bytes(count) + entries);
    };
    const party::PartyRecord& r = g_PartyManufacture.pm_GetParty(17);
    // The same members in another order: nothing changes.
    list(3, entry(13, "Cy") + entry(12, "Bo") + entry(11, "Ann"));
    EXPECT_EQ(r.members[0].data.charNo, 11);
    EXPECT_EQ(r.members[0].data.zoneHandle, ann->so_OwnHandle());
    // One short: rebuilt in the list's order, the players here found again.
    list(2, entry(12, "Bo") + entry(11, "Ann"));
    ASSERT_EQ(r.memberCount, 2);
    EXPECT_EQ(r.members[0].data.charNo, 12);
    EXPECT_EQ(r.members[0].object, bo);
    EXPECT_EQ(r.members[0].data.zoneNo, OwnZone());
    EXPECT_EQ(r.members[1].object, ann);
    EXPECT_EQ(r.looting.looter, 12);
    // A count the body does not carry, or more than five, is refused whole.
    list(3, entry(13, "Cy") + entry(11, "Ann"));
    list(6, entry(13, "Cy") + entry(11, "Ann") + entry(12, "Bo") + entry(14, "Di") + entry(15, "Ed") + entry(16, "Fa"));
    EXPECT_EQ(r.memberCount, 2);
    EXPECT_EQ(r.members[0].data.charNo, 12);
    EXPECT_EQ(CountInLogs("wms_NC_PARTY_MEMBERINFORM_ACK"), 2u);
}

TEST_F(Parties, MembersAreToldWhatChangedAndOnlyThat) {
    Player* ann = Join(11, "Ann", 500, 500);
    Player* bo = Join(12, "Bo", 600, 500);
    Form(17, {ann, bo});
    Sent(ann), Sent(bo);
    // The first round sends everything to every member on the map, himself included.
    Round(ann);
    for (Player* p : {ann, bo}) {
        const std::vector<std::string> got = Sent(p);
        ASSERT_EQ(Of(got, 14, 50).size(), 1u);
        EXPECT_EQ(Of(got, 14, 50)[0].size(), 35u);
        EXPECT_EQ(Of(got, 14, 50)[0].substr(3, 3), "Ann");
        ASSERT_EQ(Of(got, 14, 51).size(), 1u);
        EXPECT_EQ(Of(got, 14, 51)[0].size(), 38u);
        EXPECT_EQ(Of(got, 14, 73).size(), 1u);  // from the point 0, 0 of the cleared record
    }
    Round(ann);
    EXPECT_TRUE(Sent(bo).empty());
    // Points: 14/50 alone. A move of 199 units is kept back, one of 200 sent.
    PlayerState::Of(*ann)->SetHP(90);
    Round(ann);
    const std::vector<std::string> hp = Sent(bo);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(Of(hp, 14, 50).size(), 1u);
    struct Step {
        int32_t x;
        size_t sent;
    } steps[] = {{699, 0}, {700, 1}};
    for (const Step& s : steps) {
        *ann->so_GetLocation() = {s.x, 500};
        Round(ann);
        const std::vector<std::string> got = Sent(bo);
        EXPECT_EQ(Of(got, 14, 73).size(), s.sent) << s.x;
        if (s.sent) {
            EXPECT_EQ(got[0].size(), 31u);
        }
    }
    // 14/72 makes every member send again; not in mode 0.
    std::string req = Bytes(uint16_t(14 << 10 | 72));
    bo->so_SetMode(0);
    SocialClientPackets::sp_NC_PARTY_MEMBERINFOREQ_CMD(*bo, req.data(), 2, 0);
    Round(ann);
    EXPECT_TRUE(Sent(bo).empty());
    bo->so_SetMode(1);
    SocialClientPackets::sp_NC_PARTY_MEMBERINFOREQ_CMD(*bo, req.data(), 2, 0);
    Round(ann);
    EXPECT_EQ(Of(Sent(bo), 14, 51).size(), 1u);
}

// The player's periodic work looks at his party only while his mark says he
// may be in one: a party formed after rounds that found none is told at once.
TEST_F(Parties, APartyFormedAfterRoundsWithoutOneIsToldAtTheNextRound) {
    Player* ann = Join(11, "Ann", 500, 500);
    Player* bo = Join(12, "Bo", 600, 500);
    const auto periodic = [](Player* p) { player::ObjectOps::Of(*p).sp_PeriodicWork(*p); };
    periodic(ann);
    EXPECT_FALSE(ann->sp_HasRoutineWork(Player::kWorkParty));
    Form(17, {ann, bo});
    Sent(ann), Sent(bo);
    periodic(ann);
    EXPECT_EQ(Of(Sent(bo), 14, 50).size(), 1u);
    // It stays up while he is in the party.
    EXPECT_TRUE(ann->sp_HasRoutineWork(Player::kWorkParty));
}

TEST_F(Parties, APlayerObjectReusedByAnotherCharacterIsNobodysMember) {
    Player* ann = Join(11, "Ann");
    Player* bo = Join(12, "Bo");
    Form(17, {ann, bo});
    Sent(ann), Sent(bo);
    // Bo's object now carries another character: no packets, no member.
    PlayerState::Of(*bo)->nCharRegNo = 99;
    EXPECT_EQ(g_PartyManufacture.pm_FindMember(17, 1), nullptr);
    Round(ann);
    EXPECT_TRUE(Sent(bo).empty());
    int checked = 0;
    SocialService::QuestCheck check = [](OrvelObjectClass::OrvelObject& who, OrvelObjectClass::OrvelObject&,
                                         OrvelObjectClass::OrvelObject&, const void* counter) {
        ++*static_cast<int*>(const_cast<void*>(counter));
        (void)who;
    };
    g_PartyManufacture.pm_QuestCheck(check, *ann, *ann, &checked);
    EXPECT_EQ(checked, 1);
}

TEST_F(Parties, TheQuestCheckReachesMembersWithinAThousandUnits) {
    Player* ann = Join(11, "Ann", 500, 500);
    Player* near = Join(12, "Bo", 1500, 500);
    Player* far = Join(13, "Cy", 500, 1501);
    Form(17, {ann, near, far});
    static std::vector<const OrvelObjectClass::OrvelObject*> checked;
    checked.clear();
    SocialService::QuestCheck check = [](OrvelObjectClass::OrvelObject& who, OrvelObjectClass::OrvelObject&,
                                         OrvelObjectClass::OrvelObject&, const void*) { checked.push_back(&who); };
    SocialService::Get().pm_QuestCheck(check, *ann, *ann, nullptr);
    EXPECT_EQ(checked, (std::vector<const OrvelObjectClass::OrvelObject*>{ann, near}));
    // Without a party the killer checks alone.
    Player* lone = Join(14, "Di");
    checked.clear();
    SocialService::Get().pm_QuestCheck(check, *lone, *lone, nullptr);
    EXPECT_EQ(checked, (std::vector<const OrvelObjectClass::OrvelObject*>{lone}));
}

TEST_F(Parties, AClosedLinkTellsTheOthersAndALogoutKeepsTheEntry) {
    Player* ann = Join(11, "Ann");
    Player* bo = Join(12, "Bo");
    Player* cy = Join(13, "Cy");
    Form(17, {ann, bo, cy});
    Sent(ann), Sent(bo), Sent(cy);
    // Bo is leaving too: his slot loses its object instead of the packet.
    PlayerState::Of(*bo)->scheduler.ts_Set([](Player&) { return 1; }, 1, TimeScheduler::Logout, 100000);
    social::ObjectOps::Of(*cy).sp_partylogout(*cy);
    const std::vector<std::string> got = Of(Sent(ann), 14, 74);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 22u);
    EXPECT_EQ(got[0].substr(2, 2), "Cy");
    EXPECT_TRUE(Sent(bo).empty());
    EXPECT_EQ(g_PartyManufacture.pm_GetParty(17).members[1].object, nullptr);
    EXPECT_TRUE(Sent(cy).empty());

    social::ObjectOps::Of(*cy).sp_LogoutDuringParty(*cy);
    const party::PartyMemberRecord& entry = g_PartyManufacture.pm_GetParty(17).members[2];
    EXPECT_EQ(entry.object, nullptr);
    EXPECT_EQ(entry.data.zoneHandle, 0xFFFF);
    EXPECT_EQ(entry.data.zoneNo, 255);
    EXPECT_EQ(entry.data.charNo, 13);
    EXPECT_STREQ(entry.data.name, "Cy");
    // His next login fills the entry again.
    EXPECT_TRUE(social::ObjectOps::Of(*cy).sp_PartyLogin(*cy, 17));
    EXPECT_EQ(entry.object, cy);
    EXPECT_EQ(entry.data.zoneHandle, cy->so_OwnHandle());
    EXPECT_FALSE(social::ObjectOps::Of(*cy).sp_PartyLogin(*cy, 18));
}

} // namespace
