// Trades at street booths: a visitor buys from a selling booth or sells to a
// buying booth. One database request names both players; each player's
// changes wait in his own lock list under his own index until the answer
// applies both or frees both.
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/BoothManager.h"
#include "item/BoothRequests.h"
#include "item/BoothStall.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/NPCShop.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "world/FieldMapBase.h"
#include "world/ObjectMode.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace booth {

namespace {

using Locks = InventoryLocking::InventoryCellLockList;
// Department number of the booth packets sent here: 26/14 carries a trade's answer code and 26/15
// a lowered wanted count.
constexpr uint32_t kTradeDept = 26;
constexpr uint32_t kTradeModes = kModesMoving;  // 70
// Kept as a square so the distance test needs no root. The handler refuses at this value or above,
// so a visitor exactly 300 away is already too far.
constexpr uint32_t kNearSquare = 300 * 300;
constexpr uint16_t kBusyAnswer = 516;

// Sends 26/14 with one code, and sends nothing when the packet cannot be finished. It returns
// void, so the checks below can answer and leave in one return statement.
void TradeAnswer(Player& p, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, kTradeDept, 14);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}
// Answers under the item command 12/4 instead of 26/14. The trade handler uses it when a lock list
// is missing or busy and when the owner has no booth open.
void AnswerItem(Player& p, uint16_t code) { player::ObjectOps::Of(p).so_SendErrorCode(p, ProtocolCommand{12, 4}.Word(), code); }

ItemBag& TradeInventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory); }
// The smaller of the owner's usable size and the bag's capacity, so a slot below this value is a
// valid index for ib_Cell.
int Usable(Player& p) {
    const ItemBag& inv = TradeInventory(p);
    const int u = inv.ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    return u < inv.ib_Capacity() ? u : inv.ib_Capacity();
}
// Packs an inventory slot into the cell location the lock lists and the split request take.
uint16_t Loc(int slot) { return ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot)); }

// A cell without a kind fails. Otherwise both the belong type of the item ID and the belong word
// of this very record decide, so two items with the same ID can differ.
bool TradePassesBoothTest(const ItemInventoryCell& cell) {
    return cell.iic_Kind != nullptr &&
           g_ItemBelongAttribute.iba_MayTrade(ItemBelongAttribute::iba_ItemBelongType(cell.iic_Item.ir_ItemID),
                                              cell.iic_Kind->iac_GetBelongWord(cell.iic_Item));
}
// The kinds whose attributes carry the flag a buying booth tests: the
// first byte of their end date (the packed date's year byte). 0 is an item
// whose term never started; a running or unlimited term keeps the item
// out of buying booths.
bool FlagByteClear(const ItemInventoryCell& cell) {
    // Only the classes listed here have their end date looked at; everything else passes at once.
    switch (cell.iic_Kind->iac_ItemClass()) {
    case 4: case 5: case 6: case 7: case 8:  // amulet, weapon, armour, shield, boots
    case 9:                                  // furniture
    case 23:                                 // mount
    case 27:                                 // action item
    case 38:                                 // bracelet
        break;
    default:
        return true;
    }
    // The lookup works on a local copy, and the date byte is read before that copy goes out of
    // scope.
    ItemRecord copy = cell.iic_Item;
    const uint8_t* date = cell.iic_Kind->iac_GetEndDate(copy);
    // An item without an end date passes like one whose year byte is 0.
    return date == nullptr || date[0] == 0;
}
// An item that does not stack counts as a lot of 1, so asking for 2 of it fails the callers' lot
// test and asking for 1 takes the whole cell.
uint32_t LotOf(const ItemInventoryCell& c) { return c.iic_Kind->iac_IsLotItem() ? c.iic_GetLot() : 1; }
// Gives 1 for items that do not stack, matching LotOf, so the callers' test for an oversized lot
// cannot trip on them.
uint32_t MaxLotOf(const ItemInventoryCell& c) {
    return c.iic_Kind->iac_IsLotItem() ? ItemAttributeClassContainer::Get().iacc_MaxLot(c.iic_Item.ir_ItemID) : 1;
}

