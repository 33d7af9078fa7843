/*
 * Runs a trade between two players from proposal to database answer. Each player has a TradeState
 * naming the other side by handle and character number: first as partner or proposer, then, once
 * accepted, on a board of offered inventory slots and money. Offered cells are locked under the
 * trade's own lock index, and a change to one board unlocks the other. When both boards are locked
 * and both players have decided, SendTrade sends one request and stores what each cell and purse
 * will become; the database's answer applies or frees those records and closes the menu.
 */
#include "item/PlayerTrade.h"

#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemGroupClassifier.h"
#include "item/ItemReleaser.h"
#include "item/PlayerMoney.h"
#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/NPCRole.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace PlayerTrade {

// ---- the board ----

void TradeBoard::tb_Clear() {
    // Empties the offer only. The partner, locked and decided fields stay, so callers that end or
    // begin a trade reset those themselves.
    for (uint8_t& s : slots) s = kEmpty;
    money = 0;
}

// Takes the first hole, so other positions never shift: with 0 and 2 filled the new slot goes to
// 1. Answers -1 on a full board.
int TradeBoard::tb_OnBoard(uint8_t slot) {
    for (int i = 0; i < kPositions; ++i) {
        if (slots[i] != kEmpty) continue;
        slots[i] = slot;
        return i;
    }
    return -1;
}

bool TradeBoard::tb_OffBoard(int position) {
    // The position comes from the client, so the range is tested before the slot is read.
    if (position < 0 || position >= kPositions || slots[position] == kEmpty) {
        g_Assert.ac_AssertFail("TradeBoard::tb_OffBoard : Down empty", position);
        return false;
    }
    slots[position] = kEmpty;
    return true;
}

uint8_t TradeBoard::tb_Get(int position) const {
    return position >= 0 && position < kPositions ? slots[position] : kEmpty;
}

// A walk hands back the position it was given and ends at -1; holes are skipped.
int TradeBoard::tb_Next(int position) const {
    for (int i = position + 1; i < kPositions; ++i)
        if (slots[i] != kEmpty) return i;
    return -1;
}

int TradeBoard::tb_Count() const {
    int n = 0;
    for (uint8_t s : slots) n += s != kEmpty;
    return n;
}

namespace {

// A mask with one bit per mode: 70 is 64 + 4 + 2, so modes 1, 2 and 6.
constexpr uint32_t kProposeModes = 70;  // normal, fight, riding
constexpr uint32_t kTradeModes = 126;   // modes 1 to 6
// Compared with a squared distance, so no root is needed.
constexpr uint32_t kNearSquared = 1000000;
constexpr uint32_t kProposalTicks = 600;
constexpr uint8_t kInv = ItemBoxType::Inventory;

// The & 31 keeps the shift within the mask's width. For mask 70, mode 2 gives 17, whose low bit is
// set; mode 3 gives 8, whose low bit is not.
bool ModeIn(const Object& o, uint32_t mask) { return ((mask >> (o.so_GetMode() & 31)) & 1u) != 0; }

uint16_t HandleOf(const Object& o) { return uint16_t(o.so_GetHandle()); }
uint32_t CharNoOf(const Object& o) { return player::ObjectOps::Of(o).sp_GetCharNo(o); }

void Send(Object& to, uint32_t command, const void* body = nullptr, int n = 0) {
    PacketBuilder<256> packet;
    PacketBuild b(packet, DEPT_TRADE, command);
    if (n > 0) b.bytes(body, n);
    // A packet the builder cannot finish is dropped, and callers are not told.
    if (b.pb_Finish()) to.so_SendProtocol(packet);
}
void SendU16(Object& to, uint32_t command, uint16_t v) { Send(to, command, &v, 2); }
void SendCode(Object& to, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(to).so_SendErrorCode(to, ProtocolCommand{DEPT_TRADE, command}.Word(), code);
}
void Log(const char* handler, const char* what, int value = 0) {
    g_Assert.ac_AssertFail((std::string(handler) + what).c_str(), value);
}

// Same map, same dimension and within 1000 units.
bool Near(const Object& a, const Object& b) {
    // The null test matters because two players without a map would otherwise compare as being on
    // the same one.
    return a.so_GetFieldMap() != nullptr && a.so_GetFieldMap() == b.so_GetFieldMap() && a.so_IsSameDimension(&b) &&
           a.so_DistanceSquare(&b) <= kNearSquared;
}

bool MapAllowsTrade(const Object& o) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(o.so_GetFieldMap());
    // A map without a field row counts as one that forbids trading.
    return map != nullptr && map->fm_GetFieldRow() != nullptr && map->fm_GetFieldRow()[FieldListRow::kTrade] != 0;
}

bool NoServerMenu(Object& o) { return mob::ObjectOps::Of(o).sma_IsEmpty(o); }

bool CanOpenTradeMenu(Object& o) {
    MobPlayerState* s = MobPlayerState::Of(o);
    return s != nullptr && s->menus.dmc_CanMenuOpen(kMenuTrade);
}

