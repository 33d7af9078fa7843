/*
 * Runs the three client requests and the one database answer by which a player re-rolls an item's
 * random options, takes the roll, or lowers its change count. Each request checks the player and
 * the cells, edits copies of the records, sends them to the database and records the coming cell
 * changes in the lock list under one lock index. The answer handler applies or frees that index,
 * then rolls a fresh block into the player's PendingChange. The accept request has no slot of its
 * own and works from that PendingChange, so it can only follow a successful change answer.
 */
#include "itemfeature/RandomOptionChange.h"

#include <cstring>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemRandomOption.h"
#include "itemfeature/ItemUse.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace randopt_change {

namespace {

constexpr uint8_t kRocInventory = 9;
constexpr uint16_t kRocModes = 70;  // modes 1, 2, 6
// Bits 2 and 3 give the mask 12, so an open menu of either kind is enough to refuse a request.
constexpr uint16_t kRocBusyMenus = 1u << 2 | 1u << 3;
constexpr uint8_t kChangeStoneSpecial = 37, kRecoverStoneSpecial = 40;
// An option byte of 255 marks an item without a change count, not a count of 255. The change and
// the recovery both test for it before doing arithmetic on the byte.
constexpr uint8_t kNoChanges = 255;
constexpr int kBlockBytes = itemfeature::Service::kOptionBlockBytes;

#pragma pack(push, 1)
// One layout serves two requests. The second byte is a slot in 12/83 but an amount in 12/107, so
// only the change request may check it against the box capacity.
struct RocSlotPair {  // 12/83 {item, stone}, 12/107 {item, counts}
    uint16_t command;
    uint8_t first, second;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(RocSlotPair, 4);

ItemBag& RocInventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(kRocInventory); }
// The box number sits above bit 10 and the slot below it: slot 5 of box 9 gives 9 * 1024 + 5 =
// 9221.
uint16_t RocWord(uint8_t slot) { return uint16_t(kRocInventory << 10 | slot); }

// A player without a lock list counts as locked, so callers refuse instead of working on a cell
// nobody guards.
bool RocLocked(Player& p, uint8_t slot) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    return locks == nullptr || locks->icl_IsLocked(kRocInventory, slot);
}

// Mode 1, 2 or 6 and no global lock.
bool RocStateAllows(Player& p) {
    // The mode picks one bit of the mask: mode 6 gives 70 >> 6 = 1, which is odd and passes, while
    // mode 3 gives 70 >> 3 = 8, which is even and fails. The & 15 keeps the shift within the
    // 16-bit mask.
    if (((kRocModes >> (p.so_GetMode() & 15)) & 1u) == 0) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    return locks != nullptr && locks->icl_GlobalLock() == 0;
}

// Menu kind 2 or 3 open, or a quest reward pending.
bool RocOtherwiseBusy(Player& p) {
    MobPlayerState* m = MobPlayerState::Of(p);
    // Without mob state the menu test is skipped and the quest reward alone decides.
    if (m != nullptr && (m->menus.dmc_Bits() & kRocBusyMenus) != 0) return true;
    return script::ObjectOps::Of(p).CQuest_RewardPending(p);
}

// A cell holding an item with its table rows (info and server) and a kind;
// null otherwise. The slot must be below the box's capacity.
const ItemInventoryCell* RocItemCell(Player& p, uint8_t slot) {
    ItemBag& box = RocInventory(p);
    if (slot >= box.ib_Capacity()) return nullptr;
    const ItemInventoryCell* c = box.ib_MutableCell(slot);
    // The kind is tested here because the callers dereference iic_Kind without looking at it
    // again.
    if (c == nullptr || c->iic_Item.ir_IsEmpty() || c->iic_Kind == nullptr) return nullptr;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[c->iic_Item.ir_ItemID];
    if (e == nullptr || e->info == nullptr || e->server == nullptr) return nullptr;
    return c;
}

