/*
 * Takes a worn item off a player when a skill strips it, moving it into a free inventory cell. The
 * strip request checks the slot, asks the game database for the move and records both cells'
 * future contents under a lock index. The bags are not edited here at that point: the success
 * answer brings the lock index back and applies it, while the failure answer only releases it.
 * Register must run first, since it connects both the answers and the skill hook.
 */
#include "item/ItemEquipStrip.h"

#include "combat/skill/EquipStrip.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemEquip.h"
#include "item/ItemStorage.h"
#include "server/DispatchTables.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemEquipStrip {

namespace {

using Loc = ItemCellLocation;
using OrvelObjectClass::OrvelPlayer;

constexpr int kSlots = 30;
// NC_ITEMDB_REINFORCEUNEQUIP_REQ.
constexpr ProtocolCommand kStripRequest{13, 127};

#pragma pack(push, 1)
// Packed to 10 bytes (2 + 2 + 4 + 2); default alignment would normally pad it to 12 and break the
// match with the wire layout.
struct Answer {
    uint16_t command, handle;
    uint32_t charNo;
    uint16_t lockIndex;
};
#pragma pack(pop)

// The first empty, unlocked inventory cell within the usable size; -1 none.
int FreeCell(OrvelPlayer& p, InventoryLocking::InventoryCellLockList* locks) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag& inventory = items.inventory.inventory;
    int usable = inventory.ib_UsableSize(&items.owner);
    // Clamped so that a usable size above the bag's capacity can't let through a slot that doesn't
    // exist.
    if (usable > inventory.ib_Capacity()) usable = inventory.ib_Capacity();
    ItemBoxIterEmpty cursor(inventory, &items.owner);
    UnlockedItemIterator free(cursor, locks, ItemBoxType::Inventory);
    if (!free.uii_Home()) return -1;
    const int slot = free.uii_Position();
    return slot < usable ? slot : -1;
}

const Answer* Read(const char* name, const NETCOMMAND* packet, int n) {
    return PacketLayout<Answer>(name, packet, n);
}

void Success(GameDBSession&, NETCOMMAND* packet, int n) { gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(packet, n); }
void Failure(GameDBSession&, NETCOMMAND* packet, int n) { gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(packet, n); }

} // namespace

// True means only that the request was sent and the cells locked; the item stays worn until the
// success answer.
bool so_ply_ReinforceRemoveEquip(OrvelObjectClass::OrvelObject& target, int slot) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_ReinforceRemoveEquip";
    FUNCTION_TRACE(name);
    OrvelPlayer* p = CastToPlayer(&target);
    if (p == nullptr || slot < 0 || slot >= kSlots) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    ItemBag& equipment = PlayerItems::OfPlayer(*p).inventory.equipment;
    if (locks == nullptr || slot >= equipment.ib_Capacity()) return false;
    // A locked slot already belongs to a pending change, so a second strip is refused.
    if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(slot))) return false;
    // Taken by value, because this record is stored for the destination after the source is marked
    // as cleared.
    const ItemRecord worn = equipment.ib_Cell(slot).iic_Item;
    if (worn.ir_IsEmpty()) return false;
    const int free = FreeCell(*p, locks);
    if (free < 0) return false;
    const uint16_t from = Loc::icl_Make(ItemBoxType::Equipment, uint16_t(slot));
    const uint16_t to = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(free));
    // The player is not told of a refusal: the skill simply failed to strip.
    ItemDB::Request r(*p, 4, name, {ProtocolCommand{0, 0}, 0});
    if (!r.Ok()) return false;
    // Same field order as NC_ITEMDB_UNEQUIP_REQ, destination before lock index and source last: 2
    // + 2 + 4 + 8 + 2 + 2 + 2 = 22 bytes.
    PacketBuild b(r.Packet(), kStripRequest.department, kStripRequest.command);
    b.u16(uint16_t(p->so_OwnHandle())).u32(ItemStorage::CharNo(*p));
    b.bytes(&worn.ir_RegNo, 8).u16(to).u16(r.LockIndex()).u16(from);
    if (!r.Send(b.pb_Length())) return false;
    const uint16_t index = r.LockIndex();
    r.Locks().icl_EquipLocation(index, slot, from);
    r.Locks().icl_ClearItem(index, from, from, to);
    r.Locks().icl_StoreItem(index, to, worn, to, from);
    r.Locks().icl_EquipLocation(index, slot, from, -1, 0);
    r.Done();
    return true;
}

void gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK";
    FUNCTION_TRACE(name);
    const Answer* in = Read(name, packet, n);
    if (in == nullptr) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // The change is applied first, because the follow-up work depends on the new equipment.
    ItemEquip::ApplyAndShow(*p, in->lockIndex, name);
    ItemEquip::AfterWornChange(*p);
}

void gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK";
    FUNCTION_TRACE(name);
    const Answer* in = Read(name, packet, n);
    if (in == nullptr) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // The item never left its slot, so releasing the lock is enough.
    ItemDB::Free(*p, in->lockIndex);
}

void Register() {
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK, &Success);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK, &Failure);
    equip_strip::g_RemoveEquip = &so_ply_ReinforceRemoveEquip;
}

} // namespace ItemEquipStrip
