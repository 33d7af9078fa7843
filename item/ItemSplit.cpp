/*
 * Takes a player's request to split a stack, has the database confirm it, and checks afterwards
 * that the lots still add up. The request handler validates both cells, sends 13/52 and stores the
 * two resulting records under a lock index; a success answer applies that index and a failure
 * answer frees it. Meanwhile the player's ItemLotInspector holds a ring entry with the cells and
 * total lot from before the split. An entry once begun must be ended by sp_LotInspectorNext,
 * directly or through LotMismatch, because a pending act makes the handler refuse further splits.
 */
#include "item/ItemSplit.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "item/AcademyStorage.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/ItemStorage.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

using OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;

// Indexes the attribute table by item id, so the record must not be empty; LotOf tests for that
// first and gives 0.
const ItemAttributeClass& KindOf(const ItemRecord& r) { return ItemAttributeClassContainer::Get()[r.ir_ItemID]; }
uint32_t LotOf(const ItemRecord& r) { return r.ir_IsEmpty() ? 0 : KindOf(r).iac_GetLot(r); }

// Adds up the lots of the cells holding this item id: stacks of 40 and 25 give 65, and a box
// without the item gives 0.
uint32_t BoxLot(const ItemBag& box, uint16_t itemId) {
    uint32_t sum = 0;
    ItemBoxIterIdent c(box, nullptr, itemId);
    for (bool ok = c.ibi_Home(); ok; ok = c.ibi_Next()) sum += LotOf(c.ibi_Cell().iic_Item);
    return sum;
}

// Accepts a null box as "not found". The lot is written only on a hit, and the bool lets a caller
// tell a missing item from one whose lot is 0.
bool RegNoLot(const ItemBag* box, uint64_t regNo, uint32_t* lot) {
    if (box == nullptr) return false;
    ItemBoxIterItemRegNo c(*box, nullptr, regNo);
    if (!c.ibi_Home()) return false;
    *lot = LotOf(c.ibi_Cell().iic_Item);
    return true;
}

} // namespace

// --- the lot history ---

ItemLotInspector::ItemLotInspector() { entries_[position_] = Entry{}; }

// Empties the entries and drops the pending act but leaves position_ where it is, so the next act
// is written at the same ring position as before.
void ItemLotInspector::ili_Clear() {
    for (Entry& e : entries_) e = Entry{};
    pending_ = 0;
}

// Wipes whatever an earlier round left at this position and hands the entry back for the caller to
// fill. The act is kept twice: pending_ says that something is under way, e.act stays behind for
// the history.
ItemLotInspector::Entry& ItemLotInspector::ili_Begin(uint32_t act) {
    pending_ = act;
    Entry& e = entries_[position_];
    e = Entry{};
    e.act = act;
    return e;
}

// The result of the check is dropped: a failed check has written its lines, and the ring moves on
// all the same, so the return value is true in either case.
bool ItemLotInspector::ili_Next(OrvelObjectClass::OrvelPlayer& p, bool check) {
    if (check) ili_Check(p);
    // The mask wraps the index because the ring size is a power of two: after 63 comes (63 + 1) &
    // 63 = 0, which is the oldest entry.
    position_ = (position_ + 1) & kMask;
    pending_ = 0;
    Entry& e = entries_[position_];
    // Marks the entry now reached as unused, so that the history does not show a stale item or
    // cells there. Its act and lots stay until ili_Begin resets the whole entry.
    e.itemId = ItemRecord::kNoItem;
    e.from[0].valid = e.from[1].valid = e.to[0].valid = e.to[1].valid = 0;
    return true;
}

// Compares the id in a stored source image with the id of the entry. The index which serves the
// log line alone, to name the From side that differs.
bool ItemLotInspector::ili_ItemCheck(OrvelObjectClass::OrvelPlayer& p, const ItemRecord& image, int which) const {
    const Entry& e = entries_[position_];
    if (image.ir_ItemID == e.itemId) return true;
    char line[128];
    snprintf(line, sizeof line, "%u ItemID not match %d/%u  %u/%u", ItemStorage::CharNo(p), which, e.act,
             unsigned(image.ir_ItemID), unsigned(e.itemId));
    Logs::ItemMSLog << line << TextLog::endl;
    ili_History(p);
    return false;
}