// The money a player may still give: his money less what his pending
// requests take (and more what they add).
uint64_t Spendable(Player& p) {
    const int64_t pending = ItemDB::LocksOf(p).icl_ReservedQuantity().money;
    const uint64_t money = PlayerMoney::sp_GetMoney(p);
    // A net pending gain is not spendable yet, because its request may still fail; only the stored
    // money counts.
    if (pending >= 0) return money;
    const uint64_t take = uint64_t(-pending);
    // With 1000 stored, a pending -300 leaves 700 and a pending -1200 leaves 0 instead of wrapping
    // round.
    return money > take ? money - take : 0;
}
// Money the player may still receive without passing the maximum.
bool MayReceive(Player& p, uint64_t amount) {
    const int64_t pending = ItemDB::LocksOf(p).icl_ReservedQuantity().money;
    const uint64_t money = PlayerMoney::sp_GetMoney(p);
    // Pending payments are not counted as room, since they may still be freed. Only pending gains
    // narrow it.
    const uint64_t added = pending > 0 ? uint64_t(pending) : 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // Written as subtractions from the maximum so that no sum can overflow; the first test keeps
    // the second from going below zero. With 100 of room and 60 pending, 40 more passes and 50
    // fails.
    return added <= kMax - money && amount <= kMax - money - added;
}

