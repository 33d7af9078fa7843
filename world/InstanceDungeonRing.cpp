// The ring packets of instance dungeons: emptying a holder's dungeon in
// every zone (4/177) and the search for the copy of a dungeon that another
// zone may host (41/4).
#include "world/InstanceDungeonRing.h"

#include <cstring>
#include <string>

#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ZoneIPContainer.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldPacketHandlers.h"
#include "world/ZoneFields.h"

using MapClusterManager::FindAnswer;
using MapClusterManager::g_ClusterManager;
using namespace InstanceDungeonRing;

// One object for each ring kind. The listen handlers at the end of the file call their outcome
// methods directly.
ZoneRingPacketEmtpyInstanceDungeon g_ZoneRingPacketEmtpyInstanceDungeon;
ZoneRingPacketFindInstanceDungeon g_ZoneRingPacketFindInstanceDungeon;

namespace {

// A text of the "ETC" document to the player; nothing when it is missing.
void RingEtcNotice(OrvelObjectClass::OrvelPlayer& player, const char* key) {
    std::string text(g_ETCScript.ss_GetScrString(key));
    if (!text.empty()) player.so_ply_Notice(text.c_str());
}

// The raid or party number of a player in none.
constexpr uint16_t kRingNoGroup = 0xFFFF;

// The record's field is 33 bytes wide but a map name holds 12, so only the first 12 are taken.
Name3 MapOf(const InstanceDungeonRing::FindLayout& record) {
    Name3 map;
    memcpy(map.fn_Bytes, record.map, sizeof map.fn_Bytes);
    return map;
}

} // namespace

namespace InstanceDungeonRing {

void EmptyRequest(int32_t regnum, int32_t kind) {
    // This zone's copy is released directly, because the listen handler acts only on packets still
    // in the ring and ignores this one when it comes back.
    g_ClusterManager.cm_DeleteDungeon(kind, regnum);
    PacketBuilder<kEmptyLength> out;
    EmptyLayout* p = out.pp_Layout<EmptyLayout>(proto::NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG);
    // The registration number travels in the head's character number, with no handle, since a
    // group and not a player is meant. Receivers read it back from originCharNo.
    ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, uint32_t(regnum)));
    p->kind = kind;
    ZoneRing::zr_Send(out, out.pp_Length());
}

} // namespace InstanceDungeonRing

// ---- 4/177 ----

void ZoneRingPacketEmtpyInstanceDungeon::zrpb_Request(Player*, const NETCOMMAND* record, int n) {
    if (const EmptyLayout* in = PacketLayout<EmptyLayout>(record, n))
        EmptyRequest(int32_t(in->head.originCharNo), in->kind);
}

// The cast restores the sign: a registration number of -1 travels as 0xFFFFFFFF and is -1 again
// here. The player is not used.
void ZoneRingPacketEmtpyInstanceDungeon::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (const EmptyLayout* in = PacketLayout<EmptyLayout>(record, n))
        g_ClusterManager.cm_DeleteDungeon(in->kind, int32_t(in->head.originCharNo));
}

// ---- 41/4 ----

void ZoneRingPacketFindInstanceDungeon::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    const InstanceDungeonRing::FindLayout* in = PacketLayout<InstanceDungeonRing::FindLayout>(record, n);
    if (in == nullptr) return;
    Name5 key = in->key;
    // The row of level 1 decides which zone hosts the dungeon. The listen handler looks up the
    // same level, so both sides agree on the host.
    const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByKey(key, 1);
    if (row == nullptr) return;
    if (row[InstanceDungeonRow::kZone] != g_ZoneIPContainer.zipc_OwnMachine()) {
        PacketBuilder<InstanceDungeonRing::kFindLength> out;
        InstanceDungeonRing::FindLayout* p = out.pp_Layout<InstanceDungeonRing::FindLayout>(proto::NC_INSTANCE_DUNGEON_FIND_RNG);
        *p = *in;
        // Copying the whole record also replaced the front of the packet that pp_Layout had
        // prepared, so the command is set again and the head rewritten after the copy, not before
        // it.
        out.pp_SetProtocol(proto::NC_INSTANCE_DUNGEON_FIND_RNG);
        // Keeps the handle and character number of the request, by which the origin finds the
        // player when the answer returns.
        ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(in->head.originHandle, in->head.originCharNo));
        ZoneRing::zr_Send(out, out.pp_Length());
        return;
    }
    // Needed only from here on: the ring branch works from the record alone, while the local
    // search reads the player's groups and moves the player.
    if (player == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    int32_t kind;
    // The raid is tested first, so a player with both numbers counts as a raid member. A raid
    // number of 0xFFFF with party number 7 gives kind 0.
    if (ops.so_GetRaidNo(*player) != kRingNoGroup)
        kind = kKindRaid;
    else if (ops.so_GetPartyNo(*player) != kRingNoGroup)
        kind = kKindParty;
    else {
        RingEtcNotice(*player, "CannotAddAnymore");
        return;
    }
    Name3 found;
    FindAnswer answer = g_ClusterManager.cm_FindDungeonForRing(&found, row, in->regnum, kind, g_ServerClock.tick);
    // Each refusal of the local search gets the same notice; the ring's answer is told apart in
    // zrpb_Faulure.
    if (answer != MapClusterManager::kFound) {
        RingEtcNotice(*player, "CannotAddAnymore");
        return;
    }
    MapClusterManager::LinkToDungeon(player, key, found);
}

