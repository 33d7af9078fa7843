#pragma once
// The monster-like kinds' (NPC, monster, bandit, servant, pet) answers to
// what lower subsystems ask of a monster: its path cursor, its state list,
// its chat on damage and death. Later monster work overrides more here.
#include "mob/MobService.h"

class MobKindOps : public mob::ObjectOps {
public:
    void mrc_Restart(OrvelObjectClass::OrvelObject& self) override;
    int sm_StageTest(OrvelObjectClass::OrvelObject& self, uint8_t stage) override;
    void mcm_DamageChat(OrvelObjectClass::OrvelObject& self) override;
    void mcm_KilledChat(OrvelObjectClass::OrvelObject& self) override;
    // Boss content (BossFieldContent.cpp): the automatic action on damage and
    // the boss value at death.
    void maal_MobDamaged(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                         int32_t damage) override;
    void smo_BossAbstateSet(OrvelObjectClass::OrvelObject& self) override;
    // A monster of a tournament team tells a player who comes into view (MobGuildInfo.cpp).
    void mb_SendMyGuildInfo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& player) override;

    // The one instance, installed for those kinds with their state makers.
    static MobKindOps& Instance();
    static void Install();
};