// Passes at once when nothing is pending. Otherwise the tests run from cheap to costly, and the
// first one that fails writes its line and the whole history, then ends the check.
bool ItemLotInspector::ili_Check(OrvelObjectClass::OrvelPlayer& p) const {
    if (pending_ == 0) return true;
    const Entry& e = entries_[position_];
    const unsigned charNo = ItemStorage::CharNo(p);
    char line[160];
    if (e.itemId == ItemRecord::kNoItem) {
        snprintf(line, sizeof line, "%u ItemData Null %u", charNo, pending_);
        Logs::ItemMSLog << line << TextLog::endl;
        ili_History(p);
        return false;
    }
    // Acts with these boxes at their first source or target pass here, before the source images
    // and the total are compared.
    const uint8_t to0 = Loc::icl_Box(e.to[0].cell), from0 = Loc::icl_Box(e.from[0].cell);
    if (to0 == ItemBoxType::MiniHouse || from0 == ItemBoxType::Reward || ItemBoxType::IsFurniture(to0) ||
        to0 == ItemBoxType::ActionItem)
        return true;
    if (e.from[0].valid == 0) {
        snprintf(line, sizeof line, "%u From0 Null %u", charNo, e.act);
        Logs::ItemMSLog << line << TextLog::endl;
        ili_History(p);
        return false;
    }
    if (!ili_ItemCheck(p, e.from[0].item, 0)) return false;
    if (e.from[1].valid != 0 && !ili_ItemCheck(p, e.from[1].item, 1)) return false;
    // The total is counted with a copy of the flag, in non-recording mode, so this const check
    // covers the same boxes as the count taken at the start, even if the storage was opened or
    // closed since.
    uint8_t flag = e.storageFlag;
    const uint32_t now = ItemSplit::sp_TotalItemLot(p, e.itemId, &flag, false);
    // A split inside the inventory leaves the total alone: 100 recorded before, 70 + 30 = 100
    // counted now. Any difference is reported with both figures and the act.
    if (now != e.totalLot) {
        snprintf(line, sizeof line, "%u TotalItemNumber Not Match %u != %u : %u", charNo, e.totalLot, now, e.act);
        Logs::ItemMSLog << line << TextLog::endl;
        ili_History(p);
        return false;
    }
    return true;
}

// Prints the ring from oldest to newest. With position_ at 5 it starts at 6, runs through 63 and
// 0, and ends with 5, the current entry; positions not used yet are printed too.
void ItemLotInspector::ili_History(OrvelObjectClass::OrvelPlayer&) const {
    for (uint32_t k = 1; k <= uint32_t(kEntries); ++k) {
        const uint32_t i = (position_ + k) & kMask;
        const Entry& e = entries_[i];
        char line[512];
        auto from = [&](const From& f, char* out, size_t n) {
            snprintf(out, n, "%d/%d:%d/%d", f.valid, Loc::icl_Box(f.cell), Loc::icl_Slot(f.cell), f.item.ir_ItemID);
        };
        auto to = [&](const To& t, char* out, size_t n) {
            snprintf(out, n, "%d/%d:%d", t.valid, Loc::icl_Box(t.cell), Loc::icl_Slot(t.cell));
        };
        char f0[48], f1[48], t0[32], t1[32];
        from(e.from[0], f0, sizeof f0);
        from(e.from[1], f1, sizeof f1);
        to(e.to[0], t0, sizeof t0);
        to(e.to[1], t1, sizeof t1);
        snprintf(line, sizeof line, "\t%u Act[%u] From0[%s] From1[%s] To0[%s] To1[%s] MoveLot[%u] TotalLot[%u/%d]", i,
                 e.act, f0, f1, t0, t1, e.movedLot, e.totalLot, e.storageFlag);
        Logs::ItemMSLog << line << TextLog::endl;
    }
}

namespace ItemSplit {

namespace {

enum Code : uint16_t {
    kDone = 1089,
    kNotNow = 1090,
    kClosed = 1091,
    kBadBox = 1092,
    kBadSlot = 1093,
    kOccupied = 1094,
    kNothing = 1096,
    kBadLot = 1097,
    kGuildClosed = 1100,
};

// Modes 1, 2, 4 and 6 (normal, fight, house, riding).
constexpr uint32_t kSplitModes = 86;
// Cell words from here upward are refused before a box is looked up for them.
constexpr uint16_t kFirstBadWord = 0x2800;

void Answer(OrvelPlayer& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 14), code);
}

