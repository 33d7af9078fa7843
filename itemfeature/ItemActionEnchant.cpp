/*
 * Takes one use from the fired stone in the worn weapon and asks the database to remove stones
 * that have none left. The use count changes at once in the live cell and the client is told, but
 * the stone itself stays there while the removal is pending. The emptied socket is prepared on a
 * copy of the item, which is stored with the cell's lock.
 */
#include "itemfeature/ItemActionEnchant.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemClassQuery.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_action {

namespace {

constexpr uint32_t kEnchantWeaponClass = 5;
// A socket is three bytes, a two-byte stone id and a one-byte use count, so the three sockets
// start at 48, 51 and 54.
constexpr int kEnchantSocketAt = 48, kEnchantSockets = 3;
constexpr uint8_t kUnlimitedUses = 255;
constexpr uint16_t kNoStone = 0xFFFF;

bool IsWeapon(const ItemInventoryCell& cell) {
    if (cell.iic_Item.ir_IsEmpty()) return false;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[cell.iic_Item.ir_ItemID];
    return e != nullptr && e->info != nullptr && ItemClassQuery::iacc_ClassNumber(e->info) == kEnchantWeaponClass;
}

} // namespace

int WornWeaponSlot(OrvelObjectClass::OrvelObject& player) {
    if (CastToPlayer(&player) == nullptr) return -1;
    ItemBag* box = PlayerItems::OfPlayer(player).inventory.ci_Box(ItemBoxType::Equipment);
    // Slot 12 is the highest one read, so this check covers slot 10 as well.
    if (box == nullptr || box->ib_Capacity() <= 12) return -1;
    if (IsWeapon(box->ib_Cell(12))) return 12;
    if (box->ib_Cell(12).iic_Item.ir_IsEmpty() && IsWeapon(box->ib_Cell(10))) return 10;
    return -1;
}

// Each socket holding the stone loses a use, so the same stone set twice is worn twice by one
// call.
void so_ply_EnchantActionUse(OrvelObjectClass::OrvelObject& player, uint16_t stone) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_EnchantActionUse";
    FUNCTION_TRACE(name);
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    const int slot = WornWeaponSlot(player);
    if (p == nullptr || slot < 0 || stone == kNoStone) return;
    ItemInventoryCell* cell = PlayerItems::OfPlayer(player).inventory.ci_Box(ItemBoxType::Equipment)->ib_MutableCell(slot);
    if (cell == nullptr) return;
    const uint16_t cellWord = ItemCellLocation::icl_Make(ItemBoxType::Equipment, uint16_t(slot));
    uint8_t* sockets = cell->iic_Item.ir_Attr + kEnchantSocketAt;
    bool removed[kEnchantSockets] = {};
    bool any = false;
    for (int s = 0; s < kEnchantSockets; ++s) {
        uint16_t id = 0;
        std::memcpy(&id, sockets + 3 * s, 2);
        uint8_t& uses = sockets[3 * s + 2];
        if (id != stone || uses == kUnlimitedUses) continue;
        // The count stays at 0 here: one less would wrap to 255, which means unlimited.
        if (uses == 0)
            g_Assert.ac_AssertFail("OrvelPlayer::so_ply_EnchantActionUse RestCount Empty", stone);
        else
            --uses;
        PacketBuilder<16> out;
        PacketBuild b(out, 12, 70);
        b.u16(cellWord).u8(uint8_t(s)).u8(uses);
        if (b.pb_Finish()) player.so_SendProtocol(out);
        // This also takes in a socket that was already at 0, so a removal that could not be sent
        // earlier is asked for again at the next use.
        if (uses == 0) removed[s] = any = true;
    }
    if (!any) return;
    // A removal already waiting for the database holds the cell: a second
    // one would ask the same stones away twice.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(player);
    if (locks == nullptr || locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(slot))) return;
    ItemDB::Request req(*p, 1, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return;
    // Copied after the counting above, so the sockets that keep their stones carry their new
    // counts.
    ItemRecord copy = cell->iic_Item;
    for (int s = 0; s < kEnchantSockets; ++s) {
        if (!removed[s]) continue;
        uint8_t* at = copy.ir_Attr + kEnchantSocketAt + 3 * s;
        std::memcpy(at, &kNoStone, 2);
        at[2] = kUnlimitedUses;
    }
    static constexpr uint8_t kNoRemover[12] = {};
    PacketBuild b(req.Packet(), 13, 152);
    b.u16(uint16_t(player.so_OwnHandle())).u32(player::ObjectOps::Of(player).sp_GetCharNo(player));
    b.u16(req.LockIndex()).bytes(&cell->iic_Item.ir_RegNo, 8).u16(cell->iic_Item.ir_ItemID).u16(cellWord);
    b.bytes(kNoRemover, sizeof kNoRemover);
    for (bool r : removed) b.u8(r ? 1 : 0);
    b.u8(0);
    if (!req.Send(b.pb_Length())) return;
    req.Locks().icl_StoreItem(req.LockIndex(), cellWord, copy, cellWord, cellWord);
    req.Done();
}

} // namespace item_action
