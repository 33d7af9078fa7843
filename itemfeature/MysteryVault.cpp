/*
 * Turns the vault rows into a list of outcomes for each box item and opens boxes from those lists.
 * DataProcess checks the rows, fills outcomes_ and ties the opening effect to the boxes that have
 * a use-effect entry; it has to run before a box can be opened. On use, the effect calls
 * ItemBoxOpen, which draws the rows, makes the items in local records and sends one database
 * request for the box and all its items. The cells are locked after the send, and the result code
 * goes back to the player in the use answer.
 */
#include "itemfeature/MysteryVault.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/ItemUseResult.h"
#include "player/CharClassManager.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ZoneServer.h"
#include "itemfeature/UsedItemEffect.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

// Rates are in thousandths, so the rows of a full pick group add up to 1000.
constexpr uint16_t kVaultGroupFull = 1000;
// Sizes in bytes of the fixed parts of 13/158, counted with the two command bytes. The head is 2 +
// 2 + 4 + 2 + 8 + 2 + 1 = 21, and the record of one item is 4 + 12 + 4 + 4 + 2 + 8 + 2 + 2 = 38.
// They must change together with the writes in ItemBoxOpen.
constexpr int kVaultHead = 21, kVaultRecord = 38;

// The field may fill all 32 bytes without a closing NUL, so the length is bounded here.
std::string VaultName(const char* field) { return std::string(field, strnlen(field, 32)); }

// A dash stands for an outcome that gives nothing.
bool VaultBlank(const MysteryVaultServer& row) { return VaultName(row.MakeItemID) == "-"; }

uint16_t VaultItemOf(const char* field) { return g_ItemDataBox.idb_IndexFromName(VaultName(field).c_str()); }

} // namespace

bool MysteryVaultTable::IsCheckClassType(uint32_t classType, uint32_t classNumber) {
    static constexpr uint8_t kLines[6] = {1, 11, 6, 16, 21, 26};
    if (classType > 6) {
        g_Assert.ac_AssertFail("MysteryVaultTable::IsCheckClassType Not Define Type", int(classType));
        return false;
    }
    // This also turns away the 0xFFFFFFFF that VaultClassOf gives for a player without state,
    // before the class table is read.
    if (classNumber >= uint32_t(CharClassManager::kClasses)) return false;
    const uint8_t line = g_CharClassManager.ccm_GetClass(classNumber).cc_GetLineBase();
    if (line == 0) return false;  // no class record
    return classType == 6 || line == kLines[classType];
}

// Null for a box without stored outcomes, which includes a box whose rows are all blank. The
// pointer is good until DataProcess clears the map.
const std::vector<const MysteryVaultServer*>* MysteryVaultTable::mvt_Outcomes(uint16_t boxID) const {
    const auto it = outcomes_.find(boxID);
    return it == outcomes_.end() ? nullptr : &it->second;
}