// Finds the box for one side of the split. The two rule sets differ in their second flag and in
// the assert text; a code other than 0 in the result is the refusal to send to the player.
ItemReloc::BoxPick Box(OrvelPlayer& p, uint8_t type, bool source) {
    static constexpr ItemReloc::BoxRules kSource{false, true, 0, kClosed, kGuildClosed, ItemReloc::kClosed, kBadBox,
                                                 "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid Item from box"};
    static constexpr ItemReloc::BoxRules kDestination{false, false, 0, kClosed, kGuildClosed, ItemReloc::kClosed, kBadBox,
                                                      "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid Item to box"};
    return ItemReloc::PickBox(p, type, source ? kSource : kDestination);
}

// The slot limit is the smaller of what the owner may use and what the box holds, so a usable size
// above the capacity cannot let a slot past the end.
int Usable(OrvelPlayer& p, const ItemBag& box) {
    const int u = box.ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    return u < box.ib_Capacity() ? u : box.ib_Capacity();
}

// One side of the academy change record: {registration number, item id |
// cell word << 16, lot} of the cell before the split.
void AcademySplitSide(const ItemRecord& item, uint16_t word, uint32_t out[4]) {
    // An empty cell still yields a full side: the "no number" and "no item" values and lot 0,
    // together with its cell word.
    const uint64_t reg = item.ir_IsEmpty() ? ItemRecord::kNoRegNo : item.ir_RegNo;
    const uint16_t id = item.ir_IsEmpty() ? ItemRecord::kNoItem : item.ir_ItemID;
    out[0] = uint32_t(reg);
    out[1] = uint32_t(reg >> 32);
    out[2] = uint32_t(id) | uint32_t(word) << 16;
    out[3] = item.ir_IsEmpty() ? 0 : LotOf(item);
}

#pragma pack(push, 1)
// Read straight over the received bytes, so packing and field order must stay as they are. Here
// lockIndex sits at offset 8; in SplitFail the error comes first and lockIndex is at offset 10.
struct SplitAck {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t regNo;
    uint16_t lot;
};
struct SplitFail {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t error;
    uint16_t lockIndex;
};
#pragma pack(pop)

} // namespace

ItemLotInspector& InspectorOf(Player& p) { return PlayerItems::OfPlayer(p).lots; }

uint32_t sp_TotalItemLot(Player& p, uint16_t itemId, uint8_t* storageFlag, bool record) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    uint32_t sum = BoxLot(items.inventory.inventory, itemId);
    // Recording writes the flag, and the next line reads it in both modes. A caller that does not
    // record must therefore pass a flag that already has a value.
    if (record) *storageFlag = ItemStorage::IsOpenAtKeeper(p) ? 1 : 0;
    if (*storageFlag == 1) sum += BoxLot(items.accountStorage, itemId);
    return sum;
}

// Searches box after box and stops at the first hit. A result of 0 can mean that no box holds the
// number, so callers comparing lots treat a vanished item as a mismatch.
uint32_t so_ply_ItemLotCheck(Player& p, uint64_t regNo) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    uint32_t lot = 0;
    if (RegNoLot(&items.inventory.inventory, regNo, &lot)) return lot;
    if (RegNoLot(&items.accountStorage, regNo, &lot)) return lot;
    if (GuildStorage::GuildStorageElement* e = ItemStorage::GuildElementOf(p))
        if (RegNoLot(&e->box, regNo, &lot)) return lot;
    // The academy reward storage: of his academy, else of his guild.
    const PlayerState* s = PlayerState::Of(p);
    // The academy number takes precedence over the guild number; when both are 0, or there is no
    // player state, the lookup is skipped.
    const uint32_t academyGuild = s == nullptr ? 0 : s->academyNo != 0 ? s->academyNo : s->guildNo;
    if (academyGuild != 0) {
        if (GuildAcademyRewardStorage::GuildAcademyRewardStorageElement* e =
                GuildAcademyRewardStorage::TheAcademyStorages().garsm_FindStorage(academyGuild, nullptr))
            if (e->garse_IsGuild(academyGuild) && RegNoLot(&e->box, regNo, &lot)) return lot;
    }
    return 0;
}