bool RecordClear(const TradeState& s) {
    // Both roles are tested: a player who has asked someone and a player who has been asked are
    // equally taken.
    return s.partnerHandle == kNoHandle && s.partnerCharNo == kNoCharNo && s.proposerHandle == kNoHandle &&
           s.proposerCharNo == kNoCharNo;
}

Player* ByHandle(uint16_t handle, uint32_t charNo) {
    if (handle == kNoHandle) return nullptr;
    return LinkHandlers::SameCharacter(handle, charNo);
}

// Answers the inventory and how many of its cells may be used. The count is capped at the capacity
// so that a loop up to it can index cells; on null it is left as it was.
const ItemBag* InventoryOf(Object& o, int* usable) {
    PlayerItems& items = PlayerItems::OfPlayer(o);
    const ItemBag* inv = items.inventory.ci_Box(kInv);
    if (inv == nullptr) return nullptr;
    *usable = inv->ib_UsableSize(&items.owner);
    if (*usable > inv->ib_Capacity()) *usable = inv->ib_Capacity();
    return inv;
}

// The cell must have an attribute class; callers test that first. An item that does not stack
// counts as 1.
uint32_t LotOf(const ItemInventoryCell& cell) {
    return cell.iic_Kind->iac_IsLotItem() ? cell.iic_Kind->iac_GetLot(cell.iic_Item) : 1;
}

// The belonging and the charge in use (2129), then the row and the lot.
uint16_t TradeRefusal(const ItemInventoryCell& cell, uint16_t rowCode) {
    const uint16_t id = cell.iic_Item.ir_ItemID;
    // The caller chooses rowCode: putting an item on the board passes kLocked, the final check
    // passes kNotTradeable. A result of 0 means the item may be traded.
    if (cell.iic_Kind == nullptr) return rowCode;
    const ItemAttributeClass& kind = *cell.iic_Kind;
    if (!g_ItemBelongAttribute.iba_MayTrade(ItemBelongAttribute::iba_ItemBelongType(id),
                                            kind.iac_GetBelongWord(cell.iic_Item)) ||
        ItemGroupClassifier::igc_ChargedDuringUse(kind, cell))
        return kNotTradeable;
    if (g_ItemDataBox[id] == nullptr || LotOf(cell) > ItemAttributeClassContainer::Get().iacc_MaxLot(id))
        return rowCode;
    return 0;
}

// The board's locks are the trade's own: freeing one cell's lock frees the
// trade's index and locks the cells still on the board again, so a lock of
// another request on the same cell is never touched.
void RelockBoard(Object& o, TradeState& s) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(o);
    if (locks == nullptr || !s.hasLockIndex) return;
    locks->icl_Free(&o, s.lockIndex);
    for (int i = s.board.tb_Home(); i != -1; i = s.board.tb_Next(i))
        locks->icl_OnlyLock(s.lockIndex, kInv, s.board.tb_Get(i));
}

// so_tradepropose_timecheck: false with a board partner; an ended window
// closes the menu and starts a new one.
bool so_tradepropose_timecheck(Object& o, TradeState& s) {
    if (s.board.partnerHandle != kNoHandle) return false;
    const uint32_t now = ServerTick::Now();
    // The signed difference survives the tick counter wrapping: with now = 5 and an end of
    // 0xFFFFFFFB it is 10, so the window has ended. While the window still runs, nothing is closed
    // and the answer is true as well.
    if (int32_t(now - s.proposalEnd) >= 0) {
        so_CloseTradeMenu(o);
        // Set after the close, because so_CloseTradeMenu zeroes proposalEnd.
        s.proposalEnd = now + kProposalTicks;
    }
    return true;
}

// The partner's board, when locked, is unlocked: he must see the change.
void UnlockPartner(Object& self, Player& partner) {
    TradeState* ps = StateOf(partner);
    if (ps == nullptr || !ps->board.locked) return;
    ps->board.locked = 0;
    // A decision stands only on a locked board, so it goes with the lock and the partner has to
    // lock and decide again.
    ps->board.decided = 0;
    Send(partner, 29);
    Send(self, 30);
}

// The checks every board change makes first; the partner when they pass.
Player* BoardChangeAllowed(Player& p, TradeState& s, const char* handler, uint32_t answer) {
    // A null result means the player has already been answered or the trade broken, so handlers
    // simply return. The player's own board must be unlocked here, and UnlockPartner later opens
    // the other one.
    Player* partner = BoardPartner(p);
    if (partner == nullptr) {
        Log(handler, " : Not activ");
        SendCode(p, answer, kNotActive);
        return nullptr;
    }
    if (!Near(p, *partner)) {
        sp_tradebreak(p);
        return nullptr;
    }
    if (s.board.locked) {
        Log(handler, " : Locked");
        SendCode(p, answer, kLocked);
        return nullptr;
    }
    return partner;
}

// ---- the decision ----

