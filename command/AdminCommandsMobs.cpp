// Operator commands on monsters, NPCs, doors and ground items.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "combat/CombatService.h"
#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "mob/MobHatchery.h"
#include "mob/MobService.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "platform/Clock.h"
#include "player/Experience.h"
#include "player/Revive.h"
#include "script/QuillStatementServices.h"
#include "world/AxialListCounters.h"
#include "world/AxialListIterator.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

namespace {

// Lets an operator breed, kill, count and find monsters, place, remove and revive NPCs, set links
// on them, and work doors and dropped items. A command first checks its arguments and the
// operator's map, then calls the manager concerned or sends a visitor object over the map with
// so_AllInMap1. Names typed for monsters, NPCs and doors are looked up in the same table through
// MobsIdOf. The two breeding commands fill one argument record and share MobsBreed, which adds the
// operator's place and layer.
constexpr int64_t kNPCReviveReach = 100;
// Tells MobsSuicide to skip the id comparison, so it must not be used as the id of a real monster.
constexpr uint16_t kAllMobs = 0xFFFF;

// The columns follow the argument order, args[0] to args[7]. The first five are required and the
// last three may be left off from the end.
const char* const kMobBreedUsage =
    "usage : &mobbreed <MobIndex> <MobNumber> <RegenSec> <Family> <RegenNumber> <RegenRegionIndex> "
    "<ItemDropMobIndex> <MobLevel>";
// A dash holds the place of the region and the drop monster, so that a level can still be given in
// the last column.
const char* const kMobBreedExample =
    "ex    : &mobbreed Slime          3           0          n        1                -                   -      "
    "             2";

// Sent after the line that names the mistake, or alone when there are too few arguments.
void MobsBreedUsage(OrvelObject& player) {
    AmpersandCommand::ac_wall(player, kMobBreedUsage);
    AmpersandCommand::ac_wall(player, kMobBreedExample);
}

// The id of a monster index name; kNoMob for none.
uint16_t MobsIdOf(const char* name) {
    const uint16_t id = g_MobDataBox.mdb_IndexFromName(name);
    // A name that resolves to an id without a data row also counts as none, so callers need to
    // test for kNoMob only.
    return id == MobDataBox::kNoMob || g_MobDataBox[id] == nullptr ? MobDataBox::kNoMob : id;
}

// Gives an empty string when the id has no row or the row has no server part. The name is a
// fixed-width field that may fill its whole width without a closing zero, so strnlen bounds the
// read.
std::string MobsIndexName(uint16_t id) {
    const MobDataBox::MobEntry* e = g_MobDataBox[id];
    if (e == nullptr || e->server == nullptr) return std::string();
    const char* name = reinterpret_cast<const char*>(e->server->raw) + MobInfoServerField::kIndexName;
    return std::string(name, strnlen(name, MobInfoServerField::kIndexNameWidth));
}

// The caller sets the monster, count, timing, region and level; this adds the map, position, owner
// and layer from the operator. Without a map nothing is bred.
void MobsBreed(OrvelObject& player, MobRegenClass::MobBreedArgs& a) {
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    // Twelve bytes of name and one zero, so a name that fills the field still ends properly.
    char mapName[13] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    a.mapName = mapName;
    a.x = player.so_GetLocationX();
    a.y = player.so_GetLocationY();
    a.owner = "Def";
    uint32_t d1 = 0, d2 = 0;
    player.so_GetDimension(&d1, &d2);
    a.dimension1 = int32_t(d1), a.dimension2 = int32_t(d2);
    g_MobHatchery.mh_MobBreed(a);
    // The reply counts the object manager's whole list of monsters, not just the ones bred by this
    // command.
    OrvelObjectEachList* mobs = g_OrvelObjectManager.som_GetKindList(ObjectKind::Mob);
    Say(player, "Mob : %d", mobs != nullptr ? int(mobs->l_Count()) : 0);
}

// Visitor that kills the monsters it meets, either those with one id or, with kAllMobs, all of
// them.
class MobsSuicide : public AxialListIterator {
public:
    explicit MobsSuicide(uint16_t id) : id_(id) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // Other kinds of object are passed over before the monster id is asked for.
        if (met == nullptr || met->so_ObjectType() != ObjectKind::Mob) return true;
        if (id_ != kAllMobs && met->so_GetMobID() != id_) return true;
        AxialListMobSuicide::alms_SelfKill(met);
        return true;
    }

private:
    uint16_t id_;
};