// Stops with false at the first bad row. Rows are checked in file order, and the running group sum
// relies on the rows of one group standing together.
bool MysteryVaultTable::DataProcess() {
    FUNCTION_TRACE("MysteryVaultTable::DataProcess");
    outcomes_.clear();
    uint8_t group = 0;
    uint16_t total = 0;
    // The skill is looked up once a box has a use-effect entry: before the
    // use-effect table is built there is nothing to register.
    bool skillKnown = false;
    uint16_t useSkill = UseEffect::UsedItemEffect::kNoSkill;
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const MysteryVaultServer* row = GetRow(i);
        if (row == nullptr) {
            g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Vault data null :", int(i));
            return false;
        }
        const uint16_t boxID = VaultItemOf(row->GroupItemID);
        if (boxID == ItemDataBox::kNoItem || !ItemRow::ir_Exists(boxID)) {
            g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Invalid Group ItemId :",
                                   VaultName(row->GroupItemID).c_str());
            return false;
        }
        // A change of group number closes the group before it, which must have reached 1000: rates
        // of 400 and 600 pass, 400 and 500 are refused. Group 0 holds independent rows and is not
        // summed.
        if (row->RateGroup != group) {
            if (group != 0 && total < kVaultGroupFull) {
                g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Group Rate Shortage :",
                                       VaultName(row->MakeItemID).c_str());
                return false;
            }
            group = row->RateGroup;
            total = 0;
        }
        if (row->RateGroup != 0) {
            total = uint16_t(total + row->Rate);
            if (total > kVaultGroupFull) {
                g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Group Rate Over :",
                                       VaultName(row->MakeItemID).c_str());
                return false;
            }
        }
        // A blank row counts in the sum above but is not stored. Its share becomes a gap in the
        // draw: with one item at 300 and a blank at 700, a roll of 500 reaches no row and the
        // group gives nothing.
        if (!VaultBlank(*row)) {
            const uint16_t made = VaultItemOf(row->MakeItemID);
            if (made == ItemDataBox::kNoItem || !ItemRow::ir_Exists(made)) {
                g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Invalid Make ItemId :",
                                       VaultName(row->MakeItemID).c_str());
                return false;
            }
            // A lot above the item's own maximum is refused at load, so the opening can set it
            // without another test.
            if (row->Lot > ItemRow::ir_MaxLotColumn(made)) {
                g_Assert.ac_AssertFail(" MysteryBoltTable::DataProcess() Maxlot Over :",
                                       VaultName(row->MakeItemID).c_str());
                return false;
            }
            // The list keeps pointers to the table's rows, not copies, so the rows must outlive
            // it.
            outcomes_[boxID].push_back(row);
        }
        if (UseEffect::g_UsedItemEffect.uie_GetEntry(boxID).row == nullptr) continue;
        if (!skillKnown) {
            useSkill = UseEffect::g_UsedItemEffect.uie_UseSkillID("UsePresentBox");
            skillKnown = true;
        }
        // Runs again for each further row of the same box, with the same values.
        UseEffect::g_UsedItemEffect.uie_SetEffect(boxID, &UseEffect::MysteryBolt(), useSkill);
    }
    return true;
}

namespace MysteryBoltTable {

// Rows of a nonzero group share a roll and give at most one item, while rows of group 0 are rolled
// one by one. The roll and the item choice are passed in, so the draw itself needs neither a
// player nor the tables.
std::vector<VaultResult> DrawOutcomes(const std::vector<const MysteryVaultServer*>& rows,
                                      const std::function<uint32_t()>& roll,
                                      const std::function<uint16_t(const MysteryVaultServer&)>& yields) {
    std::vector<VaultResult> results;
    uint8_t current = 0;
    uint16_t sum = 0;
    uint32_t r = 0;
    bool picked = false;
    for (const MysteryVaultServer* row : rows) {
        if (row == nullptr) {
            g_Assert.ac_AssertFail("MysteryBoltTable::ItemBoxOpen NULL", 0);
            continue;
        }
        // The sum and the pick belong to one run of equal group numbers, so the rows must keep
        // their file order.
        if (row->RateGroup != current) {
            current = row->RateGroup;
            sum = 0;
            picked = false;
        }
        if (current != 0) {
            if (picked) continue;
            // The group is rolled at its start, while the sum is still 0, and later rows are
            // compared with that same roll. With rates 300 and 700 and a roll of 450, the first
            // row is passed over (300 < 450) and the second is taken (1000 >= 450).
            if (sum == 0) r = roll();
            sum = uint16_t(sum + row->Rate);
        } else {
            r = roll();
            sum = row->Rate;
        }
        if (sum < r) continue;
        picked = true;
        const uint16_t id = yields(*row);
        // The request carries the item count in one byte, hence the limit of 255. A chosen row
        // that yields no item adds nothing.
        if (id != ItemDataBox::kNoItem && results.size() < 255) results.push_back({id, row->Lot});
    }
    return results;
}

namespace {

// The unlocked empty cells of the usable inventory, in slot order.
std::vector<uint16_t> VaultFreeSlots(Player& p) {
    std::vector<uint16_t> slots;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(ItemBoxType::Inventory);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // An empty list makes the caller answer kNoRoom, because it asks for at least one cell.
    if (box == nullptr || locks == nullptr) return slots;
    // The smaller of the two sizes keeps ib_Cell in range and leaves out cells the player may not
    // use.
    const int usable = std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity());
    for (int s = 0; s < usable; ++s)
        if (box->ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            slots.push_back(uint16_t(s));
    return slots;
}

// Finds the cell by registration number, since the opening gets the item record and not its slot;
// -1 when no usable cell holds it.
int VaultBoxSlot(Player& p, uint64_t regNo) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(ItemBoxType::Inventory);
    if (box == nullptr) return -1;
    const int usable = std::min(box->ib_UsableSize(&items.owner), box->ib_Capacity());
    for (int s = 0; s < usable; ++s) {
        const ItemRecord& r = box->ib_Cell(s).iic_Item;
        if (!r.ir_IsEmpty() && r.ir_RegNo == regNo) return s;
    }
    return -1;
}

uint32_t VaultClassOf(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->ClassId() : 0xFFFFFFFFu;
}

} // namespace