// The first unlocked empty usable cell; -1 none.
int FreeCell(Player& p) {
    // An empty cell may already be the target of a trade that waits for the database, so emptiness
    // alone is not enough and the lock is tested too.
    const ItemBag& inv = TradeInventory(p);
    Locks* locks = ItemDB::LockListOf(p);
    for (int s = 0; s < Usable(p); ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) return s;
    return -1;
}
// The first unlocked stack of the item with room for c more; -1 none.
int StackWithRoom(Player& p, uint16_t id, uint32_t c, uint32_t maxLot) {
    const ItemBag& inv = TradeInventory(p);
    Locks* locks = ItemDB::LockListOf(p);
    for (int s = 0; s < Usable(p); ++s) {
        const ItemInventoryCell& cell = inv.ib_Cell(s);
        // Compares the ID first, then skips cells without a kind and items that do not stack, so
        // the lot is read only where there is one.
        if (cell.iic_Item.ir_ItemID != id || cell.iic_Kind == nullptr || !cell.iic_Kind->iac_IsLotItem()) continue;
        if (locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        // The sum is made in 64 bits so it cannot wrap. All units must fit into this one stack:
        // with a maximum of 100 and 60 held, 40 fit and 41 do not, and they are not spread over
        // several stacks.
        if (uint64_t(cell.iic_GetLot()) + c <= maxLot) return s;
    }
    return -1;
}

// A buying booth's lowered wanted counts wait for the database.
struct WantedPending {
    // The buyer's lock index of the request. The database answer brings the same index back, which
    // is how the waiting entry is found again.
    uint16_t ownerIndex;
    uint8_t board;
    uint16_t units;
};
struct BuyPending {
    std::vector<WantedPending> list;
};
// Keyed by the owner's object address, so a list must be erased with ForgetWanted before that
// address can stand for another player. The map is built on first use.
std::unordered_map<const OrvelObjectClass::OrvelObject*, BuyPending>& Wanted() {
    static std::unordered_map<const OrvelObjectClass::OrvelObject*, BuyPending> m;
    return m;
}
// Adds up the units of one entry that were sent but not answered. The entry's own wanted count is
// lowered only by a good answer, so a new trade has to subtract this sum first.
uint32_t WantedInFlight(Player& owner, uint8_t board) {
    uint32_t n = 0;
    auto it = Wanted().find(&owner);
    if (it == Wanted().end()) return 0;
    for (const WantedPending& w : it->second.list)
        if (w.board == board) n += w.units;
    return n;
}

// One request naming two players: each reserves his records and gets his
// index; the request goes once; both lists learn it is in flight, so a cut
// link frees both and cuts both.
class PairRequest {
public:
    // Reserves on both lists or on neither: when the buyer's reservation fails, the seller's is
    // given back. Until both hold, open_ stays false, and then Send refuses and the destructor has
    // nothing to undo.
    PairRequest(Player& seller, Player& buyer, int sellerRecords, int buyerRecords, const char* name)
        : seller_(seller), buyer_(buyer), name_(name) {
        s_ = ItemDB::LockListOf(seller);
        b_ = ItemDB::LockListOf(buyer);
        if (s_ == nullptr || b_ == nullptr) return;
        if (!s_->icl_Reserve(sellerRecords)) return;
        if (!b_->icl_Reserve(buyerRecords)) {
            s_->icl_Unreserve();
            return;
        }
        open_ = true;
    }
    // Gives both reservations back whether or not the request went out, so they last no longer
    // than this object.
    ~PairRequest() {
        if (open_) s_->icl_Unreserve(), b_->icl_Unreserve();
    }
    bool Ok() const { return open_; }
    // Only reads the next index. It stays the same until Done, so the packet head, the pending
    // notes and the stored changes all carry the same number.
    uint16_t SellerIndex() const { return s_->icl_NextIndex(); }
    uint16_t BuyerIndex() const { return b_->icl_NextIndex(); }
    Locks& SellerLocks() { return *s_; }
    Locks& BuyerLocks() { return *b_; }
    ProtocolPacket& Packet() { return packet_; }
    // The head both requests start with.
    PacketBuild Head(uint32_t command, bool selling) {
        // Seller and buyer mean who gives and who gets the item, not who owns the booth; at a
        // buying booth the visitor is the seller. The last byte, 1 for a selling booth, tells the
        // two cases apart.
        player::ObjectOps& ops = player::ObjectOps::Of(seller_);
        const uint32_t sc = ops.sp_GetCharNo(seller_), bc = ops.sp_GetCharNo(buyer_);
        PacketBuild b(packet_, 13, command);
        b.u16(uint16_t(seller_.so_GetHandle())).u32(sc).u16(uint16_t(buyer_.so_GetHandle())).u32(bc).u32(sc).u32(bc);
        b.u16(SellerIndex()).u16(BuyerIndex()).u8(selling ? 1 : 0);
        return b;
    }
    bool Send(int n) {
        // All checks come before either lock list is touched, so a false result leaves no pending
        // note behind. A missing link is also asserted.
        GameDBSession* link = GameDBLinks().sls_GetSession();
        if (!open_ || !LinkHandlers::SetLength(packet_, n, name_) || link == nullptr) {
            if (link == nullptr) g_Assert.ac_AssertFail((std::string(name_) + " : no database link").c_str(), n);
            return false;
        }
        // Both lists get their note before the packet leaves. Each holds that player's own index,
        // the link with its generation, and the 26/14 refusal to give if the request fails.
        for (Locks* l : {s_, b_}) {
            Locks::Pending p;
            p.index = l == s_ ? SellerIndex() : BuyerIndex();
            p.session = link;
            p.generation = link->Generation();
            p.failCommand = ProtocolCommand{kTradeDept, 14}.Word();
            p.failCode = kRefused;
            l->icl_AddPending(p);
        }
        packet_.pp_SendPacket(link);
        sent_ = true;
        return true;
    }
    // After the records are stored: both indices move on.
    void Done() {
        // Does nothing if the request was not sent, so an unused index is handed out again to the
        // next request.
        if (!sent_) return;
        s_->icl_AdvanceIndex();
        b_->icl_AdvanceIndex();
    }

private:
    Player& seller_;
    Player& buyer_;
    const char* name_;
    Locks* s_ = nullptr;
    Locks* b_ = nullptr;
    bool open_ = false;
    bool sent_ = false;
    // The builder that Head returns writes into this buffer, so it must not outlive the request
    // object.
    PacketBuilder<256> packet_;
};

// Splits the amount into its low and high 32 bits: 5,000,000,000 goes in as 705,032,704 and 1.
// Direction 1 is money coming in and -1 money going out.
void StoreMoney(Locks& l, uint16_t index, uint64_t amount, int16_t direction) {
    l.icl_StoreMoney(index, uint32_t(amount), uint32_t(amount >> 32), direction);
}

// Returns a changed copy and leaves the cell as it is. An item that does not stack comes back
// unaltered, whatever lot is asked for.
ItemRecord WithLot(const ItemInventoryCell& c, uint32_t lot) {
    ItemRecord r = c.iic_Item;
    if (c.iic_Kind->iac_IsLotItem()) c.iic_Kind->iac_SetLot(r, lot);
    return r;
}

// The three request forms. sellerSlot is the seller's stack, c the units
// and price the total; target the buyer's cell. False when nothing went.
struct Deal {
    // Giver and taker of the item. For a buying booth the visitor stands here and the owner is the
    // buyer.
    Player& seller;
    Player& buyer;
    int sellerSlot;
    uint32_t units;
    uint64_t price;
    bool selling;
    // Stays -1 until the trade has picked a stack to merge into or an empty cell; the request
    // forms below expect a valid slot.
    int target;
};

// Sends the pair's request, then stores both sides under their locks: the
// seller's cell emptied (whole) or keeping rest, the buyer's target cell
// holding bought, the money moving both ways.
bool SendAndStore(PairRequest& r, int length, const Deal& d, bool whole, const ItemRecord& rest,
                  const ItemRecord& bought) {
    // Both indices are copied before sending, because the changes must be stored under the numbers
    // in the packet. If sending fails, nothing is stored and the caller answers the visitor.
    const uint16_t si = r.SellerIndex(), bi = r.BuyerIndex();
    if (!r.Send(length)) return false;
    StoreMoney(r.SellerLocks(), si, d.price, 1);
    if (whole)
        r.SellerLocks().icl_ClearItem(si, Loc(d.sellerSlot), Loc(d.sellerSlot), Loc(d.sellerSlot));
    else
        r.SellerLocks().icl_StoreItem(si, Loc(d.sellerSlot), rest, Loc(d.sellerSlot), Loc(d.sellerSlot));
    StoreMoney(r.BuyerLocks(), bi, d.price, -1);
    r.BuyerLocks().icl_StoreItem(bi, Loc(d.target), bought, Loc(d.target), Loc(d.target));
    r.Done();
    return true;
}

// 13/83: the whole stack into the buyer's empty cell.
bool RequestWhole(const Deal& d) {
    const ItemInventoryCell& cell = TradeInventory(d.seller).ib_Cell(d.sellerSlot);
    PairRequest r(d.seller, d.buyer, 2, 2, d.selling ? "StreetBoothSell::sbs_SellAll" : "StreetBoothBuy::sbb_BuyAll");
    if (!r.Ok()) return false;
    // New balances for the database. The callers have already checked Spendable and MayReceive, so
    // the sum cannot pass the maximum and the subtraction cannot go below zero.
    const uint64_t sellerMoney = PlayerMoney::sp_GetMoney(d.seller) + d.price;
    const uint64_t buyerMoney = PlayerMoney::sp_GetMoney(d.buyer) - d.price;
    PacketBuild b = r.Head(83, d.selling);
    b.bytes(&cell.iic_Item.ir_RegNo, 8).u16(cell.iic_Item.ir_ItemID).u8(uint8_t(d.target)).u32(LotOf(cell)).u32(0);
    b.bytes(&d.price, 8).bytes(&sellerMoney, 8).bytes(&buyerMoney, 8);
    const ItemRecord item = cell.iic_Item;
    // The record moves unchanged and keeps its registration number. The remainder argument is not
    // read when the whole stack goes, so the same record fills both places.
    return SendAndStore(r, b.pb_Length(), d, true, item, item);
}

// 13/84: the units merge into the buyer's stack.
bool RequestMerge(const Deal& d) {
    const ItemInventoryCell& cell = TradeInventory(d.seller).ib_Cell(d.sellerSlot);
    const ItemInventoryCell& stack = TradeInventory(d.buyer).ib_Cell(d.target);
    // A last guard: merging into a different item would turn the seller's units into that item.
    if (stack.iic_Item.ir_ItemID != cell.iic_Item.ir_ItemID) {
        g_Assert.ac_AssertFail("StreetBoothSell::sbs_SellMerge : Merge to other item", 0);
        return false;
    }
    const uint32_t lot = LotOf(cell);
    // The callers refuse more units than the stack holds, so this is true only when they are
    // equal. Of 30 units, selling 10 leaves a rest of 20, while selling 30 empties the cell.
    const bool whole = lot <= d.units;
    const ItemRecord rest = WithLot(cell, whole ? 0 : lot - d.units);
    // Stays within the maximum lot because the target came from StackWithRoom, which tested this
    // same sum.
    const ItemRecord merged = WithLot(stack, stack.iic_GetLot() + d.units);
    PairRequest r(d.seller, d.buyer, 2, 2, d.selling ? "StreetBoothSell::sbs_SellMerge" : "StreetBoothBuy::sbb_BuyMerge");
    if (!r.Ok()) return false;
    const uint64_t sellerMoney = PlayerMoney::sp_GetMoney(d.seller) + d.price;
    const uint64_t buyerMoney = PlayerMoney::sp_GetMoney(d.buyer) - d.price;
    PacketBuild b = r.Head(84, d.selling);
    b.u16(cell.iic_Item.ir_ItemID).bytes(&cell.iic_Item.ir_RegNo, 8).bytes(&stack.iic_Item.ir_RegNo, 8);
    b.u16(uint16_t(d.units)).bytes(&d.price, 8).u8(whole ? 1 : 0).u16(uint16_t(whole ? 0 : lot - d.units));
    b.u16(uint16_t(stack.iic_GetLot() + d.units)).bytes(&sellerMoney, 8).bytes(&buyerMoney, 8);
    return SendAndStore(r, b.pb_Length(), d, whole, rest, merged);
}

// 13/85: part of the stack into the buyer's empty cell as a new item.
bool RequestSplit(const Deal& d) {
    const ItemInventoryCell& cell = TradeInventory(d.seller).ib_Cell(d.sellerSlot);
    const uint32_t lot = LotOf(cell);
    const bool whole = lot <= d.units;
    const ItemRecord rest = WithLot(cell, whole ? 0 : lot - d.units);
    // The new item starts as a copy of the seller's record, so its other attributes carry over,
    // and gets its own registration number below. Selling 10 of 30 leaves the old number on 20 and
    // puts a new one on 10.
    ItemRecord fresh = WithLot(cell, d.units);
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(fresh, fresh.ir_ItemID, ItemCreation::Split, uint32_t(own.zone), uint32_t(own.world));
    PairRequest r(d.seller, d.buyer, 2, 2,
                  d.selling ? "StreetBoothSell::sbs_SellSplitCreate" : "StreetBoothBuy::sbb_BuySplitCreate");
    if (!r.Ok()) return false;
    const uint64_t sellerMoney = PlayerMoney::sp_GetMoney(d.seller) + d.price;
    const uint64_t buyerMoney = PlayerMoney::sp_GetMoney(d.buyer) - d.price;
    // The request also carries the buyer's map and position, because this form creates an item and
    // he is the one who receives it.
    uint8_t map[12];
    uint32_t x = 0, y = 0;
    NPCShop::PlaceOf(d.buyer, map, &x, &y);
    PacketBuild b = r.Head(85, d.selling);
    b.u16(cell.iic_Item.ir_ItemID).bytes(&cell.iic_Item.ir_RegNo, 8).u32(player::ObjectOps::Of(d.buyer).sp_GetCharNo(d.buyer));
    b.bytes(map, 12).u32(x).u32(y).u16(Loc(d.target)).bytes(&fresh.ir_RegNo, 8).u16(fresh.ir_ItemID).u16(0);
    b.u16(uint16_t(d.units)).bytes(&d.price, 8).u16(uint16_t(whole ? 0 : lot - d.units)).u16(uint16_t(d.units));
    b.bytes(&sellerMoney, 8).bytes(&buyerMoney, 8);
    return SendAndStore(r, b.pb_Length(), d, whole, rest, fresh);
}

} // namespace