// The random-option set the item's server row names; null when none.
const ItemRandomOption::SetRecord* RocSetOf(uint16_t itemID) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    if (e == nullptr || e->server == nullptr) return nullptr;
    // The set's key is read at a byte offset inside the raw server row, so kRandomOptionKey must
    // match that row's layout.
    const uint8_t* server = reinterpret_cast<const uint8_t*>(e->server);
    return ItemRandomOption::g_RandomOptionTable[server + ItemInfoServerField::kRandomOptionKey];
}

// 12/84: always 29 bytes; the block only means something on success.
void ChangeAnswer(Player& p, uint16_t code, const uint8_t* block) {
    PacketBuilder<64> out;
    PacketBuild b(out, 12, 84);
    // A refusal still carries a block, filled with zeros, so the answer keeps its length whatever
    // the code.
    uint8_t none[kBlockBytes] = {};
    b.u16(code).bytes(block != nullptr ? block : none, kBlockBytes);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ");
}

// Sends the answers that are a bare code, 12/98 and 12/108. 12/84 can't use it because of its
// option block.
void CodeAnswer(Player& p, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, command), code);
}

// Writes 8 bytes: lock index 2, character number 4, handle 2. The 13/194 answer brings them back
// in the same order, and the lock index is what ties it to the held cells.
void RocHead(PacketBuild& b, Player& p, uint16_t lockIndex) {
    b.u16(lockIndex).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
}

// Writes 10 bytes naming one item: the 8-byte registration number as two words, then the item id.
void RocItem(PacketBuild& b, const ItemRecord& r) { b.u32(r.ir_RegWord(0)).u32(r.ir_RegWord(1)).u16(r.ir_ItemID); }

// The failure answers of the request road are sent by the handlers
// themselves (12/84 has a fixed length of its own).
constexpr ItemDB::FailAnswer kRocSilent{{0, 0}, 0};

} // namespace

// The static is filled on the first call, so a later change of the loaded value is not seen while
// the process runs.
uint16_t ChangeLimit() {
    static const uint16_t limit = g_SingleData.sd_Get("LimitRandomOption");
    return limit;
}

// The record lives in the player's item-use state, which is how a roll made in the answer handler
// reaches the later accept request.
PendingChange& PendingOf(Player& p) { return item_use::StateOf(p).randOptPending; }

