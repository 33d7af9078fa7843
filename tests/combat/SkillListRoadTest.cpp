// The world manager's skill record at login through the real learned-skill
// list: the client's skill list in parts of 500, without the hidden skills.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "combat/skill/CharacterSkillStore.h"
#include "player/CharacterDataPacketHandlers.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tests/combat/SkillTableFixture.h"

namespace {

using namespace record_test;

using zone_test::U16;
using zone_test::U32;

// Runs the skill record against the real skill table, player service and learned-skill list. All
// of these are installed globally, so TearDown has to undo them before the base fixture goes.
class SkillRoad : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        std::filesystem::create_directories("zone");
        std::filesystem::current_path("zone");
        std::filesystem::create_directories(DataRoot());
        // The name trie outlives a single test, so it is emptied before the table is loaded and
        // again in TearDown.
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        abstate::Install(&dictionary);
        skill_test::Tables t;
        t.skills = {skill_test::Skill(1, "Cut"), skill_test::Skill(10, "Bolt"), skill_test::Skill(29200, "Hidden")};
        t.Write();
        ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
        InstallPlayerService();
        InstallCharacterSkillStore();
        // The record names its character by registration number, so the player must carry the same
        // number that Send writes.
        PlayerState::Of(*alice)->nCharRegNo = kAlice;
    }
    void TearDown() override {
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        abstate::Install(nullptr);
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        RecordFixture::TearDown();
    }
    // 4/36 for alice: total, then the skill IDs of this part.
    void Send(uint16_t total, const std::vector<uint16_t>& ids) {
        // The head takes 17 bytes and each skill 16, with its ID at offset 4 of the entry.
        // Everything not written stays zero.
        std::vector<uint8_t> b(17 + ids.size() * 16);
        // The command word holds the department above bit 10 and the command below: 4 * 1024 + 36
        // = 4132.
        const uint16_t word = 4 << 10 | 36, handle = Handle(alice), count = uint16_t(ids.size());
        std::memcpy(b.data(), &word, 2);
        std::memcpy(b.data() + 2, &handle, 2);
        std::memcpy(b.data() + 4, &kAlice, 4);
        std::memcpy(b.data() + 8, &kAlice, 4);
        std::memcpy(b.data() + 13, &total, 2);
        std::memcpy(b.data() + 15, &count, 2);
        for (size_t i = 0; i < ids.size(); ++i) std::memcpy(b.data() + 17 + i * 16 + 4, &ids[i], 2);
        Packet p(int(b.size()));
        std::memcpy(p.data(), b.data(), b.size());
        WorldManagerSession session;
        CharacterDataPackets::wms_NC_CHAR_ZONE_SKILL_CMD(session, p.data(), p.n);
    }

    static constexpr uint32_t kAlice = 501;
    skill_test::Dictionary dictionary;
};

TEST_F(SkillRoad, TheClientListLeavesHiddenSkillsOutOfItsEntriesAndTotal) {
    // The total says 3 but only two skills have come, so the client must not get anything until
    // the last one arrives.
    Send(3, {29200, 10});
    EXPECT_TRUE(Packets(*alice).empty());
    Send(3, {1});
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    // Bit 1 marks the first part and bit 2 the last, so a list that fits in one part has both.
    EXPECT_EQ(uint8_t(out[0][3]), 3);  // first and last part
    EXPECT_EQ(U16(out[0], 4), 2);      // the total without the hidden skill
    EXPECT_EQ(U32(out[0], 6), kAlice);
    ASSERT_EQ(U16(out[0], 10), 2);
    // 12 bytes of head and 12 per entry, which puts the second ID at offset 24.
    ASSERT_EQ(out[0].size(), 12u + 2 * 12);
    // Skill 1 comes first although 10 arrived before it.
    EXPECT_EQ(U16(out[0], 12), 1);
    EXPECT_EQ(U16(out[0], 24), 10);
}

TEST_F(SkillRoad, FiveHundredAndOneSkillsGoOutInTwoParts) {
    // All 501 entries have the same ID; they are counted one by one and not merged, which fills
    // one part of 500 and leaves 1.
    std::vector<uint16_t> ids(501, 1);
    Send(501, ids);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(uint8_t(out[0][3]), 0x01);
    EXPECT_EQ(U16(out[0], 10), 500);
    EXPECT_EQ(uint8_t(out[1][3]), 0x06);
    EXPECT_EQ(U16(out[1], 10), 1);
    // The second part still states the total of the whole list, not its own count of 1.
    EXPECT_EQ(U16(out[1], 4), 501);
}

} // namespace
