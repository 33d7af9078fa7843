#pragma once
// The reward inventory: one page of 24 of the database's reward items at a
// time; page p is the database's slots 24p to 24p + 23.
#include <cstdint>

#include "server/PacketFrame.h"
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace RewardInventory {

using Player = OrvelObjectClass::OrvelPlayer;
constexpr uint32_t kPageSize = 24;

// The slots of a page; false when they pass 16 bits.
bool PageSlots(uint16_t page, uint16_t* first, uint16_t* last);
// 12/46 with the code.
void Refuse(Player& p, uint16_t code);
// Client 12/44 {page}.
void sp_NC_ITEM_REWARDINVENOPEN_REQ(Player& p, const NETCOMMAND* packet, int n);
// The database's records (n bytes, count of them) into the reward storage,
// then 12/45 to the client.
void so_ply_FillRewardInven(Player& p, const uint8_t* records, int n, int count);

} // namespace RewardInventory
