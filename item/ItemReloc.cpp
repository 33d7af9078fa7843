/*
 * Moves items between a player's boxes, or exchanges, merges and splits them, in two phases around
 * a database answer. A client request is checked, its two cell words are resolved to boxes and
 * cells, and one of the irm_ functions sends the database request and stores the planned cell
 * contents under a lock index. The cells keep their old contents until the matching
 * acknowledgement applies that index, or frees it on failure. Acknowledgements also answer the
 * client and drive the lot history and a running arrangement onward. A destroy followed by a move,
 * used for script costumes, chains two such requests through destroyThenMove.
 */
#include "item/ItemReloc.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemEquip.h"
#include "item/ItemGroupClassifier.h"
#include "item/AcademyStorage.h"
#include "item/InventoryArrange.h"
#include "item/ItemSplit.h"
#include "item/ItemStorage.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

using OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;
using namespace ItemReloc;

// Modes 1, 2, 4 and 6 (normal, fight, house, riding).
constexpr uint32_t kRelocModes = 86;
// Compared with the whole destination word, box and slot together, before any destination box is
// picked. The source is limited by its box type instead.
constexpr uint16_t kHighestDestination = 0x43FF;
// Handed to every request made here, with the same 12/12 command that RelocAnswer uses. After a
// failed Ok() or Send() the functions therefore just return and add no answer of their own.
const ItemDB::FailAnswer kFail{{12, 12}, kNotNow};

// Each outcome, good or bad, reaches the client through this one command; only the code differs,
// kDone included.
void RelocAnswer(OrvelPlayer& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 12), code);
}

// The bound on mode comes first because shifting a 32-bit mask by 32 or more is undefined. With
// mask 86, mode 4 gives 86 >> 4 = 5, whose low bit is set, so it passes; mode 3 gives 10, whose
// low bit is clear, so it is refused.
bool ModeAllows(const OrvelPlayer& p, uint32_t mask) {
    const uint8_t mode = p.so_GetMode();
    return mode < 32 && (mask >> mode & 1u) != 0;
}

const ItemAttributeClass& RelocKindOf(const ItemRecord& r) { return ItemAttributeClassContainer::Get()[r.ir_ItemID]; }
// An empty record counts as lot 0 and never reaches the attribute lookup, which is indexed by item
// id.
uint32_t RelocLotOf(const ItemRecord& r) { return r.ir_IsEmpty() ? 0 : RelocKindOf(r).iac_GetLot(r); }

// Asks whether the item's belong type and its own belong word permit going from one box type to
// the other. The reason is dropped, because callers answer kBelong whatever it was.
bool MayMove(const ItemRecord& item, uint8_t from, uint8_t to) {
    int reason = 0;
    return g_ItemBelongAttribute.iba_MayMove(ItemBelongAttribute::iba_ItemBelongType(item.ir_ItemID),
                                             RelocKindOf(item).iac_GetBelongWord(item), from, to, &reason);
}

// The usable slots of a box for the player; the reward storage is walked by
// its capacity.
int RelocUsable(OrvelPlayer& p, const ItemBag& box) {
    // Elsewhere the limit is the smaller of usable size and capacity, so a usable size larger than
    // the box cannot let a slot run past its cells.
    if (box.ib_BoxType() == ItemBoxType::Reward) return box.ib_Capacity();
    const int u = box.ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    return u < box.ib_Capacity() ? u : box.ib_Capacity();
}

// Opens a lot history entry for one item id. It copies the records out of the cells, so it must
// run while they still hold the contents from before the move. second and to1 are null when only
// one source or one destination cell takes part.
void History(OrvelPlayer& p, uint32_t act, const ItemCellCursor& from, const ItemCellCursor* second,
             uint16_t to0, const uint16_t* to1, uint32_t moved) {
    ItemLotInspector::Entry& e = ItemSplit::InspectorOf(p).ili_Begin(act);
    e.itemId = from.cell->iic_Item.ir_ItemID;
    e.from[0] = {1, from.word, from.cell->iic_Item};
    if (second != nullptr) e.from[1] = {1, second->word, second->cell->iic_Item};
    e.to[0] = {1, to0};
    if (to1 != nullptr) e.to[1] = {1, *to1};
    e.movedLot = moved;
    // Counted while the move is still unconfirmed, so the entry holds the total before the change.
    // The call also fills the entry's storage flag.
    e.totalLot = ItemSplit::sp_TotalItemLot(p, e.itemId, &e.storageFlag, true);
}

// The request's head {command, handle, character number} into r's packet.
PacketBuild Head(ItemDB::Request& r, OrvelPlayer& p, uint32_t command) {
    // The builder writes straight into the request's packet, so the fields that follow must be
    // appended in the exact order the database command expects.
    PacketBuild b(r.Packet(), 13, command);
    b.u16(p.so_GetHandle()).u32(ItemStorage::CharNo(p));
    return b;
}

// The pet item's remembered inventory slot follows the item: the pets keep
// it and are not in this zone's item subsystem yet.

bool LotFits16(uint32_t lot) { return lot <= 0xFFFF; }

// Used twice by the irm_ functions: to reserve one more record in the request, and in AcademyLink
// to fill it. Both must give the same result for the same cursors.
bool TouchesAcademy(const ItemCellCursor& from, const ItemCellCursor& to) {
    return from.Type() == ItemBoxType::GuildAcademyReward || to.Type() == ItemBoxType::GuildAcademyReward;
}

