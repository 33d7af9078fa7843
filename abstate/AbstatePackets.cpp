/*
 * Builds the abnormal-state packets and sends them either to the players in view of an object or
 * to one player's own client. The senders share a pattern: Layout places a packed struct in a
 * local PacketBuilder, the fields are filled, and the packet goes to ObjectBroadcast_InView with
 * its byte length or to ToOwnClient. A packet that cannot be laid out is reported and not sent.
 * Nothing is kept between calls.
 */
#include "abstate/AbstatePackets.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "server/PacketContainer.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

namespace AbstatePackets {

namespace {

// Gives null, after an assert that names the sender and the size of T, when the struct cannot be
// placed, so callers must test the result before they write fields. They fill every field except
// command, which is passed in here.
template <class T>
T* Layout(ProtocolPacket& packet, ProtocolCommand command, const char* name) {
    T* o = packet.pp_Layout<T>(command);
    if (o == nullptr) g_Assert.ac_AssertFail((std::string(name) + " : Packet Too Long").c_str(), int(sizeof(T)));
    return o;
}

} // namespace

void so_AbnormalState_BroadcastSet(OrvelObjectClass::OrvelObject& object, uint16_t index, uint32_t restMs,
                                   uint32_t strength) {
    {
        // The inner block gives each packet a builder of its own. The two are independent: if the
        // first cannot be laid out, the second is still tried.
        PacketBuilder<64> packet;
        if (auto* o = Layout<StateShown>(packet, kSet, "OrvelObjectClass::OrvelObject::so_AbnormalState_BroadcastSet")) {
            o->handle = object.so_OwnHandle();
            o->index = index;
            ObjectBroadcast_InView(object, packet, sizeof *o, true);
        }
    }
    PacketBuilder<64> packet;
    if (auto* o = Layout<BriefStateChange>(packet, kBriefChange,
                                           "OrvelObjectClass::OrvelObject::so_AbnormalState_BroadcastSet")) {
        o->handle = object.so_OwnHandle();
        o->index = index;
        o->restMs = restMs;
        o->strength = strength;
        ObjectBroadcast_InView(object, packet, sizeof *o, true);
    }
}

void so_AbnormalState_BroadcastReset(OrvelObjectClass::OrvelObject& object, uint16_t index) {
    PacketBuilder<64> packet;
    if (auto* o = Layout<StateShown>(packet, kReset, "OrvelObjectClass::OrvelObject::so_AbnormalState_BroadcastReset")) {
        o->handle = object.so_OwnHandle();
        o->index = index;
        ObjectBroadcast_InView(object, packet, sizeof *o, true);
    }
}

// True means the packet was appended to the player's sink, not that the client has received it.
bool ToOwnClient(OrvelObjectClass::OrvelObject& object, const ProtocolPacket& packet) {
    OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&object);
    if (player == nullptr) return false;
    player->so_GetPacketSink()->pcb_Append(player, packet);
    return true;
}

void so_AbnormalState_Inform(OrvelObjectClass::OrvelObject& object, uint16_t index, uint32_t restMs, bool set) {
    // Leaves before a packet is built for an object that is not a player; ToOwnClient would drop
    // it anyway.
    if (CastToPlayer(&object) == nullptr) return;
    PacketBuilder<64> packet;
    if (auto* o = Layout<RestTime>(packet, set ? kInformSet : kInformRest,
                                   "OrvelObjectClass::OrvelPlayer::so_AbnormalState_Inform")) {
        o->index = index;
        o->restMs = restMs;
        ToOwnClient(object, packet);
    }
}

void BroadcastHandle(OrvelObjectClass::OrvelObject& object, ProtocolCommand command) {
    PacketBuilder<64> packet;
    if (auto* o = Layout<HandleOnly>(packet, command, "AbstatePackets::BroadcastHandle")) {
        o->handle = object.so_OwnHandle();
        ObjectBroadcast_InView(object, packet, sizeof *o, true);
    }
}

void BroadcastPointOverTime(OrvelObjectClass::OrvelObject& object, uint32_t hpAfter, uint16_t amount, uint16_t index,
                            uint16_t sequence, bool evaded) {
    PacketBuilder<64> packet;
    if (auto* o = Layout<PointOverTime>(packet, kPointOverTime, "AbstatePackets::BroadcastPointOverTime")) {
        o->handle = object.so_OwnHandle();
        o->hpAfter = hpAfter;
        o->amount = amount;
        o->index = index;
        o->sequence = sequence;
        o->evaded = evaded ? 1 : 0;
        ObjectBroadcast_InView(object, packet, sizeof *o, true);
    }
}

void BroadcastAreaDamage(OrvelObjectClass::OrvelObject& caster, uint16_t index, const AreaDamageRecord* records,
                         int n) {
    // A negative count or a null array becomes an empty report, and a count of 31 or more is cut
    // to 30, so the copy stays inside the buffer and the count fits its single byte.
    if (n < 0 || (n > 0 && records == nullptr)) n = 0;
    if (n > kAreaDamageMax) n = kAreaDamageMax;
    PacketBuilder<sizeof(AreaDamageHead) + kAreaDamageMax * sizeof(AreaDamageRecord) + 8> packet;
    auto* head = Layout<AreaDamageHead>(packet, kAreaDamage, "AbstatePackets::BroadcastAreaDamage");
    if (head == nullptr) return;
    head->index = index;
    head->caster = caster.so_OwnHandle();
    head->count = uint8_t(n);
    // The records start straight after the 7-byte packed head, which must lie at the start of
    // pp_Data(). With n 0 the copy is skipped, since records may then be null.
    if (n > 0) std::memcpy(packet.pp_Data() + sizeof *head, records, size_t(n) * sizeof(AreaDamageRecord));
    // The layout was made for the head alone, so the full length is worked out here: 2 records
    // give 7 + 2 * 12 = 31 bytes.
    const int32_t length = int32_t(sizeof *head + size_t(n) * sizeof(AreaDamageRecord));
    ObjectBroadcast_InView(caster, packet, length, true);
}

} // namespace AbstatePackets