// Visitor that only collects the monsters it meets. The pointers are not owned, and the command
// uses them right after the walk.
class MobsList : public AxialListIterator {
public:
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (met != nullptr && met->so_ObjectType() == ObjectKind::Mob) found.push_back(met);
        return true;
    }
    std::vector<OrvelObject*> found;
};

// Visitor that offers the OXBlock action to the objects on the map. It returns true for an object
// that does not take the action and false for one that does, unlike the other visitors here, which
// return true for every object.
class MobsDoorAction : public AxialListIterator {
public:
    explicit MobsDoorAction(uint8_t open) : open_(open) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        return met == nullptr || !met->so_door_DoorAction("OXBlock", open_);
    }

private:
    uint8_t open_;
};

// The count file's block for one map ("MobCounting<date><hour>.txt").
void MobsWriteCountFile(const FieldMap& map, const std::map<uint16_t, std::pair<std::string, int>>& counts,
                        int total) {
    const struct tm now = platform::LocalTime();
    char fileName[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The name stops at the hour,
    // so counts taken at 14:05 and 14:50 of one day go into the same file.
    std::snprintf(fileName, sizeof fileName, "%s%04d%02d%02d%02d.txt", "MobCounting", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour);
    FILE* f = std::fopen(fileName, "a+");
    // Without the file only this report is lost; the caller still sends the counts to the
    // operator.
    if (f == nullptr) return;
    const std::string dashes(56, '-');
    // The map name may fill its 12 bytes without a closing zero, so the precision limits the read.
    std::fprintf(f, "Mob Count Statistics [%.12s] - %02d:%02d:%02d\n\n", map.fm_Name.fn_Bytes, now.tm_hour,
                 now.tm_min, now.tm_sec);
    std::fprintf(f, "%s\n sMobIndex%38s%s  \n%s\n", dashes.c_str(), "", "nCount", dashes.c_str());
    for (const auto& [id, row] : counts) {
        // Lines the counts up with the header, where 10 characters and 38 spaces put nCount at
        // column 48. A name of 5 letters gets 42 spaces: 1 + 5 + 42 = 48. A name longer than 47
        // gives a negative number, which printf would take as a left-justified width, so it
        // becomes 0.
        const int pad = 47 - int(row.first.size());
        std::fprintf(f, " %s%*s%d\n", row.first.c_str(), pad > 0 ? pad : 0, "", row.second);
    }
    std::fprintf(f, "%s\n Total%42s%-5d   \n%s\n\n\n\n", dashes.c_str(), "", total, dashes.c_str());
    std::fclose(f);
}

} // namespace

void AmpersandCommand::ac_FindMob(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_FindMob");
    if (RefusedInMiniHouse(player, "mfind")) return;
    if (OrvelPlayer* p = CastToPlayer(&player)) p->sp_Admin_FindMob(args[0]);
}

void AmpersandCommand::ac_MobBreed(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MobBreed");
    // argc includes the command word, so 6 means five arguments, up to RegenNumber. All checks
    // come before MobsBreed, so a refused command breeds nothing.
    if (argc < 6) {
        MobsBreedUsage(player);
        return;
    }
    const uint16_t id = MobsIdOf(args[0]);
    if (id == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid mob index");
        MobsBreedUsage(player);
        return;
    }
    const int32_t number = ac_Scanf(args[1]);
    // One command breeds 1 to 64 monsters; text that reads as 0 is refused here too.
    if (number < 1 || number > 64) {
        ac_wall(player, "MobNumber wrong");
        MobsBreedUsage(player);
        return;
    }
    MobRegenClass::MobBreedArgs a;
    a.mobId = id;
    a.count = number;
    a.regenSeconds = ac_Scanf(args[2]);
    // Only the first letter counts, in either case; anything but Y means no family.
    a.family = args[3][0] == 'Y' || args[3][0] == 'y' ? 1 : 0;
    const int32_t regenNumber = ac_Scanf(args[4]);
    // Too large a number is lowered, not refused: 300 becomes 250.
    a.regenerations = regenNumber > 250 ? 250 : regenNumber;
    a.region = argc >= 7 ? args[5] : "";
    a.dropMob = MobDataBox::kNoMob;
    // A missing column or a dash keeps kNoMob, so no drop monster is set. A name that is typed but
    // unknown is refused instead of ignored.
    if (argc >= 8 && args[6][0] != '-') {
        a.dropMob = g_MobDataBox.mdb_IndexFromName(args[6]);
        if (a.dropMob == MobDataBox::kNoMob) {
            ac_wall(player, "DropMobIndex wrong");
            MobsBreedUsage(player);
            return;
        }
    }
    // -1 stands for no level given, the same value the short command uses.
    a.level = argc >= 9 ? ac_Scanf(args[7]) : -1;
    MobsBreed(player, a);
}