// One side of the academy change record: {registration number, item id,
// cell word, lot} as the cell holds it before the move.
void AcademySide(const ItemCellCursor& c, uint32_t out[4]) {
    const ItemRecord& item = c.cell->iic_Item;
    const uint64_t reg = item.ir_IsEmpty() ? ItemRecord::kNoRegNo : item.ir_RegNo;
    const uint16_t id = item.ir_IsEmpty() ? ItemRecord::kNoItem : item.ir_ItemID;
    // The 64-bit registration number is split low half first. The third word packs the item id in
    // its low 16 bits and the cell word in its high 16: id 0x0012 in cell 0x2403 becomes
    // 0x24030012. An empty cell gives kNoRegNo, kNoItem and lot 0.
    out[0] = uint32_t(reg);
    out[1] = uint32_t(reg >> 32);
    out[2] = uint32_t(id) | uint32_t(c.word) << 16;
    out[3] = RelocLotOf(item);
}

// The academy storage's change record, applied with the move: the item that
// enters (or stays in) the academy storage goes with it.
void AcademyLink(ItemDB::Request& r, const ItemCellCursor& from, const ItemCellCursor& to, const ItemRecord& entering) {
    // Moves that do not touch the academy storage add nothing, so callers can call this
    // unconditionally. Otherwise the first four values describe the source and the last four the
    // destination. It belongs before Done(), with the other records of the request.
    if (!TouchesAcademy(from, to)) return;
    uint32_t values[8];
    AcademySide(from, values);
    AcademySide(to, values + 4);
    r.Locks().icl_LinktoItem(r.LockIndex(), values, entering);
}

} // namespace