struct Side {
    Player* p = nullptr;
    TradeState* s = nullptr;
    InventoryLocking::InventoryCellLockList* locks = nullptr;
    const ItemBag* inv = nullptr;
    std::vector<uint8_t> items;      // the board's slots, by position
    std::vector<uint8_t> freeCells;  // empty, unlocked, within the usable size
    // Next unused entry of freeCells, so two incoming items never get the same cell.
    size_t nextFree = 0;
    // Lock records this side needs: one per pair, plus one if money moves.
    int records = 0;
    // The index under which this side's records are stored and which the packet carries.
    uint16_t index = 0;
};

// One row of the exchange. A side that gives an item receives in the same cell; a side that gives
// none has slot -1 and receives in a free cell.
struct Pair {
    int aSlot = -1, bSlot = -1;  // the item leaving each side (-1 none)
    uint8_t aCell = 0, bCell = 0;  // each side's cell written in the request
};

bool Prepare(Side& side) {
    side.locks = ItemDB::LockListOf(*side.p);
    int usable = 0;
    side.inv = InventoryOf(*side.p, &usable);
    if (side.locks == nullptr || side.inv == nullptr) return false;
    for (int i = side.s->board.tb_Home(); i != -1; i = side.s->board.tb_Next(i)) side.items.push_back(side.s->board.tb_Get(i));
    for (int slot = 0; slot < usable; ++slot)
        if (side.inv->ib_Cell(slot).iic_Item.ir_IsEmpty() && !side.locks->icl_IsLocked(kInv, uint16_t(slot)))
            side.freeCells.push_back(uint8_t(slot));
    return true;
}

// tb_FillTradeBuffer's walk: each pair, or the first failure's code.
uint16_t PlanPairs(Side& a, Side& b, std::vector<Pair>* pairs) {
    auto check = [](const Side& s, uint8_t slot) -> uint16_t {
        // The items are checked again even though they passed when they were put on the board; an
        // empty cell here is logged.
        const ItemInventoryCell& cell = s.inv->ib_Cell(slot);
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) {
            g_Assert.ac_AssertFail("TradeBoard::tb_FillTradeBuffer : Trade empty", slot);
            return kEmptyCell;
        }
        return TradeRefusal(cell, kNotTradeable);
    };
    // Items are paired by order, not by board position. If a offers three and b one, the first
    // pair swaps in place and the other two go into free cells of b, so b needs two free cells and
    // a none.
    const size_t count = a.items.size() > b.items.size() ? a.items.size() : b.items.size();
    for (size_t i = 0; i < count; ++i) {
        Pair pair;
        if (i < a.items.size()) {
            if (uint16_t c = check(a, a.items[i])) return c;
            pair.aSlot = pair.aCell = a.items[i];
        }
        if (i < b.items.size()) {
            if (uint16_t c = check(b, b.items[i])) return c;
            pair.bSlot = pair.bCell = b.items[i];
        }
        // At least one side has an item in each row, so only one of the two can need a free cell.
        if (pair.bSlot < 0) {
            if (b.nextFree >= b.freeCells.size()) return kNoFreeCell;
            pair.bCell = b.freeCells[b.nextFree++];
        } else if (pair.aSlot < 0) {
            if (a.nextFree >= a.freeCells.size()) return kNoFreeCell;
            pair.aCell = a.freeCells[a.nextFree++];
        }
        pairs->push_back(pair);
    }
    return 0;
}

// What the player's pending requests will take and add.
void PendingMoney(InventoryLocking::InventoryCellLockList& locks, uint64_t* takes, uint64_t* adds) {
    *takes = *adds = 0;
    for (int i = 0; i < InventoryLocking::InventoryCellLockList::kCapacity; ++i) {
        const InventoryLocking::InventoryCellLockList::Slot& slot = locks.icl_Slot(i);
        // Unused slots and records without a releaser reserve nothing.
        if (!slot.used || slot.cell.releaser == nullptr) continue;
        InventoryLocking::ReservedQuantity q;
        slot.cell.releaser->icr_Reserv(q, slot.cell);
        // A negative reservation is money that will leave, a positive one money that will arrive;
        // the two are summed separately because the payer's check needs the first and the
        // receiver's the second.
        if (q.money < 0) *takes += uint64_t(-q.money);
        else *adds += uint64_t(q.money);
    }
}

void WriteItem(PacketBuild& b, const ItemInventoryCell* cell, uint8_t slot) {
    // A missing item is written in the same 13 bytes as a real one: 8 for the registration number,
    // 2 for the id, 2 for the lot and 1 for the cell. That keeps the pairs at a fixed size.
    if (cell == nullptr) {
        b.bytes(&ItemRecord::kNoRegNo, 8).u16(0xFFFF).u16(0);
    } else {
        const uint32_t lot = LotOf(*cell);
        // The lot field is 16 bits wide, so a larger stack is written as 65535 rather than cut to
        // its low bits.
        b.bytes(&cell->iic_Item.ir_RegNo, 8).u16(cell->iic_Item.ir_ItemID).u16(uint16_t(lot > 0xFFFF ? 0xFFFF : lot));
    }
    b.u8(slot);
}