void ZoneRingPacketFindInstanceDungeon::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    const InstanceDungeonRing::FindLayout* in = PacketLayout<InstanceDungeonRing::FindLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    MapClusterManager::LinkToDungeon(player, in->key, MapOf(*in));
}

void ZoneRingPacketFindInstanceDungeon::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    const InstanceDungeonRing::FindLayout* in = PacketLayout<InstanceDungeonRing::FindLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    // An answer not listed here leaves the player without a message.
    switch (in->answer) {
    case MapClusterManager::kNoFreeCopy: RingEtcNotice(*player, "CannotAddAnymore"); break;
    case MapClusterManager::kNoRow: RingEtcNotice(*player, "RecallDisableField"); break;
    case MapClusterManager::kFull: RingEtcNotice(*player, "InstanceDungeonMaxPlayer"); break;
    default: break;
    }
}

// An overload that is not a ring outcome: it is chosen by its row argument and makes a copy ready,
// with the same object mask the level selection uses.
void ZoneRingPacketFindInstanceDungeon::zrpb_Success(const uint8_t* row, FieldMap& copy) {
    MapClusterManager::PrepareCopy(copy, row, MapClusterManager::ObjectMask::kPrepare);
}

// ---- the listen session's handlers ----

void WorldZoneListenPackets::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const EmptyLayout* in =
        ZoneRing::zr_Arrive<EmptyLayout>("ZoneListenSession::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG", packet, n, &where);
    // Back at the origin there is nothing left to do, as EmptyRequest released the dungeon there
    // before sending.
    if (where != ZoneRing::kInRing) return;
    EmptyLayout copy = *in;
    g_ZoneRingPacketEmtpyInstanceDungeon.zrpb_Success(nullptr, reinterpret_cast<const NETCOMMAND*>(&copy), kEmptyLength);
    ZoneRing::zr_PassOn(reinterpret_cast<const NETCOMMAND*>(&copy), kEmptyLength);
}

void WorldZoneListenPackets::zls_NC_INSTANCE_DUNGEON_FIND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const InstanceDungeonRing::FindLayout* in =
        ZoneRing::zr_Arrive<InstanceDungeonRing::FindLayout>("ZoneListenSession::zls_NC_INSTANCE_DUNGEON_FIND_RNG", packet, n, &where);
    if (in == nullptr) return;
    // A writable copy: record points into it, so an answer and map filled in below are what the
    // next zone or the player's handler sees.
    InstanceDungeonRing::FindLayout copy = *in;
    const NETCOMMAND* record = reinterpret_cast<const NETCOMMAND*>(&copy);
    if (where == ZoneRing::kInRing) {
        const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByKey(copy.key, 1);
        // Searches only if no zone has found a copy yet and this one hosts the dungeon; otherwise
        // the record goes on as it came.
        if (copy.answer != MapClusterManager::kFound && row != nullptr &&
            row[InstanceDungeonRow::kZone] == g_ZoneIPContainer.zipc_OwnMachine()) {
            Name3 found;
            copy.answer = g_ClusterManager.cm_FindDungeonForRing(&found, row, copy.regnum, copy.kind, g_ServerClock.tick);
            if (copy.answer == MapClusterManager::kFound) {
                // The name fills 12 of the 33 bytes; clearing first leaves the other 21 at zero,
                // so no remains of the old field follow it.
                memset(copy.map, 0, sizeof copy.map);
                memcpy(copy.map, found.fn_Bytes, sizeof found.fn_Bytes);
            }
        }
        // Passed on even after a find, because the answer has to travel the rest of the ring to
        // reach the origin.
        ZoneRing::zr_PassOn(record, InstanceDungeonRing::kFindLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    // Looked up anew by character number, since the player may have left while the search went
    // round; then the result is dropped.
    OrvelObjectClass::OrvelPlayer* player = g_OrvelObjectManager.som_FindPlayer(copy.head.originCharNo);
    if (player == nullptr) return;
    // Everything but kFound goes to the notices, including the kNoRow the record still carries if
    // no zone answered.
    if (copy.answer == MapClusterManager::kFound)
        g_ZoneRingPacketFindInstanceDungeon.zrpb_Success(player, record, InstanceDungeonRing::kFindLength);
    else
        g_ZoneRingPacketFindInstanceDungeon.zrpb_Faulure(player, record, InstanceDungeonRing::kFindLength);
}