namespace ItemRelocationManager {

// Puts the whole item of one cell into an empty one. An occupied destination is an error of the
// caller: it raises an assertion and is refused before a request exists.
void irm_Move(Player& p, const ItemCellCursor& from, const ItemCellCursor& to) {
    const char* name = "ItemRelocationManager::irm_Move";
    if (!to.cell->iic_Item.ir_IsEmpty()) {
        g_Assert.ac_AssertFail("ItemRelocationManager::irm_Move : Dest is not empty", 0);
        return RelocAnswer(p, kBadSlot);
    }
    // A copy, since the record is both sent and stored as the destination's future content.
    const ItemRecord item = from.cell->iic_Item;
    const bool fromWorn = from.Type() == ItemBoxType::Equipment, toWorn = to.Type() == ItemBoxType::Equipment;
    // The count must match the records stored below: one clear and one store, two equip records
    // for each worn side, and one academy link. Taking an item off into the inventory needs 2 + 2
    // * 1 + 0 = 4; a move between two equipment cells needs 6.
    ItemDB::Request r(p, 2 + 2 * (int(fromWorn) + int(toWorn)) + int(TouchesAcademy(from, to)), name, kFail);
    if (!r.Ok()) return;
    PacketBuild b = Head(r, p, 40);
    b.u32(from.owner).u32(to.owner).u16(r.LockIndex()).bytes(&item.ir_RegNo, 8).u16(to.word).u16(from.word);
    b.u16(item.ir_ItemID).u32(RelocLotOf(item));
    // History and cell records follow only a packet that went out, so a failed send leaves no
    // entry waiting for an answer.
    if (!r.Send(b.pb_Length())) return;
    History(p, ItemLotInspector::Move, from, nullptr, to.word, nullptr, 0);
    // An equipment cell on either side carries the equip records around the
    // move, so its confirmation finishes the unequip (or equip) as well.
    const uint16_t index = r.LockIndex();
    if (fromWorn) r.Locks().icl_EquipLocation(index, from.Slot(), from.word);
    if (toWorn) r.Locks().icl_EquipLocation(index, to.Slot(), to.word);
    // Clear and store share one lock index, so the confirmation applies both and a failure drops
    // both. The item is thus never planned into two cells at once.
    r.Locks().icl_ClearItem(index, from.word, from.word, to.word);
    r.Locks().icl_StoreItem(index, to.word, item, to.word, from.word);
    if (fromWorn) r.Locks().icl_EquipLocation(index, from.Slot(), from.word, -1, 0);
    if (toWorn) r.Locks().icl_EquipLocation(index, to.Slot(), to.word, -1, 0);
    AcademyLink(r, from, to, item);
    r.Done();
}

// Swaps two occupied cells, whether the items differ or are equal stacks that cannot be joined.
// Each cell gets a store record with the other's copy, so no clear is needed. The guild storage is
// refused as destination with a code of its own.
void irm_Exchange(Player& p, const ItemCellCursor& from, const ItemCellCursor& to) {
    const char* name = "ItemRelocationManager::irm_Exchange";
    if (to.cell->iic_Item.ir_IsEmpty()) return RelocAnswer(p, kBadSlot);
    if (to.Type() == ItemBoxType::GuildStorage) return RelocAnswer(p, kGuildExchange);
    const ItemRecord a = from.cell->iic_Item, d = to.cell->iic_Item;
    ItemDB::Request r(p, 2 + int(TouchesAcademy(from, to)), name, kFail);
    if (!r.Ok()) return;
    PacketBuild b = Head(r, p, 43);
    b.u32(from.owner).u32(to.owner).u16(r.LockIndex()).bytes(&a.ir_RegNo, 8).u16(to.word).bytes(&d.ir_RegNo, 8);
    b.u16(from.word).u16(a.ir_ItemID).u16(d.ir_ItemID).u32(RelocLotOf(a)).u32(RelocLotOf(d));
    if (!r.Send(b.pb_Length())) return;
    // A history entry carries a single item id, so only a swap of two stacks of the same item is
    // logged. The lot moved is 0, as both stacks change places whole.
    if (a.ir_ItemID == d.ir_ItemID) History(p, ItemLotInspector::Exchange, from, &to, from.word, &to.word, 0);
    r.Locks().icl_StoreItem(r.LockIndex(), from.word, d, from.word, to.word);
    r.Locks().icl_StoreItem(r.LockIndex(), to.word, a, to.word, from.word);
    // The linked record must be the one that ends up in the academy storage. When an academy item
    // goes out to the inventory, that is the destination's old item d; in the other direction it
    // is a.
    const bool outOfAcademy = from.Type() == ItemBoxType::GuildAcademyReward && to.Type() == ItemBoxType::Inventory;
    AcademyLink(r, from, to, outOfAcademy ? d : a);
    r.Done();
}

// Joins the whole source stack into the destination and clears the source cell. d is a local copy
// that receives the new lot, so the real cell stays as it was until the confirmation. Stacks of 30
// and 20 plan one of 50 and send 20 as the source lot with 30 as the lot before. sp_ItemReloc has
// already checked the sum against the item's maximum.
void irm_Merge(Player& p, const ItemCellCursor& from, const ItemCellCursor& to, uint32_t sourceLot) {
    const char* name = "ItemRelocationManager::irm_Merge";
    const ItemRecord a = from.cell->iic_Item;
    ItemRecord d = to.cell->iic_Item;
    if (a.ir_ItemID != d.ir_ItemID) return RelocAnswer(p, kBadSlot);
    const uint32_t before = RelocLotOf(d);
    // The answer carries the merged lot in 16 bits: a sum it cannot carry
    // is refused, never cut.
    if (!LotFits16(before + sourceLot) || !RelocKindOf(d).iac_SetLot(d, before + sourceLot)) return RelocAnswer(p, kBadSlot);
    ItemDB::Request r(p, 2 + int(TouchesAcademy(from, to)), name, kFail);
    if (!r.Ok()) return;
    PacketBuild b = Head(r, p, 46);
    b.u32(from.owner).u32(to.owner).u16(r.LockIndex()).u16(a.ir_ItemID).bytes(&d.ir_RegNo, 8).bytes(&a.ir_RegNo, 8);
    // The database gets both lots from before the merge, not the sum. Its answer brings the sum
    // back, and the merge acknowledgement compares it with the cell.
    b.u32(before).u32(sourceLot);
    if (!r.Send(b.pb_Length())) return;
    History(p, ItemLotInspector::Merge, from, &to, to.word, nullptr, sourceLot);
    r.Locks().icl_ClearItem(r.LockIndex(), from.word, from.word, to.word);
    r.Locks().icl_StoreItem(r.LockIndex(), to.word, d, to.word, from.word);
    AcademyLink(r, from, to, d);
    r.Done();
}

// Fills the destination to the item's maximum and leaves the rest in the source. With lots 80 and
// 50 and a maximum of 100, the caller passes moved = 50, the destination becomes 100 and the
// source 30. Both cells stay occupied, so both get store records.
void irm_Split_N_Merge(Player& p, const ItemCellCursor& from, const ItemCellCursor& to, uint32_t moved) {
    const char* name = "ItemRelocationManager::irm_Split_N_Merge";
    ItemRecord a = from.cell->iic_Item, d = to.cell->iic_Item;
    if (a.ir_ItemID != d.ir_ItemID) return RelocAnswer(p, kBadSlot);
    const uint32_t s = RelocLotOf(a), dl = RelocLotOf(d), m = ItemAttributeClassContainer::Get().iacc_MaxLot(a.ir_ItemID);
    // A sum that fits belongs to irm_Merge; splitting it would make the subtraction below wrap or
    // leave a source stack of 0. The sum is taken in 64 bits so that large lots cannot overflow
    // and pass the test wrongly.
    if (uint64_t(s) + dl <= m) {
        g_Assert.ac_AssertFail("ItemRelocationManager::irm_Split_N_Merge : Item Lot fail", 0);
        return RelocAnswer(p, kBadSlot);
    }
    const uint32_t left = uint32_t(uint64_t(s) + dl - m);
    // Moved lot and both answer lots go in 16-bit fields.
    if (!LotFits16(moved) || !LotFits16(left) || !LotFits16(m))
        return RelocAnswer(p, kBadSlot);
    // Only the copies a and d change here. The lots s and dl were read before, since the packet
    // sends the old values.
    if (!RelocKindOf(a).iac_SetLot(a, left) || !RelocKindOf(d).iac_SetLot(d, m)) return RelocAnswer(p, kBadSlot);
    ItemDB::Request r(p, 2 + int(TouchesAcademy(from, to)), name, kFail);
    if (!r.Ok()) return;
    PacketBuild b = Head(r, p, 49);
    b.u16(r.LockIndex()).u16(a.ir_ItemID).u16(uint16_t(moved)).u32(from.owner).bytes(&a.ir_RegNo, 8).u32(to.owner);
    b.bytes(&d.ir_RegNo, 8).u32(s).u32(dl);
    if (!r.Send(b.pb_Length())) return;
    History(p, ItemLotInspector::SplitMerge, from, &to, from.word, &to.word, moved);
    r.Locks().icl_StoreItem(r.LockIndex(), from.word, a, from.word, to.word);
    r.Locks().icl_StoreItem(r.LockIndex(), to.word, d, to.word, from.word);
    AcademyLink(r, from, to, d);
    r.Done();
}

} // namespace ItemRelocationManager

