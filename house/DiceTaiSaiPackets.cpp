/*
 * Answers the client's dice table requests and passes the game database's income answers back to
 * the player. Each request handler runs its checks in a fixed order, the first failure setting the
 * code, then hands the work to the house's DiceTable or to an income helper. Bets, leaving and
 * mode changes are answered first and broadcast afterwards; income and rank requests that reach
 * the database stay unanswered until its reply arrives. The receipt also holds an item lock from
 * request to reply, which the reply applies or frees.
 */
#include "house/DiceTaiSaiPackets.h"

#include <cstring>
#include <limits>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "house/DiceTaiSai.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

bool DiceOnMap(DicePlayer& p) { return p.so_GetFieldMap() != nullptr && p.so_IsMarked(); }
// A player without a lock list counts as busy, so callers that passed this check can rely on the
// list being there.
bool DiceLocksBusy(DicePlayer& p) {
    InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(p);
    return l == nullptr || l->icl_IsBusy();
}
bool DiceInHouse(DicePlayer& p) {
    const HousePlayerState* s = HousePlayerState::Of(p);
    return s != nullptr && s->miniHouse != HousePlayerState::kNoHouse;
}

void DiceAnswerCode(DicePlayer& p, uint8_t command, uint16_t code, const char* name) {
    PacketBuilder<8> out;
    PacketBuild b(out, 43, command);
    b.u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// A refusal keeps a fixed body of 50 bytes: the code and 48 zero bytes in place of the table's
// data.
void DiceJoinRefused(DicePlayer& p, uint16_t code) {
    PacketBuilder<64> out;
    PacketBuild b(out, 43, 2);
    const uint8_t zero[48] = {};
    b.u16(code).bytes(zero, 48);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_JOIN_REQ");
}

// The tag is the client's own value from the request, sent back unchanged so that the answer can
// be matched to its bet.
void DiceBetAnswer(DicePlayer& p, uint8_t command, uint16_t code, uint16_t tag, const char* name) {
    PacketBuilder<8> out;
    PacketBuild b(out, 43, command);
    b.u16(code).u16(tag);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// The figures must point at 12 readable bytes; null sends 12 zeros, so the answer has the same
// length on success and on failure.
void DiceIncomeAnswer(DicePlayer& p, uint16_t code, uint16_t cell, const uint8_t* figures) {
    PacketBuilder<32> out;
    PacketBuild b(out, 43, 14);
    const uint8_t zero[12] = {};
    b.u16(code).u16(cell).bytes(figures != nullptr ? figures : zero, 12);
    LinkHandlers::AppendReply(p, out, b.pb_Length(),
                              "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ");
}

void DiceReceiptAnswer(DicePlayer& p, uint16_t code, uint16_t cell, int64_t amount) {
    PacketBuilder<32> out;
    PacketBuild b(out, 43, 18);
    b.u16(code).u16(cell).bytes(&amount, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(),
                              "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ");
}

// The player of an answer: the same character, in a house, on a map.
DicePlayer* DiceAnswerOwner(const NETCOMMAND* packet, int handleAt) {
    // The character number is read two bytes after the handle: with handleAt 4 the handle is at 4
    // and the number at 6. Both must match, since a handle alone could by now belong to someone
    // else.
    DicePlayer* p =
        LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, handleAt), PacketField<uint32_t>(packet, handleAt + 2));
    if (p == nullptr || !DiceInHouse(*p) || !DiceOnMap(*p)) return nullptr;
    return p;
}

// The 12 bytes are the 2-byte command, the kind (4), the amount (4) and the tag (2). On a short
// packet nothing is written to the outputs, and the callers return without an answer because there
// is no tag to send back.
bool DiceReadBet(const NETCOMMAND* packet, int n, const char* name, DiceBet* bet, uint16_t* tag) {
    if (!PacketHasLength(name, n, 12)) return false;
    bet->kind = PacketField<int32_t>(packet, 2);
    bet->amount = PacketField<uint32_t>(packet, 6);
    *tag = PacketField<uint16_t>(packet, 10);
    return true;
}

