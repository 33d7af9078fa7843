/*
 * Stands between the lower subsystems and the mob code: calls arrive through the MobService and
 * mob::ObjectOps interfaces and are passed on to the NPC manager, conversations, server menus,
 * hatchery and mover code. NPC questions start from a handle, look the entry up in g_NPCManager
 * and reduce it to a yes or no, a pointer or a copied key. Per-player data lives in
 * MobPlayerState, which may be absent and is tested before use. InstallMobService has to run
 * before the interfaces lead here.
 */
#include "mob/MobServiceImpl.h"

#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "mob/MobCaptivation.h"
#include "mob/MobHatchery.h"
#include "mob/MobHatcheryService.h"
#include "mob/MobDeadCount.h"
#include "mob/MobKindOps.h"
#include "mob/MobPlayerState.h"
#include "mob/MobSpawn.h"
#include "mob/MobTables.h"
#include "mob/MoverSeats.h"
#include "player/PlayerService.h"
#include "world/ObjectCasts.h"
#include "mob/NPCConversation.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "mob/PetSystem.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "server/MessageScripts.h"
#include "world/OrvelObjectManager.h"

const OrvelScript* MobServiceImpl::nm_GetNPCScript() { return &g_NPCManager.nm_GetNPCScript(); }

void MobServiceImpl::smo_SetCaptivated(OrvelObjectClass::OrvelObject& object, bool flag) {
    mob::smo_SetCaptivated(object, flag);
}

void MobServiceImpl::sp_CaptiveThink(OrvelObjectClass::OrvelObject& player) { mob::sp_CaptiveThink(player); }

void MobServiceImpl::rr_WriteAggroReport(OrvelObjectClass::OrvelObject& object, OrvelObjectClass::OrvelObject& writer,
                                         int32_t amount, int32_t rate) {
    if (SpyNet::ReportRing* ring = SpyNet::ReportRingOf(object)) ring->rr_Write(1, writer.so_OwnHandle(), amount, rate);
}

void MobServiceImpl::sp_SetMobAvoidance(OrvelObjectClass::OrvelObject& player, bool flag) {
    if (player.so_ObjectType() != ObjectKind::Player) return;
    if (MobPlayerState* st = MobPlayerState::Of(player)) {
        // The serial is stored beside the flag and ties the setting to the serial the object had
        // at this moment.
        st->mobAvoidance = flag;
        st->mobAvoidanceSerial = player.so_GetSerial();
    }
}

bool MobServiceImpl::nm_FindNPC(uint16_t npcHandle) {
    const NPCEntry* entry = g_NPCManager.nm_FindNPC(npcHandle);
    // An entry without a role counts as not found here, while nm_FindNPCRecord still hands such an
    // entry out with a null role.
    return entry != nullptr && entry->role != nullptr;
}

int MobServiceImpl::nst_RowCount() { return int(gNpcSchedule.dr_GetRecordCount()); }

const char* MobServiceImpl::nst_RowName(int row) {
    // Negative rows are turned away before the cast, which would make 4294967295 of -1.
    const NpcSchedule* s = row >= 0 ? gNpcSchedule.bdb_GetRow(uint32_t(row)) : nullptr;
    // The name is read from the start of the raw row, so the pointer leads into the table and is
    // not a copy.
    return s != nullptr ? reinterpret_cast<const char*>(s->raw) : nullptr;
}

void MobServiceImpl::nm_StandNPC(const char* name) { g_NPCManager.nm_StandNPC(name); }
void MobServiceImpl::nm_StandEndNPC(const char* name) { g_NPCManager.nm_StandEndNPC(name); }

const MapLinkRecord* MobServiceImpl::nm_RoleLinks(uint16_t npcHandle, uint32_t* count) {
    *count = 0;
    const NPCEntry* entry = g_NPCManager.nm_FindNPC(npcHandle);
    // The cast gives null both for a null role and for a role that is not a portal. The count was
    // zeroed beforehand, so it reads 0 whenever null is returned.
    auto* gate = entry != nullptr ? dynamic_cast<const NPCRole_Portal*>(entry->role) : nullptr;
    if (gate == nullptr) return nullptr;
    *count = uint32_t(gate->nrb_DestinationCount());
    return gate->nrb_Destinations();
}

bool MobServiceImpl::nm_GateKey(uint16_t npcHandle, uint8_t key[20]) {
    // Only a table NPC's row (run-time NPCs are not found this way).
    const uint8_t* row = g_NPCManager.nm_FindNPCRow(npcHandle);
    const NPCEntry* entry = g_NPCManager.nm_FindNPC(npcHandle);
    if (row == nullptr || entry == nullptr || entry->role == nullptr) return false;
    // Exactly 20 bytes are copied and no terminator is added. The key stays untouched when the
    // answer is false.
    std::memcpy(key, row + NPCManager::kArgumentOffset, 20);
    return true;
}

