#pragma once
// The search for a free copy of a job (class promotion) dungeon: here, or
// round the ring (17/31), and the player's entry into a copy.
#include <cstdint>

#include "foundation/Names.h"
#include "server/ZoneRingPackets.h"

class FieldMap;

namespace JobDungeonRing {
constexpr int kFindLength = 117;
// Offsets of the 17/31 packet after the ring head.
constexpr int kCode = 9;        // 16-bit, always kFindCode
constexpr int kMap = 11;        // 33 bytes: the dungeon's cluster (map) name
constexpr int kBlank = 44;      // 33 zero bytes
constexpr int kFilm = 77;       // 33 bytes: the film started on the copy
constexpr int kValue = 110;     // 32-bit, from the caller's record
constexpr int kWord = 114;      // 16-bit, from the caller's record
constexpr int kByte = 116;      // 8-bit, from the caller's record
constexpr int kNameWidth = 33;

constexpr uint16_t kFindCode = 12481;
constexpr uint16_t kModeRefused = 12482;
constexpr uint32_t kErrorCommand = 17 << 10 | 32;
// Modes 1, 2 and 6 may go.
constexpr uint32_t kModeMask = 70;
// What a request's caller is told in its record.
constexpr uint8_t kRefused = 2;

// The caller's record (a quest scenario's step).
struct Request {
    char map[kNameWidth] = {};
    char film[kNameWidth] = {};
    uint32_t value = 0;
    uint16_t word = 0;
    uint8_t byte = 0;
    uint8_t state = 0;  // kRefused when the player's mode does not allow it
};

// Starts the search for the player: a mode other than 1, 2 or 6 gets 17/32
// with 12482 and marks the record; otherwise the ring kind's request runs.
void RequestFind(OrvelObjectClass::OrvelPlayer& player, Request& request);
} // namespace JobDungeonRing

// 17/31. Record: the packet's layout (JobDungeonRing offsets).
class ZoneRingPacketFindJobDungeon : public ZoneRingPacketBase {
public:
    // Mode and summon checks; an empty copy here takes the player in at
    // once, otherwise the search goes round the ring with its head.
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // A free copy of the record's dungeon here is made ready (below).
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    // The copy's objects cleared, the film started on it.
    void zrpb_Success(FieldMap& copy, const char* film);
};

extern ZoneRingPacketFindJobDungeon g_ZoneRingPacketFindJobDungeon;
