/*
 * Turns one piece of equipment into a count of product items, in two halves joined by a database
 * round trip. The client's request is checked step by step, the yield is looked up by upgrade
 * level, item class and grade, and ItemDismantleProducer chooses the receiving cells and sends the
 * database request. Choosing must come before sending, because the sender works from the portions
 * the first step left. The lock index travels out with the request and returns in the
 * acknowledgement, which applies or frees the locked cells and answers the client.
 */
#include "itemfeature/ItemDismantle.h"

#include <algorithm>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureTables.h"
#include "mob/NPCConversation.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_dismantle {

namespace {

constexpr uint8_t kDismantleBox = ItemBoxType::Inventory;
// The mode is used as a bit number: 70 is 64 + 4 + 2. Mode 2 gives 70 >> 2 = 17, whose lowest bit
// is set, so it passes; mode 3 gives 8 and is refused.
constexpr uint16_t kDismantleModes = 70;  // modes 1, 2, 6
constexpr uint32_t kMirelSpecial = 29;
constexpr const char* kWrongSlot = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_DISMANTLE_REQ : wrong dismantle slot";

void DismantleAnswer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 43), code);
}

// A player without a map, or a map without a field row, counts as forbidden.
bool DismantleAllowedOnMap(const Player& p) {
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    return row != nullptr && row[FieldListRow::kItemDrop] != 0;
}

#pragma pack(push, 1)
struct DismantleReq {
    uint16_t command;
    uint8_t slot;
};
struct DismantleAck {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint16_t code;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(DismantleReq, 3);
ZONE_PACKET_LAYOUT(DismantleAck, 12);

} // namespace

// Five groups of five 32-bit counts follow a 2-byte head, so a group takes 20 bytes. Class 5 with
// grade 2 reads at 2 + 60 + 4 = 66.
uint32_t DismantleYield(const ItemDismantle& row, int32_t itemClass, uint32_t grade) {
    int group;
    switch (itemClass) {
    case 6: group = 0; break;  // armour
    case 8: group = 1; break;  // boots
    case 7: group = 2; break;  // shields
    case 5: group = 3; break;  // weapons
    case 4: group = 4; break;  // amulets
    default: return 0;
    }
    // Grade 0 has to stop here, since the unsigned grade - 1 would wrap to a huge offset.
    if (grade < 1 || grade > 5) return 0;
    uint32_t v;
    // The counts start 2 bytes into the row and need not be aligned, so the value is copied out.
    std::memcpy(&v, row.raw + 2 + 20 * group + 4 * (grade - 1), 4);
    return v;
}

int UpgradeLevelByte(uint8_t attributeClass) {
    if (attributeClass == 4 || attributeClass == 38) return 8;
    if (attributeClass >= 5 && attributeClass <= 8) return 0;
    return -1;
}

// With a yield of 250, a greatest count of 100, a stack of 30 in slot 0 and slots 1 and 2 empty,
// the first two portions of 100 do not fit on the stack and take slots 1 and 2; the last 50 goes
// onto the stack, whose newLot is 80. A failure empties the list, so no partial placement gets
// out.
uint16_t PlacePortions(const std::vector<ProductCellView>& cells, uint32_t yield, uint32_t greatest,
                       std::vector<ProductPortion>* out) {
    out->clear();
    if (greatest == 0) return kNoProduct;
    std::vector<bool> used(cells.size(), false);
    uint32_t left = yield;
    while (left >= 1) {
        // The whole yield must fit: a rest that 64 portions cannot hold would be lost.
        if (int(out->size()) == kMaxPortions) return out->clear(), kNoRoom;
        const uint32_t portion = std::min(left, greatest);
        int at = -1;
        for (size_t s = 0; s < cells.size() && at < 0; ++s) {
            const ProductCellView& c = cells[s];
            // The sum is made in 64 bits so that a large lot cannot wrap and pass the limit.
            if (!used[s] && !c.locked && c.holdsProduct && uint64_t(c.lot) + portion <= greatest) at = int(s);
        }
        bool isNew = false;
        if (at < 0) {
            for (size_t s = 0; s < cells.size() && at < 0; ++s)
                if (!used[s] && !cells[s].locked && cells[s].empty) at = int(s);
            isNew = true;
        }
        if (at < 0) return out->clear(), kNoRoom;
        // A cell serves one portion at most, so newLot can be computed from the lot the cell had
        // at the start.
        used[size_t(at)] = true;
        ProductPortion p;
        p.slot = uint16_t(at);
        p.added = portion;
        p.isNew = isNew;
        p.newLot = isNew ? portion : cells[size_t(at)].lot + portion;
        out->push_back(p);
        left -= portion;
    }
    return out->empty() ? kNoProduct : kDone;
}

