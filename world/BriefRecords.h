#pragma once
// Brief-information records: the packed little-endian block each visible
// kind shows clients, field by field, and the single brief packet every
// object keeps for its whole life (command word, then the record). The
// object's position, facing and mode live inside the record: its location
// pointers point there, so moving an object updates what clients are told.
#include <cstdint>
#include <cstring>
#include <new>

#include "server/ProtocolPacket.h"
#include "world/ObjectHandle.h"

struct LocationRecord;

namespace BriefRecord {

// Little-endian fields of a packed record.
inline uint16_t Get16(const uint8_t* r, int at) {
    uint16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
inline uint32_t Get32(const uint8_t* r, int at) {
    uint32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
inline void Put16(uint8_t* r, int at, uint16_t v) { std::memcpy(r + at, &v, 2); }
inline void Put32(uint8_t* r, int at, uint32_t v) { std::memcpy(r + at, &v, 4); }
// A text field: at most width bytes, NUL-padded.
inline void PutText(uint8_t* r, int at, int width, const char* text) {
    std::memset(r + at, 0, size_t(width));
    if (text == nullptr)
        return;
    size_t n = strnlen(text, size_t(width));
    std::memcpy(r + at, text, n);
}

// A direction byte from an angle in degrees: angle / 2, plus 180 when the
// angle is negative.
inline uint8_t DirectionFromDegrees(int32_t degrees) {
    int32_t d = degrees / 2;
    if (degrees < 0)
        d += 180;
    return uint8_t(d);
}

// Players (kind 2) and bandits (8): single 7/6, batch 7/7.
namespace Char {
constexpr int kSize = 235;
constexpr int kHandle = 0, kName = 2, kNameWidth = 20, kX = 22, kY = 26, kDirection = 30, kMode = 31;
constexpr int kClass = 32, kLookWord = 33, kLook = 37, kLookWidth = 45, kPolymorph = 82;
constexpr int kActionWord = 84, kActionByte = 86, kTitleId = 87, kTitleGrade = 88, kTitleValue = 89;
constexpr int kAbstateBits = 91, kAbstateBitsWidth = 99, kGuild = 190, kRecordType = 194, kGuildFlag = 195;
constexpr int kAutoPickUp = 196, kLevel = 197, kCaption = 198, kCaptionWidth = 32, kMover = 230, kSeat = 232;
constexpr int kKQSide = 233, kMinimon = 234;
} // namespace Char

// Monsters (5), NPCs (4), servants (10): single 7/8, batch 7/9.
namespace Mob {
constexpr int kSize = 149;
constexpr int kHandle = 0, kByte = 2, kMobID = 3, kX = 5, kY = 9, kDirection = 13, kNameOverride = 14;
constexpr int kAbstateBits = 15, kAbstateBitsWidth = 99, kTitle = 114, kTitleWidth = 32, kAppearance = 146;
constexpr int kKQSide = 147, kRegenerating = 148;
} // namespace Mob

// Doors (7): single 7/15, batch 7/16.
namespace Door {
constexpr int kSize = 48;
constexpr int kHandle = 0, kMobID = 2, kX = 4, kY = 8, kDirection = 12, kState = 13, kText = 14, kTextWidth = 32;
constexpr int kValue = 46;
} // namespace Door

// Effect objects (9): single 7/17, batch 7/18.
namespace Effect {
constexpr int kSize = 48;
constexpr int kHandle = 0, kDescription = 2, kDescriptionWidth = 32, kX = 34, kY = 38, kDirection = 42;
constexpr int kOwner = 43, kValue = 45, kFlags = 47;
} // namespace Effect

// Ground items (1): single 7/10, batch 7/11. Fifteen bytes: the layout ends
// at the flags byte and the batch holds 30 x 15 bytes.
namespace Item {
constexpr int kSize = 15;
constexpr int kHandle = 0, kItemID = 2, kX = 4, kY = 8, kDropper = 12, kFlags = 14;
constexpr uint8_t kLootBit = 0x08;
} // namespace Item

// Magic fields (6): single 7/12, batch 7/13.
namespace MagicField {
constexpr int kSize = 16;
constexpr int kHandle = 0, kCaster = 2, kSkillID = 4, kX = 6, kY = 10, kHalfArea = 14;
} // namespace MagicField

// Mini houses (3): single 7/19, batch 7/20.
namespace MiniHouse {
constexpr int kSize = 64;
constexpr int kHandle = 0, kBlockA = 2, kX = 34, kY = 38, kDirection = 42, kBlockB = 43, kState = 63;
} // namespace MiniHouse

// Movers (11): single 7/26, batch 7/27.
namespace Mover {
constexpr int kSize = 139;
constexpr int kHandle = 0, kMoverID = 2, kValue = 6, kX = 10, kY = 14, kDirection = 18, kAbstateBits = 19;
constexpr int kAbstateBitsWidth = 99, kState = 118, kPassengers = 119, kSeats = 10;
} // namespace Mover

// Pets (12): single 7/28, batch 7/29.
namespace Pet {
constexpr int kSize = 63;
constexpr int kHandle = 0, kNumber = 2, kX = 6, kY = 10, kDirection = 14, kName = 15, kNameWidth = 16;
constexpr int kTitle = 31, kTitleWidth = 32;
} // namespace Pet

// One entry of a 7/25 packet.
namespace AbstateEntry {
constexpr int kSize = 12;
constexpr int kIndex = 0, kRestMs = 4, kStrength = 8;
constexpr int kMaxEntries = 29;
} // namespace AbstateEntry

} // namespace BriefRecord

// An object's own brief packet: the command word of its single form and
// its record, length record + 2, capacity record + 3. The buffer is placed
// so that the record's 32-bit location sits aligned, for the object's
// location pointer.
template <int kRecordSize, int kLocationOffset>
class BriefPacketBuffer {
public:
    static constexpr int kPad = (4 - (2 + kLocationOffset) % 4) % 4;

    BriefPacketBuffer(uint32_t department, uint32_t command)
        : packet_(reinterpret_cast<char*>(storage_ + kPad), uint32_t(kRecordSize + 3)) {
        packet_.pp_SetProtocol(department, command);
        packet_.pp_SetLengthDirect(kRecordSize + 2);
    }
    BriefPacketBuffer(const BriefPacketBuffer&) = delete;
    BriefPacketBuffer& operator=(const BriefPacketBuffer&) = delete;

    uint8_t* bpb_Record() { return storage_ + kPad + 2; }
    const uint8_t* bpb_Record() const { return storage_ + kPad + 2; }
    ProtocolPacket& bpb_Packet() { return packet_; }
    const ProtocolPacket& bpb_Packet() const { return packet_; }
    // Makes the location record in place (once, by the owner's constructor).
    template <class Location>
    Location* bpb_MakeLocation() {
        return new (bpb_Record() + kLocationOffset) Location{};
    }

private:
    alignas(8) uint8_t storage_[kPad + kRecordSize + 3] = {};
    ProtocolPacket packet_;
};