namespace ItemReloc {

// Turns a box type into the box and the owner number sent to the database, or into a refusal code.
// A code of 0 means box and owner are set. The rules hold what differs between callers, so source
// and destination share one set of checks. The returns use the comma operator: the code is
// assigned first, then out is returned.
BoxPick PickBox(Player& p, uint8_t type, const BoxRules& rules) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemStorage::PlayerStorage& st = items.storage;
    BoxPick out;
    switch (type) {
    case ItemBoxType::GuildAcademyReward: {
        // Only the guild's own members move items; the grade must have come
        // for this opening before anything leaves (rules.guild: the source).
        if (st.academySlot == GuildAcademyRewardStorage::GuildAcademyRewardStorageManager::kNoSlot)
            return out.code = kNoAcademy, out;
        // A missing player state counts as guild 0 and is refused along with players who have no
        // guild. A player with an academy number is refused too.
        const PlayerState* s = PlayerState::Of(p);
        const uint32_t guild = s != nullptr ? s->guildNo : 0;
        if (guild == 0 || (s != nullptr && s->academyNo != 0)) return out.code = kNoGuild, out;
        GuildAcademyRewardStorage::GuildAcademyRewardStorageElement* e =
            GuildAcademyRewardStorage::TheAcademyStorages().garsm_FindStorage(guild, &st.academySlot);
        // The element found must still belong to the player's guild, otherwise the player could
        // reach another guild's rewards through a remembered slot.
        if (e == nullptr || !e->garse_IsGuild(guild)) return out.code = kNoAcademy, out;
        // Taking out needs a grade that has arrived and is 0. Putting in skips this test, because
        // the destination rules have guild set to false.
        if (rules.guild && (!st.academyGradeKnown || st.academyGrade != 0)) return out.code = kNoRight, out;
        out.box = &e->box;
        out.owner = guild;
        return out;
    }
    case ItemBoxType::Reward:
        if (!rules.reward) break;
        out.box = &items.rewardStorage;
        out.owner = ItemStorage::CharNo(p);
        return out;
    case ItemBoxType::Furniture:
    case ItemBoxType::Furniture13:
    case ItemBoxType::Furniture14:
    case ItemBoxType::Furniture16:
        // The furniture boxes never yield a box here. The rules either name a code for them, which
        // is returned, or leave it 0 and let the type count as invalid.
        if (rules.miniHouse == 0) break;
        out.code = rules.miniHouse;
        return out;
    case ItemBoxType::GuildStorage: {
        // With rules.guild false the guild storage is reported closed even when the player has it
        // open, so an ordinary relocation can take from it but not put into it.
        if (!rules.guild || st.guildSlot == GuildStorage::GuildStorageManager::kNoSlot)
            return out.code = rules.guildClosed, out;
        GuildStorage::GuildStorageElement* e = ItemStorage::GuildElementOf(p);
        if (e == nullptr) return out.code = rules.noGuild, out;
        // Grade 0 is required here as well, and a grade that has not arrived is treated as no
        // right, never as a default.
        if (!st.guildGradeKnown || st.guildGrade != 0) return out.code = kNoRight, out;
        out.box = &e->box;
        out.owner = e->guildNo;
        return out;
    }
    case ItemBoxType::AccountStorage:
        if (!ItemStorage::IsAccountStorageOpen(p)) return out.code = rules.accountClosed, out;
        out.box = &items.accountStorage;
        out.owner = ItemStorage::AccountNo(p);
        return out;
    case ItemBoxType::Inventory:
        out.box = &items.inventory.inventory;
        out.owner = ItemStorage::CharNo(p);
        return out;
    default:
        break;
    }
    // Reached by unknown types and by reward or furniture boxes that the rules do not admit. The
    // assertion text comes from the rules, so the log tells source from destination.
    g_Assert.ac_AssertFail(rules.badText, type);
    out.code = rules.badBox;
    return out;
}

BoxPick SourceBox(Player& p, uint8_t type) {
    static constexpr BoxRules kSource{true, true, kNoMiniHouse, kClosed, kClosed, kNoGuild, kBadBox,
                                      "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ : Invalid Item from box"};
    return PickBox(p, type, kSource);
}

BoxPick DestinationBox(Player& p, uint8_t type) {
    static constexpr BoxRules kDestination{false, false, kNoMiniHouse, kClosed, kClosed, kNoGuild, kBadBox,
                                           "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ : Invalid Item to box"};
    return PickBox(p, type, kDestination);
}

// Entry for the client's request: two cell words after the command word. Everything that could
// collide with a change still under way is refused with kNotNow: a busy lock list, a pending lot
// history entry or a lock on either cell.
void sp_NC_ITEM_RELOC_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t from = PacketField<uint16_t>(packet, 2), to = PacketField<uint16_t>(packet, 4);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || !ModeAllows(p, kRelocModes) || locks->icl_IsBusy() ||
        ItemSplit::InspectorOf(p).ili_Pending() != 0 || locks->icl_IsLocked(from) || locks->icl_IsLocked(to))
        return RelocAnswer(p, kNotNow);
    // Success with no database traffic. It stands after the lock tests, so even a move onto the
    // same cell is refused while the player is busy.
    if (from == to) return RelocAnswer(p, kDone);
    sp_ItemReloc(p, from, to);
}

