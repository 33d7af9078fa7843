#pragma once
// The upgrade requests at an NPC: the classic upgrade (12/23: target,
// source, up to three gems, a fee), the upgrade of grade-6 items (12/109)
// and the bracelet upgrade (12/111). The zone rolls the outcome
// (`Item_Upgrade`), sends the changed item, the spent materials and the fee
// to the game database (13/71, 13/209, 13/211) with every cell locked under
// one index, and applies them only when the database answers with a
// success (13/72, 13/210, 13/212); a refusal, a late answer or a cut link
// change nothing.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace item_upgrade {

using Player = OrvelObjectClass::OrvelPlayer;

// What the last upgrade request did, for the game log's record (1/82).
#pragma pack(push, 1)
struct LastUpgradeRecord {
    uint64_t regNo = 0;
    uint16_t itemID = 0xFFFF;
    uint8_t before = 0;
    uint8_t after = 0;  // 255: destroyed
    uint16_t gems[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint8_t optionKind = 0;
    uint16_t optionValue = 0;
};
#pragma pack(pop)
static_assert(sizeof(LastUpgradeRecord) == 21);

LastUpgradeRecord& so_LastUpgradeRecord(Player& p);

// The menu kind an upgrade holds open until its answer.
constexpr int kUpgradeMenu = 6;

void sp_NC_ITEM_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_NEW_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_BRACELET_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_UPGRADE_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_NEW_UPGRADE_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(const NETCOMMAND* packet, int n);

} // namespace item_upgrade
