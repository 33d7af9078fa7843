#pragma once
// The operator command table: every "&word" an operator may type in chat,
// the least operator level that runs it and its handler. Built once at
// process start, levels overridden from "AdminLvSet.orv", then only read.
#include <cstdint>

#include "foundation/Names.h"
#include "foundation/PooledList.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class AmpersandCommand;

// The words of one line after the command word: 12 of at most 32 characters.
using AmpArgs = char[12][33];
using AmpHandler = void (AmpersandCommand::*)(uint16_t handle, OrvelObjectClass::OrvelObject& player, int argc,
                                              AmpArgs& args);

struct AmpersandCommandElement {
    Name5 name;  // the word with its '&', zero-padded; 20 bytes have no terminator
    int32_t level = 0;
    AmpHandler handler = nullptr;
    // The position of the command whose handler this alias shares, or -1: an
    // override of either name changes both, so a raised command cannot be run
    // by its other word.
    int16_t aliasOf = -1;
    int16_t position = -1;
};

class AmpersandCommand : public List<AmpersandCommandElement> {
public:
    static constexpr uint16_t kCapacity = 256;
    static constexpr int kArgs = 12;
    static constexpr int kArgWidth = 32;
    static constexpr size_t kLineCap = 100;

    AmpersandCommand();
    ~AmpersandCommand() override;

    // Copies at most 20 bytes of the name; a full table is fatal.
    void ac_Store(const char* name, int32_t level, AmpHandler handler, int16_t aliasOf = -1);

    // One notice to the operator.
    static void ac_wall(OrvelObjectClass::OrvelObject& player, const char* text);
    // The leading decimal integer of an argument; 0 without one.
    static int32_t ac_Scanf(const char* argument);

    // The level of a command word, -1 when no command has that name.
    int32_t ac_LevelOf(const char* word);
    // Every command's level back to the table's own (tests; a fresh start).
    void ac_ResetLevels();
    // Sets the level of the command named exactly by the 20 bytes and of
    // its alias; false when no command has the name.
    bool ac_SetLevel(const Name5& name, int32_t level);

    // Runs one command line of a player (so_ply_AdminCommand).
    void ac_Run(OrvelObjectClass::OrvelObject& player, const char* text, size_t length);

