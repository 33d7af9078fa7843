/*
 * Sends the questions a hit asks about its objects to one table that the test fills in. SetUp
 * points g_Answers at the fixture's table and installs four sets of operations for players and
 * monsters; from then on the overrides take their answers from there, and log hook calls and item
 * events as they come. A test sets answers, builds an argument with Hit, runs the rules on it and
 * reads the logs. The overrides use g_Answers unchecked, so they may be called only between SetUp
 * and TearDown.
 */
#pragma once
// A player and a monster whose answers to a hit the test sets: parameter
// containers, levels, immortality, held states and their hooks, item actions
// and charged factors, each through the operations the hit really calls.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/DamageArgument.h"
#include "combat/RulesOfEngagement.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "support/TempDir.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace hit_test {

using OrvelObjectClass::OrvelObject;
// The held states' hook entries a hit calls.
enum class Hook { Hit, Attack, Absorb };
// One logged call. The attack hook stores the attack power in damage, and the attack and absorb
// hooks leave other null and ranged false.
struct HookCall {
    Hook hook;
    OrvelObjectClass::OrvelObject* self;
    OrvelObjectClass::OrvelObject* other;
    uint32_t damage;
    bool ranged;
};
using Words = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;

// What the objects answer.
struct Answers {
    std::map<const OrvelObject*, Parameter::Container> containers;
    std::map<const OrvelObject*, uint8_t> levels;
    // An object without an entry counts as false. lastTicks answers for state 365, and items tells
    // whether the object has an item-action manager.
    std::map<const OrvelObject*, bool> immortal, lastTicks, items;
    std::map<const OrvelObject*, itemfeature::ChargedParameters> charged;
    // The item-action results of an event on an owner's manager.
    std::map<std::pair<const OrvelObject*, Words>, int32_t> itemResults;
    std::vector<std::pair<const OrvelObject*, Words>> itemEvents;
    // The held states' hooks: the damage out of each call.
    std::function<uint32_t(const HookCall&)> hook;
    std::vector<HookCall> hooks;
};

// Global because the operations are reached through a table by object kind. Being inline, it is
// one pointer for all sources that include this header.
inline Answers* g_Answers = nullptr;

struct PlayerOps : player::ObjectOps {
    uint8_t so_GetLevel(const OrvelObject& self) override {
        auto it = g_Answers->levels.find(&self);
        return it != g_Answers->levels.end() ? it->second : 0;
    }
    // Null for an object without a container. The pointer stays valid while other objects are
    // added, since a std::map does not move its entries.
    const Parameter::Container* so_GetParameterContainer(const OrvelObject& self) override {
        auto it = g_Answers->containers.find(&self);
        return it != g_Answers->containers.end() ? &it->second : nullptr;
    }
};

struct CombatOps : combat::ObjectOps {
    bool so_mobile_IsImmortal(OrvelObject& self) override { return g_Answers->immortal[&self]; }
};

struct StateOps : abstate::ObjectOps {
    bool so_IsAbstateActive(const OrvelObject& self, uint16_t index) override {
        return index == 365 && g_Answers->lastTicks[&self];
    }
    uint32_t smo_AbstateHitHooks(OrvelObject& self, OrvelObject* attacker, uint32_t damage, bool ranged) override {
        return Call({Hook::Hit, &self, attacker, damage, ranged});
    }
    uint32_t smo_AbstateAttackHooks(OrvelObject& self, uint32_t attack) override {
        return Call({Hook::Attack, &self, nullptr, attack, false});
    }
    uint32_t smo_AbstateAbsorbHooks(OrvelObject& self, uint32_t damage) override {
        return Call({Hook::Absorb, &self, nullptr, damage, false});
    }
    // Logs the call before the hook runs, so the log keeps the damage that came in. With a hook
    // that halves, 100 is logged and 50 returned; without a hook 100 passes through.
    static uint32_t Call(const HookCall& c) {
        g_Answers->hooks.push_back(c);
        return g_Answers->hook ? g_Answers->hook(c) : c.damage;
    }
};