// Breeds one monster where the operator stands, with fixed values in place of the other columns of
// ac_MobBreed.
void AmpersandCommand::ac_MobBreedShort(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MobBreedShort");
    const uint16_t id = MobsIdOf(args[0]);
    if (id == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid mob index");
        MobsBreedUsage(player);
        return;
    }
    MobRegenClass::MobBreedArgs a;
    a.mobId = id;
    a.count = 1;
    a.regenSeconds = 0;
    a.family = 0;
    a.regenerations = 1;
    a.region = "-";
    a.level = -1;
    MobsBreed(player, a);
}

void AmpersandCommand::ac_MobHatchery(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_MobHatchery");
    // The view goes through a pointer that may be null; then the command does nothing.
    if (g_pMobHatchery != nullptr) g_pMobHatchery->mh_View(player);
}

void AmpersandCommand::ac_SuicideAllMob(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_SuicideAllMob");
    if (player.so_GetFieldMap() == nullptr) return;
    // The visitor lives on the stack and is passed by address, so it serves this one walk only.
    MobsSuicide all(kAllMobs);
    player.so_AllInMap1(&all, false);
}

void AmpersandCommand::ac_SuicideMob(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SuicideMob");
    const uint16_t id = MobsIdOf(args[0]);
    if (id == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid mob index");
        return;
    }
    // The number is the monster's id, not a count of kills, and it is sent before the walk starts.
    Say(player, "SuicideMob : %d", int(id));
    if (player.so_GetFieldMap() == nullptr) return;
    MobsSuicide some(id);
    player.so_AllInMap1(&some, false);
}

void AmpersandCommand::ac_ViewAggroList(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ViewAggroList");
    if (player.so_GetFieldMap() == nullptr) return;
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    // With no target selected, the operator's own list is shown.
    OrvelObject& of = target != nullptr ? *target : player;
    mob::ObjectOps::Of(of).so_mob_ViewAggroList(of, player);
}

void AmpersandCommand::ac_FieldMobCount(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_FieldMobCount");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    // The walk only gathers the monsters; counting, the file and the replies follow once it has
    // ended.
    MobsList list;
    player.so_AllInMap1(&list, false);
    std::map<uint16_t, std::pair<std::string, int>> counts;
    int total = 0;
    for (OrvelObject* o : list.found) {
        // Dead monsters still on the map are left out of both the rows and the total.
        if (o->so_IsDead() || o->so_ObjectType() != ObjectKind::Mob) continue;
        const uint16_t id = o->so_GetMobID();
        auto& row = counts[id];
        // operator[] creates a missing row with count 0, so the name is looked up only for the
        // first monster of an id. Ids 7, 7 and 9 give rows of 2 and 1 and a total of 3.
        if (row.second == 0) row.first = MobsIndexName(id);
        ++row.second;
        ++total;
    }
    MobsWriteCountFile(*map, counts, total);
    for (const auto& [id, row] : counts) Say(player, "%s  %d", row.first.c_str(), row.second);
    Say(player, "Total  %d", total);
}

