#pragma once
// The game database peer's storage and relocation requests: the account
// storage's pages (13/68 answered 13/70) and money (13/95, 13/97), and the
// item moves between cells (13/40 move, 13/43 exchange, 13/46 merge, 13/49
// split-and-merge, 13/52 split), the destruction of items (13/89,
// answered 13/90) and the guild storage's money taken out (13/116, answered
// 13/117). The account storage is kept per account
// (ItemDBPlay::SetAccountOf); lots are read and written in the width of the
// item's stored lot form (1, 2 or 4 bytes), any other item counts 1.
#include <cstdint>
#include <vector>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachStorageRequests(ItemDBPlay& play);

// The store key of a guild's storage: its money is the entry's storage
// money, so it counts beside the characters'.
constexpr uint32_t kGuildKey = 0x40000000u;

// The lot of a stored item as the peer reads it.
uint32_t StoredLot(const StoredItem& item);

} // namespace peers
