/*
 * Installs the services, per-kind operations and hooks of each subsystem, then proves that they
 * are in place before the server starts. ZoneStart_Install runs the installers in a fixed order,
 * and each leaves its result in global slots or tables. The rows of kInstalls pair a subsystem and
 * a description with a check function that reads those slots back. InstallCheck_Verify goes over
 * the rows at the end, so a forgotten installer shows up at start-up and not at the first call
 * that needs it.
 */
#include "command/ZoneStart.h"

#include "abstate/AbnormalStateDictionary.h"
#include "combat/CombatObjectOps.h"
#include "combat/CombatServiceImpl.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/ServantSummon.h"
#include "command/OperatorCommands.h"
#include "command/PacketFillers.h"
#include "foundation/InstallCheck.h"
#include "house/CardCollection.h"
#include "house/CardService.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "item/GroundItem.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemService.h"
#include "lua/LuaServiceImpl.h"
#include "mob/MobServiceImpl.h"
#include "player/PlayerService.h"
#include "player/PlayerServiceImpl.h"
#include "script/QuestDropHook.h"
#include "script/ScriptServiceImpl.h"
#include "social/SocialServiceImpl.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldServiceImpl.h"

namespace {

// These arrays are template arguments taken by reference, which requires objects with static
// storage, so they stand at namespace scope and cannot be locals.
constexpr uint8_t kPlayers[] = {ObjectKind::Player};
constexpr uint8_t kServants[] = {ObjectKind::Servant};
constexpr uint8_t kMonsterKinds[] = {ObjectKind::Mob, ObjectKind::NPC, ObjectKind::Bandit, ObjectKind::Servant,
                                     ObjectKind::Pet};

// One missing kind is enough to fail the row, so a row covering several kinds does not tell which
// of them is missing.
template <class Ops, const auto& kinds>
bool OpsInstalled() {
    for (uint8_t kind : kinds)
        if (!ObjectOpsTable<Ops>::Installed(kind))
            return false;
    return true;
}

// The behaviour installed for every kind gives the operation a body of its
// own, not the neutral one. g++ resolves a bound member-function pointer to
// the function a call would run; other compilers check the install alone.
template <class Ops, auto fn, const auto& kinds>
bool OperationInstalled() {
    for (uint8_t kind : kinds) {
        // An uninstalled kind fails at once, before its operations are fetched for the comparison.
        if (!ObjectOpsTable<Ops>::Installed(kind)) return false;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
        // Both sides are resolved through their objects, so a virtual operation yields its final
        // override. If the player operations did not override sp_GetClass, the two addresses would
        // be equal and that row would fail.
        Ops& mine = ObjectOpsTable<Ops>::OfKind(kind);
        Ops& neutral = ObjectOpsTable<Ops>::Neutral();
        if ((void*)(mine.*fn) == (void*)(neutral.*fn)) return false;
#pragma GCC diagnostic pop
#endif
    }
    return true;
}

// service() gives the neutral service until a real one is installed, so comparing the addresses
// shows whether that has happened.
bool CommandServiceInstalled() { return &command::service() != &command::NeutralService(); }

template <ObjectFeature feature>
bool PlayerStateMaker() {
    return g_OrvelObjectManager.som_HasFeatureStateMaker(feature, ObjectKind::Player);
}

// What each built subsystem must have installed before the server starts. A
// subsystem that installs a service, operations for kinds or a state maker
// adds its row here.
const InstallExpectation kInstalls[] = {
    {"world", "WorldService", &WorldService::Installed},
    {"player", "player::ObjectOps for players", &OpsInstalled<player::ObjectOps, kPlayers>},
    {"player", "state maker for players", &PlayerStateMaker<ObjectFeature::Player>},
    {"player", "sp_GetCharName for players", &OperationInstalled<player::ObjectOps, &player::ObjectOps::sp_GetCharName, kPlayers>},
    {"player", "sp_GetClass for players", &OperationInstalled<player::ObjectOps, &player::ObjectOps::sp_GetClass, kPlayers>},
    {"player", "sp_ShoutTime for players", &OperationInstalled<player::ObjectOps, &player::ObjectOps::sp_ShoutTime, kPlayers>},
    {"player", "sp_IsChatBlocked for players", &OperationInstalled<player::ObjectOps, &player::ObjectOps::sp_IsChatBlocked, kPlayers>},
    {"player", "so_MoverSystem_SetLinkData for players", &OperationInstalled<player::ObjectOps, &player::ObjectOps::so_MoverSystem_SetLinkData, kPlayers>},
    {"combat", "CombatService", &CombatService::Installed},
    {"combat", "combat::ObjectOps for the mobile kinds", &OpsInstalled<combat::ObjectOps, combat::kMobileKinds>},
    {"abstate", "abstate::Service", &ServiceSlot<abstate::Service>::Installed},
    {"abstate", "abstate::ObjectOps for the mobile kinds", &OpsInstalled<abstate::ObjectOps, combat::kMobileKinds>},
    {"abstate", "abstate::ObjectOps for players", &OpsInstalled<abstate::ObjectOps, kPlayers>},
    {"item", "item::ObjectOps for players", &OpsInstalled<item::ObjectOps, kPlayers>},
    {"item", "sp_EquipParameters for players", &OperationInstalled<item::ObjectOps, &item::ObjectOps::sp_EquipParameters, kPlayers>},
    {"mob", "MobService", &MobService::Installed},
    {"mob", "mob::ObjectOps for players", &OpsInstalled<mob::ObjectOps, kPlayers>},
    {"mob", "state maker for players", &PlayerStateMaker<ObjectFeature::Mob>},
    {"mob", "mob::ObjectOps for the monster kinds", &OpsInstalled<mob::ObjectOps, kMonsterKinds>},
    {"mob", "serv_IsDispellable for servants", &OperationInstalled<mob::ObjectOps, &mob::ObjectOps::serv_IsDispellable, kServants>},
    {"command", "command::Service", &CommandServiceInstalled},
    {"social", "SocialService", &SocialService::Installed},
    {"script", "script::Service", &ServiceSlot<script::Service>::Installed},
    {"script", "script::ObjectOps for players", &OpsInstalled<script::ObjectOps, kPlayers>},
    {"lua", "lua::Service", &ServiceSlot<lua::Service>::Installed},
    {"house", "CardService", &CardService::Installed},
    {"house", "house::ObjectOps for players", &OpsInstalled<house::ObjectOps, kPlayers>},
    {"house", "state maker for players", &PlayerStateMaker<ObjectFeature::House>},
};

} // namespace

// The span points at a constant array with static storage, so it stays valid for the life of the
// process.
std::span<const InstallExpectation> ZoneStart_Expectations() { return kInstalls; }

// Order is part of the contract here: some installers add to what earlier ones set up, as the
// character skill store does for players after the kinds have their own operations. Place a new
// installer behind those it builds on.
void ZoneStart_Install() {
    InstallWorldService();
    PacketFillers_AddAll();
    InstallPlayerService();
    InstallScriptService();
    InstallMobService();
    InstallAbstateService();
    InstallCombatObjectOps();
    InstallCombatService();
    skill_extras::InstallSkillExtrasHooks();
    // The character's stored records, for players (after the kinds' own).
    InstallCharacterSkillStore();
    InstallPlayerItemBoxes();
    GroundItem::InstallGroundItems();
    QuestDropHook::InstallKillDrops();
    InstallSocialService();
    InstallLuaService();
    CardCollection::InstallCardService();
    InstallHousePlayerOps();
    InstallOperatorCommands();
    ZoneStart_InstallStages();
    // Must stay last, because it reads what the calls above have set; an installer moved below it
    // would be reported as missing.
    InstallCheck_Verify(kInstalls, "ZoneStart_Install");
}
