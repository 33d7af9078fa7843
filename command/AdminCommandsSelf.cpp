// The operator's own visibility, layer, place and movement.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/ObjectBroadcast.h"
#include "world/BlockDistribute.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapBlockInformation.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;
using namespace admincmd;

namespace {

constexpr uint16_t kHiddenState = 288;
constexpr uint8_t kHiddenSubLayer = 3;
// Passed to so_AbnormalState_Inform as the rest time, while keepMs stays 0. Taken as milliseconds
// it is about 48.6 days, and it fits under the 32-bit limit of 4294967295.
constexpr uint32_t kHiddenRestMs = 4200000000u;
constexpr int32_t kPartBlockMaxRadius = 100;

// Draws a square of 2r + 1 lines around x/y, with y growing downwards: '*' is blocked, '.' is
// open, and the centre cell shows '@' or ':' instead. With r = 1 and only the centre blocked, the
// lines are '...', '.@.' and '...'.
void SelfWriteBlockPicture(FILE* f, const MapBlock::MapBlockInformation& blocks, int32_t x, int32_t y, int32_t r,
                           bool attack) {
    std::string row;
    // The 64-bit offsets make x + dx a 64-bit sum, so a centre near either end of the 32-bit range
    // can't wrap. With x = 0 and r = 2, cx runs from -2 to 2.
    for (int64_t dy = -r; dy <= r; ++dy) {
        row.clear();
        for (int64_t dx = -r; dx <= r; ++dx) {
            const int64_t cx = x + dx, cy = y + dy;
            // Outside the 32-bit grid every cell counts as blocked for moves.
            const bool inside = cx >= 0 && cy >= 0 && cx <= int64_t(UINT32_MAX) && cy <= int64_t(UINT32_MAX);
            // The range test comes first in both branches, so the casts to uint32_t see only
            // values that fit. A cell outside the grid is open for attacks but blocked for moves:
            // '.' in one picture and '*' in the other.
            const bool blocked = attack ? inside && blocks.mbi_IsAttackBlock(uint32_t(cx), uint32_t(cy))
                                        : !inside || blocks.mbi_IsMoveBlock(uint32_t(cx), uint32_t(cy));
            const bool centre = dx == 0 && dy == 0;
            row += blocked ? (centre ? '@' : '*') : (centre ? ':' : '.');
        }
        std::fprintf(f, "%s\n", row.c_str());
    }
}

} // namespace

namespace admincmd {

namespace {
// The one table behind CameraMoveType and SetCameraMoveType, built on first use. Its key is the
// address of the map object, so two maps with the same name keep separate types.
std::unordered_map<const FieldMap*, uint8_t>& CameraMoveTypes() {
    static std::unordered_map<const FieldMap*, uint8_t> types;
    return types;
}
} // namespace

// Looks up with find, since operator[] would add an entry for a map that is merely asked about. A
// map without an entry reads as 0, the same as OFF.
uint8_t CameraMoveType(const FieldMap& map) {
    auto it = CameraMoveTypes().find(&map);
    return it != CameraMoveTypes().end() ? it->second : 0;
}
void SetCameraMoveType(const FieldMap& map, uint8_t type) { CameraMoveTypes()[&map] = type; }

} // namespace admincmd

// Hides the operator by two means, the sub-layer and the abnormal state. A ride ends first, then
// so_Logout runs while the old sub-layer is still in place. The sub-layer stays changed even when
// the state can't be set.
void AmpersandCommand::ac_Hide(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_Hide");
    if (RefusedInMiniHouse(player, "hide")) return;
    if (player.so_GetMode() == 6 && player::ObjectOps::Of(player).sp_GetRideState(player) == 2)
        mob::ObjectOps::Of(player).sp_MoverSystem_RideOff(player, 0);
    player.so_Logout();
    player.so_GetFieldState()->subLayer = kHiddenSubLayer;
    AbnormalStateContainer::AbstateSetArgs set;
    set.caster = &player;
    set.index = kHiddenState;
    set.strength = 1;
    set.entry = AbnormalStateDictionary::AbState::as_FromIndex(kHiddenState);
    set.start = ServerTick::Now();
    set.keepMs = 0;
    set.sourceKind = 3;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    if (set.entry != nullptr && states.so_AbnormalState_Set(player, set))
        states.so_AbnormalState_Inform(player, kHiddenState, kHiddenRestMs, false);
}

// Undoes both changes of ac_Hide. An object that is not a mobile one skips the state reset but
// still gets sub-layer 0, which is a fixed value and not a remembered one.
void AmpersandCommand::ac_Show(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_Show");
    if (RefusedInMiniHouse(player, "show")) return;
    if (auto* mobile = CastToMobileObject(&player)) mobile->so_AbnormalStateReset(kHiddenState);
    player.so_GetFieldState()->subLayer = 0;
}