void AmpersandCommand::ac_FindNPC(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_FindNPC");
    const uint16_t id = MobsIdOf(args[0]);
    if (id == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid NPC IndexName");
        return;
    }
    OrvelObject* npc = g_OrvelObjectManager.som_FindNPC(id);
    if (npc == nullptr) {
        ac_wall(player, "Not Find NPC");
        return;
    }
    // The map is the NPC's own, which need not be the operator's.
    FieldMap* map = MapOf(*npc);
    if (map == nullptr) {
        ac_wall(player, "NPC Field Data Error");
        return;
    }
    Say(player, "%s, %.12s, %d, %d", MobsIndexName(id).c_str(), map->fm_Name.fn_Bytes, npc->so_GetLocationX(),
        npc->so_GetLocationY());
}

void AmpersandCommand::ac_RegenNPC(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_RegenNPC");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    // The id serves only as a check, because the NPC manager is given the name itself.
    if (MobsIdOf(args[0]) == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid NPC IndexName");
        return;
    }
    int32_t x = int32_t(std::strtol(args[1], nullptr, 10)), y = int32_t(std::strtol(args[2], nullptr, 10));
    // Text, zero and negative numbers fall back to the operator's place, each axis on its own: 0
    // 500 gives his x and a y of 500.
    if (x < 1) x = player.so_GetLocationX();
    if (y < 1) y = player.so_GetLocationY();
    // The facing is doubled on the way: 45 is passed as 90.
    if (!g_NPCManager.nm_DynamicRegenerateNPC(map, args[0], x, y, int32_t(player.so_GetFacing()) * 2))
        ac_wall(player, "NPC Regen Fail");
}

void AmpersandCommand::ac_ReleaseNPC(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReleaseNPC");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        ac_wall(player, "Invaild Target Object");
        return;
    }
    // Keeps a selected player or monster from being taken off the map by this command.
    if (target->so_ObjectType() != ObjectKind::NPC) {
        ac_wall(player, "Not NPC");
        return;
    }
    target->so_RetrateFromMap();
}

// The NPC nearest to the operator on its map and layer, closer than 100
// units, comes back to life. The walk ends at the list's first free slot.
void AmpersandCommand::ac_NPCRevive(uint16_t, OrvelObject& op, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_NPCRevive");
    const FieldMap* opMap = MapOf(op);
    if (opMap == nullptr) return;
    uint32_t opLayer = 0, opSecond = 0;
    op.so_GetDimension(&opLayer, &opSecond);
    OrvelObject* nearest = nullptr;
    // Distances are compared as squares, so no root is needed: the start value is 100 * 100 =
    // 10000. An NPC 60 and 80 units away gives 3600 + 6400 = 10000 and is just too far, as the
    // comparison below is strict.
    int64_t best = kNPCReviveReach * kNPCReviveReach;
    for (uint32_t i = 0; i < NPCManager::kMaxNPC; ++i) {
        const NPCEntry& e = g_NPCManager.nm_Entry(i);
        if (e.row == nullptr) break;
        // The entry holds a handle, not a pointer, so the object is looked up afresh and its kind
        // tested before use.
        OrvelObject* npc = g_OrvelObjectManager.som_GetObject(e.handle);
        if (npc == nullptr || npc->so_ObjectType() != ObjectKind::NPC) continue;
        const FieldMap* map = MapOf(*npc);
        if (map == nullptr || map->fm_Name != opMap->fm_Name) continue;
        uint32_t layer = 0, second = 0;
        npc->so_GetDimension(&layer, &second);
        if (layer != opLayer) continue;
        // Widened before the subtraction, so neither the differences nor their squares overflow 32
        // bits.
        const int64_t dx = int64_t(npc->so_GetLocationX()) - op.so_GetLocationX();
        const int64_t dy = int64_t(npc->so_GetLocationY()) - op.so_GetLocationY();
        const int64_t d2 = dx * dx + dy * dy;
        // Each closer NPC lowers the limit for the next ones; at equal distance the earlier entry
        // stays.
        if (d2 < best) best = d2, nearest = npc;
    }
    if (nearest != nullptr) Revive::so_NPCRevive(*nearest, op);
}

