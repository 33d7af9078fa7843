/*
 * Works out what a player can stake and carries a coin change through his item lock list. A change
 * goes through begin, mark, store and end in that order, with the send between mark and store; the
 * answer later finds it by its index. Held coins stay as they are until then, which is why pending
 * takes are subtracted when a stake is judged.
 */
#include "house/GambleCoins.h"

#include "house/GambleTables.h"
#include "item/InventoryCellLock.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace gamble_coins {

namespace {
InventoryLocking::InventoryCellLockList* ListOf(const Player& p) {
    return ItemDB::LockListOf(const_cast<Player&>(p));
}
} // namespace

uint64_t gc_GetCoins(const Player& p) { return PlayerMoney::sp_GetCoin(p); }

int64_t gc_PendingCoins(const Player& p) {
    const InventoryLocking::InventoryCellLockList* l = ListOf(p);
    return l != nullptr ? l->icl_ReservedQuantity().coins : 0;
}

uint64_t gc_SpendableCoins(const Player& p) {
    const uint64_t coins = gc_GetCoins(p);
    const int64_t pending = gc_PendingCoins(p);
    if (pending >= 0) return coins;
    // Negates without overflow even for the smallest int64_t. A pending -300 gives 299 + 1 = 300,
    // so 1000 coins leave 700; a pending -1200 leaves 0.
    const uint64_t take = uint64_t(-(pending + 1)) + 1;
    return take >= coins ? 0 : coins - take;
}

CoinLock gc_BeginCoinLock(Player& p) {
    CoinLock lock;
    lock.list = ItemDB::LockListOf(p);
    if (lock.list == nullptr || !lock.list->icl_Reserve(1)) {
        // A null list marks the refused lock and makes gc_EndCoinLock do nothing, as no room is
        // held.
        lock.list = nullptr;
        return lock;
    }
    lock.index = lock.list->icl_NextIndex();
    lock.ok = true;
    return lock;
}

bool gc_MarkSent(CoinLock& lock, GameDBSession* link) {
    if (!lock.ok || link == nullptr) return false;
    InventoryLocking::InventoryCellLockList::Pending pending;
    pending.index = lock.index;
    pending.session = link;
    pending.generation = link->Generation();
    lock.list->icl_AddPending(pending);
    return true;
}

bool gc_LockCoins(CoinLock& lock, int64_t delta, bool exchanged) {
    if (!lock.ok) return false;
    // The change is stored as size and sign: -5 gives 4 + 1 = 5 with sign -1, split into low and
    // high 32 bits.
    const uint64_t amount = delta >= 0 ? uint64_t(delta) : uint64_t(-(delta + 1)) + 1;
    return lock.list->icl_StoreGBCoin(lock.index, uint32_t(amount), uint32_t(amount >> 32), delta >= 0 ? 1 : -1,
                                      exchanged ? 1 : 0);
}

// Call it once per lock: list stays set, so a second call would give back room again.
void gc_EndCoinLock(CoinLock& lock, bool sent) {
    if (lock.list == nullptr) return;
    if (sent) lock.list->icl_AdvanceIndex();
    lock.list->icl_Unreserve();
    lock.ok = false;
}

bool gc_ApplyCoinLock(Player& p, uint16_t index, const char* name) { return ItemDB::Apply(p, index, name); }

void gc_FreeCoinLock(Player& p, uint16_t index) { ItemDB::Free(p, index); }

void so_Gamble_ChangeCoin(Player& p) {
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 4);
    const uint64_t coins = gc_GetCoins(p);
    b.bytes(&coins, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_Gamble_ChangeCoin");
}

void so_Gamble_ChangeExchangedCoin(Player& p) {
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 5);
    const uint64_t remaining = gamble_tables::RemainingExchange(p);
    b.bytes(&remaining, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_Gamble_ChangeExchangedCoin");
}

} // namespace gamble_coins