// Drops the counts still waiting for this owner. An answer that arrives later finds no entry here
// and leaves the wanted counts alone.
void ForgetWanted(const Player& owner) { Wanted().erase(&owner); }

// ---- the selling booth: the owner sells, the visitor buys ----

void StreetBoothSell::sb_Trade(Player& ownerPlayer, Player& visitor, uint8_t b, uint16_t c) {
    // Tested against both limits: the booth size says which entries the owner may use now, the
    // array size what can be indexed at all.
    if (b >= BoothSizeOf(ownerPlayer) || b >= kEntries) return TradeAnswer(visitor, kRefused);
    Entry& e = entries[b];
    if (!e.holds) return TradeAnswer(visitor, kNothingThere);
    Locks* sellerLocks = ItemDB::LockListOf(ownerPlayer);
    // The booth's own index is passed along because the offered cells are locked under it; a lock
    // held by something else answers kLocked.
    if (sellerLocks->icl_IsLocked(ItemBoxType::Inventory, e.slot, lockIndex)) return TradeAnswer(visitor, kLocked);
    if (e.slot >= Usable(ownerPlayer)) {
        g_Assert.ac_AssertFail("StreetBooth::sbs_Sell : Invalid invenslot", e.slot, b);
        // The stale offer is wiped, so the next visitor who picks it is told that nothing is
        // there.
        e = Entry{};
        return TradeAnswer(visitor, kRefused);
    }
    const ItemInventoryCell& cell = TradeInventory(ownerPlayer).ib_Cell(e.slot);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) {
        g_Assert.ac_AssertFail("StreetBooth::sbs_Sell : Invalid Item", e.slot);
        e = Entry{};
        return TradeAnswer(visitor, kNothingThere);
    }
    const uint32_t lot = LotOf(cell);
    if (lot < c) return TradeAnswer(visitor, kStackShort);
    uint64_t price = 0;
    // The entry's price is for one unit: 500 each for 3 units makes 1500. A product that overflows
    // and a visitor who cannot pay get the same answer.
    if (!NPCShop::CheckedProduct(e.price, c, std::numeric_limits<uint64_t>::max(), &price) || Spendable(visitor) < price)
        return TradeAnswer(visitor, kNotForBooth);
    if (!MayReceive(ownerPlayer, price)) return TradeAnswer(visitor, kRefused);
    if (!TradePassesBoothTest(cell)) return TradeAnswer(visitor, kRefused);
    const uint32_t maxLot = MaxLotOf(cell);
    if (lot > maxLot) {
        g_Assert.ac_AssertFail("StreetBooth::sbs_Sell : Too many lot", int(lot));
        return TradeAnswer(visitor, kRefused);
    }
    Deal d{ownerPlayer, visitor, e.slot, c, price, true, -1};
    bool sent = false;
    // Merging into a stack the visitor already has comes first, so a full bag can still take the
    // goods. With no fitting stack the target is -1 and the other branch replaces it with an empty
    // cell.
    if (cell.iic_Kind->iac_IsLotItem() && (d.target = StackWithRoom(visitor, cell.iic_Item.ir_ItemID, c, maxLot)) >= 0) {
        sent = RequestMerge(d);
    } else {
        d.target = FreeCell(visitor);
        if (d.target < 0) return TradeAnswer(visitor, kNoFreeCell);
        sent = c < lot ? RequestSplit(d) : RequestWhole(d);
    }
    // A request that was sent gets no answer here; the result comes with the database's 13/86.
    if (!sent) TradeAnswer(visitor, kRefused);
}