void FailBoth(Player& a, Player& b, uint16_t code) {
    SendCode(a, 35, code);
    SendCode(b, 35, code);
    // Closing frees the board's locks on both sides, so the players start over with a new
    // proposal.
    so_CloseTradeMenu(a);
    so_CloseTradeMenu(b);
}

// Both decided: one request with both players' changes (this player first).
void SendTrade(Player& first, TradeState& fs, Player& second, TradeState& ss) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_DECIDE_REQ";
    Send(first, 36);
    Send(second, 36);
    Side a, b;
    a.p = &first, a.s = &fs, b.p = &second, b.s = &ss;
    // From here on a failure ends in FailBoth, which answers both players and closes both menus.
    if (!Prepare(a) || !Prepare(b)) return FailBoth(first, second, kNotActive);
    std::vector<Pair> pairs;
    if (uint16_t code = PlanPairs(a, b, &pairs)) return FailBoth(first, second, code);

    // The money: only the difference moves. Checked again now against what
    // the payer's pending requests already take, and never past the
    // receiver's field.
    const uint64_t m1 = fs.board.money, m2 = ss.board.money;
    // No payer means equal offers, and then receiver is not used. With 500 against 200, the first
    // player pays 300 and the second pays nothing.
    Side* payer = m1 > m2 ? &a : m2 > m1 ? &b : nullptr;
    Side* receiver = payer == &a ? &b : &a;
    const uint64_t d = m1 > m2 ? m1 - m2 : m2 - m1;
    uint64_t payerAfter = 0, receiverAfter = 0;
    if (payer != nullptr) {
        uint64_t takes = 0, adds = 0;
        const uint64_t have = PlayerMoney::sp_GetMoney(*payer->p);
        PendingMoney(*payer->locks, &takes, &adds);
        // With 1000 in the purse and 800 already promised to other requests the room is 200, so a
        // difference of 300 fails.
        const uint64_t room = have > takes ? have - takes : 0;
        const uint64_t other = PlayerMoney::sp_GetMoney(*receiver->p);
        PendingMoney(*receiver->locks, &takes, &adds);
        // The receiver's sum is tested by subtracting from the maximum, first for the pending
        // additions and then for the difference, so no step can wrap.
        if (d > room || other > UINT64_MAX - adds || other + adds > UINT64_MAX - d) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_DECIDE_REQ : Money changed", 0);
            return FailBoth(first, second, kTooMuchMoney);
        }
        // The packet carries both balances after the trade as well as the difference.
        payerAfter = have - d;
        receiverAfter = other + d;
        ++payer->records, ++receiver->records;
    }
    a.records += int(pairs.size());
    b.records += int(pairs.size());
    // Room for the records is claimed on both sides before anything is sent, so storing them after
    // the send cannot run out of space. Any exit between here and the unreserve at the end has to
    // give both claims back.
    if (!a.locks->icl_Reserve(a.records)) return FailBoth(first, second, kLocked);
    if (!b.locks->icl_Reserve(b.records)) {
        a.locks->icl_Unreserve();
        return FailBoth(first, second, kLocked);
    }
    // The indexes are only read here; they are advanced once the records are stored, so an
    // abandoned request uses none up.
    a.index = a.locks->icl_NextIndex();
    b.index = b.locks->icl_NextIndex();

    PacketBuilder<512> packet;
    PacketBuild w(packet, DEPT_ITEMDB, 59);
    w.u16(HandleOf(first)).u32(CharNoOf(first)).u16(HandleOf(second)).u32(CharNoOf(second));
    w.u16(a.index).u16(b.index);
    if (payer == nullptr) {
        // An even trade fills the three 8-byte amounts with zeros, so the item list starts at the
        // same offset either way.
        const uint8_t zero[24] = {};
        w.u8(0).bytes(zero, 24);
    } else {
        // 'A' is the first player of the packet, 'B' the second.
        w.u8(payer == &a ? 'A' : 'B');
        w.bytes(&d, 8).bytes(&payerAfter, 8).bytes(&receiverAfter, 8);
    }
    w.u8(uint8_t(pairs.size()));
    for (const Pair& pr : pairs) {
        // Each row has the first player's item and then the second's. The trailing cell is the one
        // that player's own side will have written.
        WriteItem(w, pr.aSlot >= 0 ? &a.inv->ib_Cell(pr.aSlot) : nullptr, pr.aCell);
        WriteItem(w, pr.bSlot >= 0 ? &b.inv->ib_Cell(pr.bSlot) : nullptr, pr.bCell);
    }
    GameDBSession* link = GameDBLinks().sls_GetSession();
    if (link == nullptr || !LinkHandlers::SetLength(packet, w.pb_Length(), name)) {
        if (link == nullptr) g_Assert.ac_AssertFail((std::string(name) + " : no database link").c_str(), 0);
        a.locks->icl_Unreserve();
        b.locks->icl_Unreserve();
        return FailBoth(first, second, kNotActive);
    }
    // Both players' requests are in doubt if this link is cut.
    for (Side* s : {&a, &b}) {
        InventoryLocking::InventoryCellLockList::Pending pending;
        pending.index = s->index;
        pending.session = link;
        pending.generation = link->Generation();
        // If the answer is lost, each player gets the trade failure command with kNotActive.
        pending.failCommand = ProtocolCommand{DEPT_TRADE, 35}.Word();
        pending.failCode = kNotActive;
        s->locks->icl_AddPending(pending);
    }
    packet.pp_SendPacket(link);

    // Only now the records: each cell gets the other side's item or is
    // emptied; the money moves by the difference.
    for (const Pair& pr : pairs) {
        // Both pointers look at the present inventories, which this function does not change, so
        // each side's record can be taken from the other's cell in turn.
        const ItemInventoryCell* ai = pr.aSlot >= 0 ? &a.inv->ib_Cell(pr.aSlot) : nullptr;
        const ItemInventoryCell* bi = pr.bSlot >= 0 ? &b.inv->ib_Cell(pr.bSlot) : nullptr;
        const uint16_t ac = ItemCellLocation::icl_Make(kInv, pr.aCell), bc = ItemCellLocation::icl_Make(kInv, pr.bCell);
        if (bi != nullptr) a.locks->icl_StoreItem(a.index, ac, bi->iic_Item, ac, ac);
        else a.locks->icl_ClearItem(a.index, ac, ac, ac);
        if (ai != nullptr) b.locks->icl_StoreItem(b.index, bc, ai->iic_Item, bc, bc);
        else b.locks->icl_ClearItem(b.index, bc, bc, bc);
    }
    if (payer != nullptr) {
        // The same difference is recorded with -1 for the payer and 1 for the receiver.
        payer->locks->icl_StoreMoney(payer->index, uint32_t(d), uint32_t(d >> 32), -1);
        receiver->locks->icl_StoreMoney(receiver->index, uint32_t(d), uint32_t(d >> 32), 1);
    }
    for (Side* s : {&a, &b}) {
        s->locks->icl_AdvanceIndex();
        s->locks->icl_Unreserve();
        // The request's own records hold the cells now.
        if (s->s->hasLockIndex) s->locks->icl_Free(s->p, s->s->lockIndex);
        // With the flag cleared, so_CloseTradeMenu finds no trade index to free and leaves the
        // request's records for the answer.
        s->s->hasLockIndex = false;
        // Marks the trade as waiting for the database; CloseAfterAnswer closes only a trade with
        // this mark.
        s->s->inDatabase = 1;
    }
    // The titles count traded money, so an even trade or one of items alone adds nothing.
    if (payer != nullptr) {
        const uint32_t payerNo = CharNoOf(*payer->p), receiverNo = CharNoOf(*receiver->p);
        WithTitles(*payer->p, [&](CCharacterTitleZone& t) { t.CountTradeFirst(d, receiverNo); });
        WithTitles(*receiver->p, [&](CCharacterTitleZone& t) { t.CountTradeSecond(d, payerNo); });
    }
}

