/*
 * Sends one packet to the players a scan meets who may see its sender. The constructor sets the
 * packet's length once. Each object the scan then offers to ali_Work is tested by MaySee, and a
 * receiver that passes goes to Send, which appends the packet to that player's sink. The guild and
 * pick-up variants change only the rules around those two steps. Send also adds to counters shared
 * by all broadcasts.
 */
#include "world/AxialListPacketBroadcast.h"

#include "foundation/AssertClass.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "world/ObjectCasts.h"
#include "world/SubLayerInteract.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace AreaScan {
namespace {
BroadcastCounters g_counters;
}
BroadcastCounters& BroadcastStats() { return g_counters; }
} // namespace AreaScan

AxialListPacketBroadcast::AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length)
    : AxialListPacketBroadcast(packet, length, "AxialListPacketBroadcast::AxialListPacketBroadcast : Too long packet") {}

AxialListPacketBroadcast::AxialListPacketBroadcast(ProtocolPacket& packet, int32_t length, const char* tooLong)
    : packet_(&packet) {
    // A refused length leaves length_ at 0, which ali_Work takes as the sign to end the scan.
    if (packet_->pp_SetPacketLen(length))
        length_ = length;
    else
        g_Assert.ac_AssertFail(tooLong, length);
}

bool AxialListPacketBroadcast::MaySee(OrvelObject* sender, OrvelObject* met) const {
    // The kind test comes first because the cast in Send relies on it.
    if (met->so_ObjectType() != ObjectKind::Player || met->so_GetMode() == 0)
        return false;
    if (!IsSameLayer(sender->so_GetFieldState()->layer, met->so_GetFieldState()->layer))
        return false;
    if (!SubLayer::so_SubLayer_CanSee(sender, met))
        return false;
    return !player::ObjectOps::Of(*met).sp_IsDisconnected(*met);
}

void AxialListPacketBroadcast::Send(OrvelObject* met) {
    met->so_GetPacketSink()->pcb_Append(static_cast<OrvelPlayer*>(met), *packet_);
    ++sent_;
    AreaScan::BroadcastCounters& c = AreaScan::BroadcastStats();
    ++c.appends;
    c.bytes += uint64_t(length_);
}

bool AxialListPacketBroadcast::ali_Work(OrvelObject* sender, OrvelObject* met, uint32_t distanceSquare) {
    (void)distanceSquare;
    if (length_ == 0)
        return false;
    if (!MaySee(sender, met))
        return true;
    // A receiver hiding all but its own broadcasts still gets the packet when it is the sender, or
    // when the sender is a mover it owns: owner number 77 against its own 77 passes. Without an
    // owner, ownerNo is 0xFFFFFFFF and the packet is withheld.
    if (static_cast<OrvelPlayer*>(met)->so_ply_IsHideExceptMe() && sender != met) {
        // Only its own mount's: a mover whose owner is this character.
        if (sender->so_ObjectType() != ObjectKind::Mover)
            return true;
        OrvelObject* owner = mob::ObjectOps::Of(*sender).smv_GetOwner(*sender);
        uint32_t ownerNo = owner ? owner->so_GetRegistNumber() : 0xFFFFFFFFu;
        if (ownerNo == 0xFFFFFFFFu || ownerNo != met->so_GetRegistNumber())
            return true;
    }
    Send(met);
    return true;
}

AxialListPacketBroadcastByGuild::AxialListPacketBroadcastByGuild(ProtocolPacket& packet, int32_t length,
                                                                 uint32_t guild)
    : AxialListPacketBroadcast(packet, length), guild_(guild) {}

// The guild filter runs before the base rules, so members must still pass sight and the hide rule.
bool AxialListPacketBroadcastByGuild::ali_Work(OrvelObject* sender, OrvelObject* met, uint32_t distanceSquare) {
    OrvelPlayer* p = CastToPlayer(met);
    if (p == nullptr || p->sp_GetGuildNo() != guild_)
        return true;
    return AxialListPacketBroadcast::ali_Work(sender, met, distanceSquare);
}

AxialListPacketBroadcast4ItemPickUp::AxialListPacketBroadcast4ItemPickUp(ProtocolPacket& packet, int32_t length)
    : AxialListPacketBroadcast(packet, length,
                               "AxialListPacketBroadcast4ItemPickUp::AxialListPacketBroadcast4ItemPickUp : Too long packet") {}

// A player hiding others' broadcasts still receives this one, since MaySee alone decides.
bool AxialListPacketBroadcast4ItemPickUp::ali_Work(OrvelObject* sender, OrvelObject* met, uint32_t distanceSquare) {
    (void)distanceSquare;
    if (length_ == 0)
        return false;
    if (MaySee(sender, met))
        Send(met);
    return true;
}
