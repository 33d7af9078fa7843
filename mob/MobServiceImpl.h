#pragma once
// The monster, NPC and pet subsystem's answers to what lower subsystems ask
// of it: the NPC list and its roles, the NPC conversation, the NPC document,
// the players' server menus and the release question of a group's dungeon.
#include "mob/MobService.h"

class MobServiceImpl : public MobService {
public:
    bool nm_FindNPC(uint16_t npcHandle) override;
    int nst_RowCount() override;
    const char* nst_RowName(int row) override;
    void nm_StandNPC(const char* name) override;
    void nm_StandEndNPC(const char* name) override;
    const MapLinkRecord* nm_RoleLinks(uint16_t npcHandle, uint32_t* count) override;
    bool nm_GateKey(uint16_t npcHandle, uint8_t key[20]) override;
    bool nm_IsGate(uint16_t npcHandle) override;
    void smfm_Link(OrvelObjectClass::OrvelObject& player, const MapLinkRecord& link) override;
    const NPCRoleRecord* nm_FindNPCRecord(uint16_t npcHandle) override;
    void sp_EndOfTrade(OrvelObjectClass::OrvelObject& player) override;
    void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& player, int key) override;
    const OrvelScript* nm_GetNPCScript() override;
    // A Yes/No menu titled "ID_DeleteNow" ("MenuString"), items "Yes" and "No"
    // ("ETC"); no NPC, anchored at the player, range 1000.
    void sp_AskDeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t regnum) override;
    // The regeneration walk of the hatchery.
    void emr_RegenStep() override;
    void mdc_Count(FieldMap& map, uint16_t mobID) override;
    void smo_SetCaptivated(OrvelObjectClass::OrvelObject& object, bool flag) override;
    void sp_CaptiveThink(OrvelObjectClass::OrvelObject& player) override;
    // Writes a type-1 report (the writer's handle, amount, rate) into the
    // object's ring; objects without a ring take none.
    void rr_WriteAggroReport(OrvelObjectClass::OrvelObject& object, OrvelObjectClass::OrvelObject& writer,
                             int32_t amount, int32_t rate) override;
    void sp_SetMobAvoidance(OrvelObjectClass::OrvelObject& player, bool flag) override;

private:
    NPCRoleRecord record_;
};

// The player kind's mob operations: the open server menu.
class MobPlayerOps : public mob::ObjectOps {
public:
    bool sma_IsEmpty(const OrvelObjectClass::OrvelObject& self) override;
    void sp_MoverSystem_RideOff(OrvelObjectClass::OrvelObject& self, int flag) override;
    void sp_MoverSystem_MapLogin(OrvelObjectClass::OrvelObject& self) override;
    void sp_MoverSystem_ForgetLinkData(OrvelObjectClass::OrvelObject& self) override;
};

// Installs the service in place of the neutral one, the player kind's
// operations and the players' state (made for every player object of the
// pools), and the monster-like kinds' operations and state.
void InstallMobService();