// ---- the buying booth: the visitor sells, the owner buys ----

void StreetBoothBuy::sb_Trade(Player& ownerPlayer, Player& visitor, uint8_t s, uint16_t c) {
    // Here the number is a slot in the visitor's own bag, not a booth entry. The booth entry is
    // looked up later from the item found in that slot.
    if (s >= Usable(visitor)) return TradeAnswer(visitor, kRefused);
    Locks* visitorLocks = ItemDB::LockListOf(visitor);
    // No index is exempted here, unlike at the selling booth, because the visitor's goods are not
    // held by this booth.
    if (visitorLocks->icl_IsLocked(ItemBoxType::Inventory, s)) return TradeAnswer(visitor, kLocked);
    const ItemInventoryCell& cell = TradeInventory(visitor).ib_Cell(s);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr || !FlagByteClear(cell))
        return TradeAnswer(visitor, kRefused);
    const uint32_t lot = LotOf(cell);
    if (lot < c) return TradeAnswer(visitor, kOverCount);
    if (!TradePassesBoothTest(cell)) return TradeAnswer(visitor, kRefused);
    const uint32_t maxLot = MaxLotOf(cell);
    if (lot > maxLot) {
        g_Assert.ac_AssertFail("StreetBooth::sbs_Buy : Too many lot", int(lot));
        return TradeAnswer(visitor, kRefused);
    }
    const int size = BoothSizeOf(ownerPlayer);
    if (size < 1) return TradeAnswer(visitor, kRefused);
    // The entry that wants the most of the item (the first on ties), less
    // what trades still waiting for the database take.
    int best = -1;
    uint32_t most = 0;
    for (int i = 0; i < size && i < kEntries; ++i) {
        if (entries[i].itemID != cell.iic_Item.ir_ItemID) continue;
        const uint32_t inFlight = WantedInFlight(ownerPlayer, uint8_t(i));
        const uint32_t w = entries[i].wanted > inFlight ? entries[i].wanted - inFlight : 0;
        // The strict comparison from 0 keeps the first entry on ties and skips those with nothing
        // left to want. If entry 0 wants 50 with 30 in flight and entry 3 wants 25, entry 3 wins
        // with 25, and 26 units are then too many.
        if (w > most) most = w, best = i;
    }
    if (best < 0) return TradeAnswer(visitor, kRefused);
    if (c > most) return TradeAnswer(visitor, kOverCount);
    uint64_t price = 0;
    if (!NPCShop::CheckedProduct(entries[best].price, c, std::numeric_limits<uint64_t>::max(), &price) ||
        Spendable(ownerPlayer) < price)
        return TradeAnswer(visitor, kOwnerCannotPay);
    if (!MayReceive(visitor, price)) return TradeAnswer(visitor, kRefused);
    // The roles turn round: the visitor gives the item and the owner pays.
    Deal d{visitor, ownerPlayer, s, c, price, false, -1};
    const bool stacks = cell.iic_Kind->iac_IsLotItem();
    const int stack = stacks ? StackWithRoom(ownerPlayer, cell.iic_Item.ir_ItemID, c, maxLot) : -1;
    d.target = stack >= 0 ? stack : FreeCell(ownerPlayer);
    if (d.target < 0) return TradeAnswer(visitor, kNoFreeCell);
    // Read before the request goes, because a sent request moves the owner's index on and the
    // answer will name this one.
    const uint16_t ownerIndex = ItemDB::LockListOf(ownerPlayer)->icl_NextIndex();
    bool sent = false;
    if (stack >= 0)
        sent = RequestMerge(d);
    else
        sent = c == lot ? RequestWhole(d) : RequestSplit(d);
    if (!sent) return TradeAnswer(visitor, kRefused);
    // Noted only once the request is out, so a refused trade does not hold back any of the wanted
    // count.
    Wanted()[&ownerPlayer].list.push_back(WantedPending{ownerIndex, uint8_t(best), c});
}