// The answers: the trade menu closes only while its request is out, so a
// late answer never closes a trade begun since.
Player* AnswerHead(const char* name, const NETCOMMAND* packet, int n, int need) {
    // need covers what the caller reads after the head: 2 bytes of command, 2 of handle, 4 of
    // character number and 2 of lock index make 10; the failure answer adds a 2-byte code and
    // needs 12.
    if (!PacketHasLength(name, n, need)) return nullptr;
    return ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
}

void CloseAfterAnswer(Player& p) {
    TradeState* s = StateOf(p);
    if (s != nullptr && s->inDatabase) so_CloseTradeMenu(p);
}

} // namespace

// ---- the trade's state ----

TradeState* StateOf(Object& o) {
    if (o.so_ObjectType() != ObjectKind::Player) return nullptr;
    return &PlayerItems::OfPlayer(o).trade;
}

// A read-only test that looks the item state up with Find; a player without one counts as not
// trading.
bool InDatabase(const Object& o) {
    const PlayerItems* items = o.so_ObjectType() == ObjectKind::Player ? PlayerItems::Find(o) : nullptr;
    return items != nullptr && items->trade.inDatabase != 0;
}

Player* BoardPartner(Object& o) {
    TradeState* s = StateOf(o);
    if (s == nullptr) return nullptr;
    return ByHandle(s->board.partnerHandle, s->board.partnerCharNo);
}

// Resets one player's side only and sends nothing, so callers look the partner up first, since the
// handles are wiped here, and close and inform him themselves. Calling it again on a closed trade
// does no harm: the index is freed only while hasLockIndex is set.
void so_CloseTradeMenu(Object& o) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_CloseTradeMenu");
    TradeState* s = StateOf(o);
    if (s == nullptr) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(o);
    if (locks != nullptr && s->hasLockIndex) locks->icl_Free(&o, s->lockIndex);
    s->hasLockIndex = false;
    s->partnerHandle = s->proposerHandle = kNoHandle;
    s->partnerCharNo = s->proposerCharNo = kNoCharNo;
    s->board.partnerHandle = kNoHandle;
    s->board.partnerCharNo = kNoCharNo;
    s->board.locked = s->board.decided = 0;
    s->board.tb_Clear();
    s->proposalEnd = 0;
    s->inDatabase = 0;
    if (MobPlayerState* m = MobPlayerState::Of(o)) m->menus.dmc_Close(kMenuTrade);
}