// Draws, looks for room, makes the items, sends the request and then locks, in that order. The bag
// itself is not changed here.
bool ItemBoxOpen(Player& p, const ItemRecord* box, uint16_t* code) {
    const char* name = "MysteryBoltTable::ItemBoxOpen";
    FUNCTION_TRACE(name);
    if (code == nullptr) return false;
    *code = kSent;
    // The comma form sets the code and then returns false; the same form is used for the other
    // refusals.
    if (box == nullptr || box->ir_IsEmpty()) return *code = kNoBox, false;
    const MysteryVaultTable* table = MysteryVaultTable::GetTable();
    const std::vector<const MysteryVaultServer*>* rows = table != nullptr ? table->mvt_Outcomes(box->ir_ItemID) : nullptr;
    if (rows == nullptr) {
        g_Assert.ac_AssertFail("MysteryBoltTable::ItemBoxOpen Not Register ItemId :", int(box->ir_ItemID));
        return *code = kNothing, false;
    }
    const uint32_t classNumber = VaultClassOf(p);
    // A chosen row for another class gives kNoItem, and no other row of its group is tried in its
    // place.
    const std::vector<VaultResult> results = DrawOutcomes(
        *rows, [] { return g_RandomTable.rt_PerMille(); },
        [classNumber](const MysteryVaultServer& row) {
            if (!MysteryVaultTable::IsCheckClassType(row.ClassType, classNumber)) return ItemDataBox::kNoItem;
            const uint16_t id = VaultItemOf(row.MakeItemID);
            if (id == ItemDataBox::kNoItem || !ItemRow::ir_Exists(id)) {
                g_Assert.ac_AssertFail(" MysteryBoltTable::ItemBoxOpen :", VaultName(row.MakeItemID).c_str());
                return ItemDataBox::kNoItem;
            }
            return id;
        });
    if (results.empty()) return *code = kNothing, false;
    const std::vector<uint16_t> slots = VaultFreeSlots(p);
    // There is no partial opening: three results with two free cells are refused as a whole.
    if (slots.size() < results.size()) return *code = kNoRoom, false;
    const int boxSlot = VaultBoxSlot(p, box->ir_RegNo);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // The box's own cell has to be unlocked as well, because the same request empties it.
    if (boxSlot < 0 || locks == nullptr || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(boxSlot)))
        return *code = kBoxGone, false;

    // Every item is made before anything is locked: a refusal leaves no lock behind.
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    std::vector<ItemRecord> made;
    int length = kVaultHead;
    for (const VaultResult& result : results) {
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[result.itemID];
        if (entry == nullptr || entry->info == nullptr || entry->server == nullptr) {
            g_Assert.ac_AssertFail("OrvelPlayer::sp_MysteryVaultMakeItem Not Make ItemID : ", int(result.itemID));
            return *code = kCannotMake, false;
        }
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[result.itemID];
        ItemRecord item;
        item.ir_Clear();
        MakeItemRegNo(item, result.itemID, ItemCreation::Reward, uint32_t(own.zone), uint32_t(own.world));
        kind.iac_ApplyOption(result.itemID, item, "-o");
        ItemCreate::ApplyRandomOptions(item);
        if (kind.iac_IsLotItem()) kind.iac_SetLot(item, result.lot);
        // The attribute part varies by item kind, so the length is added up item by item. Two
        // items with 10 and 4 attribute bytes make 21 + 2 * 38 + 14 = 111.
        length += kVaultRecord + kind.iac_AttributeSize(item.ir_Attr);
        made.push_back(item);
    }
    // A request the link cannot carry is not sent and holds nothing.
    if (length > ProtocolPacket::kDefaultCapacity - 2) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_MysteryVaultMakeItem : Packet Too Long", length);
        return *code = kNoRoom, false;
    }
    const int count = int(made.size());
    // One lock entry for the box and one for each item made.
    ItemDB::Request req(p, 1 + count, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return *code = kNoRoom, false;
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    // Stays all zeros when the player is on no map; the field is 12 bytes either way.
    char map[12] = {};
    if (const FieldMapBase* m = p.so_GetFieldMap()) std::memcpy(map, m->fm_Name.fn_Bytes, 12);
    PacketBuild b(req.Packet(), 13, 158);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(req.LockIndex()).bytes(&box->ir_RegNo, 8);
    b.u16(box->ir_ItemID).u8(uint8_t(count));
    // The attribute blocks follow all the records, and each record tells where its block starts,
    // counted without the two command bytes. With two items the first block is at 21 + 76 = 97 and
    // is sent as 95; if it is 10 bytes long, the second is sent as 105.
    int blockAt = kVaultHead + kVaultRecord * count;
    for (int i = 0; i < count; ++i) {
        const ItemRecord& item = made[size_t(i)];
        b.u32(charNo).bytes(map, 12).u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY()));
        b.u16(ItemCellLocation::icl_Make(ItemBoxType::Inventory, slots[size_t(i)])).bytes(&item.ir_RegNo, 8);
        b.u16(item.ir_ItemID).u16(uint16_t(blockAt - 2));
        blockAt += ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_AttributeSize(item.ir_Attr);
    }
    // The blocks go out in the same order as the records. The bytes written for each must equal
    // iac_AttributeSize, or the offsets sent above would point to the wrong places.
    for (const ItemRecord& item : made) {
        uint8_t block[ItemAttributeClass::kMaxAttributeForm];
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
        b.bytes(block, int32_t(kind.iac_WriteAttribute(item, block) - block));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_MysteryVaultMakeItem : Packet Too Long", b.pb_Length());
        return *code = kNoRoom, false;
    }
    const uint16_t boxCell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(boxSlot));
    // Locking starts once the request has left. The box cell is emptied and item i goes to the
    // i-th free slot, the same pairing the records carry.
    req.Locks().icl_ClearItem(req.LockIndex(), boxCell, boxCell, boxCell);
    for (int i = 0; i < count; ++i) {
        const uint16_t cell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slots[size_t(i)]);
        req.Locks().icl_StoreItem(req.LockIndex(), cell, made[size_t(i)], cell, cell);
    }
    req.Done();
    return true;
}

} // namespace MysteryBoltTable

namespace UseEffect {

namespace {

// The vault box acts at once on the use road: its opening answers.
class UseItemMysteryBolt final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    // Returns true even for a refused opening, because the answer has already been sent, with
    // kSent on success or the refusal code. A null cell is passed on as a null box and answered
    // with kNoBox.
    bool uib_DirectUse(Player& p, uint8_t, ItemInventoryCell* cell) const override {
        uint16_t code = MysteryBoltTable::kNoBox;
        MysteryBoltTable::ItemBoxOpen(p, cell != nullptr ? &cell->iic_Item : nullptr, &code);
        item_use::so_ply_ItemUseResultPacket(p, code, ItemBoxType::Inventory);
        return true;
    }
};

// One object without state serves all players. DataProcess registers its address, so it has to
// live as long as the effect table uses it.
const UseItemMysteryBolt kMysteryBoltEffect;

} // namespace

const UseItemBase& MysteryBolt() { return kMysteryBoltEffect; }

} // namespace UseEffect