void AmpersandCommand::ac_TempLink(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_TempLink");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        ac_wall(player, "Target needed");
        return;
    }
    auto usage = [&] {
        ac_wall(player, "usage : &templink <LinkNumber> <MapNameServer> <MapNameClient> <CoordX> <CoordY> "
                        "[<LevelFrom> <LevelTo> [<PartyLinkable>]]");
        ac_wall(player, "note  : Permanantly change if linknumber is large then 10000");
        ac_wall(player, "      : Gate Close if linknumber is -1");
    };
    if (argc < 6) {
        usage();
        return;
    }
    const int32_t number = ac_Scanf(args[0]);
    // Starts as zeros because the name copies below take at most 32 bytes and write no closing
    // zero.
    MapLinkRecord link{};
    // Server map name at offset 20, client map name at 53: each cut to its field.
    std::memcpy(link.bytes + MapLinkRecord::kClientMap, args[1], strnlen(args[1], 32));
    std::memcpy(link.bytes + MapLinkRecord::kMap, args[2], strnlen(args[2], 32));
    link.mlr_SetPoint(ac_Scanf(args[3]), ac_Scanf(args[4]));
    link.mlr_SetTrailing(0);
    uint16_t levelFrom = 1, levelTo = Experience::kMaxLevel;
    // Levels count only as a pair: with a single level typed, argc is 7 and the full range from 1
    // to the highest level stays.
    if (argc >= 8) levelFrom = uint16_t(ac_Scanf(args[5])), levelTo = uint16_t(ac_Scanf(args[6]));
    // A reversed range such as 50 40 is refused; equal levels are allowed.
    if (levelTo < levelFrom) {
        usage();
        return;
    }
    link.bytes[MapLinkRecord::kFlag] = argc >= 9 ? uint8_t(ac_Scanf(args[7])) : 0;
    // Only an NPC's handle is looked up in the NPC table; other targets get null and the refusal
    // below.
    NPCEntry* entry = target->so_ObjectType() == ObjectKind::NPC ? g_NPCManager.nm_FindNPC(uint16_t(target->so_OwnHandle()))
                                                                 : nullptr;
    if (entry == nullptr || entry->role == nullptr) {
        ac_wall(player, "Target is not NPC");
        return;
    }
    entry->role->nrb_LinkBrench(player, number, link, levelFrom, levelTo);
}

void AmpersandCommand::ac_DoorBuild(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_DoorBuild");
    const uint16_t id = MobsIdOf(args[0]);
    if (id == MobDataBox::kNoMob) {
        ac_wall(player, "Invalid mob index");
        return;
    }
    ObjectHandle handle = kNoObject;
    // Takes an object slot and its handle first, since the build call needs the handle.
    OrvelObject* door = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::Door);
    if (door == nullptr) {
        ac_wall(player, "Too many doors");
        return;
    }
    uint32_t d1 = 0, d2 = 0;
    player.so_GetDimension(&d1, &d2);
    // The door is built on the operator's map and layer; a result other than 0 means failure.
    if (door->so_door_Build(player.so_GetFieldMap(), ac_Scanf(args[1]), ac_Scanf(args[2]), ac_Scanf(args[3]), handle,
                            id, uint16_t(ac_Scanf(args[4])), d1, d2) != 0) {
        ac_wall(player, "Make fail");
        // The slot was taken before the build, so a failed door must be given back or it would
        // stay occupied.
        g_OrvelObjectManager.som_FreeObject(handle, 0, 39);
    }
}

void AmpersandCommand::ac_OXBlock(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_OXBlock");
    // Only the first letter is tested, and only as a capital: Open and O both open, while open is
    // refused with the usage line.
    if (args[0][0] != 'O' && args[0][0] != 'C') {
        ac_wall(player, "&oxblock Open or &oxblock Close");
        return;
    }
    if (player.so_GetFieldMap() == nullptr) return;
    MobsDoorAction action(args[0][0] == 'O' ? 1 : 0);
    player.so_AllInMap1(&action, false);
}

void AmpersandCommand::ac_GhostRemove(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_GhostRemove");
    if (FieldMap* map = MapOf(player)) map->fm_ClearObject(946);
}

void AmpersandCommand::ac_VanishDropItem(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_VanishDropItem");
    if (player.so_GetFieldMap() == nullptr) return;
    AxialListVanishDropItem vanish;
    player.so_AllInMap1(&vanish, false);
    // The visitor keeps the count itself, so it is read only after the walk.
    Say(player, "vanish itme count - %d ", int(vanish.alvd_GetCount()));
}

void AmpersandCommand::ac_MobItemDrop(uint16_t, OrvelObject&, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_MobItemDrop");
}
