/*
 * Sums what a player's worn items give into the container's equipment clusters: flat values into
 * EquipAdd, rates into EquipRateMul and one option into EquipMul. The entry point checks the
 * object, then passes each occupied cell that counts to AddItem, which reads the fixed item
 * columns and then the random options. The code only adds and never resets, so a second run on the
 * same container would count the items twice.
 */
#include "item/EquipParameters.h"

#include <cstdint>

#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemTableRows.h"
#include "player/Parameter.h"
#include "player/PlayerState.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace EquipParameters {
namespace {

using namespace Parameter;

constexpr int32_t kBraceletClass = 38;
constexpr uint8_t kHighestUpgrade = 12, kHighestBraceletUpgrade = 21;
constexpr int kOptionSlots = 15;

void AddTo(Cluster& cluster, int kind, int64_t value) { cluster[kind] = Clamp32(int64_t(cluster[kind]) + value); }

// A rate column of 0 was never written: it changes nothing.
int64_t RateDelta(const ItemInfo* row, size_t offset) {
    const uint16_t rate = DataBoxField::U16(row, offset);
    // Rates are kept as their distance from the neutral 1000: 1050 gives 50 and 900 gives -100.
    // Rates of several items therefore add up instead of multiplying.
    return rate == 0 ? 0 : int64_t(rate) - 1000;
}

// Slots 11 and 29 count only while slot 10 holds an item, slot 13 only while slot 12 does.
bool CellCounts(const ItemBag& worn, int slot) {
    const int needs = slot == 11 || slot == 29 ? 10 : slot == 13 ? 12 : -1;
    // A slot without a condition has needs at -1, and the test stops before that is used as an
    // index.
    return needs < 0 || !worn.ib_Cell(needs).iic_Item.ir_IsEmpty();
}

// The 15 option values of the cell's random options.
void FillRandomOption(const ItemInventoryCell& cell, int64_t out[kOptionSlots]) {
    for (int i = 0; i < kOptionSlots; ++i) out[i] = 0;
    // The option block is located in this copy, so the copy has to live until the loop is done;
    // the room left is measured from it too.
    ItemRecord copy = cell.iic_Item;
    const uint8_t* block = cell.iic_Kind->iac_GetRandomOption(copy);
    // Bit 0 of the first byte marks the block as filled; without it all values stay 0.
    if (block == nullptr || (block[0] & 1) == 0) return;
    const int count = ItemKinds::OptionBlock::Entries(block, 0);
    // The block lies inside the record's attribute bytes: never read past them.
    const int room = int(copy.ir_Attr + ItemRecord::kAttributeBytes - block);
    // Entry i takes bytes 1+3i to 3+3i, and its last byte must lie within the room. With 12 bytes
    // left, entries 0 to 2 fit and entry 3, ending at byte 12, does not.
    for (int i = 0; i < count && i < ItemKinds::OptionBlock::kMaxEntries && 3 + 3 * i < room; ++i) {
        const uint8_t type = block[1 + 3 * i];
        // The low byte comes first: 0x2C followed by 0x01 is 300.
        const uint16_t value = uint16_t(block[2 + 3 * i] | block[3 + 3 * i] << 8);
        // Entries of the same type add up. An unknown type is reported and skipped, and the
        // entries after it still count.
        if (type < kOptionSlots)
            out[type] += value;
        else
            g_Assert.ac_AssertFail("FillRandomOption : Type err", type);
    }
}

// Invalid upgrade levels are logged; the upgrade rows themselves come with
// the upgrade tables of item use.
void CheckUpgrade(const ItemInventoryCell& cell, uint16_t id) {
    const uint8_t level = cell.iic_Kind->iac_GetUpgradeLevel(cell.iic_Item);
    // Level 13 passes on an item of the bracelet class but is reported on others. The check
    // changes no sums.
    if (ItemRow::ir_Class(id) == kBraceletClass) {
        if (level > kHighestBraceletUpgrade)
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_RecalcEquipParam : Invalid bracelet upgrade",
                                   level);
    } else if (level > kHighestUpgrade) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_RecalcEquipParam : Invalid upgrade", level);
    }
}

void AddItem(const ItemInventoryCell& cell, Container& c) {
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const ItemInfo* row = ItemRow::ir_Info(id);
    // An id without an item row adds nothing, not even its random options.
    if (row == nullptr) return;
    Cluster& add = c.cluster[EquipAdd];
    Cluster& mul = c.cluster[EquipMul];
    Cluster& rates = c.cluster[EquipRateMul];
    using F = size_t;
    static constexpr struct {
        int kind;
        F column;
    } kBase[] = {{WCmin, ItemInfoField::kWCmin}, {WCmax, ItemInfoField::kWCmax}, {AC, ItemInfoField::kAC},
                 {MAmin, ItemInfoField::kMAmin}, {MAmax, ItemInfoField::kMAmax}, {MR, ItemInfoField::kMR},
                 {TH, ItemInfoField::kTH},       {TB, ItemInfoField::kTB}};
    for (const auto& b : kBase) AddTo(add, b.kind, DataBoxField::U16(row, b.column));
    const int64_t wc = RateDelta(row, ItemInfoField::kWCRate), ma = RateDelta(row, ItemInfoField::kMARate);
    // One rate column drives both ends of the damage range.
    AddTo(rates, WCmin, wc);
    AddTo(rates, WCmax, wc);
    AddTo(rates, MAmin, ma);
    AddTo(rates, MAmax, ma);
    AddTo(rates, AC, RateDelta(row, ItemInfoField::kACRate));
    AddTo(rates, MR, RateDelta(row, ItemInfoField::kMRRate));

    int64_t o[kOptionSlots];
    FillRandomOption(cell, o);
    // Here k is both the parameter kind and the option type, so the numbering of STR to MEN must
    // match the option types. The later types are mapped one by one.
    for (int k = STR; k <= MEN; ++k) AddTo(add, k, o[k]);
    AddTo(add, TH, o[5]);
    AddTo(add, CriticalRate, o[6]);
    // The same value goes to minimum and maximum, so 10 turns 50-60 into 60-70.
    AddTo(add, WCmin, o[7]);
    AddTo(add, WCmax, o[7]);
    AddTo(add, AC, o[8]);
    AddTo(add, MAmin, o[9]);
    AddTo(add, MAmax, o[9]);
    AddTo(add, MR, o[10]);
    AddTo(add, TB, o[11]);
    AddTo(mul, CriticalResist, o[12]);
    AddTo(add, MaxHPBeforeRates, o[14]);
    CheckUpgrade(cell, id);
}

} // namespace

void sp_EquipParameters(OrvelObjectClass::OrvelObject& self, Container& c) {
    if (self.so_ObjectType() != ObjectKind::Player) return;
    // The object must be the one registered under its own handle; this and the type test come
    // before the cast to a player.
    if (g_OrvelObjectManager.som_GetObject(uint16_t(self.so_OwnHandle())) != &self) return;
    auto& player = static_cast<OrvelObjectClass::OrvelPlayer&>(self);
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || !s->baseStored) return;
    const ItemBag& worn = PlayerItems::OfPlayer(self).inventory.equipment;
    for (int slot = 0; slot < worn.ib_Capacity(); ++slot) {
        const ItemInventoryCell& cell = worn.ib_Cell(slot);
        if (cell.iic_Item.ir_IsEmpty() || !CellCounts(worn, slot)) continue;
        AddItem(cell, c);
    }
}

} // namespace EquipParameters