    // 14.101: commands of later issues do nothing yet; "&&&" and its kin do
    // nothing by design.
    void ac_NotYetBuilt(uint16_t, OrvelObjectClass::OrvelObject&, int, AmpArgs&) {}
    void ac_NoOperation(uint16_t, OrvelObjectClass::OrvelObject&, int, AmpArgs&) {}

#define AMP_HANDLER(name) void name(uint16_t handle, OrvelObjectClass::OrvelObject& player, int argc, AmpArgs& args);
    // The operator's own visibility, layer, place and movement.
    AMP_HANDLER(ac_Hide) AMP_HANDLER(ac_Show) AMP_HANDLER(ac_Dimension)
    AMP_HANDLER(ac_LinkTo) AMP_HANDLER(ac_LinkToSaveData) AMP_HANDLER(ac_CurrentLoc)
    AMP_HANDLER(ac_Dist) AMP_HANDLER(ac_IsBlock) AMP_HANDLER(ac_BlockMatrix) AMP_HANDLER(ac_PartBlock)
    AMP_HANDLER(ac_MoveLayer) AMP_HANDLER(ac_MoveOtherLayer) AMP_HANDLER(ac_GetPetInfo) AMP_HANDLER(ac_SetPetInfo)
    AMP_HANDLER(ac_EditSpeed) AMP_HANDLER(ac_HorseSpeed) AMP_HANDLER(ac_CameraMove) AMP_HANDLER(ac_SetObjectDirect)
    // The operator's points, powers and test modes.
    AMP_HANDLER(ac_AdminLevel) AMP_HANDLER(ac_GMChat) AMP_HANDLER(ac_fullpoint) AMP_HANDLER(ac_Sethp)
    AMP_HANDLER(ac_Setsp) AMP_HANDLER(ac_HPChange) AMP_HANDLER(ac_SPChange) AMP_HANDLER(ac_LevelUp)
    AMP_HANDLER(ac_SetLP) AMP_HANDLER(ac_staticdamage) AMP_HANDLER(ac_AllCritical) AMP_HANDLER(ac_IgnoreSkillCoolTime)
    AMP_HANDLER(ac_Captivate) AMP_HANDLER(ac_immortal) AMP_HANDLER(ac_deathaura) AMP_HANDLER(ac_killallmob)
    AMP_HANDLER(ac_GMTestMode) AMP_HANDLER(ac_GodMode)
    // Other players.
    AMP_HANDLER(ac_FindPlayer) AMP_HANDLER(ac_SummonPlayer) AMP_HANDLER(ac_KickOutPlayer)
    AMP_HANDLER(ac_summonplayer) AMP_HANDLER(ac_KeepFromChat) AMP_HANDLER(ac_ReleaseChatBan)
    AMP_HANDLER(ac_ShowAllChar) AMP_HANDLER(ac_PlayerDistribute)
    AMP_HANDLER(ac_PartyInform) AMP_HANDLER(ac_InventoryView)
    // Monsters, NPCs, doors and ground items.
    AMP_HANDLER(ac_FindMob) AMP_HANDLER(ac_MobBreed) AMP_HANDLER(ac_MobBreedShort)
    AMP_HANDLER(ac_MobHatchery) AMP_HANDLER(ac_SuicideAllMob) AMP_HANDLER(ac_SuicideMob)
    AMP_HANDLER(ac_ViewAggroList) AMP_HANDLER(ac_FieldMobCount) AMP_HANDLER(ac_FindNPC) AMP_HANDLER(ac_RegenNPC)
    AMP_HANDLER(ac_ReleaseNPC) AMP_HANDLER(ac_NPCRevive) AMP_HANDLER(ac_TempLink) AMP_HANDLER(ac_DoorBuild)
    AMP_HANDLER(ac_OXBlock) AMP_HANDLER(ac_GhostRemove) AMP_HANDLER(ac_VanishDropItem) AMP_HANDLER(ac_MobItemDrop)
    // Items, money and the inventory.
    AMP_HANDLER(ac_MakeItem) AMP_HANDLER(ac_ClearInventory) AMP_HANDLER(ac_ArrangeInventory) AMP_HANDLER(ac_GetMoney)
    AMP_HANDLER(ac_ChargedItem) AMP_HANDLER(ac_EraseChargeBuff) AMP_HANDLER(ac_ItemActionCoolTimeReset)
    AMP_HANDLER(ac_EquipBelongedCancelUse) AMP_HANDLER(ac_ViewItemEquip) AMP_HANDLER(ac_ViewItemUnequip)
    AMP_HANDLER(ac_ViewItemUnequipAll)
    // Abnormal states and skills.
    AMP_HANDLER(ac_Setabstate) AMP_HANDLER(ac_SetAbstateTarget) AMP_HANDLER(ac_resetabstate)
    AMP_HANDLER(ac_ReSetAbstateTarget) AMP_HANDLER(ac_KnockBack) AMP_HANDLER(ac_learnskill) AMP_HANDLER(ac_learnPassive)
    AMP_HANDLER(ac_Unlearnskill) AMP_HANDLER(ac_UnlearnPassive) AMP_HANDLER(ac_AllLearnSKill)
    AMP_HANDLER(ac_skillcooltime)
    // The world, time and server.
    AMP_HANDLER(ac_NoticeZone) AMP_HANDLER(ac_Timer) AMP_HANDLER(ac_Performance) AMP_HANDLER(ac_ServerIndex)
    AMP_HANDLER(ac_CurTime) AMP_HANDLER(ac_DebugLogging) AMP_HANDLER(ac_ReloadData) AMP_HANDLER(ac_ServerSocketCut)
    AMP_HANDLER(ac_ZoneLink) AMP_HANDLER(ac_TestLink) AMP_HANDLER(ac_EmptyMap) AMP_HANDLER(ac_BonusExp)
    AMP_HANDLER(ac_BonusItem) AMP_HANDLER(ac_FieldBonus) AMP_HANDLER(ac_MobDamage) AMP_HANDLER(ac_IDTimeChange)
    // Object information.
    AMP_HANDLER(ac_CharInform) AMP_HANDLER(ac_ParameterView)
    // Quests, kingdom quests, scenarios and Lua.
    AMP_HANDLER(ac_QuestStart) AMP_HANDLER(ac_QuestRead) AMP_HANDLER(ac_QuestComplete) AMP_HANDLER(ac_KQReward)
    AMP_HANDLER(ac_KingdomQuest) AMP_HANDLER(ac_BigBang) AMP_HANDLER(ac_ReloadKingdomQuest) AMP_HANDLER(ac_EndOfKQ)
    AMP_HANDLER(ac_AmIBusy) AMP_HANDLER(ac_ScriptInterrupt) AMP_HANDLER(ac_PlayInstanceDungeon)
    AMP_HANDLER(ac_ReloadInstanceDungeon) AMP_HANDLER(ac_LuaObserver) AMP_HANDLER(ac_LuaFuncExec)
    AMP_HANDLER(ac_ReloadPetLua)
    // Raids, guild tournaments and weddings.
    AMP_HANDLER(ac_makeraid) AMP_HANDLER(ac_outraid) AMP_HANDLER(ac_inraid) AMP_HANDLER(ac_GuildTournament)
    AMP_HANDLER(ac_StartGuildTournament) AMP_HANDLER(ac_FlagCapture) AMP_HANDLER(ac_UseGuildSkill)
    AMP_HANDLER(ac_GTIEffect) AMP_HANDLER(ac_ObserverLinkTo) AMP_HANDLER(ac_ObserverOut) AMP_HANDLER(ac_Propose)
    AMP_HANDLER(ac_ProposeOK) AMP_HANDLER(ac_WeddingReset) AMP_HANDLER(ac_WeddingReserve)
    AMP_HANDLER(ac_WeddingEnterReady) AMP_HANDLER(ac_WeddingGuestEnter) AMP_HANDLER(ac_Wedding)
    // Moves on the operator's map and its objects' places.
    AMP_HANDLER(ac_RunTo) AMP_HANDLER(ac_WalkTo) AMP_HANDLER(ac_CastTeleport) AMP_HANDLER(ac_MobDistribute)
    AMP_HANDLER(ac_ShowPlayerID)
    // The dice tables and slot machines.
    AMP_HANDLER(ac_TaiSai_DiceFix) AMP_HANDLER(ac_TaiSai_DiceProbability) AMP_HANDLER(ac_Gamble_TaiSai_DiceFix)
    AMP_HANDLER(ac_Gamble_TaiSai_DiceProbability) AMP_HANDLER(ac_GodOfSlotMachine)
#undef AMP_HANDLER

private:
    AmpersandCommandElement elements_[kCapacity];
    int16_t stored_ = 0;
};

// The table visitor of one command line.
class ListIter_AmpCmdArgument : public ListIteratorDefault<AmpersandCommandElement> {
public:
    ListIter_AmpCmdArgument(uint16_t handle, OrvelObjectClass::OrvelObject& player, const char* line);
    ~ListIter_AmpCmdArgument() override = default;
    bool lid_Call(AmpersandCommandElement* element, ListHandle hnd) override;

    Name5 name;
    AmpArgs args = {};
    int32_t argc = 0;
    uint16_t handle = 0xFFFF;
    OrvelObjectClass::OrvelObject* player = nullptr;
    AmpersandCommand* table = nullptr;
    bool matched = false;
};

// The table visitor of one override row.
class ListIter_AmpCmdLevel : public ListIteratorDefault<AmpersandCommandElement> {
public:
    ListIter_AmpCmdLevel(const Name5& n, int32_t l) : name(n), level(l) {}
    ~ListIter_AmpCmdLevel() override = default;
    bool lid_Call(AmpersandCommandElement* element, ListHandle hnd) override;

    Name5 name;
    int32_t level = 0;
    AmpersandCommandElement* found = nullptr;
};

// The process's table, built on first use (before the loading stages).
AmpersandCommand& TheAmpersandCommand();
