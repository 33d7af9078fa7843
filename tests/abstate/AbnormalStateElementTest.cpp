#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateList.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "world/OrvelObject.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::AssertLog;
using abstate_test::Count;

uint32_t g_now = 0;

struct FixedTick {
    explicit FixedTick(uint32_t now) {
        g_now = now;
        ServerTick::SetSource([] { return g_now; });
    }
    ~FixedTick() { ServerTick::SetSource(nullptr); }
};

struct Holder : OrvelObjectClass::OrvelObject {
    uint32_t maxHP = 0;
    uint32_t so_GetMaxHP() override { return maxHP; }
    uint8_t so_BriefSightClass() const override { return 0; }
};

TEST(AbnormalStateList, EveryIndexHasTheElementOfItsClass) {
    AbnormalStateList& list = TheAbnormalStateList();
    std::map<std::string, int> perClass;
    for (int i = 0; i < abstate::kAbstateCount; ++i) {
        AbnormalStateElement* e = list.asl_GetElement(i);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->ase_Index(), i);
        ++perClass[e->ase_Name()];
    }
    EXPECT_EQ(perClass, (std::map<std::string, int>{{"Normal", 598}, {"Tick", 132}, {"EachTick", 20}, {"Party", 14},
                                                    {"ReinforcedMove", 13}, {"RestCount", 8}, {"GldAca", 2},
                                                    {"RestCountHPRate", 1}, {"WedCpl", 1}, {"Polymorph", 1},
                                                    {"Hide", 1}, {"Recover", 1}}));
    EXPECT_EQ(list.asl_GetElement(792), nullptr);
    EXPECT_EQ(list.asl_GetElement(-1), nullptr);

    // Ends of ranges and the rest-count keys.
    EXPECT_STREQ(list.asl_GetElement(214)->ase_Name(), "Tick");
    EXPECT_STREQ(list.asl_GetElement(215)->ase_Name(), "Normal");
    EXPECT_STREQ(list.asl_GetElement(737)->ase_Name(), "Party");
    EXPECT_STREQ(list.asl_GetElement(767)->ase_Name(), "Normal");
    EXPECT_EQ(static_cast<AbnormalStateRestCount*>(list.asl_GetElement(15))->ase_Key(), 41u);
    EXPECT_EQ(static_cast<AbnormalStateRestCount*>(list.asl_GetElement(460))->ase_Key(), 17u);
    EXPECT_EQ(static_cast<AbnormalStateRestCount*>(list.asl_GetElement(493))->ase_Key(), 104u);

    // Area buffs and their limit.
    EXPECT_TRUE(list.asl_GetElement(293)->ase_IsAura());
    EXPECT_TRUE(list.asl_GetElement(299)->ase_IsAura());
    EXPECT_EQ(list.asl_GetElement(3)->ase_Limit(), 5000u);
    EXPECT_FALSE(list.asl_GetElement(4)->ase_IsAura());
    EXPECT_EQ(list.asl_GetElement(4)->ase_Limit(), 999999999u);
}

TEST(AbnormalStateList, InitialRestCounts) {
    AbnormalStateList& list = TheAbnormalStateList();
    AbnormalStateDictionary::AbStateEntry entry;
    entry.slot[2].argument[1] = {112, 150};
    entry.slot[2].argument[2] = {17, 7};
    Holder holder;
    holder.maxHP = 10000;

    EXPECT_EQ(list.asl_GetElement(590)->ase_InitialRestCount(&entry, 2, &holder), 1500);
    EXPECT_EQ(list.asl_GetElement(590)->ase_InitialRestCount(&entry, 2, nullptr), 0);
    EXPECT_EQ(list.asl_GetElement(16)->ase_InitialRestCount(&entry, 2, nullptr), 7);
    // Key absent from the slot, a strength past the slots, and plain elements.
    EXPECT_EQ(list.asl_GetElement(15)->ase_InitialRestCount(&entry, 2, nullptr), 0);
    EXPECT_EQ(list.asl_GetElement(16)->ase_InitialRestCount(&entry, 40, nullptr), 0);
    EXPECT_EQ(list.asl_GetElement(5)->ase_InitialRestCount(&entry, 2, &holder), 0);
}

// One held state in a list of two nodes, walked by its element.
struct Walk {
    AbstateElementInObject instances[2];
    AbstateNodeList list{2};
    ListHandle node = kListHandleNone;
    AbstateElementInObject* held = nullptr;

