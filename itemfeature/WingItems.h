#pragma once
// The wings: the silver wing remembers one place (its menu saves it, its
// portal cast returns there); the sparrow wing ("GoddessWing") keeps several
// places in slots, which memory feathers add and wing stones pay the flight
// to. Both keep their places in the item's attribute bytes, saved through
// the item attribute change (13/73) and applied on the database's success.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
class ItemInventoryCell;
struct ItemRecord;
namespace UseEffect {
class UseItemBase;
}

namespace wing_items {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint8_t kWingClass = 13;  // both wings keep the counted slot form
constexpr int kSlotBytes = 10;      // {16-bit map id, 32-bit x, 32-bit y}
constexpr int kMaxSlots = 10;
constexpr uint16_t kNoMap = 0xFFFF;
constexpr int32_t kEmptyPoint = 10000;
constexpr uint16_t kMenuRange = 1000;
constexpr uint16_t kMenuCell = 0x2400;  // inventory box 9 << 10, with the slot

// Sparrow-wing answers (6/21, 6/23).
enum WingCode : uint16_t {
    kWingDone = 4417,
    kWingMissing = 4418,
    kWingMap = 4419,
    kWingSlot = 4420,
    kWingNoStone = 4421,
    kWingState = 4422,
};
constexpr uint16_t kWingModes = 70;  // modes 1, 2, 6
constexpr uint8_t kFeatherMaxSlots = 5;
// Memory-feather answers (12/22).
constexpr uint16_t kFeatherNoWing = 1816, kFeatherFull = 1817;

// One slot of a wing's attribute bytes.
struct WingSlot {
    uint16_t map = kNoMap;
    int32_t x = kEmptyPoint, y = kEmptyPoint;
};
// The slot count as stored (at most 10 are read).
int SlotCount(const ItemRecord& wing);
WingSlot SlotAt(const ItemRecord& wing, int i);
void SetSlot(ItemRecord& wing, int i, const WingSlot& s);

// --- the silver wing ---
// sp_SilverWingMenu: the menu of the wing in the slot; nothing while a menu
// is open.
void sp_SilverWingMenu(Player& p, uint8_t slot);
// sp_silverwing_Setloc: the wing of the slot remembers where the player
// stands; the answer (12/22) tells whether the save was sent.
void sp_silverwing_Setloc(Player& p, uint8_t slot);
// sp_SilverWing_PortalCast: the wing's cast towards its saved place.
void sp_SilverWing_PortalCast(Player& p, uint8_t slot);
// sp_SilverWing_PortalBlast: 12/26, 1792 and the link to the saved place.
void sp_SilverWing_PortalBlast(Player& p, uint8_t slot);

// --- the sparrow wing ---
// 6/20 and 6/22.
void sp_NC_MAP_WING_SAVE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_MAP_WING_FLY_REQ(Player& p, const NETCOMMAND* packet, int n);
// The wing gains an empty slot while below min(max, 10); false when nothing
// changed.
bool so_ply_SparrowWingExpand(Player& p, uint8_t maxSlots);
// The paid flight, run by the wing stone's effect.
void so_ply_SparrowWingFly(Player& p);
// The memory feather's can-use.
uint16_t MemoryFeatherCheck(Player& p);

} // namespace wing_items

namespace UseEffect {
const UseItemBase& SilverWing();
const UseItemBase& MemoryFeather();
const UseItemBase& WingStone();
} // namespace UseEffect