bool sp_LotInspectorNext(Player& p, bool check) { return InspectorOf(p).ili_Next(p, check); }

// Ends the pending act without the total check, since the lots are already known to differ, and
// then disconnects the player.
void LotMismatch(Player& p, const char* what) {
    Logs::ItemMSLog << what << TextLog::endl;
    sp_LotInspectorNext(p, false);
    p.so_Disconnect(1676, 0, 0);
}

// Validates everything before it touches any state: each refusal up to the database request leaves
// cells, locks and ring as they were. The packet is the command word, two cell words and a 32-bit
// lot, 10 bytes in all.
void sp_NC_ITEM_SPLIT_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint16_t fromWord = PacketField<uint16_t>(packet, 2), toWord = PacketField<uint16_t>(packet, 4);
    const uint32_t lot = PacketField<uint32_t>(packet, 6);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    const uint8_t mode = p.so_GetMode();
    // The mode is bounded first because shifting a 32-bit value by 32 or more is undefined. A
    // pending act also refuses the split, as the inspector follows one act at a time.
    if (locks == nullptr || mode >= 32 || (kSplitModes >> mode & 1u) == 0 || locks->icl_IsBusy() ||
        InspectorOf(p).ili_Pending() != 0 || locks->icl_IsLocked(fromWord) || locks->icl_IsLocked(toWord))
        return Answer(p, kNotNow);
    if (fromWord == toWord) return Answer(p, kBadSlot);
    if (fromWord >= kFirstBadWord) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid Item from box",
                               Loc::icl_Box(fromWord));
        return Answer(p, kBadBox);
    }
    const ItemReloc::BoxPick src = Box(p, Loc::icl_Box(fromWord), true);
    if (src.code != 0) return Answer(p, src.code);
    if (toWord >= kFirstBadWord) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid Item to box",
                               Loc::icl_Box(toWord));
        return Answer(p, kBadBox);
    }
    const ItemReloc::BoxPick dst = Box(p, Loc::icl_Box(toWord), false);
    if (dst.code != 0) return Answer(p, dst.code);
    if (Loc::icl_Slot(fromWord) >= Usable(p, *src.box)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid 'from' cell", 0);
        return Answer(p, kBadSlot);
    }
    if (Loc::icl_Slot(toWord) >= Usable(p, *dst.box)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : Invalid 'to' cell", 0);
        return Answer(p, kBadSlot);
    }
    ItemInventoryCell* from = src.box->ib_MutableCell(Loc::icl_Slot(fromWord));
    ItemInventoryCell* to = dst.box->ib_MutableCell(Loc::icl_Slot(toWord));
    if (from == nullptr || to == nullptr) return Answer(p, kBadSlot);
    // A working copy: its lot is lowered below while the cell keeps the full stack, which the ring
    // entry and the academy record still need as the "before" image.
    ItemRecord source = from->iic_Item;
    if (source.ir_IsEmpty() || g_ItemDataBox[source.ir_ItemID] == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SPLIT_REQ : try to move empty cell", 0);
        return Answer(p, kNothing);
    }
    if (!to->iic_Item.ir_IsEmpty()) return Answer(p, kOccupied);
    const ItemAttributeClass& kind = KindOf(source);
    int reason = 0;
    if (!g_ItemBelongAttribute.iba_MayMove(ItemBelongAttribute::iba_ItemBelongType(source.ir_ItemID),
                                           kind.iac_GetBelongWord(source), Loc::icl_Box(fromWord),
                                           Loc::icl_Box(toWord), &reason)) {
        player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 12), ItemReloc::kBelong);
        return;
    }
    // At least one piece has to stay behind. From a stack of 50, a lot of 49 passes and leaves 1,
    // while 50 is refused because that would be a move.
    const uint32_t before = LotOf(source);
    // Both lots travel in 16-bit fields: a split they cannot carry is refused.
    if (lot == 0 || lot >= before || before > 0xFFFF) return Answer(p, kBadLot);
    // The new portion gets its own registration number, the same item id and the requested lot;
    // nothing else of the source record is copied here.
    ItemRecord fresh;
    fresh.ir_ItemID = source.ir_ItemID;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(fresh, source.ir_ItemID, ItemCreation::Split, uint32_t(own.zone), uint32_t(own.world));
    if (!kind.iac_SetLot(fresh, lot) || !kind.iac_SetLot(source, before - lot)) return Answer(p, kBadLot);

    const bool academy = Loc::icl_Box(fromWord) == ItemBoxType::GuildAcademyReward ||
                         Loc::icl_Box(toWord) == ItemBoxType::GuildAcademyReward;
    // Two lock records are needed, one for each cell, and a third for the linked academy record
    // stored at the end.
    ItemDB::Request r(p, 2 + int(academy), name, {{12, 14}, kNotNow});
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), 13, 52);
    const uint32_t charNo = ItemStorage::CharNo(p);
    b.u16(p.so_GetHandle()).u32(charNo).u32(src.owner).u32(dst.owner).u16(r.LockIndex()).u16(source.ir_ItemID);
    b.bytes(&source.ir_RegNo, 8).u32(charNo);
    char map[12] = {};
    // Without a field map the twelve name bytes go out as zeros, which keeps the packet length
    // fixed.
    if (p.so_GetFieldMap() != nullptr) std::memcpy(map, &p.so_GetFieldMap()->fm_Name, sizeof map);
    b.bytes(map, 12).u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY()));
    // Carries the moved lot and the lot before the split, not the remainder: 30 out of 100 is sent
    // as 30 and 100.
    b.u16(toWord).bytes(&fresh.ir_RegNo, 8).u16(fresh.ir_ItemID).u16(0).u16(uint16_t(lot)).u16(uint16_t(before));
    if (!r.Send(b.pb_Length())) return;
    // The entry is opened only once the packet is out. Begun earlier, a failed send would leave
    // the act pending with no answer to end it.
    ItemLotInspector::Entry& e = InspectorOf(p).ili_Begin(ItemLotInspector::Split);
    e.itemId = source.ir_ItemID;
    e.movedLot = lot;
    e.from[0] = {1, fromWord, from->iic_Item};
    // A split has one source but two targets: the remainder stays in the source cell and the new
    // portion goes to the other.
    e.to[0] = {1, fromWord};
    e.to[1] = {1, toWord};
    // Must be counted while the cells are still unchanged; it also records whether the account
    // storage took part.
    e.totalLot = sp_TotalItemLot(p, e.itemId, &e.storageFlag, true);
    r.Locks().icl_StoreItem(r.LockIndex(), fromWord, source, fromWord, toWord);
    r.Locks().icl_StoreItem(r.LockIndex(), toWord, fresh, toWord, fromWord);
    // A split into or out of the academy storage goes round the ring like a
    // move once the database agrees: both cells as they were, and the new
    // portion.
    if (academy) {
        uint32_t values[8];
        AcademySplitSide(from->iic_Item, fromWord, values);
        AcademySplitSide(to->iic_Item, toWord, values + 4);
        r.Locks().icl_LinktoItem(r.LockIndex(), values, fresh);
    }
    r.Done();
}