    Walk(uint16_t index, uint32_t endTick, uint32_t nextTick = 0, uint32_t period = 0) {
        list.l_BindElements(instances);
        held = list.AllocNode(&node);
        held->abstateIndex = index;
        held->strength = 1;
        held->endTick = endTick;
        held->nextTick = nextTick;
        held->tickPeriod = period;
    }
    bool Pass(OrvelObjectClass::OrvelObject* holder = nullptr) {
        bool ended = false;
        EXPECT_TRUE(TheAbnormalStateList().asl_GetElement(held->abstateIndex < 792 ? int(held->abstateIndex) : 0)
                        ->ase_Routine(holder, &list, node, held, &ended));
        return ended;
    }
};

TEST(AbnormalStateElements, EndAndTickOnTheRightPass) {
    FixedTick tick(1000);
    struct Case {
        const char* what;
        uint16_t index;
        uint32_t endTick, nextTick;
        bool ends;
        uint32_t nextAfter;
    } cases[] = {
        {"normal: end tick equal to now ends", 5, 1000, 0, true, 0},
        {"normal: one tick before its end stays", 5, 1001, 0, false, 0},
        {"largest end tick never ends early", 5, 0xFFFFFFFF, 0, false, 0},
        {"tick: next tick equal to now does not tick", 1, 2000, 1000, false, 1000},
        {"tick: now past the next tick ticks once", 1, 2000, 999, false, 1019},
        {"tick: ending pass does not tick", 1, 1000, 900, true, 900},
        {"each tick ends like the base", 85, 900, 0, true, 0},
    };
    for (const Case& c : cases) {
        Walk w(c.index, c.endTick, c.nextTick, 20);
        bool ended = w.Pass();
        EXPECT_EQ(ended, c.ends) << c.what;
        EXPECT_EQ(w.held->aeo_IsEmpty(), c.ends) << c.what;
        EXPECT_EQ(w.list.l_Count(), c.ends ? 0 : 1) << c.what;
        EXPECT_EQ(w.held->nextTick, c.nextAfter) << c.what;
    }
}

TEST(AbnormalStateElements, HideKeepsItsHolderOnSubLayerThreeUntilItEnds) {
    FixedTick tick(50);
    Holder holder;
    Walk w(288, 51);
    EXPECT_FALSE(w.Pass(&holder));
    EXPECT_EQ(holder.so_GetFieldState()->subLayer, AbnormalStateHide::kSubLayer);
    holder.so_GetFieldState()->subLayer = 0;
    g_now = 51;
    EXPECT_TRUE(w.Pass(&holder));
    EXPECT_EQ(holder.so_GetFieldState()->subLayer, 0);
}

TEST(AbnormalStateElements, SetMainRemembersTheAreaBuffsEntry) {
    AbnormalStateDictionary::AbStateEntry entry;
    auto* party = static_cast<AbnormalStatePartyEnchant*>(TheAbnormalStateList().asl_GetElement(26));
    party->ase_SetMain(&entry);
    EXPECT_EQ(party->ase_Main(), &entry);
    party->ase_SetMain(nullptr);
}

TEST(AbnormalStateElementsDeathTest, OnlyTheListAsksForThisAndAHoleStopsTheList) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    AbnormalStateElementNormal normal;
    EXPECT_EQ(normal.ase_This(), &normal);
    AbnormalStateRestCount restCount(17);
    EXPECT_EXIT(restCount.ase_This(), testing::ExitedWithCode(kFatalExitStatus), "");
    AbnormalStatePartyEnchant party;
    EXPECT_EXIT(party.ase_This(), testing::ExitedWithCode(kFatalExitStatus), "");
    std::string log = AssertLog();
    EXPECT_EQ(Count(log, "AbnormalStateElement *AbnormalStateElement::ase_This called[RestCount]"), 1u);
    EXPECT_EQ(Count(log, "AbnormalStateElement *AbnormalStateElement::ase_This called[Party]"), 1u);

    std::vector<ElementClass> table(abstate::kAbstateCount);
    table[700].kind = ElementKind::None;
    EXPECT_EXIT(AbnormalStateList list(table.data()), testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_EQ(Count(AssertLog(), "AbnormalStateList::AbnormalStateList : Buffer not full[700]"), 1u);
}

} // namespace