// Validates both ends and picks the operation. The order of the checks decides which code the
// client sees: source box, destination box, slots, empty source, belong rules, then the special
// storages. Callers must have checked the locks, as only the search for a free cell looks at them
// again.
void sp_ItemReloc(Player& p, uint16_t fromWord, uint16_t toWord) {
    const uint8_t fromType = Loc::icl_Box(fromWord), toType = Loc::icl_Box(toWord);
    if (fromType > 16) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ : Invalid Item from box", fromType);
        return RelocAnswer(p, kBadBox);
    }
    // Action items live in their own kind of box and take a separate path. A source of any other
    // type with an action item destination ends as a bad box in PickBox.
    if (fromType == ItemBoxType::ActionItem) return sp_SmallItemReloc(p, fromWord, toWord);
    const BoxPick src = SourceBox(p, fromType);
    if (src.code != 0) return RelocAnswer(p, src.code);
    if (toWord > kHighestDestination) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ : Invalid Item to box", toType);
        return RelocAnswer(p, kBadBox);
    }
    // Rewards can only be taken out. Testing this before DestinationBox refuses them without
    // raising its assertion.
    if (toType == ItemBoxType::Reward) return RelocAnswer(p, kBadBox);
    const BoxPick dst = DestinationBox(p, toType);
    if (dst.code != 0) return RelocAnswer(p, dst.code);
    const uint16_t fromSlot = Loc::icl_Slot(fromWord), toSlot = Loc::icl_Slot(toWord);
    // The slots must be inside the usable part of their boxes before the cells are fetched. A box
    // with no usable slots refuses every request.
    if (fromSlot >= RelocUsable(p, *src.box) || toSlot >= RelocUsable(p, *dst.box)) return RelocAnswer(p, kBadSlot);
    ItemCellCursor from{fromWord, src.box, src.box->ib_MutableCell(fromSlot), src.owner};
    ItemCellCursor to{toWord, dst.box, dst.box->ib_MutableCell(toSlot), dst.owner};
    if (from.cell == nullptr || to.cell == nullptr) return RelocAnswer(p, kBadSlot);
    // References into the live cells, good for the decisions below. The irm_ functions take their
    // own copies before they plan a change.
    const ItemRecord& a = from.cell->iic_Item;
    const ItemRecord& d = to.cell->iic_Item;
    if (a.ir_IsEmpty() || g_ItemDataBox[a.ir_ItemID] == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RELOC_REQ : try to move empty cell", 0);
        return RelocAnswer(p, kNothing);
    }
    if (!MayMove(a, fromType, toType)) return RelocAnswer(p, kBelong);
    bool backMove = true;
    const ItemAttributeClass& kind = RelocKindOf(a);
    if (!d.ir_IsEmpty()) {
        // An occupied destination may send its item back, so the opposite direction is tested too.
        // An occupant that may not go back is still accepted if it is a stack of the same item,
        // because a merge leaves it where it is.
        backMove = MayMove(d, toType, fromType);
        if (!backMove && !(RelocKindOf(d).iac_IsLotItem() && d.ir_ItemID == a.ir_ItemID)) return RelocAnswer(p, kBelong);
    }
    // Into the academy storage onto a stack: the same item with room only.
    if (fromType == ItemBoxType::Inventory && toType == ItemBoxType::GuildAcademyReward && !d.ir_IsEmpty() &&
        (d.ir_ItemID != a.ir_ItemID || g_ItemDataBox[d.ir_ItemID] == nullptr ||
         RelocLotOf(d) >= ItemAttributeClassContainer::Get().iacc_MaxLot(d.ir_ItemID)))
        return RelocAnswer(p, kBadSlot);
    // The charged item in use stays out of the account storage, both ways.
    if (toType == ItemBoxType::AccountStorage && ItemGroupClassifier::igc_ChargedDuringUse(kind, *from.cell))
        return RelocAnswer(p, kNotNow);
    if (fromType == ItemBoxType::AccountStorage && !d.ir_IsEmpty() &&
        ItemGroupClassifier::igc_ChargedDuringUse(RelocKindOf(d), *to.cell))
        return RelocAnswer(p, kNotNow);
    using namespace ItemRelocationManager;
    // From here the lots choose the path. With a maximum of 100: 30 onto 50 merges to 80, 80 onto
    // 50 splits into 30 and 100, and 30 onto a full 100 is exchanged. Different items, or items
    // without lots, are exchanged whatever their number.
    if (d.ir_IsEmpty()) return irm_Move(p, from, to);
    if (d.ir_ItemID != a.ir_ItemID || !kind.iac_IsLotItem()) return irm_Exchange(p, from, to);
    // Held in 64 bits so that the sum of two 32-bit lots cannot wrap and look like a merge that
    // fits.
    const uint64_t s = RelocLotOf(a), dl = RelocLotOf(d), m = ItemAttributeClassContainer::Get().iacc_MaxLot(a.ir_ItemID);
    if (s + dl <= m) return irm_Merge(p, from, to, uint32_t(s));
    // A full destination has no room for any part of the stack, so only an exchange is left, and
    // that needs the occupant's right to go back.
    if (dl >= m) return backMove ? irm_Exchange(p, from, to) : RelocAnswer(p, kBelong);
    if (backMove) return irm_Split_N_Merge(p, from, to, uint32_t(m - dl));
    // The whole stack into the first free unlocked cell of the destination.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Reached only when the stacks do not fit together and the occupant may not go back. The
    // search stays in the same box type, so the belong check made for the destination still holds
    // for the cell found.
    const int end = RelocUsable(p, *to.box);
    for (int slot = 0; slot < end; ++slot) {
        ItemInventoryCell* c = to.box->ib_MutableCell(slot);
        if (c == nullptr || !c->iic_Item.ir_IsEmpty() || locks->icl_IsLocked(toType, uint16_t(slot))) continue;
        ItemCellCursor free{Loc::icl_Make(toType, uint16_t(slot)), to.box, c, to.owner};
        return irm_Move(p, from, free);
    }
    RelocAnswer(p, kNoFreeCell);
}