// Nothing is locked until id_ProductExecute, so a refusal before that needs an answer but no
// clean-up.
void sp_NC_ITEM_DISMANTLE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_DISMANTLE_REQ";
    FUNCTION_TRACE(name);
    const DismantleReq* in = PacketLayout<DismantleReq>(name, packet, n);
    if (in == nullptr) return;
    if (((kDismantleModes >> (p.so_GetMode() & 15)) & 1u) == 0) return DismantleAnswer(p, kWrongMode);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return DismantleAnswer(p, kBusy);
    if (!DismantleAllowedOnMap(p)) return DismantleAnswer(p, kMapForbids);
    if (NPCConversation::nml_GetNPC(p) == nullptr) return DismantleAnswer(p, kNoNPC);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag* box = items.inventory.ci_Box(kDismantleBox);
    // With no box the size is 0 and every slot fails the next test, so box is not dereferenced
    // below.
    const int usable = box == nullptr ? 0 : std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity());
    if (in->slot >= usable) {
        g_Assert.ac_AssertFail(kWrongSlot, int(in->slot));
        return DismantleAnswer(p, kBadItem);
    }
    if (locks->icl_IsLocked(kDismantleBox, in->slot)) return DismantleAnswer(p, kBusy);
    const ItemInventoryCell& cell = box->ib_Cell(in->slot);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) return DismantleAnswer(p, kBadItem);
    const int levelAt = UpgradeLevelByte(cell.iic_Kind->iac_ItemClass());
    if (levelAt < 0) return DismantleAnswer(p, kWrongKind);
    const uint8_t level = cell.iic_Item.ir_Attr[levelAt];
    if (cell.iic_GetLot() != 1) return DismantleAnswer(p, kStacked);
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const int32_t itemClass = ItemRow::ir_Class(id);
    if (!ItemRow::ir_Exists(id) || itemClass < 4 || itemClass > 8) return DismantleAnswer(p, kBadItem);
    const uint8_t limit = ItemRow::ir_UpgradeLimit(id);
    if (limit > kHighestLimit) return DismantleAnswer(p, kBadItem);
    // A piece at its limit still passes: limit 9 with level 9 goes on, level 10 is refused.
    if (limit < level) return DismantleAnswer(p, kAboveLimit);
    const uint32_t grade = ItemRow::ir_U32(id, ItemInfoField::kUpgradeGrade);
    if (grade < 1 || grade > 5) return DismantleAnswer(p, kBadItem);
    // Rows go by position: a level past the table has no yield.
    const ItemDismantle* row = gItemDismantle.bdb_GetRow(level);
    const uint32_t yield = row != nullptr ? DismantleYield(*row, itemClass, grade) : 0;
    if (yield == 0) return DismantleAnswer(p, kNoYield);
    ItemDismantleProducer producer(p, in->slot, cell.iic_Item, g_ItemDataBox.idb_GetSpecialID()[kMirelSpecial], yield);
    const uint16_t placed = producer.idp_WhereProductStore();
    if (placed != kDone) return DismantleAnswer(p, placed);
    producer.id_ProductExecute();
}

