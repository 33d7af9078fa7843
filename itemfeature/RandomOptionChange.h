#pragma once
// Random option change: a change stone spends one count of an item's change
// limit and rolls new options the player may take (12/83, the database's
// 13/194, 12/97); recovery stones lower the count again (12/107). Every
// request goes through the game database under a lock index and changes
// nothing before its success answer.
#include <cstdint>

#include "item/ItemRecord.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace randopt_change {

using Player = OrvelObjectClass::OrvelPlayer;

// The player's last re-roll: the item's slot and a copy of its cell holding
// the new option block. Overwritten by each re-roll, kept after acceptance.
struct PendingChange {
    bool filled = false;
    uint8_t slot = 0;
    ItemRecord copy;
};

// Codes of 12/84, 12/98 and 12/108.
enum : uint16_t {
    kChanged = 12872,
    kNotLooked = 12873,
    kChangeRefused = 12874,
    kRecovered = 12881,
    kRecoverState = 12882,
    kRecoverItem = 12883,
    kRecoverCount = 12884,
    kRecoverStone = 12885,
    kRecoverLack = 12886,
};

// The largest change count ("LimitRandomOption"), read once.
uint16_t ChangeLimit();

void sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(Player& p, const NETCOMMAND* packet, int n);
// 13/194 from its byte 2 on (n bytes).
void so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(Player& p, const uint8_t* body, int n);
void sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(Player& p, const NETCOMMAND* packet, int n);

PendingChange& PendingOf(Player& p);

} // namespace randopt_change