// Moves or swaps action items within their box. Stacks are not joined: an occupied destination is
// exchanged even when both cells hold the same item. Destinations are held to the usable size but
// sources to the full capacity, so an item beyond the usable slots can still be brought back.
void sp_SmallItemReloc(Player& p, uint16_t fromWord, uint16_t toWord) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_SmallItemReloc";
    if (Loc::icl_Box(fromWord) != ItemBoxType::ActionItem || Loc::icl_Box(toWord) != ItemBoxType::ActionItem)
        return RelocAnswer(p, kNotNow);
    ItemActionItemBox& bag = PlayerItems::OfPlayer(p).inventory.actionItems;
    const uint16_t fromSlot = Loc::icl_Slot(fromWord), toSlot = Loc::icl_Slot(toWord);
    if (fromSlot >= bag.isb_Capacity() || toSlot >= bag.isb_UsableSize()) return RelocAnswer(p, kBadSlot);
    const ItemInform_ActionItem& a = bag.isb_Cell(fromSlot);
    const ItemInform_ActionItem& d = bag.isb_Cell(toSlot);
    if (a.itemID == ItemRecord::kNoItem) return RelocAnswer(p, kNothing);
    // The box keeps its items in a form of its own. They are expanded into ordinary cells because
    // the lot lookup and the store records work on ItemRecord.
    ItemInventoryCell ca, cd;
    a.sii_CopyTo(ca);
    d.sii_CopyTo(cd);
    const bool exchange = d.itemID != ItemRecord::kNoItem;
    const uint32_t charNo = ItemStorage::CharNo(p);
    ItemDB::Request r(p, 2, name, kFail);
    if (!r.Ok()) return;
    const uint32_t lotA = a.sii_Kind().iac_GetLot(ca.iic_Item);
    // The same commands 40 and 43 as an ordinary move and exchange, so the same acknowledgements
    // finish them. Both owners are the character, since both cells lie in one box.
    if (!exchange) {
        PacketBuild b = Head(r, p, 40);
        b.u32(charNo).u32(charNo).u16(r.LockIndex()).bytes(&a.regNo, 8).u16(toWord).u16(fromWord).u16(a.itemID);
        b.u32(lotA);
        if (!r.Send(b.pb_Length())) return;
    } else {
        const uint32_t lotD = d.sii_Kind().iac_GetLot(cd.iic_Item);
        PacketBuild b = Head(r, p, 43);
        b.u32(charNo).u32(charNo).u16(r.LockIndex()).bytes(&a.regNo, 8).u16(toWord).bytes(&d.regNo, 8);
        b.u16(fromWord).u16(a.itemID).u16(d.itemID).u32(lotA).u32(lotD);
        if (!r.Send(b.pb_Length())) return;
    }
    // A plain move stores the empty record into the source cell instead of using a clear, so both
    // cases need exactly two records.
    r.Locks().icl_StoreSmallItem(r.LockIndex(), fromWord, exchange ? cd.iic_Item : g_EmptyItemRecord, fromWord, toWord);
    r.Locks().icl_StoreSmallItem(r.LockIndex(), toWord, ca.iic_Item, toWord, fromWord);
    r.Done();
}

namespace {

// A cell of the player's own boxes that a script's costume change names.
bool OwnCursor(Player& p, uint16_t word, ItemCellCursor* out) {
    // Builds a cursor for an equipment or inventory cell; any other box fails. The slot is held to
    // the capacity, not the usable size. The cast gives the two branches of the conditional a
    // common pointer type.
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag* box = Loc::icl_Box(word) == ItemBoxType::Equipment   ? static_cast<ItemBag*>(&items.inventory.equipment)
                   : Loc::icl_Box(word) == ItemBoxType::Inventory ? &items.inventory.inventory
                                                                  : nullptr;
    if (box == nullptr || Loc::icl_Slot(word) >= box->ib_Capacity()) return false;
    *out = {word, box, box->ib_MutableCell(Loc::icl_Slot(word)), ItemStorage::CharNo(p)};
    return out->cell != nullptr;
}

// 13/89 for the item of cell, whose clear is stored under the index with
// also only-locked beside it: the move that follows needs both cells.
int32_t SendDestroy(Player& p, const ItemCellCursor& cell, const ItemCellCursor& also) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_DestroyNReloc";
    // The two records are the clear of the destroyed item and the bare lock on the other cell.
    // That lock keeps the item to be moved in place until the destroy is answered.
    ItemDB::Request r(p, 2, name, kFail);
    if (!r.Ok()) return -1;
    const uint64_t regNo = cell.cell->iic_Item.ir_RegNo;
    PacketBuild b = Head(r, p, 89);
    b.u16(r.LockIndex()).u8(1);
    const uint8_t unused[14] = {};
    b.bytes(unused, 14).bytes(&regNo, 8);
    if (!r.Send(b.pb_Length())) return -1;
    r.Locks().icl_ClearItem(r.LockIndex(), cell.word, cell.word, cell.word);
    r.Locks().icl_OnlyLock(r.LockIndex(), also.Type(), also.Slot());
    const uint16_t index = r.LockIndex();
    r.Done();
    // The index is returned in 32 bits so that each 16-bit value stays distinct from the -1 of a
    // failure.
    return index;
}

} // namespace

