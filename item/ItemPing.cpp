/*
 * Serves client pings from the item in the first inventory cell and cuts a player's item boxes
 * into parts for a zone change. The ping functions share one lookup, which gives null without item
 * state, a cell or an item in it. PingItemData raises the counter only in a copy; the stored item
 * changes when PingItemAdvance runs. The hand-over resumes from the caller's cursor, call after
 * call, until last is set.
 */
#include "item/ItemPing.h"

#include <cstring>

#include "item/ItemBox.h"
#include "item/ItemBoxPlayer.h"

namespace item_ping {

namespace {

constexpr int kPingCell = 0;

const ItemInventoryCell* Cell0(const OrvelObjectClass::OrvelObject& player) {
    const PlayerItems* s = PlayerItems::Find(player);
    if (s == nullptr || s->inventory.inventory.ib_Capacity() <= kPingCell) return nullptr;
    const ItemInventoryCell& cell = s->inventory.inventory.ib_Cell(kPingCell);
    return cell.iic_Item.ir_IsEmpty() ? nullptr : &cell;
}

} // namespace

bool PingItem(const OrvelObjectClass::OrvelObject& player, item::PingItem* out) {
    const ItemInventoryCell* cell = Cell0(player);
    if (cell == nullptr || out == nullptr) return false;
    // The low half goes first: 0x0000000200000001 gives 1, then 2.
    const uint64_t reg = cell->iic_Item.ir_RegNo;
    *out = {cell->iic_Item.ir_ItemID, uint32_t(reg), uint32_t(reg >> 32)};
    return true;
}

int PingItemData(const OrvelObjectClass::OrvelObject& player, uint8_t* out, int room) {
    const ItemInventoryCell* cell = Cell0(player);
    if (cell == nullptr || out == nullptr) return -1;
    ItemInventoryCell copy = *cell;
    copy.iic_Kind->iac_SetLot(copy.iic_Item, cell->iic_GetLot() + 1);
    if (room < copy.iic_Kind->iac_TotalSize(copy.iic_Item)) return -1;
    // Written here first, so out stays untouched on every -1.
    uint8_t form[ItemAttributeClass::kMaxTotalForm];
    const uint8_t* end = copy.iic_WriteTotal(*copy.iic_Kind, copy.iic_Item.ir_ItemID, form);
    const int size = int(end - form);
    if (size < 0 || size > room) return -1;
    std::memcpy(out, form, size_t(size));
    return size;
}

void PingItemAdvance(OrvelObjectClass::OrvelObject& player) {
    if (Cell0(player) == nullptr) return;
    // Fetched for writing only once the lookup has found an item.
    ItemInventoryCell* cell = PlayerItems::OfPlayer(player).inventory.inventory.ib_MutableCell(kPingCell);
    if (cell != nullptr) cell->iic_Kind->iac_SetLot(cell->iic_Item, cell->iic_GetLot() + 1);
}

} // namespace item_ping

namespace item_handover {

int SaveItemBoxPart(const OrvelObjectClass::OrvelObject& player, int boxType, int* cursor, uint8_t* out, int room,
                    int* bytes, bool* last) {
    *bytes = 0;
    *last = true;
    const PlayerItems* s = PlayerItems::Find(player);
    if (s == nullptr || cursor == nullptr || out == nullptr || boxType < 0 || boxType > 255) return 0;
    uint8_t count = 0;
    // Advanced on a local, so a failure leaves *cursor where it was; *last is already true then,
    // so test the result first.
    int sent = *cursor;
    const int written = s->inventory.ci_FillBufferInventoryTotal(&count, out, room, uint8_t(boxType), &sent, 0);
    if (written < 0) return -1;
    // Done when nothing of the box is left after this part.
    uint8_t probe[kItemBoxEntryMax];
    // A trial fill from the new position; its bytes and cursor are dropped, only its count
    // matters.
    uint8_t more = 0;
    int after = sent;
    if (s->inventory.ci_FillBufferInventoryTotal(&more, probe, int(sizeof probe), uint8_t(boxType), &after, 0) < 0)
        return -1;
    *cursor = sent;
    *bytes = written;
    *last = more == 0;
    return count;
}

} // namespace item_handover