// Returns a pointer into the house's furniture bag, or null for a missing bag, a slot past its
// capacity or an empty cell. The pointer is good only while that cell stays unchanged.
const ItemRecord* DiceCellItem(MiniHouse& h, uint16_t cell) {
    ItemBag* box = h.so_mh_GetFurnitureBox(16);
    const uint16_t slot = ItemCellLocation::icl_Slot(cell);
    if (box == nullptr || slot >= box->ib_Capacity()) return nullptr;
    const ItemRecord& item = box->ib_Cell(slot).iic_Item;
    return item.ir_IsEmpty() ? nullptr : &item;
}

// The cell is checked from the outside in: box, slot, item, furniture row, then kind of minigame.
// kIncomeDone means only that the question went out; the figures reach the client through
// gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK.
uint16_t GetExpectIncomeMoney(MiniHouse& h, uint16_t cell) {
    if (ItemCellLocation::icl_Box(cell) != 16) return 7430;
    if (ItemCellLocation::icl_Slot(cell) > 97) return 7431;
    const ItemRecord* item = DiceCellItem(h, cell);
    if (item == nullptr) return 7432;
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item->ir_ItemID);
    if (row == nullptr) return 7435;
    if (row->minigameKind != 1) return 7434;
    DicePlayer* owner = h.smh_Owner();
    DiceGameRow game;
    if (owner == nullptr || !DiceGameRow::Find(item->ir_ItemID, &game)) return kIncomeNoOwner;
    PacketBuilder<32> out;
    PacketBuild b(out, 43, 12);
    // The owner's handle and number come back in the reply and are how DiceAnswerOwner finds him
    // again; the cell is returned too, so nothing has to be remembered here meanwhile.
    b.u16(owner->so_OwnHandle()).u32(DiceCharNo(*owner)).u16(cell).bytes(&item->ir_RegNo, 8).u32(game.incomeB).u32(0);
    b.u16(game.incomeA);
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_GetExpectIncomeMoney";
    // A packet that can't be closed and a missing database link share the code of a missing owner.
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name) || GameDBLinks().sls_GetSession() == nullptr)
        return kIncomeNoOwner;
    GameDBLinks().sls_SendPacket(out);
    return kIncomeDone;
}

// The codes are not those of GetExpectIncomeMoney: a wrong box is 7430 there but 7431 here, where
// 7430 stands for a lock or send that failed. Only the expired dice item is accepted. kIncomeDone
// again means sent, not paid.
uint16_t GetReceiptIncomeMoney(MiniHouse& h, uint16_t cell) {
    if (ItemCellLocation::icl_Box(cell) != 16) return 7431;
    if (ItemCellLocation::icl_Slot(cell) > 97) return 7432;
    const ItemRecord* item = DiceCellItem(h, cell);
    if (item == nullptr) return 7433;
    if (item->ir_ItemID != DiceExpiredItemID()) return 7435;
    DicePlayer* owner = h.smh_Owner();
    if (owner == nullptr) return kIncomeNoOwner;
    const char* name = "OrvelObjectClass::OrvelMiniHouse::so_mh_DiceTaiSai_GetReceiptIncomeMoney";
    // The money (0 now, the database's amount on its answer) and the
    // cleared cell under one lock.
    ItemDB::Request req(*owner, 2, name, {ProtocolCommand{43, 18}, 7430});
    if (!req.Ok()) return 7430;
    const uint64_t key = item->ir_RegNo;
    PacketBuild b(req.Packet(), 43, 16);
    // The lock index travels with the request and returns in the reply, which needs it to apply or
    // free exactly this lock.
    b.u16(req.LockIndex()).u16(owner->so_OwnHandle()).u32(DiceCharNo(*owner)).u16(cell).bytes(&key, 8);
    // A failed send returns before any change is stored under the lock, so the item stays in its
    // cell.
    if (!req.Send(b.pb_Length())) return 7430;
    req.Locks().icl_StoreMoney(req.LockIndex(), 0, 0, 1);
    // The cell is only marked for clearing under the index; the change takes effect when the reply
    // applies the lock.
    req.Locks().icl_ClearItem(req.LockIndex(), cell, cell, cell);
    req.Done();
    return kIncomeDone;
}

} // namespace