// Destroys the item in toWord and leaves a note to move fromWord's item there once the database
// confirms. Both cells must be occupied and unlocked, and a player can have one such chain at a
// time. The result is false in all cases; destroyThenMove.active shows that a chain is running.
bool sp_DestroyNReloc(Player& p, uint16_t fromWord, uint16_t toWord) {
    ItemCellCursor from, to;
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (st.destroyThenMove.active || locks == nullptr || !OwnCursor(p, fromWord, &from) || !OwnCursor(p, toWord, &to) ||
        from.cell->iic_Item.ir_IsEmpty() || to.cell->iic_Item.ir_IsEmpty() || locks->icl_IsLocked(fromWord) ||
        locks->icl_IsLocked(toWord))
        return false;
    const int32_t index = SendDestroy(p, to, from);
    // The lock index is kept because other destroys use the same acknowledgement, and only the one
    // with this index may start the move.
    if (index >= 0) st.destroyThenMove = {true, uint16_t(index), fromWord, toWord};
    return false;
}

// Takes a costume out of an equipment slot by giving it the place of the inventory item with the
// given id, which is destroyed. If the slot is empty, that item is destroyed and nothing is moved.
bool so_ply_Script_CostumeTakeOff(Player& p, int slot, uint16_t itemId) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || slot < 0 || slot >= items.inventory.equipment.ib_Capacity()) return false;
    const uint16_t equip = Loc::icl_Make(ItemBoxType::Equipment, uint16_t(slot));
    if (locks->icl_IsLocked(equip)) return false;
    // The first unlocked inventory cell holding the id, within the usable size.
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    int found = -1;
    for (int s = 0; s < end && found < 0; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_ItemID == itemId && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            found = s;
    if (found < 0) return false;
    const uint16_t cell = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(found));
    if (items.inventory.equipment.ib_Cell(slot).iic_Item.ir_IsEmpty()) return ItemDestroy::sp_DestroyItemA(p, cell);
    return sp_DestroyNReloc(p, equip, cell);
}

// Builds a new costume record and creates it directly in the equipment slot, which must exist and
// be unlocked. The registration number is made from this server's zone and world.
bool so_ply_Script_CostumeCreate(Player& p, int slot, uint16_t itemId, const char* options) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_Script_CostumeCreate");
    PlayerItems& items = PlayerItems::OfPlayer(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || slot < 0 || slot >= items.inventory.equipment.ib_Capacity() ||
        locks->icl_IsLocked(Loc::icl_Make(ItemBoxType::Equipment, uint16_t(slot))))
        return false;
    ItemRecord item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, itemId, ItemCreation::Costume, uint32_t(own.zone), uint32_t(own.world));
    const ItemAttributeClass& kind = RelocKindOf(item);
    kind.iac_ApplyOption(itemId, item, "-o");
    // Each dash starts an option, and the kind receives the rest of the string from there. For
    // "-x1 -y2" it is called with "-x1 -y2" and then with "-y2". A null string adds nothing to the
    // "-o" applied first.
    for (const char* c = options; c != nullptr && *c != '\0'; ++c)
        if (*c == '-') kind.iac_ApplyOption(itemId, item, c);
    // Set after the options, so the record carries the requested id whatever they wrote.
    item.ir_ItemID = itemId;
    return ItemCreate::sp_CreateItemByAdmin(p, ItemBoxType::Equipment, uint16_t(slot), item);
}

// Ends any destroy by applying or freeing its lock index, then continues a waiting chain if the
// index is its own. The destroy has to be applied first, because irm_Move refuses a destination
// that still holds an item.
void gds_NC_ITEMDB_DESTROY_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_DESTROY_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    const bool done = PacketField<uint16_t>(packet, 10) == 2945;
    if (done)
        ItemDB::Apply(*p, index, name);
    else
        ItemDB::Free(*p, index);
    ItemStorage::PlayerStorage::DestroyThenMove& chain = ItemStorage::StorageOf(*p).destroyThenMove;
    if (!chain.active || chain.index != index) return;
    // Cleared before the result is looked at, so a failed destroy or a vanished item ends the
    // chain and does not block the next one.
    chain.active = false;
    ItemCellCursor from, to;
    // The cursors are built anew from the stored words, and the source is tested again, because
    // time has passed since the request.
    if (!done || !OwnCursor(*p, chain.from, &from) || !OwnCursor(*p, chain.to, &to) || from.cell->iic_Item.ir_IsEmpty())
        return;
    ItemRelocationManager::irm_Move(*p, from, to);
}