// Changes only the first of the two dimension numbers: both are read so that the second can be
// handed back unchanged. As in ac_Hide, so_Logout runs before the change.
void AmpersandCommand::ac_Dimension(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Dimension");
    player.so_Logout();
    uint32_t layer = 0, second = 0;
    player.so_GetDimension(&layer, &second);
    player.so_SetDimension(uint32_t(ac_Scanf(args[0])), second);
}

// Takes three forms: no argument picks a spot on the current map, an argument starting with '-'
// goes to so_ply_ToNormalLoc, and anything else is a map name with optional x and y. argc counts
// the command word too, while args[0] is already the first argument.
void AmpersandCommand::ac_LinkTo(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_LinkTo");
    if (RefusedInMiniHouse(player, "linkto")) return;
    FieldMap* here = MapOf(player);
    if (argc == 1 && here != nullptr) {
        uint32_t x = 0, y = 0;
        MapBlock::MapBlockInformation* blocks = here->fm_GetBlockInfo();
        BlockDistribute::BlockingDistribute* spread = blocks != nullptr ? blocks->mbi_Distribution() : nullptr;
        // The operator's own position stands in when the map has no block data, no distribution or
        // no random point. The comma puts both assignments under the one if.
        if (spread == nullptr || !spread->bd_RandomPoint(&x, &y)) x = uint32_t(player.so_GetLocationX()), y = uint32_t(player.so_GetLocationY());
        // Fills the arguments as if name, x and y had been typed, so the shared path below handles
        // this case too; with the command word that makes argc 4.
        std::snprintf(args[0], sizeof args[0], "%.12s", here->fm_Name.fn_Bytes);
        std::snprintf(args[1], sizeof args[1], "%u", x);
        std::snprintf(args[2], sizeof args[2], "%u", y);
        argc = 4;
    }
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    if (args[0][0] == '-') {
        p->so_ply_ToNormalLoc(0);
        return;
    }
    // The typed name is a client map name, and its row gives the map name that the data box knows.
    // An unknown name leads to id -1, a null info and the error message.
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(args[0]);
    Name3 map;
    if (row != nullptr) std::memcpy(map.fn_Bytes, row + FieldListRow::kName, 12);
    const int32_t id = row != nullptr ? g_MapDataBox.mdb_IDFromName(map) : -1;
    const MapInfo* info = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (info == nullptr) {
        ac_wall(player, "Invalid map name");
        return;
    }
    MapLinkRecord link{};
    link.mlr_SetClientMap(Name3(args[0]));
    link.mlr_SetMap(map);
    // Only name, x and y together use the typed point. A name alone, or a name and x (argc 3),
    // goes to the map's default point.
    if (argc == 4)
        link.mlr_SetPoint(ac_Scanf(args[1]), ac_Scanf(args[2]));
    else
        link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    player.so_LinkTo(link, 6, 9);
}

void AmpersandCommand::ac_LinkToSaveData(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_LinkToSaveData");
    FieldMap* map = MapOf(player);
    const MapLinkRecord* saved = map != nullptr ? map->fm_GetSaveLinktoData() : nullptr;
    if (saved == nullptr) return;
    const MapLinkRecord link = *saved;
    player.so_LinkTo(link, 6, 9);
}

// Reports the target when there is one, otherwise the operator. The map name comes from the
// operator's map in both cases.
void AmpersandCommand::ac_CurrentLoc(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_CurrentLoc");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    OrvelObject& at = target != nullptr ? *target : player;
    Say(player, "Location[%d] : %.12s/%d/%d/%d", int(at.so_GetHandle()), map->fm_Name.fn_Bytes, at.so_GetLocationX(),
        at.so_GetLocationY(), int(at.so_GetFacing()));
}

void AmpersandCommand::ac_Dist(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_Dist");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) return;
    // The cast drops the fraction: a squared distance of 50 has a root of about 7.07 and prints 7.
    Say(player, "Distance : %d Grid", int(std::sqrt(double(player.so_DistanceSquare(target)))));
}

void AmpersandCommand::ac_IsBlock(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_IsBlock");
    FieldMap* map = MapOf(player);
    const MapBlock::MapBlockInformation* blocks = map != nullptr ? map->fm_GetBlockInfo() : nullptr;
    if (blocks == nullptr) return;
    const uint32_t x = uint32_t(player.so_GetLocationX()), y = uint32_t(player.so_GetLocationY());
    Say(player, "Block : %d/%d/%d/%d  0:Block 1:Non-Block", int(blocks->mbi_OccupCellCheck(x, y, 0)),
        int(blocks->mbi_OccupCellCheck(x, y, 1)), int(blocks->mbi_OccupCellCheck(x, y, 2)),
        int(blocks->mbi_OccupCellCheck(x, y, 3)));
}

