/*
 * Checks which element class serves each state index and how an element carries one held state
 * through a pass of its holder's list. A Walk builds a two-node list with one held state,
 * FixedTick sets the clock, and BoundActor puts a counting actor into the shared actor table so
 * that ticks can be counted. An element's ase_Routine first decides whether the state has ended
 * and then, depending on its class, whether to call the actor; its result says whether the walk
 * goes on. The element list and the actor table are shared by the whole process, so the tests must
 * undo what they change in them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateList.h"
#include "abstate/SubAbnormalStateActor.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::AssertLog;
using abstate_test::Count;

// Kept outside FixedTick because the clock source is a lambda without captures. A test can also
// move the time on while a FixedTick is alive by writing here.
uint32_t g_now = 0;

struct FixedTick {
    explicit FixedTick(uint32_t now) {
        g_now = now;
        ServerTick::SetSource([] { return g_now; });
    }
    // Clears the source instead of restoring an earlier one, so two FixedTick objects must not
    // overlap.
    ~FixedTick() { ServerTick::SetSource(nullptr); }
};

// The smallest object that can be created for these tests. Its maximum HP is settable because one
// rest count is worked out from it.
struct Holder : OrvelObjectClass::OrvelObject {
    uint32_t maxHP = 0;
    uint32_t so_GetMaxHP() override { return maxHP; }
    uint8_t so_BriefSightClass() const override { return 0; }
};

struct CountingActor : SubAbnormalStateActor {
    int routines = 0;
    // Returned from the routine, where false asks the element to stop the walk over the list.
    bool answer = true;
    bool sasa_Routine(AbstateElementInObject*, OrvelObject*, uint16_t) override {
        ++routines;
        return answer;
    }
};

// Binds an actor (and entry) to an index for one test.
struct BoundActor {
    uint32_t index;
    AbstateActorRow saved;
    // The row is copied before the body overwrites it. Without an entry argument the row's entry
    // becomes null too, not just its actor.
    BoundActor(uint32_t i, SubAbnormalStateActor* actor, const AbnormalStateDictionary::AbStateEntry* entry = nullptr)
        : index(i), saved(*TheAbstateActorTable().aat_Row(i)) {
        TheAbstateActorTable().aat_Row(i)->actor = actor;
        TheAbstateActorTable().aat_Row(i)->entry = entry;
    }
    // The whole row goes back, actor and entry together. Otherwise the shared table would keep a
    // pointer to an actor that lives on a test's stack.
    ~BoundActor() { *TheAbstateActorTable().aat_Row(index) = saved; }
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
    // The counts add up to 792, so moving an index from one class to another changes two of them.
    EXPECT_EQ(perClass, (std::map<std::string, int>{{"Normal", 598}, {"Tick", 132}, {"EachTick", 20}, {"Party", 14},
                                                    {"ReinforcedMove", 13}, {"RestCount", 8}, {"GldAca", 2},
                                                    {"RestCountHPRate", 1}, {"WedCpl", 1}, {"Polymorph", 1},
                                                    {"Hide", 1}, {"Recover", 1}}));
    EXPECT_EQ(list.asl_GetElement(792), nullptr);
    EXPECT_EQ(list.asl_GetElement(-1), nullptr);

    // Ends of ranges and the rest-count keys.
    EXPECT_STREQ(list.asl_GetElement(214)->ase_Name(), "Tick");
    // 214 is the last index of a Tick range, so its neighbour catches a range that is one too
    // long.
    EXPECT_STREQ(list.asl_GetElement(215)->ase_Name(), "Normal");
    EXPECT_STREQ(list.asl_GetElement(737)->ase_Name(), "Party");
    EXPECT_STREQ(list.asl_GetElement(767)->ase_Name(), "Normal");
    // The cast is not checked at run time. It is valid only while the index belongs to the
    // RestCount class, so a change to the class table has to keep these three indexes in step.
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
    // The arguments sit in places 1 and 2, so the lookup has to search by key and cannot just take
    // the first argument.
    entry.slot[2].argument[1] = {112, 150};
    entry.slot[2].argument[2] = {17, 7};
    Holder holder;
    holder.maxHP = 10000;

    // The argument is a rate per thousand of the holder's maximum HP: 10000 * 150 / 1000 = 1500.
    // Without a holder there is no HP to work from, and the count is 0.
    EXPECT_EQ(list.asl_GetElement(590)->ase_InitialRestCount(&entry, 2, &holder), 1500);
    EXPECT_EQ(list.asl_GetElement(590)->ase_InitialRestCount(&entry, 2, nullptr), 0);
    EXPECT_EQ(list.asl_GetElement(16)->ase_InitialRestCount(&entry, 2, nullptr), 7);
    // Key absent from the slot, a strength past the slots, and plain elements.
    EXPECT_EQ(list.asl_GetElement(15)->ase_InitialRestCount(&entry, 2, nullptr), 0);
    // Slots run from 0 to 39, so strength 40 must give 0 and not read past the array.
    EXPECT_EQ(list.asl_GetElement(16)->ase_InitialRestCount(&entry, 40, nullptr), 0);
    EXPECT_EQ(list.asl_GetElement(5)->ase_InitialRestCount(&entry, 2, &holder), 0);
}

// One held state in a list of two nodes, walked by its element.
struct Walk {
    // The Walk owns this storage, so held can still be read after its node has gone back to the
    // list.
    AbstateElementInObject instances[2];
    AbstateNodeList list{2};
    ListHandle node = kListHandleNone;
    AbstateElementInObject* held = nullptr;

    Walk(uint16_t index, uint32_t endTick, uint32_t nextTick = 0, uint32_t period = 0) {
        // The list needs its storage before AllocNode can hand out an instance.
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
        // After a state has ended its index may no longer be valid, and asl_GetElement gives null
        // for 792. Falling back to element 0 keeps the call from going through a null pointer.
        EXPECT_TRUE(TheAbnormalStateList().asl_GetElement(held->abstateIndex < 792 ? int(held->abstateIndex) : 0)
                        ->ase_Routine(holder, &list, node, held, &ended));
        return ended;
    }
};

TEST(AbnormalStateElements, EndAndTickOnTheRightPass) {
    FixedTick tick(1000);
    CountingActor actor;
    // Index 1 is served by a Tick element and 85 by an EachTick one. Index 5 stays unbound, so the
    // normal cases expect no actor calls.
    BoundActor tickBound(1, &actor), eachBound(85, &actor);
    struct Case {
        const char* what;
        uint16_t index;
        uint32_t endTick, nextTick;
        bool actorAnswer;
        bool ends, walkGoesOn;
        // A tick moves the next tick on from its old value, not from now: 999 + 20 = 1019, while
        // counting from now would give 1020. A late pass therefore does not shift the rhythm.
        uint32_t nextAfter;
        int actorCalls;
    } cases[] = {
        {"normal: end tick equal to now ends", 5, 1000, 0, true, true, true, 0, 0},
        {"normal: one tick before its end stays", 5, 1001, 0, true, false, true, 0, 0},
        {"largest end tick never ends early", 5, 0xFFFFFFFF, 0, true, false, true, 0, 0},
        {"tick: next tick equal to now does not tick", 1, 2000, 1000, true, false, true, 1000, 0},
        {"tick: now past the next tick ticks once", 1, 2000, 999, true, false, true, 1019, 1},
        {"tick: the actor's false ends the walk", 1, 2000, 999, false, false, false, 1019, 1},
        {"tick: ending pass does not tick", 1, 1000, 900, true, true, true, 900, 0},
        {"each tick: every pass", 85, 2000, 5000, false, false, false, 5000, 1},
        {"each tick: ending pass does not tick", 85, 900, 0, true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        // One actor serves all the cases, so its count and answer are set again for each.
        actor.routines = 0;
        actor.answer = c.actorAnswer;
        Walk w(c.index, c.endTick, c.nextTick, 20);
        bool ended = false;
        // Called directly and not through Pass, which requires the walk to go on and would fail
        // the cases where the actor answers false.
        bool goesOn = TheAbnormalStateList().asl_GetElement(c.index)->ase_Routine(nullptr, &w.list, w.node, w.held,
                                                                                  &ended);
        EXPECT_EQ(ended, c.ends) << c.what;
        EXPECT_EQ(goesOn, c.walkGoesOn) << c.what;
        EXPECT_EQ(w.held->aeo_IsEmpty(), c.ends) << c.what;
        EXPECT_EQ(w.list.l_Count(), c.ends ? 0 : 1) << c.what;
        EXPECT_EQ(w.held->nextTick, c.nextAfter) << c.what;
        EXPECT_EQ(actor.routines, c.actorCalls) << c.what;
    }
}

// Detaching a state with argument 62 ticks it once more, on a holder still in play.
TEST(AbnormalStateElements, DetachTicksOnceMoreWithTheLastTickKey) {
    AbnormalStateDictionary::AbStateEntry withKey, withoutKey;
    // The value is 0 on purpose: it is the presence of key 62 that asks for the last tick.
    withKey.slot[1].argument[3] = {62, 0};
    struct Case {
        const AbnormalStateDictionary::AbStateEntry* entry;
        uint8_t mode;
        int calls;
    } cases[] = {{&withKey, 2, 1}, {&withKey, 1, 1}, {&withKey, 3, 0}, {&withKey, 0, 0}, {&withoutKey, 2, 0}};
    // With the key, modes 1 and 2 give one tick and modes 0 and 3 give none. Without it, even mode
    // 2 gives none.
    for (const Case& c : cases) {
        CountingActor actor;
        BoundActor bound(5, &actor, c.entry);
        OrvelObjectClass::OrvelMob holder;
        holder.so_SetMode(c.mode);
        AbstateElementInObject held;
        held.abstateIndex = 5;
        // Strength selects the slot that is searched for key 62, so it has to match the slot
        // filled above.
        held.strength = 1;
        TheAbnormalStateList().asl_GetElement(5)->ase_DetachObject(&held, &holder);
        EXPECT_EQ(actor.routines, c.calls) << int(c.mode);
    }
    // Unbound, the base actor serves the index.
    EXPECT_STREQ(TheAbstateActorTable().aat_Actor(5)->sasa_Name(), "Actor");
    EXPECT_EQ(TheActorCluster().ac_GetActor(0), TheActorCluster().ac_GetActor(500));
}

TEST(AbnormalStateElements, HideKeepsItsHolderOnSubLayerThreeUntilItEnds) {
    FixedTick tick(50);
    Holder holder;
    Walk w(288, 51);
    EXPECT_FALSE(w.Pass(&holder));
    EXPECT_EQ(holder.so_GetFieldState()->subLayer, AbnormalStateHide::kSubLayer);
    // Cleared by hand so that the last check shows that the ending pass does not set layer 3
    // again.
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
    // The element outlives this test, so it must not keep the address of the local entry.
    party->ase_SetMain(nullptr);
}

TEST(AbnormalStateElementsDeathTest, OnlyTheListAsksForThisAndAHoleStopsTheList) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    AbnormalStateElementNormal normal;
    // The normal element returns itself, while the RestCount and Party elements below log their
    // class name and exit.
    EXPECT_EQ(normal.ase_This(), &normal);
    AbnormalStateRestCount restCount(17);
    EXPECT_EXIT(restCount.ase_This(), testing::ExitedWithCode(kFatalExitStatus), "");
    AbnormalStatePartyEnchant party;
    EXPECT_EXIT(party.ase_This(), testing::ExitedWithCode(kFatalExitStatus), "");
    std::string log = AssertLog();
    EXPECT_EQ(Count(log, "AbnormalStateElement *AbnormalStateElement::ase_This called[RestCount]"), 1u);
    EXPECT_EQ(Count(log, "AbnormalStateElement *AbnormalStateElement::ase_This called[Party]"), 1u);

    std::vector<ElementClass> table(abstate::kAbstateCount);
    // One hole among 792 entries is enough to stop the constructor, and the log line names its
    // index.
    table[700].kind = ElementKind::None;
    EXPECT_EXIT(AbnormalStateList list(table.data()), testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_EQ(Count(AssertLog(), "AbnormalStateList::AbnormalStateList : Buffer not full[700]"), 1u);
}

} // namespace
