#pragma once
// Every packet the abnormal states send: a state set or ended on an object
// shown to the players around it, a player's own rest times, heals and
// damage over time, the area-damage report, the answer to a cancel request.
#include <cstdint>

#include "foundation/TableCatalogue.h"
#include "server/ProtocolPacket.h"
#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbstatePackets {

struct ZONE_PACKED StateShown { // 9/39, 9/40
    uint16_t command;
    uint16_t handle;
    uint32_t index;
};
ZONE_PACKET_LAYOUT(StateShown, 8);

struct ZONE_PACKED BriefStateChange { // 7/24
    uint16_t command;
    uint16_t handle;
    uint32_t index;
    uint32_t restMs;
    uint32_t strength;
};
ZONE_PACKET_LAYOUT(BriefStateChange, 16);

struct ZONE_PACKED RestTime { // 9/41, 9/42
    uint16_t command;
    uint32_t index;
    uint32_t restMs;
};
ZONE_PACKET_LAYOUT(RestTime, 10);

struct ZONE_PACKED PointOverTime { // 9/60
    uint16_t command;
    uint16_t handle;
    uint32_t hpAfter;
    uint16_t amount;
    uint16_t index;
    uint16_t sequence;
    uint8_t evaded;
};
ZONE_PACKET_LAYOUT(PointOverTime, 15);

struct ZONE_PACKED HandleOnly { // 9/61, 9/86
    uint16_t command;
    uint16_t handle;
};
ZONE_PACKET_LAYOUT(HandleOnly, 4);

struct ZONE_PACKED AreaDamageHead { // 9/90, then n records
    uint16_t command;
    uint16_t index;
    uint16_t caster;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(AreaDamageHead, 7);

struct ZONE_PACKED AreaDamageRecord {
    uint16_t handle;
    uint32_t hp;
    uint32_t damage;
    uint16_t sequence;
};
ZONE_PACKET_LAYOUT(AreaDamageRecord, 12);
constexpr int kAreaDamageMax = 30;

struct ZONE_PACKED EraseRequest { // 9/84
    uint16_t command;
    uint16_t index;
};
ZONE_PACKET_LAYOUT(EraseRequest, 4);

struct ZONE_PACKED EraseAnswer { // 9/85
    uint16_t command;
    uint16_t code;
};
ZONE_PACKET_LAYOUT(EraseAnswer, 4);

constexpr ProtocolCommand kSet{9, 39}, kBriefChange{7, 24}, kReset{9, 40}, kInformSet{9, 41}, kInformRest{9, 42};
constexpr ProtocolCommand kPointOverTime{9, 60}, kBashStopped{9, 61}, kForcedMove{9, 86}, kAreaDamage{9, 90};
constexpr ProtocolCommand kEraseAnswer{9, 85};

// 9/39 then 7/24 to the players in view of the object.
void so_AbnormalState_BroadcastSet(OrvelObjectClass::OrvelObject& object, uint16_t index, uint32_t restMs,
                                   uint32_t strength);
// 9/40 to the players in view of the object.
void so_AbnormalState_BroadcastReset(OrvelObjectClass::OrvelObject& object, uint16_t index);
// 9/41 (newly set) or 9/42 to the player's own client; others ignore it.
void so_AbnormalState_Inform(OrvelObjectClass::OrvelObject& object, uint16_t index, uint32_t restMs, bool set);
// 9/61 or 9/86: {holder handle} to the players in view.
void BroadcastHandle(OrvelObjectClass::OrvelObject& object, ProtocolCommand command);
// 9/60 to the players in view.
void BroadcastPointOverTime(OrvelObjectClass::OrvelObject& object, uint32_t hpAfter, uint16_t amount,
                            uint16_t index, uint16_t sequence, bool evaded);
// 9/90 around the caster with n records (at most 30; n 0 gives 7 bytes).
void BroadcastAreaDamage(OrvelObjectClass::OrvelObject& caster, uint16_t index, const AreaDamageRecord* records,
                         int n);
// The play channel of a player; false for other objects.
bool ToOwnClient(OrvelObjectClass::OrvelObject& object, const ProtocolPacket& packet);

} // namespace AbstatePackets