void AmpersandCommand::ac_BlockMatrix(uint16_t, OrvelObject&, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_BlockMatrix");
}

// Writes the move and attack pictures around a typed centre to a file in the working directory.
// Mode "w" empties the file first, so a new run replaces the last one.
void AmpersandCommand::ac_PartBlock(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_PartBlock");
    FieldMap* map = MapOf(player);
    const MapBlock::MapBlockInformation* blocks = map != nullptr ? map->fm_GetBlockInfo() : nullptr;
    if (blocks == nullptr) return;
    const int32_t x = ac_Scanf(args[0]), y = ac_Scanf(args[1]), r = ac_Scanf(args[2]);
    // A negative radius draws nothing (its loop would run from -r past the
    // 32-bit range for the most negative one).
    if (r > kPartBlockMaxRadius || r < 0) return;
    FILE* f = std::fopen("PartBlock.txt", "w");
    if (f == nullptr) return;
    std::fprintf(f, "MoveBlock\n");
    SelfWriteBlockPicture(f, *blocks, x, y, r, false);
    std::fprintf(f, "\nAttackBlock\n");
    SelfWriteBlockPicture(f, *blocks, x, y, r, true);
    std::fclose(f);
}

void AmpersandCommand::ac_EditSpeed(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_EditSpeed");
    const int32_t n = ac_Scanf(args[0]);
    // The comparison is on the signed number, so a negative one is also raised before the cast: -5
    // and 999 both give 1000, while 1500 stays.
    player::ObjectOps::Of(player).sp_SetEditSpeed(player, n < 1000 ? 1000u : uint32_t(n));
}

void AmpersandCommand::ac_HorseSpeed(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_HorseSpeed");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    if (PlayerState* s = PlayerState::Of(*p)) s->moverSpeed = uint32_t(ac_Scanf(args[0]));
}

void AmpersandCommand::ac_CameraMove(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_CameraMove");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    if (argc == 1) {
        ac_wall(player, "&cmt [Type:0~1] [AngleXZ:0~360] [AngleY:0~90] [Dist:0~] [x] [y]");
        return;
    }
    const int32_t type = int32_t(std::strtol(args[0], nullptr, 10));
    if (type != 0 && type != 1) {
        ac_wall(player, "Invalid Camera Move Type");
        ac_wall(player, "1 : ON, 0 : OFF");
        return;
    }
    admincmd::SetCameraMoveType(*map, uint8_t(type));
    int32_t x = player.so_GetLocationX(), y = player.so_GetLocationY();
    uint16_t angleXZ = 0, angleY = 0, dist = 0;
    if (type == 0) {
        ac_wall(player, "Camera Move OFF");
    } else {
        if (argc < 5) {
            ac_wall(player, "Camera Moving Type Need Default Input");
            ac_wall(player, "[AngleXZ:0~360] [AngleY:0~90] [Dist:0~] ");
            return;
        }
        angleXZ = uint16_t(std::strtol(args[1], nullptr, 10));
        angleY = uint16_t(std::strtol(args[2], nullptr, 10));
        dist = uint16_t(std::strtol(args[3], nullptr, 10));
        // x and y count only as a pair: argc 7 takes both, while argc 6 keeps the operator's
        // position.
        if (argc == 7) x = int32_t(std::strtol(args[4], nullptr, 10)), y = int32_t(std::strtol(args[5], nullptr, 10));
        ac_wall(player, "Camera Move ON");
        Say(player, "aXZ:%d aY:%d D:%d x:%d y:%d", int(angleXZ), int(angleY), int(dist), x, y);
    }
    PacketBuilder<64> packet;
    PacketBuild body(packet, 27, 20);
    body.u8(uint8_t(type)).i32(x).i32(y).u16(angleXZ).u16(angleY).u16(dist);
    AxialListPacketBroadcast everyone(packet, body.pb_Length());
    if (everyone.alpb_Length() != 0) player.so_AllInMap1(&everyone, true);
}

void AmpersandCommand::ac_SetObjectDirect(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SetObjectDirect");
    const uint8_t facing = uint8_t(ac_Scanf(args[0]));
    // argc 3 means that a flag was typed after the facing; without one, the operator sees the turn
    // too.
    const uint8_t flag = argc >= 3 ? uint8_t(ac_Scanf(args[1])) : 1;
    player.so_SetFacing(facing);
    // The facing broadcast (47/28 {handle, facing}); the flag shows it to
    // the operator too.
    PacketBuilder<64> packet;
    PacketBuild body(packet, 47, 28);
    body.u16(uint16_t(player.so_GetHandle())).u8(facing);
    ObjectBroadcast_InView(player, packet, body.pb_Length(), flag != 0);
}