void sp_tradebreak(Object& o) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_tradebreak");
    TradeState* s = StateOf(o);
    if (s == nullptr) return;
    if (s->board.partnerHandle != kNoHandle) {
        // Fetched before the close, which erases the board's partner.
        Player* partner = BoardPartner(o);
        so_CloseTradeMenu(o);
        Send(o, 12);
        if (partner != nullptr) {
            so_CloseTradeMenu(*partner);
            Send(*partner, 12);
        }
        return;
    }
    // A proposal still waiting ends as the withdrawal or the refusal would.
    if (s->partnerHandle != kNoHandle) {
        Player* asked = ByHandle(s->partnerHandle, s->partnerCharNo);
        so_CloseTradeMenu(o);
        // The asked player is closed only if his record still names this one; otherwise he may be
        // in a proposal with someone else.
        if (asked != nullptr && StateOf(*asked)->proposerCharNo == CharNoOf(o)) {
            so_CloseTradeMenu(*asked);
            Send(*asked, 8);
        }
    } else if (s->proposerHandle != kNoHandle) {
        Player* proposer = ByHandle(s->proposerHandle, s->proposerCharNo);
        so_CloseTradeMenu(o);
        // The same test from the other side: the proposer is told of a refusal only if he is still
        // asking this player.
        if (proposer != nullptr && StateOf(*proposer)->partnerCharNo == CharNoOf(o)) {
            so_CloseTradeMenu(*proposer);
            SendCode(*proposer, 4, kRefused);
        }
    }
}

// ---- the client's requests ----

void sp_NC_TRADE_PROPOSE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_PROPOSE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    TradeState* mine = StateOf(p);
    if (mine == nullptr) return;
    // The checks run from the proposer's own state to the asked player's, and the first that fails
    // decides the code sent back with command 4. Nothing is recorded before all have passed, apart
    // from an expired proposal window being renewed.
    if (!ModeIn(p, kProposeModes)) return SendCode(p, 4, kProposerMode);
    if (!MapAllowsTrade(p)) return SendCode(p, 4, kMapForbids);
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    // The player's own handle is turned into no player, so nobody can propose to himself.
    Player* asked = handle == HandleOf(p) ? nullptr : LinkHandlers::PresentByHandle(handle);
    // Only a player standing on the same map in the same dimension.
    if (asked == nullptr || asked == &p || asked->so_GetFieldMap() != p.so_GetFieldMap() ||
        !asked->so_IsSameDimension(&p))
        return SendCode(p, 4, kNoPlayer);
    if (!NoServerMenu(p) || !NoServerMenu(*asked)) return SendCode(p, 4, kMenuOpen);
    if (!Near(p, *asked)) return SendCode(p, 4, kTooFar);
    if (!ModeIn(*asked, kProposeModes)) return SendCode(p, 4, kAskedMode);
    TradeState* theirs = StateOf(*asked);
    // Either side already asking or being asked refuses the proposal, so a player is in one
    // proposal at a time.
    if (!RecordClear(*mine) || !RecordClear(*theirs)) return SendCode(p, 4, kAlreadyProposing);
    if (!CanOpenTradeMenu(p) || !CanOpenTradeMenu(*asked)) return SendCode(p, 4, kMenuOpen);
    if (!so_tradepropose_timecheck(p, *mine)) return SendCode(p, 4, kProposerTrading);
    if (!so_tradepropose_timecheck(*asked, *theirs)) return SendCode(p, 4, kAskedTrading);
    InventoryLocking::InventoryCellLockList* myLocks = ItemDB::LockListOf(p);
    InventoryLocking::InventoryCellLockList* theirLocks = ItemDB::LockListOf(*asked);
    if (myLocks == nullptr || theirLocks == nullptr) return SendCode(p, 4, kNoPlayer);
    // Each side takes an index from its own lock list and advances it, so later requests get
    // another one. This comes after the time checks, which may close the menu and drop an index
    // held before.
    for (auto [s, l] : {std::pair{mine, myLocks}, std::pair{theirs, theirLocks}}) {
        s->lockIndex = l->icl_NextIndex();
        s->hasLockIndex = true;
        l->icl_AdvanceIndex();
    }
    MobPlayerState::Of(p)->menus.dmc_Open(kMenuTrade);
    MobPlayerState::Of(*asked)->menus.dmc_Open(kMenuTrade);
    // The two records mirror each other: the proposer names the asked player as partner, the asked
    // player names him as proposer. Acceptance and withdrawal rely on this.
    mine->partnerHandle = HandleOf(*asked);
    mine->partnerCharNo = CharNoOf(*asked);
    theirs->proposerHandle = HandleOf(p);
    theirs->proposerCharNo = CharNoOf(p);
    SendU16(*asked, 2, HandleOf(p));
}

