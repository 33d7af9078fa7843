// Monster chat: lines and their count, the per-mille rate, the wander
// interval's spread, and the manager's arrays per moment and monster id.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MonsterTableFixture.h"
#include "foundation/OrvelScript.h"
#include "mob/MobChat.h"
#include "world/OrvelMob.h"

using namespace MobChat;
using namespace mob_test;

namespace {

MobChatRow ChatRow(const char* index, int32_t rate, int32_t second, std::vector<const char*> lines) {
    MobChatRow row;
    std::memset(&row, 0, sizeof row);
    std::strncpy(row.index, index, sizeof row.index);
    row.rate = rate;
    row.second = second;
    for (size_t i = 0; i < lines.size() && i < 4; ++i) std::strncpy(row.lines[i], lines[i], MobChatRow::kLineWidth);
    return row;
}

// Keeps what the monster would say instead of telling the players around.
template <class Element>
class Heard : public Element {
public:
    using Element::Element;
    std::vector<std::string> lines;

protected:
    void mce_Speak(OrvelObjectClass::OrvelObject&, const char* line, uint8_t length) override {
        lines.emplace_back(line, length);
    }
};

TEST(MobChatElement, LinesEndAtTheFirstDash) {
    struct Case {
        std::vector<const char*> lines;
        int32_t count;
    } cases[] = {
        {{"Grr", "Hss", "Rawr", "Yip"}, 4},
        {{"Grr", "-", "Rawr", "Yip"}, 1},
        {{"Grr", "Hss", "-", "-"}, 2},
        {{"-", "Hss", "Rawr", "Yip"}, 0},
        {{"-Grr", "Hss"}, 0},  // a line starting with '-' ends them too
    };
    for (const Case& c : cases) EXPECT_EQ(MobChatElement(ChatRow("Wolf", 999, 0, c.lines)).mce_LineCount(), c.count);
}

TEST(MobChatElement, RateIsPerMilleAndAtMostTheRateSpeaks) {
    struct Case {
        int32_t rate;
        uint32_t draw;
        bool speaks;
    } cases[] = {
        {0, 0, true},   {0, 1, false},     {999, 999, true}, {1000, 999, true},
        {500, 500, true}, {500, 501, false}, {-1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobChatElement::mce_Speaks(c.rate, c.draw), c.speaks) << c.rate << " " << c.draw;

    OrvelObjectClass::OrvelMob mob;
    Heard<MobChatElement> always(ChatRow("Wolf", 999, 0, {"Grr", "Hss", "-", "Yip"}));
    for (int i = 0; i < 200; ++i) always.mceb_AttackChat(mob);
    ASSERT_EQ(always.lines.size(), 200u);
    std::set<std::string> said(always.lines.begin(), always.lines.end());
    EXPECT_EQ(said, (std::set<std::string>{"Grr", "Hss"}));  // nothing after the dash

    // Rate 0 speaks about once in 1000 (mean 100, deviation 10 here).
    Heard<MobChatElement> rarely(ChatRow("Wolf", 0, 0, {"Grr"}));
    for (int i = 0; i < 100000; ++i) rarely.mceb_DamageChat(mob);
    EXPECT_GT(rarely.lines.size(), 40u);
    EXPECT_LT(rarely.lines.size(), 170u);

    Heard<MobChatElement> mute(ChatRow("Wolf", 999, 0, {"-", "Grr"}));
    for (int i = 0; i < 50; ++i) mute.mceb_KilledChat(mob);
    // The wander moment of an ordinary element says nothing either.
    always.mceb_WanderChat(mob);
    EXPECT_TRUE(mute.lines.empty());
    EXPECT_EQ(always.lines.size(), 200u);
}

TEST(MobChatElementWander, IntervalSpreadsInStepsOfTheMultiplier) {
    // Minimum 10, maximum 10: exactly 10 seconds.
    MobChatElementWander exact(ChatRow("Wolf", 10, 10, {"Grr"}));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(exact.mceb_MobChatInterval(), 10u);

    // Minimum 0, maximum 1000: 1000, 500, 250, 125, 62 with multiplier 16.
    MobChatElementWander wide(ChatRow("Wolf", 0, 1000, {"Grr"}));
    EXPECT_EQ(wide.mcew_ReducedRange(), 62);
    EXPECT_EQ(wide.mcew_Multiplier(), 16);
    std::set<uint32_t> seen;
    for (int i = 0; i < 16384; ++i) {  // one turn of the ring
        uint32_t v = wide.mceb_MobChatInterval();
        EXPECT_EQ(v % 16, 0u);
        EXPECT_LE(v, 976u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_EQ(*seen.begin(), 0u);
    EXPECT_EQ(*seen.rbegin(), 976u);

    // Maximum below minimum: the minimum. No lines: never.
    EXPECT_EQ(MobChatElementWander(ChatRow("Wolf", 30, 20, {"Grr"})).mceb_MobChatInterval(), 30u);
    EXPECT_EQ(MobChatElementWander(ChatRow("Wolf", 30, 90, {"-"})).mceb_MobChatInterval(), 1000000000u);
    EXPECT_EQ(MobChatElementBase().mceb_MobChatInterval(), 1000000000u);

    // Wandering speaks without a chance test.
    OrvelObjectClass::OrvelMob mob;
    Heard<MobChatElementWander> wanderer(ChatRow("Wolf", 0, 0, {"Sniff"}));
    for (int i = 0; i < 20; ++i) wanderer.mceb_WanderChat(mob);
    EXPECT_EQ(wanderer.lines.size(), 20u);
}

TEST(MobChatManager, EveryMomentAndIdHasAnElementAndIdsPastTheCountAreRefused) {
    MonsterTable table;
    ASSERT_TRUE(table.ok);
    const std::string doc =
        "#table\tPIECE\n#columntype\tstring[20]\tdwrd\tdwrd\tstring[65]\tstring[65]\tstring[65]\tstring[65]\n"
        "#columnname\tMobIndex\tRate\tMax\tL1\tL2\tL3\tL4\n"
        "#record\tSlime\t0\t1000\tBlub\t-\t-\t-\n"
        "#record\tNoSuchMob\t0\t10\tHm\t-\t-\t-\n"
        "#table\tATTACK\n#columntype\tstring[20]\tdwrd\tdwrd\tstring[65]\tstring[65]\tstring[65]\tstring[65]\n"
        "#columnname\tMobIndex\tRate\tMax\tL1\tL2\tL3\tL4\n"
        "#record\tWolf\t999\t0\tGrr\tHss\t-\t-\n"
        // A table narrower than a chat row: nothing past its records is read.
        "#table\tDEAD\n#columntype\tstring[20]\tdwrd\n#columnname\tMobIndex\tRate\n#record\tBat\t250\n"
        "#end\n";
    OrvelScript script;
    ASSERT_TRUE(script.ss_ReadBytes("MobChat.txt", doc.data(), doc.size()));
    MobChatManager chat;
    chat.mcm_Build(script);

    EXPECT_EQ(chat.mcm_Count(), 24);
    auto* wander = dynamic_cast<MobChatElementWander*>(&chat.mcm_Element(kWander, kSlime));
    ASSERT_NE(wander, nullptr);
    EXPECT_EQ(wander->mcew_Multiplier(), 16);
    auto* attack = dynamic_cast<MobChatElement*>(&chat.mcm_Element(kAttack, kWolf));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->mce_Rate(), 999);
    EXPECT_EQ(attack->mce_LineCount(), 2);
    auto* dead = dynamic_cast<MobChatElement*>(&chat.mcm_Element(kKilled, kBat));
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->mce_Rate(), 250);

    // Everything else is the silent default, also past the count.
    MobChatElementBase& none = chat.mcm_Element(kAttack, kSlime);
    EXPECT_EQ(dynamic_cast<MobChatElement*>(&none), nullptr);
    for (Moment m : {kWander, kAttack, kDamage, kKilled, kHelpReq, kHelpAck, kDetectBattle}) {
        EXPECT_EQ(&chat.mcm_Element(m, 24), &none) << m;
        EXPECT_EQ(&chat.mcm_Element(m, 0xFFFF), &none) << m;
    }
    EXPECT_EQ(&chat.mcm_Element(kDamage, kWolf), &none);

    EXPECT_LE(chat.mcm_MobChatInterval(kSlime), 976u);
    EXPECT_EQ(chat.mcm_MobChatInterval(kWolf), 1000000000u);
    EXPECT_EQ(chat.mcm_MobChatInterval(24), 1000000000u);

    // A monster without its data entry says nothing and nothing breaks.
    OrvelObjectClass::OrvelMob stranger;
    chat.mcm_AttackChat(stranger);
    chat.mcm_WanderChat(stranger);
}

} // namespace
