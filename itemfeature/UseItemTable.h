#pragma once
// The table-driven item effects: the condition and effect of an
// ItemUseEffect.orv pair, the state items' draw and the amount potions.
#include <cstdint>

#include "itemfeature/UsedItemEffect.h"

namespace item_table {

using Player = OrvelObjectClass::OrvelPlayer;

// OrvelPlayer::sp_CanUseItemCheck_ByTable: 1 when the kind's condition
// passes, else 0 (a missing row answers 0).
int sp_CanUseItemCheck_ByTable(Player& p, uint32_t kind, uint16_t value, const ItemUseEffect* row);
// OrvelPlayer::so_ply_ItemEffect: one pair's effect.
void so_ply_ItemEffect(Player& p, uint32_t kind, uint16_t value, const UseEffect::UsedItemEntry& entry);
// UseItemByAbstate's effect with the draw (below 1000).
void UseItemByAbstate_Effect(Player& p, uint16_t itemID, uint32_t draw);
// The amount potion of the inventory slot heals from its own amount.
void sp_UseAmountHP(Player& p, uint8_t slot);
void sp_UseAmountSP(Player& p, uint8_t slot);

} // namespace item_table