namespace {

#pragma pack(push, 1)
// The answer layouts are packed because they are laid directly over the received bytes. Padding
// would shift the 8-byte registration numbers, which do not start on a multiple of 8.
struct SuccessAck {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t lockIndex;
};
struct MergeAck {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t regNo;
    uint16_t lot;
};
struct SplitMergeAck {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t sourceRegNo;
    uint64_t destRegNo;
    uint8_t unread[2];
    uint16_t sourceLot;
    uint16_t destLot;
};
// The error stands before the lock index here, the reverse of a success, where the index follows
// the character number directly.
struct FailAck {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t error;
    uint16_t lockIndex;
};
#pragma pack(pop)
static_assert(sizeof(MergeAck) == 20 && sizeof(SplitMergeAck) == 32 && sizeof(FailAck) == 12);

template <class Layout>
OrvelPlayer* Answered(const char* name, const NETCOMMAND* packet, int n, const Layout** in, bool logMissing) {
    FUNCTION_TRACE(name);
    *in = PacketLayout<Layout>(name, packet, n);
    // Null covers both a packet of the wrong size and a player who is no longer found; in either
    // case the handlers stop without applying or freeing anything. On success *in points into the
    // packet, so it is valid only as long as the packet is.
    if (*in == nullptr) return nullptr;
    OrvelPlayer* p = ItemDB::AnswerPlayer((*in)->handle, (*in)->charNo);
    if (p == nullptr && logMissing) g_Assert.ac_AssertFail((std::string(name) + " : Invalid player").c_str(), 0);
    return p;
}

// The success of a move, an exchange or a merge: applied, 577, the lot check.
template <class Layout>
OrvelPlayer* Success(const char* name, const NETCOMMAND* packet, int n, const Layout** in) {
    OrvelPlayer* p = Answered(name, packet, n, in, true);
    if (p == nullptr) return nullptr;
    // A move out of (or into) the equipment is shown and recalculated as an
    // unequip is.
    const bool worn = ItemEquip::ApplyAndShow(*p, (*in)->lockIndex, name) > 0;
    RelocAnswer(*p, kDone);
    // Runs after the cells have changed and the client has its answer, and only if an equipment
    // cell took part.
    if (worn) ItemEquip::AfterWornChange(*p);
    return p;
}

// Shared by the four failures. The client gets the database's own error code, and freeing the
// index drops the planned contents, so the cells stay as they were. The lot history is told of the
// failure, and the arrangement is set to 0 instead of going on to its next step.
void Failure(const char* name, const NETCOMMAND* packet, int n, bool logMissing) {
    const FailAck* in = nullptr;
    OrvelPlayer* p = Answered(name, packet, n, &in, logMissing);
    if (p == nullptr) return;
    RelocAnswer(*p, in->error);
    ItemDB::Free(*p, in->lockIndex);
    ItemSplit::sp_LotInspectorNext(*p, false);
    InventoryArrange::sp_ArrangeSet(*p, 0);
}

// After a confirmed move: the lot history's next check and the arrangement's
// next step, when one runs.
void Next(OrvelPlayer& p) {
    ItemSplit::sp_LotInspectorNext(p, true);
    InventoryArrange::so_ply_ArrangeInven(p);
}

} // namespace

void gds_NC_ITEMDB_RELOCSUC_ACK(const NETCOMMAND* packet, int n) {
    const SuccessAck* in = nullptr;
    if (OrvelPlayer* p = Success("GameDBSession::gds_NC_ITEMDB_RELOCSUC_ACK", packet, n, &in))
        Next(*p);
}
void gds_NC_ITEMDB_EXCHANGESUC_ACK(const NETCOMMAND* packet, int n) {
    const SuccessAck* in = nullptr;
    if (OrvelPlayer* p = Success("GameDBSession::gds_NC_ITEMDB_EXCHANGESUC_ACK", packet, n, &in))
        Next(*p);
}
void gds_NC_ITEMDB_MERGESUC_ACK(const NETCOMMAND* packet, int n) {
    const MergeAck* in = nullptr;
    OrvelPlayer* p = Success("GameDBSession::gds_NC_ITEMDB_MERGESUC_ACK", packet, n, &in);
    if (p == nullptr) return;
    // The lot now held under the registration number must equal the one the database reports. On a
    // mismatch LotMismatch takes over and Next is not called, so neither the history nor the
    // arrangement goes on.
    const uint32_t ours = ItemSplit::so_ply_ItemLotCheck(*p, in->regNo);
    if (ours != in->lot) {
        char line[96];
        snprintf(line, sizeof line, "%u Merge Error %u/%u", ItemStorage::CharNo(*p), ours, unsigned(in->lot));
        return ItemSplit::LotMismatch(*p, line);
    }
    Next(*p);
}
void gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK";
    const SplitMergeAck* in = nullptr;
    OrvelPlayer* p = Answered(name, packet, n, &in, false);
    if (p == nullptr) return;
    // Applied directly, without the equipment handling of Success, as both cells keep their item
    // and only the lots change.
    ItemDB::Apply(*p, in->lockIndex, name);
    RelocAnswer(*p, kDone);
    // Both stacks are checked, since each got a new lot. In the example of 80 onto 50 with a
    // maximum of 100, the source must now hold 30 and the destination 100.
    const uint32_t s = ItemSplit::so_ply_ItemLotCheck(*p, in->sourceRegNo);
    const uint32_t d = ItemSplit::so_ply_ItemLotCheck(*p, in->destRegNo);
    if (s != in->sourceLot || d != in->destLot) {
        char line[128];
        snprintf(line, sizeof line, "%u SplitMerge Error%u/%u//%u%u", ItemStorage::CharNo(*p), s,
                 unsigned(in->sourceLot), d, unsigned(in->destLot));
        return ItemSplit::LotMismatch(*p, line);
    }
    Next(*p);
}

void gds_NC_ITEMDB_RELOCFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure("GameDBSession::gds_NC_ITEMDB_RELOCFAIL_ACK", packet, n, true);
}
void gds_NC_ITEMDB_EXCHANGEFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure("GameDBSession::gds_NC_ITEMDB_EXCHANGEFAIL_ACK", packet, n, true);
}
void gds_NC_ITEMDB_MERGEFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure("GameDBSession::gds_NC_ITEMDB_MERGEFAIL_ACK", packet, n, true);
}
void gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure("GameDBSession::gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK", packet, n, false);
}

} // namespace ItemReloc