bool MobServiceImpl::nm_IsGate(uint16_t npcHandle) {
    const NPCEntry* entry = g_NPCManager.nm_FindNPC(npcHandle);
    if (entry == nullptr || entry->row == nullptr) return false;
    // The bytes after the four letters are zero and the whole column is compared, so a longer role
    // name that merely begins with Gate does not match.
    uint8_t gate[NPCManager::kRoleWidth] = {'G', 'a', 't', 'e'};
    return std::memcmp(entry->row + NPCManager::kRoleOffset, gate, sizeof gate) == 0;
}

void MobServiceImpl::smfm_Link(OrvelObjectClass::OrvelObject& player, const MapLinkRecord& link) {
    // The menu function takes a block of kDataSize bytes, so the link goes to the front and the
    // rest stays zero. The link's bytes must fit into kDataSize.
    uint8_t block[ServerMenuActor::kDataSize] = {};
    std::memcpy(block, link.bytes, sizeof link.bytes);
    ServerMenuFuncter::smfm_Link(player, block);
}

const MobService::NPCRoleRecord* MobServiceImpl::nm_FindNPCRecord(uint16_t npcHandle) {
    const NPCEntry* entry = g_NPCManager.nm_FindNPC(npcHandle);
    if (entry == nullptr) return nullptr;
    // One member serves every call: the next successful lookup overwrites the record, so a caller
    // must take what it needs before asking about another NPC.
    record_ = {entry->row, entry->role, entry->handle};
    return &record_;
}

void MobServiceImpl::sp_EndOfTrade(OrvelObjectClass::OrvelObject& player) { NPCConversation::sp_EndOfTrade(player, true); }

void MobServiceImpl::so_ply_NpcReaction(OrvelObjectClass::OrvelObject& player, int key) {
    NPCConversation::so_ply_NpcReaction(player, key);
}

void MobServiceImpl::sp_AskDeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, int32_t kind,
                                                 int32_t regnum) {
    FUNCTION_TRACE("MobServiceImpl::sp_AskDeleteInstanceDungeon");
    std::string title(g_MenuStringScript.ss_GetScrString("ID_DeleteNow"));
    std::string yes(g_ETCScript.ss_GetScrString("Yes"));
    std::string no(g_ETCScript.ss_GetScrString("No"));
    // The Yes item carries this pair, 8 bytes, as the data for smfm_DeleteInstanceDungeon; the No
    // item carries none.
    const int32_t holder[2] = {kind, regnum};
    ServerMenu::sp_ServerMenuTitle(player, title.c_str());
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_DeleteInstanceDungeon, yes.c_str(), holder,
                                  sizeof holder);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_Cancel, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
}

void MobServiceImpl::emr_RegenStep() { g_MobHatchery.mh_RegenStep(); }

namespace {
// Each map's regeneration file, loaded as the map is.
class HatcheryServiceImpl : public mob::HatcheryService {
public:
    void mh_Load(const char* worldFolder, const char* mapName) override { g_MobHatchery.mh_Load(worldFolder, mapName); }
};
} // namespace
void MobServiceImpl::mdc_Count(FieldMap& map, uint16_t mobID) { MobDeadCount(map).mdc_Count(mobID); }

void MobPlayerOps::sp_MoverSystem_RideOff(OrvelObjectClass::OrvelObject& self, int flag) {
    if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self)) mover::RideOff(*p, flag);
}

void MobPlayerOps::sp_MoverSystem_MapLogin(OrvelObjectClass::OrvelObject& self) {
    if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self)) mover::MapLogin(*p);
}

void MobPlayerOps::sp_MoverSystem_ForgetLinkData(OrvelObjectClass::OrvelObject& self) {
    const uint32_t charNo = player::ObjectOps::Of(self).sp_GetCharNo(self);
    // The link data is keyed by character number, not by object, so a player whose number is still
    // 0xFFFFFFFF has nothing to clear under it.
    if (self.so_ObjectType() == ObjectKind::Player && charNo != 0xFFFFFFFFu) mover::ClearPlayerLinkData(charNo);
}

bool MobPlayerOps::sma_IsEmpty(const OrvelObjectClass::OrvelObject& self) {
    MobPlayerState* state = MobPlayerState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
    // An object without the player state counts as having no open menu. The const_cast is needed
    // because Of takes a non-const object; nothing is changed.
    return state == nullptr || state->serverMenu.sma_IsEmpty();
}

void InstallMobService() {
    // The tables keep plain pointers to these objects, so they are static: built on the first call
    // and alive until the program ends.
    static MobServiceImpl service;
    static MobPlayerOps players;
    static HatcheryServiceImpl hatchery;
    MobService::Install(&service);
    mob::InstallHatchery(&hatchery);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &players);
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Mob, ObjectKind::Player, &MobPlayerState::Make);
    MobKindOps::Install();
    // The placing's operations and state take over the monster kinds' (they
    // derive from the kinds' own).
    InstallMobSpawn();
    pets::InstallPetSystem();
}