struct ItemOps : itemfeature::ObjectOps {
    // The address is just a non-null mark for having a manager. There is no manager behind it, so
    // it must not be used as one; EventRunAll ignores it.
    ItemActionObserveManager* so_GetItemActionObserver(OrvelObject& self) override {
        static int manager;
        return g_Answers->items[&self] ? reinterpret_cast<ItemActionObserveManager*>(&manager) : nullptr;
    }
    // A result is found only if the owner and all four words match: one set for 1, 2, 3, 4 is not
    // given for 1, 2, 3, 5. The event is logged either way.
    bool EventRunAll(OrvelObject& self, ItemActionObserveManager*, const uint32_t w[4], OrvelObject*, OrvelObject*,
                     itemfeature::ItemActionResults& results) override {
        const Words words{w[0], w[1], w[2], w[3]};
        g_Answers->itemEvents.push_back({&self, words});
        auto it = g_Answers->itemResults.find({&self, words});
        if (it != g_Answers->itemResults.end()) results.push_back(it->second);
        return !results.empty();
    }
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObject& self) override {
        auto it = g_Answers->charged.find(&self);
        return it != g_Answers->charged.end() ? it->second : itemfeature::ChargedParameters{};
    }
};

// Rules whose attack power, defend power and critical rate the test sets,
// so the procedure around them is what is tested.
template <class R>
struct Fixed : R {
    // With these defaults nothing is critical, and an attack of 100 meets a defence of 10.
    double critical = 0, attack = 100, defend = 10;
    double roe_CriticalRate(DamageArgument&) const override { return critical; }
    double roe_AttackPower(DamageArgument&) const override { return attack; }
    double roe_DefendPower(DamageArgument&) const override { return defend; }
};

class HitFixture : public ::testing::Test {
public:
    static constexpr uint8_t kKinds[] = {ObjectKind::Player, ObjectKind::Mob};

    void SetUp() override {
        g_Answers = &answers;
        for (uint8_t k : kKinds) {
            ObjectOpsTable<player::ObjectOps>::Install(k, &playerOps);
            ObjectOpsTable<combat::ObjectOps>::Install(k, &combatOps);
            ObjectOpsTable<abstate::ObjectOps>::Install(k, &stateOps);
            ObjectOpsTable<itemfeature::ObjectOps>::Install(k, &itemOps);
        }
        // The casts give both addresses one type, which the list needs. Asking for a missing
        // container creates it, and c_Init then prepares it.
        for (OrvelObject* o : {static_cast<OrvelObject*>(&player), static_cast<OrvelObject*>(&mob)})
            answers.containers[o].c_Init();
        if (player.so_FeatureState<PlayerState>(ObjectFeature::Player) == nullptr)
            player.so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        // The monster gets no entry, so its level reads as 0 until a test sets one.
        answers.levels[&player] = 9;
        MobDamageFactor = 1.0;
    }
    // The operations and the answers are members of the fixture, so the tables must drop their
    // pointers before it is destroyed.
    void TearDown() override {
        for (uint8_t k : kKinds) {
            ObjectOpsTable<player::ObjectOps>::Install(k, nullptr);
            ObjectOpsTable<combat::ObjectOps>::Install(k, nullptr);
            ObjectOpsTable<abstate::ObjectOps>::Install(k, nullptr);
            ObjectOpsTable<itemfeature::ObjectOps>::Install(k, nullptr);
        }
        // This factor is shared beyond the fixture, so a value set by one test must not reach the
        // next.
        MobDamageFactor = 1.0;
        g_Answers = nullptr;
    }

    // For an object other than the two prepared in SetUp this creates a container on which c_Init
    // has not been called.
    Parameter::Container& C(const OrvelObject& o) { return answers.containers[&o]; }
    DamageArgument Hit(OrvelObject& a, OrvelObject& t) { return DamageArgument(&a, &t, nullptr, nullptr, nullptr); }

    zone_test::ScopedTempDir dir;
    Answers answers;
    PlayerOps playerOps;
    CombatOps combatOps;
    StateOps stateOps;
    ItemOps itemOps;
    OrvelObjectClass::OrvelPlayer player;
    OrvelObjectClass::OrvelMob mob;
};

} // namespace hit_test
