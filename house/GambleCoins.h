#pragma once
// Gamble coins as the games see them: what a player holds, what his pending
// requests will still change, and the coin locks a game stores under a lock
// index of his list. A coin change is applied only by the database's success
// answer (gc_ApplyCoinLock) and dropped by any other (gc_FreeCoinLock).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}
class GameDBSession;
namespace InventoryLocking {
class InventoryCellLockList;
}

namespace gamble_coins {

using Player = OrvelObjectClass::OrvelPlayer;

// The coins the player holds now.
uint64_t gc_GetCoins(const Player& p);
// The sum of the coin changes his pending requests carry (negative: takes).
int64_t gc_PendingCoins(const Player& p);
// The coins he may still stake: held coins plus pending changes, never
// below 0 (a pending gain counts only once applied).
uint64_t gc_SpendableCoins(const Player& p);

// A game's coin request for one player: room for one record is held and
// the index read; after the request left, gc_LockCoins stores the change
// and gc_EndCoinLock moves the index on. A refused begin changes nothing.
struct CoinLock {
    InventoryLocking::InventoryCellLockList* list = nullptr;
    uint16_t index = 0;
    bool ok = false;
};
CoinLock gc_BeginCoinLock(Player& p);
// Remembers the link the request goes out on, so that a cut link frees the
// lock and cuts the player (ItemDB::CheckLinks); false without a link. The
// request must be sent on that same link.
bool gc_MarkSent(CoinLock& lock, GameDBSession* link);
// Stores coins += delta (delta < 0 takes) under the lock's index; the
// exchange flag counts an addition as bought. False when nothing was stored.
bool gc_LockCoins(CoinLock& lock, int64_t delta, bool exchanged = false);
// Ends the request: a sent one advances the index; an unsent one lets its
// held room go (nothing was stored).
void gc_EndCoinLock(CoinLock& lock, bool sent);

// The database's answer for a lock index: applied on success (logged with
// name when nothing applied), else freed unapplied.
bool gc_ApplyCoinLock(Player& p, uint16_t index, const char* name);
void gc_FreeCoinLock(Player& p, uint16_t index);

// 47/4 with the coins; 47/5 with the remaining exchange.
void so_Gamble_ChangeCoin(Player& p);
void so_Gamble_ChangeExchangedCoin(Player& p);

} // namespace gamble_coins
