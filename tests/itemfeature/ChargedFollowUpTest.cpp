// What an effect's start and end do beside the block: an activation lowers
// the silver wing's waiting cool time to the delay the effects now allow
// (and tells the client), and never raises it; a chat-colour effect
// that ends takes the colour of its own type with it.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "combat/skill/CharacterSkillStore.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/UsedItemEffect.h"
#include "platform/Clock.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "world/OrvelPlayer.h"

namespace {

ChargedEffect FollowUpRow(uint16_t id, const char* item, uint16_t hours, uint32_t kind, uint16_t value) {
    ChargedEffect r{};
    r.id = id;
    std::strncpy(r.item, item, sizeof r.item);
    r.hours = hours;
    r.kind = kind;
    r.value = value;
    return r;
}

// The player operations that record the cool-time notices.
struct WingNoticeOps : record_test::IdentityOps {
    std::vector<std::pair<uint16_t, uint32_t>> told;
    void so_ply_NewSkillCoolTime(OrvelObjectClass::OrvelObject&, uint16_t id, uint32_t seconds) override {
        told.push_back({id, seconds});
    }
};

uint32_t g_followUpTick = 100000;
uint32_t FollowUpTick() { return g_followUpTick; }

class ChargedFollowUp : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
        rows_ = {FollowUpRow(1, "HPPotion", 2, 0, 30), FollowUpRow(2, "Pebble", 2, 36, 1),
                 FollowUpRow(3, "LuckTonic", 2, 36, 2)};
        ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(rows_.data(), uint32_t(rows_.size()), &UseEffect::ChargedBuff(), 91));
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        ServerTick::SetSource(&FollowUpTick);
    }
    void TearDown() override {
        ServerTick::SetSource(nullptr);
        RecordFixture::TearDown();
    }
    databox_test::TestWorld world;
    std::vector<ChargedEffect> rows_;
    WingNoticeOps ops;
};

TEST_F(ChargedFollowUp, AnActivationLowersTheSilverWingsWaitButNeverRaisesIt) {
    CharaterSkillList& skills = CharacterSkillStore::OfPlayer(*alice).skills;
    // The wing as the world manager brings it, an hour still to wait: a
    // 30-minute delay takes it to 30 minutes from now.
    uint8_t chunk[9 + 16] = {};
    const uint16_t one = 1, wing = charged::kSilverWingSkill;
    const uint32_t later = 0xFFFFFFFFu, hour = 3600;
    std::memcpy(chunk + 5, &one, 2);
    std::memcpy(chunk + 7, &one, 2);
    std::memcpy(chunk + 9, &later, 4);
    std::memcpy(chunk + 13, &wing, 2);
    std::memcpy(chunk + 15, &hour, 4);
    skills.csl_Store(chunk, int(sizeof chunk));
    ASSERT_TRUE(skills.csl_IsLearn(charged::kSilverWingSkill));
    UsePlayerOps(&ops);
    charged::so_ply_ChargedBuff(*alice, 0x1234, g_ItemDataBox.idb_IndexFromName("HPPotion"));
    EXPECT_EQ(ops.told, (std::vector<std::pair<uint16_t, uint32_t>>{{charged::kSilverWingSkill, 30u * 60u}}));
    EXPECT_FALSE(skills.csl_CoolTimeCheck(charged::kSilverWingSkill));
    g_followUpTick += 30 * 600;
    EXPECT_TRUE(skills.csl_CoolTimeCheck(charged::kSilverWingSkill));
    // Nothing waiting: a second activation leaves it and tells nothing.
    ops.told.clear();
    charged::so_ply_ChargedBuff(*alice, 0x1235, g_ItemDataBox.idb_IndexFromName("HPPotion"));
    EXPECT_TRUE(ops.told.empty());
    EXPECT_TRUE(skills.csl_CoolTimeCheck(charged::kSilverWingSkill));
}

TEST_F(ChargedFollowUp, AnEndingColourEffectTakesOnlyItsOwnColour) {
    PlayerState& ps = *PlayerState::Of(*alice);
    ps.chatColor1 = 5;
    ps.chatColor2 = 7;
    charged::ChargedState& s = charged::Of(*alice);
    s.slots[0].used = true;
    s.slots[0].row = g_ChargedBuffDataBox.cideb_FindByID(2);  // type 1
    s.slots[0].end = PackedDateTime::pdt_Make(1, 1, 1, 0, 0);
    charged::Refresh(*alice);
    EXPECT_FALSE(s.slots[0].used);
    EXPECT_EQ(ps.chatColor1, 0);
    EXPECT_EQ(ps.chatColor2, 7);
}

} // namespace
