#pragma once
// A player's items, kept in its item slot: the character inventory, the
// account storage and reward storage it opens, the charged item list, the
// storage money and its extension record; and the players' item operations
// that keep them.
#include <cstdint>
#include <deque>

#include "item/EquipView.h"
#include "item/ItemBoxCharacter.h"
#include "item/SellItemManager.h"
#include "item/ItemSplit.h"
#include "item/InventoryArrange.h"
#include "item/ItemStorage.h"
#include "item/MinimonUse.h"
#include "item/PlayerTrade.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct PlayerItems : ObjectFeatureState {
    CharacterInventory inventory;
    ItemAccountStorage accountStorage;
    ItemRewardStorage rewardStorage;
    ChargedItemList charged;
    ItemBoxOwner owner;
    uint64_t storageMoney = 0;
    // The gamble house's coins, and those of them got by exchange.
    uint64_t gambleCoins = 0;
    uint64_t exchangedCoins = 0;
    // The items sold to merchants that can be bought back, and one
    // item-money purchase waiting for the database.
    CSellItemManager sold;
    bool itemMoneyBuyWaiting = false;
    // The lot history and the shared storages' player side.
    ItemLotInspector lots;
    ItemStorage::PlayerStorage storage;
    // The lock indices of the money changes (13/122) waiting for their
    // answer, oldest first: the answer names no index.
    std::deque<uint16_t> moneyChanges;
    // The view items, the pending view list and the equip-pending flag.
    EquipState equip;
    // The auto-use minimon's lists and the look they give.
    Minimon::PlayerMinimon minimon;
    // The arrangement's steps left and its last start.
    InventoryArrange::State arrange;
    // The trade with another player: records, board and lock index.
    PlayerTrade::TradeState trade;
    // The item id of the last use request that found an item; written into
    // every use answer (12/22) and reset after it.
    uint16_t itemInUse = 0xFFFF;

    static PlayerItems& OfPlayer(OrvelObjectClass::OrvelObject& player);
    // Null while the player holds none.
    static const PlayerItems* Find(const OrvelObjectClass::OrvelObject& player);
};

// Installs the players' item operations over their boxes.
void InstallPlayerItemBoxes();
