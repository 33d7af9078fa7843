/*
 * Handles one met object at a time through ali_Work, each class doing one job: logging players,
 * making two sides forget each other, or searching. The searches keep their result in fields that
 * the caller reads after the scan. Those fields are not reset here, so each search needs a fresh
 * instance.
 */
#include "world/ScanVisitors.h"

#include "foundation/AssertClass.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/PacketBuild.h"
#include "world/SubLayerInteract.h"

using OrvelObjectClass::OrvelObject;

bool AxialListMobKillLog::ali_Work(OrvelObject*, OrvelObject* object, uint32_t) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(object);
    if (player == nullptr)
        return true;
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    PacketBuilder<> packet;
    PacketBuild b(packet, department_, command_);
    Name3 map = player->so_GetFieldMap() ? player->so_GetFieldMap()->fm_Name : Name3();
    // The fields come to 4+1+1+2+12+4+4 = 28 bytes. The name takes its 12 bytes even for a player
    // without a map, where an empty Name3 stands in, so the position keeps its offset.
    b.u32(ops.sp_GetCharNo(*player))
        .u8(ops.so_GetLevel(*player))
        .u8(ops.sp_GetClass(*player))
        .u16(value_)
        .bytes(map.fn_Bytes, 12)
        .i32(player->so_GetLocationX())
        .i32(player->so_GetLocationY());
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("AxialListMobKillLog::ali_Work : Packet Too Long", b.pb_Length());
        return true;
    }
    GameLogLinks().sls_SendPacket(packet);
    return true;
}

namespace {
void SendForget(OrvelObject& to, ObjectHandle forgotten) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&to);
    if (player == nullptr)
        return;
    PacketBuilder<> packet;
    PacketBuild b(packet, 7, 14);
    b.u16(forgotten);
    if (b.pb_Finish())
        player->so_GetPacketSink()->pcb_Append(player, packet);
}
} // namespace

bool AxialListBriefDeleteAllOfRange::ali_Work(OrvelObject* scanner, OrvelObject* object, uint32_t) {
    // Sentinels are never shown, so never forgotten.
    if (scanner == nullptr || object == nullptr || object == scanner || object->so_BriefSightClass() == 0)
        return true;
    // Each side forgets the other only when it was shown it: by the
    // sub-layers, and unless the one shown is in every dimension.
    if (SubLayer::so_SubLayer_CanSee(scanner, object) && !scanner->so_GetAllDimension())
        SendForget(*object, scanner->so_OwnHandle());
    if (SubLayer::so_SubLayer_CanSee(object, scanner) && !object->so_GetAllDimension())
        SendForget(*scanner, object->so_OwnHandle());
    return true;
}

bool AxialListMobFind::ali_Work(OrvelObject*, OrvelObject* object, uint32_t) {
    if (object == nullptr || (kind_ != ObjectKind::None && object->so_ObjectType() != kind_) ||
        object->so_GetMobID() != mobID_)
        return true;
    // With skip_ at 2, the first two matches lower it to 0 and the third is kept. Objects that
    // fail the kind or id test do not count.
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    found_ = object;
    handle_ = object->so_OwnHandle();
    return false;
}

bool AxialListNearGateFind::ali_Work(OrvelObject* scanner, OrvelObject* object, uint32_t) {
    if (object == nullptr || object->so_ObjectType() != ObjectKind::NPC ||
        !MobService::Get().nm_IsGate(object->so_OwnHandle()))
        return true;
    uint32_t d = scanner->so_DistanceSquare(object);
    // bestDistance_ starts at 0 and no unsigned distance is below that, so the null test is what
    // lets the first gate in. The strict comparison keeps the earlier of two equally near gates.
    if (best_ == nullptr || d < bestDistance_) {
        best_ = object;
        bestHandle_ = object->so_OwnHandle();
        bestDistance_ = d;
    }
    return true;
}