// Settles what id_ProductExecute locked, found again by the lock index the database echoes. If the
// handle and character number give no player, neither locks nor client are touched. The database's
// code goes to the client unchanged.
void gds_NC_ITEMDB_DISMANTLE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_DISMANTLE_ACK";
    FUNCTION_TRACE(name);
    const DismantleAck* in = PacketLayout<DismantleAck>(name, packet, n);
    if (in == nullptr) return;
    const uint16_t lockIndex = in->lockIndex, code = in->code;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    if (code == kDone)
        ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_DISMANTLE_ACK");
    else
        ItemDB::Free(*p, lockIndex);
    DismantleAnswer(*p, code);
}

} // namespace item_dismantle

// The source record is kept as a copy, so the request is built from the piece as it was when
// checked.
ItemDismantleProducer::ItemDismantleProducer(OrvelObjectClass::OrvelPlayer& player, uint8_t sourceSlot,
                                             const ItemRecord& source, uint16_t productID, uint32_t yield)
    : player_(player), sourceSlot_(sourceSlot), source_(source), productID_(productID), yield_(yield) {}

// Fills portions_ for id_ProductExecute, which refuses to run on an empty list. The inventory is
// only read: it is reduced to plain cell views, placed by PlacePortions, and each result becomes a
// finished item record.
uint16_t ItemDismantleProducer::idp_WhereProductStore() {
    FUNCTION_TRACE("ItemDismantleProducer::idp_WhereProductStore");
    portions_.clear();
    if (productID_ == ItemRecord::kNoItem || !ItemRow::ir_Exists(productID_)) {
        g_Assert.ac_AssertFail("ItemDismantleProducer::idp_WhereProductStore : Invalid Item", int(productID_));
        return item_dismantle::kNoProduct;
    }
    PlayerItems& items = PlayerItems::OfPlayer(player_);
    ItemBag* box = items.inventory.ci_Box(ItemBoxType::Inventory);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(player_);
    if (box == nullptr || locks == nullptr) return item_dismantle::kNoRoom;
    const int usable = std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity());
    // A negative size would become a huge count once converted to size_t.
    std::vector<item_dismantle::ProductCellView> cells(size_t(std::max(usable, 0)));
    for (int s = 0; s < usable; ++s) {
        const ItemInventoryCell& c = box->ib_Cell(s);
        item_dismantle::ProductCellView& v = cells[size_t(s)];
        // The piece's own cell is neither room nor a stack.
        v.locked = s == sourceSlot_ || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s));
        v.empty = c.iic_Item.ir_IsEmpty();
        v.holdsProduct = !v.empty && c.iic_Item.ir_ItemID == productID_;
        v.lot = v.holdsProduct ? c.iic_GetLot() : 0;
    }
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[productID_];
    // A stack is bound both by the item table and by what the kind's lot field can hold.
    const uint32_t greatest = std::min(ItemRow::ir_MaxLotColumn(productID_), kind.iac_LotWidth());
    std::vector<item_dismantle::ProductPortion> placed;
    const uint16_t code = item_dismantle::PlacePortions(cells, yield_, greatest, &placed);
    if (code != item_dismantle::kDone) return code;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    for (const item_dismantle::ProductPortion& pp : placed) {
        Portion portion;
        portion.slot = pp.slot;
        portion.kind = &kind;
        portion.added = pp.added;
        portion.isNew = pp.isNew;
        if (pp.isNew) {
            // A new stack is a new item, so it gets its own registration number before its options
            // and lot are set.
            portion.item.ir_Clear();
            MakeItemRegNo(portion.item, productID_, ItemCreation::Produced, uint32_t(own.zone), uint32_t(own.world));
            kind.iac_ApplyOption(productID_, portion.item, "-o");
        } else {
            // Works on a copy that keeps the stack's registration number; the cell itself stays as
            // it is until the database agrees.
            portion.item = box->ib_Cell(pp.slot).iic_Item;
        }
        if (!kind.iac_SetLot(portion.item, pp.newLot)) return portions_.clear(), item_dismantle::kNoRoom;
        portions_.push_back(portion);
    }
    return item_dismantle::kDone;
}

