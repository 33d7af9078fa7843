#pragma once
// Coin items: the use effect of item class 28 and its database request.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ItemInventoryCell;

namespace gamble_coins {

using Player = OrvelObjectClass::OrvelPlayer;

// The coins the item's first charged-effect row gives; false when that row
// is missing or not of kind 32.
bool CoinItemAmount(uint16_t itemID, uint16_t* amount);
// 47/25 for the coin item in the inventory slot, with the coins and the
// cell's clearing locked under one index; a refusal answers 12/22.
void NC_GAMBLE_COIN_DB_USE_COINITEM_REQ(Player& p, uint8_t slot, const ItemInventoryCell* cell);
// Every item of class 28 takes the coin item's use effect (after the
// use-effect table and the charged effects are read).
void RegisterCoinItems();

} // namespace gamble_coins
