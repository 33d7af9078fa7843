// The zone's party records as other subsystems read them: members found by
// slot and by character, and the refusals that keep a bad number or slot from
// reaching past a record.
#include <gtest/gtest.h>

#include <cstring>

#include "social/PartyManufacture.h"
#include "social/SocialServiceImpl.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

party::PartyMemberData Member(int32_t charNo, const char* name) {
    party::PartyMemberData m;
    m.charNo = charNo;
    std::strncpy(m.name, name, sizeof m.name);
    return m;
}

class Parties : public ::testing::Test {
protected:
    void SetUp() override {
        g_PartyManufacture.Clear();
        InstallSocialService();
    }
    void TearDown() override {
        g_PartyManufacture.Clear();
        SocialService::Install(nullptr);
    }
    zone_test::ScopedTempDir dir;
    OrvelObjectClass::OrvelObject* const alice = reinterpret_cast<OrvelObjectClass::OrvelObject*>(0x1000);
};

TEST_F(Parties, ServiceFindsMembersByPartyAndCharacter) {
    ASSERT_EQ(g_PartyManufacture.pm_MakeParty(Member(11, "Ann"), Member(12, "Bo"), 17), 17);
    ASSERT_EQ(g_PartyManufacture.pm_AddMember(17, Member(13, "Cy")), 17);
    g_PartyManufacture.pm_GetParty(17).members[0].object = alice;

    SocialService& s = SocialService::Get();
    EXPECT_EQ(s.pm_GetParty(17).memberCount, 3);
    EXPECT_EQ(s.pm_FindMember(17, 0), alice);
    EXPECT_EQ(s.pm_FindMember(17, 1), nullptr); // listed, not on this zone
    EXPECT_EQ(s.pm_FindParty(13), 17);
    EXPECT_EQ(s.pm_FindParty(99), party::kNoParty);
    EXPECT_EQ(s.pm_FindMemberSlot(17, 13), 2);
    EXPECT_EQ(s.pm_FindMemberSlot(17, 99), -2);
    EXPECT_EQ(s.pm_FindMemberSlot(4000, 13), -1);
    // A second party may not take a member of the first.
    EXPECT_EQ(g_PartyManufacture.pm_MakeParty(Member(20, "Di"), Member(12, "Bo"), 18), 0xFFFE);
}

TEST_F(Parties, NumbersPastTheTableGiveTheEmptyRecord) {
    party::PartyRecord& empty = SocialService::Get().pm_GetParty(0xFFFF);
    EXPECT_EQ(empty.memberCount, 0);
    EXPECT_EQ(&empty, &SocialService::Get().pm_GetParty(4000));
    // A writer of the shared record cannot leave members in it for the next reader.
    empty.memberCount = 3;
    EXPECT_EQ(SocialService::Get().pm_GetParty(4000).memberCount, 0);
}

TEST_F(Parties, FindMemberRefusesBadNumbersAndSlotsWithTheirLines) {
    g_PartyManufacture.pm_MakeParty(Member(11, "Ann"), Member(12, "Bo"), 5);
    struct Case {
        uint16_t party;
        int slot;
        const char* line;
    } cases[] = {
        {4000, 0, "PartyManufacture::pm_FindMember : Too large party regnum"},
        {6, 0, "PartyManufacture::pm_FindMember : Invalid party member number"},
        {5, 2, "PartyManufacture::pm_FindMember : sub is too big"},
        {5, -1, "PartyManufacture::pm_FindMember : sub is too big"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_PartyManufacture.pm_FindMember(c.party, c.slot), nullptr) << c.line;
        EXPECT_NE(zone_test::AllLogText().find(c.line), std::string::npos) << c.line;
    }
}

TEST_F(Parties, RemovingMembersKeepsSlotsPackedAndEndsAPartyOfOne) {
    g_PartyManufacture.pm_MakeParty(Member(11, "Ann"), Member(12, "Bo"), 5);
    g_PartyManufacture.pm_AddMember(5, Member(13, "Cy"));
    EXPECT_EQ(g_PartyManufacture.pm_RemoveMember(5, 11), 1); // the master left
    const party::PartyRecord& r = g_PartyManufacture.pm_GetParty(5);
    EXPECT_EQ(r.members[0].data.charNo, 12);
    EXPECT_EQ(r.members[1].data.charNo, 13);
    EXPECT_EQ(r.members[2].data.charNo, -1);
    EXPECT_EQ(g_PartyManufacture.pm_RemoveMember(5, 99), 3);
    EXPECT_EQ(g_PartyManufacture.pm_RemoveMember(5, 13), 2);
    EXPECT_EQ(g_PartyManufacture.RecordsInUse(), 0u);
    EXPECT_EQ(g_PartyManufacture.pm_RemoveMember(5, 12), 4);
    EXPECT_EQ(g_PartyManufacture.pm_FindParty(12), party::kNoParty);
}

} // namespace