bool ItemDismantleProducer::id_ProductExecute() {
    const char* name = "ItemDismantleProducer::id_ProductExecute";
    FUNCTION_TRACE(name);
    const int count = int(portions_.size());
    if (count == 0 || count > item_dismantle::kMaxPortions) return false;
    // One cell for the source and one for each portion.
    ItemDB::Request req(player_, 1 + count, name, ItemDB::FailAnswer{{12, 43}, item_dismantle::kBusy});
    if (!req.Ok()) return false;
    const uint32_t charNo = player::ObjectOps::Of(player_).sp_GetCharNo(player_);
    const uint16_t sourceCell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, sourceSlot_);
    char map[12] = {};
    if (const FieldMapBase* m = player_.so_GetFieldMap()) std::memcpy(map, m->fm_Name.fn_Bytes, 12);
    // The head takes 28 bytes with the command word: 2 + 8 for handle, character and lock index,
    // 17 for the source piece, 1 for the count.
    PacketBuild b(req.Packet(), 13, 118);
    b.u16(uint16_t(player_.so_GetHandle())).u32(charNo).u16(req.LockIndex());
    b.u8(1).u16(source_.ir_ItemID).u16(1).bytes(&source_.ir_RegNo, 8).u16(sourceCell).u16(0);
    b.u8(uint8_t(count));
    // The records name their attribute block by its place; the blocks follow
    // the records, so their places are known once the records are sized.
    std::vector<int> offsetAt;
    // Both forms fill 43 bytes, so records can be stepped over at a fixed stride: a new stack is 5
    // + 24 + 12 + 2, an existing one 5 + 8 + 2 + 2 + 26.
    for (const Portion& p : portions_) {
        const uint16_t cell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, p.slot);
        b.u8(p.isNew ? 1 : 0).u16(productID_).u16(uint16_t(p.added));
        if (p.isNew) {
            b.u32(charNo).bytes(map, 12).u32(uint32_t(player_.so_GetLocationX())).u32(uint32_t(player_.so_GetLocationY()));
            b.u16(cell).bytes(&p.item.ir_RegNo, 8).u16(productID_);
            // Remembers where the placeholder 0 goes, to be overwritten once the block's place is
            // known.
            offsetAt.push_back(b.pb_Length());
            b.u16(0);
        } else {
            b.bytes(&p.item.ir_RegNo, 8);
            offsetAt.push_back(b.pb_Length());
            b.u16(0).u16(cell);
            const uint8_t unused[26] = {};
            b.bytes(unused, 26);
        }
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(req.Packet().pp_Data());
    const int capacity = int(req.Packet().pp_Capacity());
    for (int i = 0; i < count; ++i) {
        const Portion& p = portions_[size_t(i)];
        const int at = b.pb_Length();
        uint8_t block[ItemAttributeClass::kMaxAttributeForm];
        const int size = int(p.kind->iac_WriteAttribute(p.item, block) - block);
        // Tested before the block is appended, so an oversized packet is given up without writing
        // past its end.
        if (at + size > capacity) {
            // Nothing was stored yet: the request is dropped whole.
            g_Assert.ac_AssertFail("ItemDismantleProducer::id_ProductExecute : Packet Too Long", at + size);
            player::ObjectOps::Of(player_).so_SendErrorCode(player_, MakeCommandWord(12, 43), item_dismantle::kNoRoom);
            return false;
        }
        // Offsets count from after the 2-byte command word. With one portion the block starts at
        // 28 + 43 = 71 and 69 is stored; with two, the first starts at 114 and 112 is stored.
        const uint16_t bodyOffset = uint16_t(at - 2);
        std::memcpy(data + offsetAt[size_t(i)], &bodyOffset, 2);
        b.bytes(block, size);
    }
    if (!req.Send(b.pb_Length())) return false;
    // Recorded under the lock index after the send succeeded; the acknowledgement decides whether
    // these changes take effect.
    req.Locks().icl_ClearItem(req.LockIndex(), sourceCell, sourceCell, sourceCell);
    for (const Portion& p : portions_) {
        const uint16_t cell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, p.slot);
        req.Locks().icl_StoreItem(req.LockIndex(), cell, p.item, cell, cell);
    }
    req.Done();
    return true;
}