// ---- 26/13 ----

void sp_NC_BOOTH_ITEMTRADE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_ITEMTRADE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 7)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint8_t index = PacketField<uint8_t>(packet, 4);
    const uint16_t units = PacketField<uint16_t>(packet, 5);
    // The visitor's own state is checked before the client's handle is looked up.
    if (!ModeIn(p.so_GetMode(), kTradeModes)) return TradeAnswer(p, kModeRefused);
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    // The handle comes from the client and may name anything. It must be another player in booth
    // mode on the same field map; the object type test is also what makes the cast below valid.
    if (o == nullptr || o == &p || o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() != kModeBooth ||
        o->so_GetFieldMap() != p.so_GetFieldMap())
        return TradeAnswer(p, kModeRefused);
    Player& owner = static_cast<Player&>(*o);
    Locks* mine = ItemDB::LockListOf(p);
    Locks* theirs = ItemDB::LockListOf(owner);
    // Both lists must exist and be idle, since the trade stores changes on both sides. The booth
    // code that follows uses the lists without testing for null.
    if (mine == nullptr || theirs == nullptr || mine->icl_IsBusy() || theirs->icl_IsBusy())
        return AnswerItem(p, kBusyAnswer);
    StreetBooth& booth = BoothsOf(owner).Current();
    if (booth.sb_IsBase()) return AnswerItem(p, kInterior);
    if (p.so_DistanceSquare(&owner) >= kNearSquare) return TradeAnswer(p, kTooFar);
    // Nothing traded for nothing: 0 units would move a stack for no price.
    if (units == 0) return TradeAnswer(p, kRefused);
    // What the index means depends on the booth that is open: an entry of a selling booth, or a
    // slot of the visitor's bag for a buying booth.
    booth.sb_Trade(owner, p, index, units);
}