// The body holds two lists of 24-byte entries. The database's list always fills 480 bytes, with
// zeros after the last entry, while the table's own list is only as long as its count. At the
// fullest that is 2 + 1 + 480 + 1 + 480 = 964 bytes, which must stay within the builder's 1024.
void SendRankAnswer(DicePlayer& p, uint16_t code, const uint8_t* entries, uint8_t n, const DiceTable* table) {
    PacketBuilder<1024> out;
    PacketBuild b(out, 43, 25);
    uint8_t db[20 * 24] = {};
    // The count is cut to 20 here and again in the count byte below; with n = 25 both give 20, so
    // the copy stays inside the array and the byte agrees with it.
    if (entries != nullptr) std::memcpy(db, entries, size_t(n > 20 ? 20 : n) * 24);
    b.u16(code).u8(entries != nullptr ? (n > 20 ? 20 : n) : 0).bytes(db, sizeof db);
    uint8_t m = 0;
    uint8_t own[20 * 24] = {};
    if (table != nullptr && code == kRankDone) {
        for (int i = 0; i < 20 && i < table->so_mh_DiceTaiSai_GetPlayerCount(); ++i) {
            const DiceTable::Seat* seat = table->dt_Rank(i);
            if (seat == nullptr) continue;
            DicePlayer* o = LinkHandlers::SameCharacter(seat->handle, seat->charNo);
            // A ranked player who is no longer found is passed over without leaving a gap, because
            // the write position is m and not i: if rank 1 is gone, rank 2 moves up in the list.
            if (o == nullptr) continue;
            // An entry is 20 bytes of name followed by the seat's 4-byte win count.
            std::memcpy(own + 24 * m, player::ObjectOps::Of(*o).sp_GetCharName(*o).fn_Bytes, 20);
            std::memcpy(own + 24 * m + 20, &seat->wins, 4);
            ++m;
        }
    }
    b.u8(m).bytes(own, 24 * m);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_RANK_REQ");
}

// The table's state is sent to the player before he is seated, and the others hear of him only
// once Enter has succeeded. A seat is therefore never taken by a player whose table data could not
// be sent.
void sp_NC_DICE_TAISAI_GAME_JOIN_REQ(DicePlayer& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_JOIN_REQ");
    if (!DiceOnMap(p)) return DiceJoinRefused(p, kJoinNotOnMap);
    if (DiceLocksBusy(p)) return DiceJoinRefused(p, kJoinBusy);
    if (!DiceInHouse(p)) return DiceJoinRefused(p, kJoinNotInHouse);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceJoinRefused(p, kJoinNoHouse);
    DiceTable& t = h->smh_Dice();
    const uint16_t can = t.so_mh_DiceTaiSai_CanEnter(&p);
    if (can != kJoinDone) return DiceJoinRefused(p, can);
    // From here on a failure ends the join without an answer from this handler.
    if (t.so_mh_SendTaiSaiGameInfo(&p) != kJoinDone) return;
    const uint16_t info = t.so_mh_SendTaiSaiBettingInfo(&p);
    // kJoinNotBetting does not stop the join: a player may sit down while the table is not taking
    // bets.
    if (info != kJoinDone && info != kJoinNotBetting) return;
    if (t.so_mh_DiceTaiSai_Enter(&p) == kJoinDone) t.so_mh_DiceTaiSai_BroadEnter(&p);
}

void sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(DicePlayer& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ";
    if (!DiceOnMap(p)) return DiceAnswerCode(p, 6, kLeaveNotOnMap, name);
    if (DiceLocksBusy(p)) return DiceAnswerCode(p, 6, kLeaveBusy, name);
    if (!DiceInHouse(p)) return DiceAnswerCode(p, 6, kLeaveNotInHouse, name);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceAnswerCode(p, 6, kLeaveNoHouse, name);
    DiceTable& t = h->smh_Dice();
    const uint16_t code = t.so_mh_DiceTaiSai_Out(&p);
    // With a game under way the player keeps his seat and the wish to leave is noted in his
    // record.
    if (code == kLeaveReserved)
        if (DiceBetRecord* r = DiceTable::dt_Record(p)) r->leaveReserved = 1;
    DiceAnswerCode(p, 6, code, name);
    // A reserved leave is announced like a finished one, with 1 instead of 0 telling the others
    // that it is still to come.
    if (code == kLeaveDone || code == kLeaveReserved) {
        t.so_mh_DiceTaiSai_ModeChangeLeave(&p);
        t.so_mh_DiceTaiSai_BroadOut(&p, code == kLeaveReserved ? 1 : 0);
    }
}

void sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(DicePlayer& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ";
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t cell = PacketField<uint16_t>(packet, 2);
    if (!DiceOnMap(p)) return DiceIncomeAnswer(p, kIncomeNotOnMap, cell, nullptr);
    if (!DiceInHouse(p)) return DiceIncomeAnswer(p, kIncomeNotInHouse, cell, nullptr);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceIncomeAnswer(p, kIncomeNoHouse, cell, nullptr);
    if (h->so_mh_GetOwnerRegNum() != DiceCharNo(p)) return DiceIncomeAnswer(p, kIncomeNotOwner, cell, nullptr);
    // No lock check is made in this handler, because asking for the figures changes neither money
    // nor items. Success is not answered here, or the client would get two answers.
    const uint16_t code = GetExpectIncomeMoney(*h, cell);
    if (code != kIncomeDone) DiceIncomeAnswer(p, code, cell, nullptr);
}

void sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(DicePlayer& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ";
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t cell = PacketField<uint16_t>(packet, 2);
    if (!DiceOnMap(p)) return DiceReceiptAnswer(p, kIncomeNotOnMap, cell, 0);
    if (!DiceInHouse(p)) return DiceReceiptAnswer(p, kIncomeNotInHouse, cell, 0);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceReceiptAnswer(p, kIncomeNoHouse, cell, 0);
    if (h->so_mh_GetOwnerRegNum() != DiceCharNo(p)) return DiceReceiptAnswer(p, kIncomeNotOwner, cell, 0);
    // The answer 7430 is the same one GetReceiptIncomeMoney gives when it can't take the lock
    // itself.
    if (DiceLocksBusy(p)) return DiceReceiptAnswer(p, 7430, cell, 0);
    const uint16_t code = GetReceiptIncomeMoney(*h, cell);
    if (code != kIncomeDone) DiceReceiptAnswer(p, code, cell, 0);
}

void sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(DicePlayer& p, const NETCOMMAND*, int) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ";
    auto answer = [&](uint16_t code, int32_t mode) {
        PacketBuilder<16> out;
        PacketBuild b(out, 43, 20);
        b.u16(code).i32(mode);
        LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
    };
    if (!DiceOnMap(p)) return answer(kModeNotOnMap, 0);
    if (!DiceInHouse(p)) return answer(kModeNotInHouse, 0);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return answer(kModeNoHouse, 0);
    DiceTable& t = h->smh_Dice();
    const uint16_t code = t.so_mh_DiceTaiSai_ModeChange(&p);
    // The mode is read after the attempt, so the client learns the mode now in force even when his
    // change was refused. The earlier refusals have no table to ask and send 0.
    answer(code, t.so_mh_DiceTaiSai_GetMode());
    if (code == kModeDone) t.so_mh_DiceTaiSai_BroadModeChange(&p);
}

void sp_NC_DICE_TAISAI_RANK_REQ(DicePlayer& p, const NETCOMMAND*, int) {
    if (!DiceOnMap(p)) return SendRankAnswer(p, kRankNotOnMap, nullptr, 0, nullptr);
    if (!DiceInHouse(p)) return SendRankAnswer(p, kRankNotInHouse, nullptr, 0, nullptr);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return SendRankAnswer(p, kRankNoHouse, nullptr, 0, nullptr);
    const uint16_t code = h->smh_Dice().so_mh_DiceTaiSai_GetRank(&p);
    // kRankDone means the request is on its way; the list itself is sent later by
    // so_mh_DiceTaiSai_SendRank.
    if (code != kRankDone) SendRankAnswer(p, code, nullptr, 0, nullptr);
}

// The bet is checked by CanBet and carried out by Betting, and either may set the code. The player
// gets his answer before the broadcasts, and a refused bet is not shown to the table.
void sp_NC_DICE_TAISAI_BETTING_REQ(DicePlayer& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_BETTING_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_BETTING_REQ";
    DiceBet bet;
    uint16_t tag = 0;
    if (!DiceReadBet(packet, n, name, &bet, &tag)) return;
    if (!DiceOnMap(p)) return DiceBetAnswer(p, 27, kBetNotOnMap, tag, name);
    if (DiceLocksBusy(p)) return DiceBetAnswer(p, 27, kBetBusy, tag, name);
    if (!DiceInHouse(p)) return DiceBetAnswer(p, 27, kBetNotInHouse, tag, name);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceBetAnswer(p, 27, kBetNoHouse, tag, name);
    DiceTable& t = h->smh_Dice();
    uint16_t code = t.so_mh_DiceTaiSai_CanBet(&p, &bet);
    if (code == kBetDone) code = t.so_mh_DiceTaiSai_Betting(&p, &bet);
    DiceBetAnswer(p, 27, code, tag, name);
    if (code != kBetDone) return;
    // The 0 marks a placed bet; the cancel handler passes 1 to the same call.
    t.so_mh_DiceTaiSai_BroadSetTimer(&bet, 0);
    t.so_mh_DiceTaiSai_BroadBetting(&p, &bet);
}