void sp_NC_TRADE_PROPOSE_ASKNO_ACK(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_PROPOSE_ASKNO_ACK");
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    // Read before the close below, which clears the proposer fields.
    Player* proposer = ByHandle(s->proposerHandle, s->proposerCharNo);
    so_CloseTradeMenu(p);
    if (proposer == nullptr) return;
    so_CloseTradeMenu(*proposer);
    SendCode(*proposer, 4, kRefused);
}

void sp_NC_TRADE_PROPOSE_CANCEL_CMD(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_PROPOSE_CANCEL_CMD");
    TradeState* s = StateOf(p);
    // Only a player who has asked someone can withdraw; the asked player has no partnerHandle and
    // refuses instead.
    if (s == nullptr || !ModeIn(p, kTradeModes) || s->partnerHandle == kNoHandle) return;
    Player* partner = ByHandle(s->partnerHandle, s->partnerCharNo);
    so_CloseTradeMenu(p);
    if (partner == nullptr) return;
    so_CloseTradeMenu(*partner);
    Send(*partner, 8);
}

void sp_NC_TRADE_PROPOSEYES_ACK(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_PROPOSEYES_ACK");
    TradeState* s = StateOf(p);
    // A second acceptance would empty boards whose items stay locked.
    if (s == nullptr || !ModeIn(p, kTradeModes) || s->board.partnerHandle != kNoHandle || s->inDatabase) return;
    Player* proposer = ByHandle(s->proposerHandle, s->proposerCharNo);
    if (proposer == nullptr) return;
    TradeState* ps = StateOf(*proposer);
    // The proposer must still be asking exactly this player and must not have a board yet.
    const bool named = ModeIn(*proposer, kTradeModes) && ps->partnerHandle == HandleOf(p) &&
                       ps->partnerCharNo == CharNoOf(p) && ps->board.partnerHandle == kNoHandle;
    const bool menus = NoServerMenu(p) && NoServerMenu(*proposer);
    if (!named || !menus) {
        so_CloseTradeMenu(p);
        // A proposer who no longer names this player keeps his state, since it may belong to
        // another proposal; he still gets the code.
        if (named) so_CloseTradeMenu(*proposer);
        return SendCode(*proposer, 4, kMenuOpen);
    }
    SendU16(p, 9, HandleOf(*proposer));
    SendU16(*proposer, 9, HandleOf(p));
    // Both boards are set up the same way with the roles swapped. The proposal fields stay filled
    // during the trade, so RecordClear keeps refusing new proposals to either player.
    for (auto [self, other] : {std::pair<Player*, Player*>{&p, proposer}, {proposer, &p}}) {
        TradeBoard& b = StateOf(*self)->board;
        b.tb_Clear();
        b.partnerHandle = HandleOf(*other);
        b.partnerCharNo = CharNoOf(*other);
        b.locked = b.decided = 0;
    }
}

void sp_NC_TRADE_CANCEL_REQ(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_CANCEL_REQ");
    if (StateOf(p) == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardPartner(p);
    so_CloseTradeMenu(p);
    // The one who cancels gets 11 and the partner 12, the notice a broken trade sends as well.
    Send(p, 11);
    if (partner == nullptr) return;
    so_CloseTradeMenu(*partner);
    Send(*partner, 12);
}

void sp_NC_TRADE_UPBOARD_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_UPBOARD_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardChangeAllowed(p, *s, name, 14);
    if (partner == nullptr) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A cell already on the board is refused here too, because the trade's own lock covers it.
    if (locks == nullptr || locks->icl_IsLocked(kInv, slot)) return SendCode(p, 14, kLocked);
    int usable = 0;
    const ItemBag* inv = InventoryOf(p, &usable);
    // The slot comes from the client and must lie within the usable size before the cell is read.
    if (inv == nullptr || int(slot) >= usable) {
        Log(name, " : Too large slot", slot);
        return SendCode(p, 14, kTooLargeSlot);
    }
    const ItemInventoryCell& cell = inv->ib_Cell(slot);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) {
        Log(name, " : Upboard empty cell", slot);
        return SendCode(p, 14, kEmptyCell);
    }
    if (uint16_t code = TradeRefusal(cell, kLocked)) return SendCode(p, 14, code);
    if (!s->hasLockIndex) return SendCode(p, 14, kNotActive);
    // The position is taken before the lock, so a full board locks nothing; if the lock then
    // fails, the position is emptied again. Board and locks thus stay in step.
    const int position = s->board.tb_OnBoard(slot);
    if (position < 0) return SendCode(p, 14, kBoardFull);
    if (!locks->icl_OnlyLock(s->lockIndex, kInv, slot)) {
        s->board.slots[position] = kEmpty;
        return SendCode(p, 14, kLocked);
    }
    // Done only once the change stands, so a refused item does not cost the partner his lock.
    UnlockPartner(p, *partner);
    // The owner is told his inventory slot and the board position; the partner gets the position
    // and the full item, as he cannot see the other's inventory.
    const uint8_t mine[2] = {slot, uint8_t(position)};
    Send(p, 15, mine, 2);
    uint8_t theirs[1 + ItemAttributeClass::kMaxItemForm];
    theirs[0] = uint8_t(position);
    const uint8_t* end = cell.iic_WriteItem(*cell.iic_Kind, cell.iic_Item.ir_ItemID, theirs + 1);
    Send(*partner, 16, theirs, int(end - theirs));
}