void gds_NC_ITEMDB_SPLITSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SPLITSUC_ACK";
    FUNCTION_TRACE(name);
    const SplitAck* in = PacketLayout<SplitAck>(name, packet, n);
    if (in == nullptr) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // The stored records have to be applied before the lot is looked up below, as that search
    // reads the boxes.
    ItemDB::Apply(*p, in->lockIndex, name);
    Answer(*p, kDone);
    const uint32_t ours = so_ply_ItemLotCheck(*p, in->regNo);
    if (ours != in->lot) {
        char line[96];
        snprintf(line, sizeof line, "%u Split Error %u/%u", ItemStorage::CharNo(*p), ours, unsigned(in->lot));
        return LotMismatch(*p, line);
    }
    // The lot agrees, so the entry is checked against the recorded total before the ring moves on.
    sp_LotInspectorNext(*p, true);
}

void gds_NC_ITEMDB_SPLITFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SPLITFAIL_ACK";
    FUNCTION_TRACE(name);
    const SplitFail* in = PacketLayout<SplitFail>(name, packet, n);
    if (in == nullptr) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // Passes the database's own error code to the player, frees the lock records, and ends the act
    // unchecked because nothing was moved.
    Answer(*p, in->error);
    ItemDB::Free(*p, in->lockIndex);
    sp_LotInspectorNext(*p, false);
}

} // namespace ItemSplit