// Runs like the betting handler, with command 30 and codes of its own: the check first, then the
// cancel, the answer and the broadcasts.
void sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(DicePlayer& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ");
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ";
    DiceBet bet;
    uint16_t tag = 0;
    if (!DiceReadBet(packet, n, name, &bet, &tag)) return;
    if (!DiceOnMap(p)) return DiceBetAnswer(p, 30, kCancelNotOnMap, tag, name);
    if (DiceLocksBusy(p)) return DiceBetAnswer(p, 30, kCancelBusy, tag, name);
    if (!DiceInHouse(p)) return DiceBetAnswer(p, 30, kCancelNotInHouse, tag, name);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return DiceBetAnswer(p, 30, kCancelNoHouse, tag, name);
    DiceTable& t = h->smh_Dice();
    uint16_t code = t.so_mh_DiceTaiSai_CanBettingCancel(&p, &bet);
    if (code == kCancelDone) code = t.so_mh_DiceTaiSai_BettingCancel(&p, &bet);
    DiceBetAnswer(p, 30, code, tag, name);
    if (code != kCancelDone) return;
    t.so_mh_DiceTaiSai_BroadSetTimer(&bet, 1);
    t.so_mh_DiceTaiSai_BroadBettingCancel(&p, &bet);
}

void gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(const NETCOMMAND* packet, int n) {
    // The 12 figure bytes start at 20 and end at 32, the least length accepted. The code is handed
    // on as it came, whether the database succeeded or not.
    if (!PacketHasLength("GameDBSession::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK", n, 32)) return;
    DicePlayer* p = DiceAnswerOwner(packet, 4);
    if (p == nullptr) return;
    DiceIncomeAnswer(*p, PacketField<uint16_t>(packet, 2), PacketField<uint16_t>(packet, 10),
                 reinterpret_cast<const uint8_t*>(packet) + 20);
}

void gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_SendReceiptIncomeMoney";
    if (!PacketHasLength("GameDBSession::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK", n, 30)) return;
    // The player is looked up without asking for a house or a map: his lock has to be settled even
    // if he has left the house since.
    DicePlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 8));
    if (p == nullptr) return;
    const uint16_t code = PacketField<uint16_t>(packet, 2);
    const uint16_t index = PacketField<uint16_t>(packet, 4);
    const uint16_t cell = PacketField<uint16_t>(packet, 12);
    int64_t amount = PacketField<int64_t>(packet, 22);
    if (code != kIncomeDone) {
        // On a refusal the lock is freed without being applied, so the item stays and no money
        // moves.
        ItemDB::Free(*p, index);
        return DiceReceiptAnswer(*p, code, cell, 0);
    }
    ItemDB::Apply(*p, index, name);
    // The database's amount adds as a checked sum: never negative, never
    // past the money's field.
    if (amount < 0) {
        g_Assert.ac_AssertFail((std::string(name) + " : negative amount").c_str(), int(amount));
        amount = 0;
    }
    const uint64_t have = PlayerMoney::sp_GetMoney(*p);
    // The sum is compared before adding, because an unsigned sum would wrap. With 5 left below the
    // maximum and 10 to add, the money stops at the maximum.
    const uint64_t add = uint64_t(amount);
    PlayerMoney::sp_SetMoney(*p, have > std::numeric_limits<uint64_t>::max() - add ? std::numeric_limits<uint64_t>::max()
                                                                                   : have + add);
    PlayerMoney::so_ply_ChangeCen(*p);
    // The amount shown is the one after the check above, so a negative figure from the database is
    // reported as 0.
    DiceReceiptAnswer(*p, code, cell, amount);
}

} // namespace house
