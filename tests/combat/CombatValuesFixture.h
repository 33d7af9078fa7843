#pragma once
// Fighters whose parameter containers, HP and equipped items a test sets:
// a monster and a player (with its free-stat points), read by the combat
// values through the same operations the server's objects answer.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "combat/CombatValues.h"
#include "item/ItemService.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace combat_test {

struct Body {
    Parameter::Container c;
    int32_t hp = 0;
    uint32_t maxHP = 0;
    uint16_t slot12 = 0xFFFF, slot10 = 0xFFFF;
};

class Bodies : public player::ObjectOps {
public:
    std::map<const OrvelObjectClass::OrvelObject*, Body*> of;

    const Parameter::Container* so_GetParameterContainer(const OrvelObjectClass::OrvelObject& self) override {
        auto it = of.find(&self);
        return it != of.end() ? &it->second->c : nullptr;
    }
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject& self) override { return Find(self).hp; }
    uint32_t so_GetMaxHP(const OrvelObjectClass::OrvelObject& self) override { return Find(self).maxHP; }

private:
    Body& Find(const OrvelObjectClass::OrvelObject& self) {
        static Body none;
        auto it = of.find(&self);
        return it != of.end() ? *it->second : none;
    }
};

class Equipment : public item::ObjectOps {
public:
    std::map<const OrvelObjectClass::OrvelObject*, Body*>* of = nullptr;
    uint16_t so_EquipItemID(const OrvelObjectClass::OrvelObject& self, int slot) override {
        auto it = of->find(&self);
        if (it == of->end()) return 0xFFFF;
        return slot == 12 ? it->second->slot12 : slot == 10 ? it->second->slot10 : 0xFFFF;
    }
};

// A monster and a player, both with a container as c_Init leaves it.
class FighterTest : public ::testing::Test {
protected:
    void SetUp() override {
        equipment.of = &bodies.of;
        for (uint8_t kind : {ObjectKind::Player, ObjectKind::Mob}) {
            ObjectOpsTable<player::ObjectOps>::Install(kind, &bodies);
            ObjectOpsTable<item::ObjectOps>::Install(kind, &equipment);
        }
        player.so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        for (auto [o, b] : {std::pair<OrvelObjectClass::OrvelObject*, Body*>{&mob, &mobBody}, {&player, &playerBody}}) {
            CombatValues::c_InitNeutral(b->c);
            bodies.of[o] = b;
        }
    }
    void TearDown() override {
        ObjectOpsTable<player::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<item::ObjectOps>::InstallAll(nullptr);
    }
    // One value of a body's container by kind and source.
    static int32_t& At(Body& b, int kind, int source) { return b.c.cluster[source][kind]; }
    // A condition parameter in flat form (entry i = 40 × (i + 1), one per
    // 300 per mille of HP lost), so that entry 0 is not 0.
    static void ConditionParam(Body& b, Parameter::Condition which) {
        Parameter::ChangeByConditionParam& p = b.c.condition[which];
        p.cbcp_Set(1, 300, 40);
        PacketBuilder<8192> out;
        p.cbcp_Build(0, 1024, Parameter::kConditionCode[which], true, out);
    }
    PlayerState& State() { return *player.so_FeatureState<PlayerState>(ObjectFeature::Player); }

    Bodies bodies;
    Equipment equipment;
    OrvelObjectClass::OrvelMob mob;
    OrvelObjectClass::OrvelPlayer player;
    Body mobBody, playerBody;
};

} // namespace combat_test