// Asks the database to spend one change stone and raise the item's count by one. No options are
// rolled here; that waits for the 13/194 answer. State, slot range and locks are refused with
// kNotLooked, while an unsuitable item, stone or count, or a request that can't be made, gets
// kChangeRefused. Both new records are prepared as copies, so each early return leaves the box as
// it was.
void sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ";
    FUNCTION_TRACE(name);
    const RocSlotPair* in = PacketLayout<RocSlotPair>(name, packet, n);
    if (in == nullptr) return;
    const uint8_t itemSlot = in->first, stoneSlot = in->second;
    if (!RocStateAllows(p)) return ChangeAnswer(p, kNotLooked, nullptr);
    const int capacity = RocInventory(p).ib_Capacity();
    // Both slots are checked against the capacity before they are used to ask the lock list or
    // fetch a cell.
    if (itemSlot >= capacity) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ : wrong item slot",
                               int(itemSlot));
        return ChangeAnswer(p, kNotLooked, nullptr);
    }
    if (stoneSlot >= capacity) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ : wrong stuff slot",
                               int(stoneSlot));
        return ChangeAnswer(p, kNotLooked, nullptr);
    }
    if (RocLocked(p, itemSlot) || RocLocked(p, stoneSlot) || RocOtherwiseBusy(p))
        return ChangeAnswer(p, kNotLooked, nullptr);

    const char* badItem = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ : Try to use invalid item";
    const char* badStone =
        "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ : Try to use invalid stuff item";
    const ItemInventoryCell* item = RocItemCell(p, itemSlot);
    if (item == nullptr || RocSetOf(item->iic_Item.ir_ItemID) == nullptr) {
        g_Assert.ac_AssertFail(badItem, int(itemSlot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    // The count is raised in this copy; the cell in the box stays as it is while the request is
    // pending.
    ItemRecord copy = item->iic_Item;
    const ItemAttributeClass& kind = *item->iic_Kind;
    if (kind.iac_GetRandomOption(copy) == nullptr) {
        g_Assert.ac_AssertFail(badItem, int(itemSlot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    const ItemInventoryCell* stone = RocItemCell(p, stoneSlot);
    // If both slots name one cell the pointers are equal. That is refused, since the two entries
    // recorded below would otherwise concern the same cell.
    if (stone == nullptr || stone->iic_Item.ir_ItemID != g_ItemDataBox.idb_GetSpecialID()[kChangeStoneSpecial] ||
        stone == item) {
        g_Assert.ac_AssertFail(badStone, int(stoneSlot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    const uint32_t lot = stone->iic_GetLot();
    if (lot == 0) {
        g_Assert.ac_AssertFail(badStone, int(stoneSlot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    const uint8_t count = kind.iac_GetOptionByte(copy);
    // The 255 test has to come before the increment, as uint8_t(255 + 1) would wrap to 0. With a
    // limit of 10, a count of 9 passes and becomes 10, and a count of 10 is refused.
    if (count == kNoChanges || count >= ChangeLimit()) return ChangeAnswer(p, kChangeRefused, nullptr);
    kind.iac_SetOptionByte(copy, uint8_t(count + 1));
    ItemRecord lowered = stone->iic_Item;
    // The lowered record is used only when stones remain. For a last stone it stays unchanged and
    // the cell is cleared instead.
    if (lot > 1) stone->iic_Kind->iac_SetLot(lowered, lot - 1);

    // Two records are reserved, one for the item and one for the stone. The silent fail answer
    // leaves replying to this handler, so each failure below sends 12/84 itself.
    ItemDB::Request req(p, 2, name, kRocSilent);
    if (!req.Ok()) return ChangeAnswer(p, kChangeRefused, nullptr);
    PacketBuild b(req.Packet(), 13, 193);
    RocHead(b, p, req.LockIndex());
    // The stone goes first with the lot it will have left, 0 for a last stone. The item follows
    // with its whole attribute block, which already holds the raised count.
    RocItem(b, stone->iic_Item);
    b.u32(lot - 1);
    RocItem(b, copy);
    b.bytes(copy.ir_Attr, ItemRecord::kAttributeBytes).u8(itemSlot);
    if (!req.Send(b.pb_Length())) return ChangeAnswer(p, kChangeRefused, nullptr);
    // The cell changes are recorded only after the packet was sent, so a failed send returns
    // without having stored anything under the lock index.
    const uint16_t itemWord = RocWord(itemSlot), stoneWord = RocWord(stoneSlot);
    req.Locks().icl_StoreItem(req.LockIndex(), itemWord, copy, itemWord, itemWord);
    if (lot <= 1)
        req.Locks().icl_ClearItem(req.LockIndex(), stoneWord, stoneWord, stoneWord);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), stoneWord, lowered, stoneWord, stoneWord);
    req.Done();
}

// Finishes a change request. On success it applies the held records, checks that the slot has the
// item the database named, and rolls a new block into the pending copy only. The item keeps its
// old options until the player accepts, but the stone and the count are spent by then.
void so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(Player& p, const uint8_t* body, int n) {
    const char* name = "OrvelPlayer::so_ply_RandOptChangeProcessConsumeAndCountingAckPacket";
    FUNCTION_TRACE(name);
    // From byte 2 of 13/194: lock index 0, character 2, handle 6, code 8,
    // registration number 10, item id 18, slot 20.
    constexpr int kBody = 21;
    if (body == nullptr || n < kBody) {
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_RandOptChangeProcessConsumeAndCountingAckPacket : Short packet", n);
        return;
    }
    uint16_t lockIndex, code, itemID;
    uint64_t regNo;
    // The fields are copied out by memcpy because they sit at unaligned offsets, such as the
    // 8-byte number at offset 10.
    std::memcpy(&lockIndex, body, 2);
    std::memcpy(&code, body + 8, 2);
    std::memcpy(&regNo, body + 10, 8);
    std::memcpy(&itemID, body + 18, 2);
    const uint8_t slot = body[20];
    // Any code but kChanged drops the held changes and is passed on to the client unchanged. An
    // earlier PendingChange is left as it was.
    if (code != kChanged) {
        ItemDB::Free(p, lockIndex);
        return ChangeAnswer(p, code, nullptr);
    }
    // Applying comes before the cell is read, so the copy taken below already has the raised
    // count.
    ItemDB::Apply(p, lockIndex, name);
    const char* bad = "OrvelPlayer::so_ply_RandOptChangeProcessConsumeAndCountingAckPacket : Try to use invalid item";
    const ItemInventoryCell* cell = RocItemCell(p, slot);
    if (cell == nullptr || cell->iic_Item.ir_RegNo != regNo || cell->iic_Item.ir_ItemID != itemID) {
        g_Assert.ac_AssertFail(bad, int(slot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    PendingChange& pending = PendingOf(p);
    // The flag drops before the copy is overwritten and rises again only after the roll. If the
    // set or the block is missing in between, the accept request finds nothing to take.
    pending.filled = false;
    pending.copy = cell->iic_Item;
    const ItemRandomOption::SetRecord* set = RocSetOf(itemID);
    // This points into pending.copy, so filling the block writes the roll straight into the
    // pending record, and the answer sends those same bytes.
    uint8_t* block = cell->iic_Kind->iac_GetRandomOption(pending.copy);
    if (set == nullptr || block == nullptr) {
        g_Assert.ac_AssertFail(bad, int(slot));
        return ChangeAnswer(p, kChangeRefused, nullptr);
    }
    ItemRandomOption::g_RandomOptionTable.rot_FillOption(block, set);
    pending.slot = slot;
    pending.filled = true;
    ChangeAnswer(p, kChanged, block);
}

// Puts the pending roll into the item. The packet is only a command word, so the slot and the
// options come from PendingOf. Refusals are answered here with 12/98; otherwise the new record is
// sent and held under a lock index until the database answers.
void sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2)) return;
    (void)packet;
    constexpr uint32_t kAck = 98;
    const char* bad = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ : Try to use invalid item";
    PendingChange& pending = PendingOf(p);
    // The change request's own checks: the new options go into the item
    // only while nothing else holds it or the player.
    if (!RocStateAllows(p) || RocOtherwiseBusy(p) || !pending.filled || RocLocked(p, pending.slot)) {
        g_Assert.ac_AssertFail(bad, int(pending.slot));
        return CodeAnswer(p, kAck, kChangeRefused);
    }
    const ItemInventoryCell* cell = RocItemCell(p, pending.slot);
    // The slot may have received another item since the roll. Registration number and item id must
    // both match, or the options would go to an item they were not rolled for.
    if (cell == nullptr || cell->iic_Item.ir_RegNo != pending.copy.ir_RegNo ||
        cell->iic_Item.ir_ItemID != pending.copy.ir_ItemID) {
        g_Assert.ac_AssertFail(bad, int(pending.slot));
        return CodeAnswer(p, kAck, kChangeRefused);
    }
    const uint8_t* rolled = cell->iic_Kind->iac_GetRandomOption(pending.copy);
    if (rolled == nullptr) {
        g_Assert.ac_AssertFail(bad, int(pending.slot));
        return CodeAnswer(p, kAck, kChangeRefused);
    }
    // The block goes through a local buffer because rolled points into pending.copy, which is
    // about to be overwritten with the current item. Copying the item first would lose the roll.
    uint8_t block[kBlockBytes];
    std::memcpy(block, rolled, kBlockBytes);
    // Only the options change: everything else comes from the item as it is now.
    pending.copy = cell->iic_Item;
    std::memcpy(cell->iic_Kind->iac_GetRandomOption(pending.copy), block, kBlockBytes);

    // This request is given its own 12/98 failure answer, so the two failure returns below send
    // nothing themselves.
    ItemDB::Request req(p, 1, name, ItemDB::FailAnswer{{12, kAck}, kChangeRefused});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 179);
    RocHead(b, p, req.LockIndex());
    RocItem(b, pending.copy);
    // The attribute block with the new options goes first and the item's present one second; the
    // order is part of the packet layout.
    b.bytes(pending.copy.ir_Attr, ItemRecord::kAttributeBytes);
    b.bytes(cell->iic_Item.ir_Attr, ItemRecord::kAttributeBytes);
    if (!req.Send(b.pb_Length())) return;
    const uint16_t word = RocWord(pending.slot);
    req.Locks().icl_StoreItem(req.LockIndex(), word, pending.copy, word, word);
    req.Done();
}

// Lowers an item's change count by the asked amount, at one recovery stone for each count. It
// checks the item, walks the box to plan which stacks pay, and only then builds the packet and
// records the cells. The plan is kept in whole and partSlot, so a shortage found late in the walk
// has changed nothing.
void sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ";
    FUNCTION_TRACE(name);
    const RocSlotPair* in = PacketLayout<RocSlotPair>(name, packet, n);
    if (in == nullptr) return;
    constexpr uint32_t kAck = 108;
    const uint8_t slot = in->first, asked = in->second;
    // The capacity test stands before RocLocked, so the lock list is never asked about a slot
    // outside the box.
    if (!RocStateAllows(p) || slot >= RocInventory(p).ib_Capacity() || RocLocked(p, slot) || RocOtherwiseBusy(p))
        return CodeAnswer(p, kAck, kRecoverState);

    // These checks match RocItemCell's but are written out so that each logs its own line; the
    // client gets kRecoverItem for each of them.
    const ItemInventoryCell* cell = RocInventory(p).ib_MutableCell(slot);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Invalid SlotNo",
                               int(slot));
        return CodeAnswer(p, kAck, kRecoverItem);
    }
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[cell->iic_Item.ir_ItemID];
    if (e == nullptr || e->info == nullptr || e->server == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Invalid ItemData", int(slot));
        return CodeAnswer(p, kAck, kRecoverItem);
    }
    if (cell->iic_Kind == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Get ItemAttr Fail", int(slot));
        return CodeAnswer(p, kAck, kRecoverItem);
    }
    const ItemAttributeClass& kind = *cell->iic_Kind;
    ItemRecord copy = cell->iic_Item;
    const uint8_t count = kind.iac_GetOptionByte(copy);
    if (RocSetOf(copy.ir_ItemID) == nullptr || kind.iac_GetRandomOption(copy) == nullptr || count == kNoChanges) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Not RandomOption Item",
            int(slot));
        return CodeAnswer(p, kAck, kRecoverItem);
    }
    // Recovering nothing would only spend a request.
    if (count == 0 || count < asked || asked == 0) return CodeAnswer(p, kAck, kRecoverCount);
    const uint16_t stoneID = g_ItemDataBox.idb_GetSpecialID()[kRecoverStoneSpecial];
    if (g_ItemDataBox[stoneID] == nullptr) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Invalid Stuff ItemData",
            int(stoneID));
        return CodeAnswer(p, kAck, kRecoverStone);
    }

    // The stones in walk order: whole stacks until the last, which gives the rest.
    ItemBag& box = RocInventory(p);
    ItemBoxIterIdent ident(box, &PlayerItems::OfPlayer(p).owner, stoneID);
    UnlockedItemIterator walk(ident, ItemDB::LockListOf(p), kRocInventory);
    std::vector<int> whole;
    int partSlot = -1;
    uint32_t partLot = 0, partTaken = 0, need = asked;
    // For asked = 5 and stacks of 2, 2 and 4, the first two are taken whole and need falls to 1.
    // The third is larger than that, so it becomes the part stack with partTaken = 1 and the walk
    // ends.
    for (bool more = walk.uii_Home(); more && need > 0; more = walk.uii_Next()) {
        const ItemInventoryCell& s = walk.uii_Cell();
        // A stone with no kind, or one that isn't a lot item, counts as lot 0. That refuses the
        // whole request instead of skipping the cell.
        const uint32_t lot = s.iic_Kind != nullptr && s.iic_Kind->iac_IsLotItem() ? s.iic_GetLot() : 0;
        if (lot == 0) {
            g_Assert.ac_AssertFail(
                "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Invalid CurStuff Item",
                walk.uii_Position());
            return CodeAnswer(p, kAck, kRecoverStone);
        }
        // The comparison is strict: a stack exactly as large as the need is taken whole, so a part
        // stack keeps at least one stone.
        if (lot > need) {
            partSlot = walk.uii_Position(), partLot = lot, partTaken = need;
            need = 0;
            break;
        }
        whole.push_back(walk.uii_Position());
        need -= lot;
    }
    if (need > 0) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ : Lack of Stuff Item",
            int(need));
        return CodeAnswer(p, kAck, kRecoverLack);
    }
    // The subtraction can't go below zero because a count smaller than the asked amount was
    // refused above: 5 less 3 leaves 2.
    kind.iac_SetOptionByte(copy, uint8_t(count - asked));

    // One record for the item, one for each whole stack and one for a part stack: 1 + 2 + 1 = 4 in
    // the example of the walk.
    const int records = 1 + int(whole.size()) + (partSlot >= 0 ? 1 : 0);
    ItemDB::Request req(p, records, name, ItemDB::FailAnswer{{12, kAck}, kRecoverState});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 205);
    RocHead(b, p, req.LockIndex());
    RocItem(b, copy);
    b.bytes(copy.ir_Attr, ItemRecord::kAttributeBytes);
    b.u32(count).u32(uint32_t(count - asked)).u16(stoneID).u32(asked);
    ItemRecord partRecord;
    if (partSlot >= 0) {
        partRecord = box.ib_Cell(partSlot).iic_Item;
        // The part stack is sent with the number of stones taken, not the number left.
        b.u32(partRecord.ir_RegWord(0)).u32(partRecord.ir_RegWord(1)).u32(partTaken);
    } else {
        // Without a part stack the fields are still written, with all bits set for the
        // registration number and 0 taken, so what follows keeps its offset.
        b.u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0);
    }
    // The number fits a byte: each whole stack pays at least one stone, and at most 255 can be
    // asked for.
    b.u8(uint8_t(whole.size()));
    for (int s : whole) {
        const ItemRecord& r = box.ib_Cell(s).iic_Item;
        b.u32(r.ir_RegWord(0)).u32(r.ir_RegWord(1));
    }
    if (!req.Send(b.pb_Length())) return;
    const uint16_t word = RocWord(slot);
    req.Locks().icl_StoreItem(req.LockIndex(), word, copy, word, word);
    for (int s : whole) {
        const uint16_t w = RocWord(uint8_t(s));
        req.Locks().icl_ClearItem(req.LockIndex(), w, w, w);
    }
    if (partSlot >= 0) {
        // The lot is lowered only now, on the copy that goes to the lock list: 4 stones less 1
        // taken stores 3. The packet needed just the registration number and the taken amount.
        box.ib_Cell(partSlot).iic_Kind->iac_SetLot(partRecord, partLot - partTaken);
        const uint16_t w = RocWord(uint8_t(partSlot));
        req.Locks().icl_StoreItem(req.LockIndex(), w, partRecord, w, w);
    }
    req.Done();
}

} // namespace randopt_change
