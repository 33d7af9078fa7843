#pragma once
// The monster, NPC and pet subsystem's answers to what lower subsystems ask
// of it, as far as they are built: the NPC document, the players' server
// menus and the release question of a group's dungeon.
#include "mob/MobService.h"

class MobServiceImpl : public MobService {
public:
    const OrvelScript* nm_GetNPCScript() override;
    // A Yes/No menu titled "ID_DeleteNow" ("MenuString"), items "Yes" and "No"
    // ("ETC"); no NPC, anchored at the player, range 1000.
    void sp_AskDeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t regnum) override;
    // The regeneration walk of the hatchery.
    void emr_RegenStep() override;
    void mdc_Count(FieldMap& map, uint16_t mobID) override;
};

// The player kind's mob operations: the open server menu.
class MobPlayerOps : public mob::ObjectOps {
public:
    bool sma_IsEmpty(const OrvelObjectClass::OrvelObject& self) override;
};

// Installs the service in place of the neutral one, the player kind's
// operations and the players' state (made for every player object of the
// pools), and the monster-like kinds' operations and state.
void InstallMobService();
