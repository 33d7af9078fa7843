#pragma once
// The ring kinds of instance dungeons: emptying a holder's dungeon in every
// zone (4/177) and finding the copy of a dungeon wherever it is hosted (41/4).
#include <cstdint>

#include "server/ZoneRingPackets.h"

class FieldMap;

namespace InstanceDungeonRing {
constexpr int kEmptyLength = 13;
constexpr int kFindLength = 72;
// Offsets of the 41/4 record and packet after the ring head.
constexpr int kFindKind = 9;       // 32-bit group kind
constexpr int kFindRegnum = 13;    // 32-bit registration number
constexpr int kFindKey = 17;       // 20-byte dungeon key
constexpr int kFindMap = 37;       // 33-byte map name of the copy
constexpr int kFindAnswer = 70;    // 16-bit: 0 found, 1 no free copy, 2 no row, 3 full
constexpr uint32_t kKindParty = 0;
constexpr uint32_t kKindRaid = 3;

// 4/177: empties the holder's dungeon here, then in every other zone.
void EmptyRequest(int32_t regnum, int32_t kind);
} // namespace InstanceDungeonRing

// 4/177. Record: ring head with the registration number in place of the
// character number, group kind at 9.
class ZoneRingPacketEmtpyInstanceDungeon : public ZoneRingPacketBase {
public:
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Releases the copy held by the record's holder in this zone.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
};

// 41/4. Record: the packet's layout (InstanceDungeonRing offsets), answer 2
// until a zone finds a copy.
class ZoneRingPacketFindInstanceDungeon : public ZoneRingPacketBase {
public:
    // Leads the player in at once when this zone hosts the dungeon (kind 3
    // in a raid, 0 in a party, neither: "CannotAddAnymore"); otherwise the
    // search goes round the ring with the player's head.
    void zrpb_Request(Player* player, const NETCOMMAND* record, int n) override;
    // Back at the origin: answer 0 links the player into the copy named.
    void zrpb_Success(Player* player, const NETCOMMAND* record, int n) override;
    // Back at the origin: the notice of answers 1, 2 and 3.
    void zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) override;
    // A copy newly taken for a search: NPCs, mobs, doors, bandits and
    // effects cleared, the row's film stopped with the doors closed, then
    // the film started.
    void zrpb_Success(const uint8_t* dungeonRow, FieldMap& copy);
};

extern ZoneRingPacketEmtpyInstanceDungeon g_ZoneRingPacketEmtpyInstanceDungeon;
extern ZoneRingPacketFindInstanceDungeon g_ZoneRingPacketFindInstanceDungeon;
