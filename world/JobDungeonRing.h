#pragma once
// The search for a free copy of a job (class promotion) dungeon: here, or
// round the ring (17/31), and the player's entry into a copy.
#include <cstddef>
#include <cstdint>

#include "foundation/Names.h"
#include "server/ZoneRing.h"

class FieldMap;

namespace JobDungeonRing {
constexpr int kNameWidth = 33;

#pragma pack(push, 1)
// 17/31.
struct FindLayout {
    ZoneRing::RingHeadLayout head;
    uint16_t code;           // kFindCode while searching, kFoundCode once a zone took a copy
    char map[kNameWidth];    // the dungeon's cluster (map) name
    char found[kNameWidth];  // the copy taken: 12 bytes and a NUL; zeros while searching
    char film[kNameWidth];   // the film started on the copy
    // The answer the quest waits for: {quest id, statement code, value}.
    uint16_t quest;
    uint8_t statement;
    uint32_t value;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(FindLayout, 117);

constexpr int kFindLength = int(sizeof(FindLayout));
constexpr int kCode = int(offsetof(FindLayout, code));
constexpr int kMap = int(offsetof(FindLayout, map));
constexpr int kFoundMap = int(offsetof(FindLayout, found));
constexpr int kFilm = int(offsetof(FindLayout, film));
constexpr int kQuest = int(offsetof(FindLayout, quest));
constexpr int kStatement = int(offsetof(FindLayout, statement));
constexpr int kValue = int(offsetof(FindLayout, value));

// The state word of a search, and the error code of a refused mode.
enum Code : uint16_t { kFoundCode = 12480, kFindCode = 12481, kModeRefused = 12482 };
// Where the refusal goes: 17/32.
constexpr uint32_t kErrorCommand = 17 << 10 | 32;
// Modes 1, 2 and 6 may go.
constexpr uint32_t kModeMask = 1u << 1 | 1u << 2 | 1u << 6;
// The answer's value when the player's mode refused the search.
enum RequestState : uint8_t { kRefused = 2 };

// The caller's record (a quest scenario's step).
struct Request {
    char map[kNameWidth] = {};
    char film[kNameWidth] = {};
    uint16_t quest = 0;
    uint8_t statement = 0;
    uint32_t value = 0;
    uint8_t state = 0;  // kRefused when the player's mode does not allow it
};

// Starts the search for the player: a mode other than 1, 2 or 6 gets 17/32
// with 12482 and marks the record; otherwise the ring kind's request runs.
// Back at its origin, the search answers the player's quest with the
// record (value 0 when no zone had a copy, 2 when the mode refused) or,
// found, links him to the copy unanswered.
void RequestFind(OrvelObjectClass::OrvelPlayer& player, Request& request);
} // namespace JobDungeonRing

// 17/31.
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