void sp_NC_TRADE_DOWNBOARD_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelPlayer::sp_NC_TRADE_DOWNBOARD_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardChangeAllowed(p, *s, name, 18);
    if (partner == nullptr) return;
    // The position is checked before any lock is freed.
    const uint8_t position = PacketField<uint8_t>(packet, 2);
    if (!s->board.tb_OffBoard(position)) return SendCode(p, 18, kEmptyPosition);
    // Runs after the slot has left the board, since it locks again whatever the board still holds.
    RelockBoard(p, *s);
    UnlockPartner(p, *partner);
    Send(p, 19, &position, 1);
    Send(*partner, 20, &position, 1);
}

void sp_NC_TRADE_CENBOARDING_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_CENBOARDING_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardChangeAllowed(p, *s, name, 22);
    if (partner == nullptr) return;
    // The amount replaces the earlier offer and is not added to it: 300 after 500 leaves 300, and
    // 0 withdraws the money.
    const uint64_t amount = PacketField<uint64_t>(packet, 2);
    // Compared with the money held now; nothing is set aside, so SendTrade checks again with the
    // pending requests counted.
    if (amount > PlayerMoney::sp_GetMoney(p)) {
        Log(name, " : Upboarding too many money");
        return SendCode(p, 22, kTooMuchMoney);
    }
    s->board.money = amount;
    UnlockPartner(p, *partner);
    Send(p, 23, &amount, 8);
    Send(*partner, 24, &amount, 8);
}

void sp_NC_TRADE_BOARDLOCK_REQ(Player& p, const NETCOMMAND*, int) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_BOARDLOCK_REQ";
    FUNCTION_TRACE(name);
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardPartner(p);
    // Each player locks his own board, whether or not the partner has locked his.
    if (partner == nullptr || s->board.locked) {
        Log(name, " : Not activ or already locked");
        return Send(p, 26);
    }
    if (!Near(p, *partner)) return sp_tradebreak(p);
    s->board.locked = 1;
    Send(p, 27);
    Send(*partner, 28);
}

void sp_NC_TRADE_DECIDE_REQ(Player& p, const NETCOMMAND*, int) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_TRADE_DECIDE_REQ";
    FUNCTION_TRACE(name);
    TradeState* s = StateOf(p);
    if (s == nullptr || !ModeIn(p, kTradeModes)) return;
    Player* partner = BoardPartner(p);
    if (partner == nullptr || s->board.decided) {
        Log(name, " : Not activ or already decide");
        return Send(p, 32);
    }
    TradeState* ps = StateOf(*partner);
    // Both boards must be locked, so neither player can decide while an offer may still change.
    if (!s->board.locked || !ps->board.locked) {
        Log(name, " : Not lock");
        return Send(p, 32);
    }
    InventoryLocking::InventoryCellLockList* mine = ItemDB::LockListOf(p);
    InventoryLocking::InventoryCellLockList* theirs = ItemDB::LockListOf(*partner);
    // The partner's board must name this player in return, both must still be near, and neither
    // lock list may be busy; otherwise the trade ends for both.
    if (ps->board.partnerHandle != HandleOf(p) || ps->board.partnerCharNo != CharNoOf(p) || !Near(p, *partner) ||
        mine == nullptr || theirs == nullptr || mine->icl_IsBusy() || theirs->icl_IsBusy())
        return sp_tradebreak(p);
    s->board.decided = 1;
    // The first decision only informs both players and waits. The second one goes on to the
    // request.
    if (!ps->board.decided) {
        Send(p, 33);
        Send(*partner, 34);
        return;
    }
    // The later decider is passed first, so he is the packet's first player and 'A' if he pays.
    SendTrade(p, *s, *partner, *ps);
}

// ---- the database's answers ----

void gds_NC_ITEMDB_ITEMTRADESUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMTRADESUC_ACK";
    FUNCTION_TRACE(name);
    Player* p = AnswerHead(name, packet, n, 10);
    if (p == nullptr) return;
    // The answer names one player and one index, so it completes that side alone. The records are
    // applied before the menu closes.
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    CloseAfterAnswer(*p);
}

void gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK";
    FUNCTION_TRACE(name);
    Player* p = AnswerHead(name, packet, n, 12);
    if (p == nullptr) return;
    // Freeing the index drops the planned changes, so the inventory and money stay as they were
    // before the request.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
    CloseAfterAnswer(*p);
    // The database's own code is passed on to the client with the command the other trade failures
    // use.
    SendCode(*p, 35, PacketField<uint16_t>(packet, 10));
}

} // namespace PlayerTrade