// ---- 13/86 ----

void gds_NC_ITEMDB_BOOTHTRADE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 34)) return;
    const uint16_t sellerHandle = PacketField<uint16_t>(packet, 2), buyerHandle = PacketField<uint16_t>(packet, 8);
    // Each side is looked up by handle and character number and may be null. The two are then
    // settled separately, so one player's absence does not stop the other's part.
    Player* seller = ItemDB::AnswerPlayer(sellerHandle, PacketField<uint32_t>(packet, 4));
    Player* buyer = ItemDB::AnswerPlayer(buyerHandle, PacketField<uint32_t>(packet, 10));
    const uint16_t sellerIndex = PacketField<uint16_t>(packet, 14), buyerIndex = PacketField<uint16_t>(packet, 16);
    const uint32_t kind = PacketField<uint32_t>(packet, 18);
    const uint64_t regNo = PacketField<uint64_t>(packet, 22);
    const uint16_t units = PacketField<uint16_t>(packet, 30);
    const uint16_t code = PacketField<uint16_t>(packet, 32);
    // The buying booth's wanted count waiting on this answer.
    std::optional<WantedPending> wanted;
    // The waiting units are taken out before the code is looked at, so a failed trade makes them
    // available again without touching the entry's wanted count.
    if (buyer != nullptr) {
        auto it = Wanted().find(buyer);
        if (it != Wanted().end()) {
            auto& list = it->second.list;
            for (auto w = list.begin(); w != list.end(); ++w)
                if (w->ownerIndex == buyerIndex) {
                    wanted = *w;
                    list.erase(w);
                    // Erasing makes the iterator invalid, so the loop has to end here. The values
                    // were copied out first.
                    break;
                }
        }
    }
    // On failure the changes held under each player's index are freed instead of applied.
    if (code != kDone) {
        if (seller != nullptr) ItemDB::Free(*seller, sellerIndex);
        if (buyer != nullptr) {
            ItemDB::Free(*buyer, buyerIndex);
            TradeAnswer(*buyer, code);
        }
        return;
    }
    if (seller != nullptr) ItemDB::Apply(*seller, sellerIndex, "GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK : Seller");
    if (buyer != nullptr) ItemDB::Apply(*buyer, buyerIndex, "GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK : Buyer");
    if (buyer != nullptr && wanted) {
        PlayerBooths& booths = BoothsOf(*buyer);
        StreetBoothBuy::Entry& e = booths.buy.entries[wanted->board];
        // Stops at 0 if the entry now wants less than was traded: 10 wanted less 4 units leaves 6,
        // while 3 less 4 leaves 0.
        e.wanted = e.wanted > wanted->units ? uint16_t(e.wanted - wanted->units) : 0;
        // The new count goes to the owner only while his buying booth is the open one; the entry
        // itself is lowered either way.
        if (booths.current == &booths.buy) {
            PacketBuilder<16> out;
            PacketBuild b(out, kTradeDept, 15);
            b.u8(wanted->board).u16(e.wanted);
            if (b.pb_Finish()) buyer->so_SendProtocol(out);
        }
    }
    // Only kinds 4 to 6 touch the field's search list. The items and money are already settled by
    // now, so leaving early from here on affects just that list.
    if (kind < 4 || kind > 6) return;
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(sellerHandle);
    if (o == nullptr) return g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK 오너를 찾을 수 없습니다.", sellerHandle);
    if (o->so_GetFieldMap() == nullptr)
        return g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK 캐릭터가 있는 필드를 찾을 수 없습니다.", sellerHandle);
    // Each field map has its own search list, which is why the seller's object and map are needed
    // even after the trade is applied.
    BoothManager& index = BoothManagerOf(*o->so_GetFieldMap());
    // A store that is no longer open has no listing to correct, so this is not an error.
    if (!index.CheckStoreIsOpening(sellerHandle)) return;
    // Kind 4 takes the item off the list by its registration number; kinds 5 and 6 keep it and
    // pass on the units from the answer.
    if (kind == 4) {
        if (!index.RemoveItem(sellerHandle, regNo))
            g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK 아이템이 팔렸는데도 검색가능 목록에서 지워지지 않습니다.", sellerHandle);
    } else if (!index.UpdateItem(sellerHandle, regNo, units)) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_BOOTHTRADE_ACK 아이템이 일부 팔렸는데도 검색가능 목록에서 제대로 갱신되지 않습니다.", sellerHandle);
    }
}

} // namespace booth
