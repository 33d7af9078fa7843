#include "command/OperatorCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "combat/NormalAttack.h"
#include "command/AdminLvSet.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "item/ItemCreateCommand.h"
#include "itemfeature/ChargedBuff.h"
#include "mob/MobHatchery.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "player/PlayerService.h"
#include "player/Revive.h"
#include "script/ScriptBreed.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace command {

namespace {

constexpr size_t kAdminNameWidth = 19;
constexpr size_t kAdminLevelOffset = 19;
constexpr int64_t kNPCReviveReach = 100;

// The level a command asks for: the table's row of its name, else the default.
uint8_t AdminLevelOf(const char* command, uint8_t fallback) {
    for (uint32_t i = 0; i < gAdminLvSet.dr_GetRecordCount(); ++i) {
        const AdminLvSet* row = gAdminLvSet.bdb_GetRow(i);
        if (row == nullptr) break;
        const char* name = reinterpret_cast<const char*>(row->raw);
        if (strnlen(name, kAdminNameWidth) == std::strlen(command) &&
            std::strncmp(name, command, kAdminNameWidth) == 0) {
            const uint8_t level = row->raw[kAdminLevelOffset];
            if (level >= 1 && level <= 100) return level;
        }
    }
    return fallback;
}

void Tell(OrvelObjectClass::OrvelObject& player, const char* text) {
    player::ObjectOps::Of(player).so_ply_Notice(player, text);
}

bool Number(const std::string& word, int64_t* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(word.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// &RegenNPC index-name [x y]: below 1 takes the operator's own coordinate.
void RegenNPC(OrvelObjectClass::OrvelObject& player, const std::vector<std::string>& args) {
    if (args.size() < 2) return;
    const std::string& name = args[1];
    if (name.size() > NPCManager::kIndexNameWidth - 1 || g_MobDataBox.mdb_IndexFromName(name.c_str()) == MobDataBox::kNoMob) {
        Tell(player, "Invalid NPC IndexName");
        return;
    }
    int64_t x = 0, y = 0;
    if (args.size() >= 4) {
        Number(args[2], &x);
        Number(args[3], &y);
    }
    if (x < 1 || x > INT32_MAX) x = player.so_GetLocationX();
    if (y < 1 || y > INT32_MAX) y = player.so_GetLocationY();
    auto* map = static_cast<FieldMap*>(player.so_GetFieldMap());
    const int32_t degrees = int32_t(player.so_GetFacing()) * 2;
    if (!g_NPCManager.nm_DynamicRegenerateNPC(map, name.c_str(), int32_t(x), int32_t(y), degrees))
        Tell(player, "NPC Regen Fail");
}

// &templink number server-map client-map x y [lowest highest [party]].
void TempLink(OrvelObjectClass::OrvelObject& player, const std::vector<std::string>& args) {
    OrvelObjectClass::OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        Tell(player, "Target needed");
        return;
    }
    NPCEntry* entry = target->so_ObjectType() == ObjectKind::NPC ? g_NPCManager.nm_FindNPC(uint16_t(target->so_OwnHandle()))
                                                                 : nullptr;
    if (entry == nullptr || entry->role == nullptr) {
        Tell(player, "Target is not NPC");
        return;
    }
    if (args.size() < 6) return;
    int64_t number = 0, x = 0, y = 0, lowest = 0, highest = 0, party = 0;
    if (!Number(args[1], &number) || !Number(args[4], &x) || !Number(args[5], &y)) return;
    if (args.size() >= 8 && (!Number(args[6], &lowest) || !Number(args[7], &highest))) return;
    if (args.size() >= 9 && !Number(args[8], &party)) return;
    MapLinkRecord link{};
    std::memcpy(link.bytes + MapLinkRecord::kClientMap, args[2].c_str(), std::min<size_t>(args[2].size(), 32));
    std::memcpy(link.bytes + MapLinkRecord::kMap, args[3].c_str(), std::min<size_t>(args[3].size(), 32));
    link.mlr_SetPoint(int32_t(x), int32_t(y));
    link.bytes[MapLinkRecord::kFlag] = party != 0 ? 1 : 0;
    entry->role->nrb_LinkBrench(player, int32_t(number), link, uint16_t(lowest), uint16_t(highest));
}

// The operator moves through the map's saved link, without a gate's checks.
void LinkToSaveData(OrvelObjectClass::OrvelObject& player) {
    auto* map = static_cast<FieldMap*>(player.so_GetFieldMap());
    const MapLinkRecord* saved = map != nullptr ? map->fm_GetSaveLinktoData() : nullptr;
    if (saved == nullptr || saved->mlr_X() == 0) return;
    const MapLinkRecord link = *saved;
    player.so_LinkTo(link, 6, 9);
}

// &staticdamage [n]: every hit of the operator deals exactly n; a negative
// number or none gives 0.
void StaticDamage(OrvelObjectClass::OrvelObject& player, const std::vector<std::string>& args) {
    int64_t n = 0;
    if (args.size() >= 2 && !Number(args[1], &n)) n = 0;
    if (n < 0) n = 0;
    normal_attack::smo_SetFixedDamage(player, int32_t(std::min<int64_t>(n, INT32_MAX)));
}

// The NPC nearest to the operator on its map and layer, closer than 100
// units, comes back to life. The walk ends at the list's first free slot.
void NPCRevive(OrvelObjectClass::OrvelObject& op) {
    const auto* opMap = static_cast<const FieldMap*>(op.so_GetFieldMap());
    if (opMap == nullptr) return;
    uint32_t opLayer = 0, opSecond = 0;
    op.so_GetDimension(&opLayer, &opSecond);
    OrvelObjectClass::OrvelObject* nearest = nullptr;
    int64_t best = kNPCReviveReach * kNPCReviveReach;
    for (uint32_t i = 0; i < NPCManager::kMaxNPC; ++i) {
        const NPCEntry& e = g_NPCManager.nm_Entry(i);
        if (e.row == nullptr) break;
        OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_GetObject(e.handle);
        if (npc == nullptr || npc->so_ObjectType() != ObjectKind::NPC) continue;
        const auto* map = static_cast<const FieldMap*>(npc->so_GetFieldMap());
        if (map == nullptr || map->fm_Name != opMap->fm_Name) continue;
        uint32_t layer = 0, second = 0;
        npc->so_GetDimension(&layer, &second);
        if (layer != opLayer) continue;
        const int64_t dx = int64_t(npc->so_GetLocationX()) - op.so_GetLocationX();
        const int64_t dy = int64_t(npc->so_GetLocationY()) - op.so_GetLocationY();
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < best) best = d2, nearest = npc;
    }
    if (nearest != nullptr) Revive::so_NPCRevive(*nearest, op);
}

} // namespace

