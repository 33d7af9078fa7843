#pragma once
// The ring kinds of instance dungeons: emptying a holder's dungeon in every
// zone (4/177) and finding the copy of a dungeon wherever it is hosted (41/4).
#include <cstddef>
#include <cstdint>

#include "foundation/Names.h"
#include "server/ZoneRing.h"

class FieldMap;

namespace InstanceDungeonRing {

#pragma pack(push, 1)
// 4/177: the head carries the registration number in place of the
// character number.
struct EmptyLayout {
    ZoneRing::RingHeadLayout head;
    int32_t kind;
};
// 41/4: the answer stays kNoRow until a zone finds a copy.
struct FindLayout {
    ZoneRing::RingHeadLayout head;
    int32_t kind;
    int32_t regnum;
    Name5 key;
    char map[33];  // the copy found
    uint16_t answer;  // MapClusterManager::FindAnswer
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(EmptyLayout, 13);
ZONE_PACKET_LAYOUT(FindLayout, 72);

constexpr int kEmptyLength = int(sizeof(EmptyLayout));
constexpr int kFindLength = int(sizeof(FindLayout));
constexpr int kFindKind = int(offsetof(FindLayout, kind));
constexpr int kFindRegnum = int(offsetof(FindLayout, regnum));
constexpr int kFindKey = int(offsetof(FindLayout, key));
constexpr int kFindMap = int(offsetof(FindLayout, map));
constexpr int kFindAnswer = int(offsetof(FindLayout, answer));

// The group kinds a dungeon's copy is held by.
enum GroupKind : int32_t { kKindParty = 0, kKindRaid = 3 };

// 4/177: empties the holder's dungeon here, then in every other zone.
void EmptyRequest(int32_t regnum, int32_t kind);
} // namespace InstanceDungeonRing

// 4/177.
class ZoneRingPacketEmtpyInstanceDungeon : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Releases the copy held by the record's holder in this zone.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
};

// 41/4.
class ZoneRingPacketFindInstanceDungeon : public ZoneRingPacketBase {
public:
    // Leads the player in at once when this zone hosts the dungeon (kind 3
    // in a raid, 0 in a party, neither: "CannotAddAnymore"); otherwise the
    // search goes round the ring with the record's head.
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Back at the origin: answer kFound links the player into the copy named.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    // Back at the origin: the notice of the other answers.
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
    // A copy newly taken for a search: NPCs, mobs, doors, bandits and
    // effects cleared, the row's film stopped with the doors closed, then
    // the film started.
    void zrpb_Success(const uint8_t* dungeonRow, FieldMap& copy);
};

extern ZoneRingPacketEmtpyInstanceDungeon g_ZoneRingPacketEmtpyInstanceDungeon;
extern ZoneRingPacketFindInstanceDungeon g_ZoneRingPacketFindInstanceDungeon;