bool OperatorCommands::sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) {
    if (text == nullptr || length == 0 || text[0] != '&') return false;
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_AmpersandCommand");
    const size_t n = strnlen(text, length > 100 ? 100 : length);
    std::string line(text, n);
    std::vector<std::string> args;
    std::istringstream words(line);
    for (std::string w; words >> w;) args.push_back(w);
    if (args.empty()) return true;
    const std::string& word = args[0];
    const uint8_t admin = player::ObjectOps::Of(player).sp_GetAdminLevel(player);
    if (admin == 0) return true;
    if (word == "&mobhatchery") {
        if (g_pMobHatchery) g_pMobHatchery->mh_View(player);
    } else if (word == "&mobbreed") {
        ScriptBreed::OperatorMobBreed(player, args);
    } else if (word == "&RegenNPC") {
        RegenNPC(player, args);
    } else if (word == "&templink") {
        TempLink(player, args);
    } else if (word == "&makeitem") {
        if (admin >= AdminLevelOf("&makeitem", 100))
            if (const char* reply = ItemCreate::ac_MakeItem(player, args)) Tell(player, reply);
    } else if (word == "&linktosavedata") {
        if (admin >= AdminLevelOf("&linktosavedata", AdminLevelOf("linktosavedata", 100))) LinkToSaveData(player);
    } else if (word == "&staticdamage") {
        if (admin >= AdminLevelOf("&staticdamage", 50)) StaticDamage(player, args);
    } else if (word == "&npcrevive") {
        if (admin >= AdminLevelOf("&npcrevive", 100)) NPCRevive(player);
    } else if (word == "&chargeditem") {
        int64_t id = 0;
        OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
        if (p != nullptr && admin >= AdminLevelOf("&chargeditem", 100) && args.size() >= 2 && Number(args[1], &id) &&
            id >= 0 && id <= 0xFFFF)
            charged::sp_ChargedItemTest(*p, uint16_t(id));
    } else if (word == "&erasechargebuf") {
        OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
        if (p != nullptr && admin >= AdminLevelOf("&erasechargebuf", 100)) charged::sp_RemoveAllChargeBuff(*p);
    } else if (word == "&iareset") {
        if (admin >= AdminLevelOf("&iareset", 100) &&
            itemfeature::ObjectOps::Of(player).sp_ItemActionCoolTimeReset(player))
            Tell(player, "Item Action CoolTime Reset");
    }
    return true;
}

} // namespace command

void InstallOperatorCommands() {
    static command::OperatorCommands commands;
    command::Install(&commands);
}
