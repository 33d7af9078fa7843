// The sparrow wing: saved places in slots of the item, memory feathers that
// add slots, and the flight paid with a wing stone. The fly request only
// checks and spends the stone; the flight itself waits for the stone's
// consumption at the database, with the destination kept in the player.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/TextLog.h"
#include "item/InventoryArrange.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/TravelItems.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/WingItems.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace wing_items {

namespace {

// Both are indexes into the special-ID table, read through SparrowSpecial.
constexpr uint8_t kSparrowWingSpecial = 20, kWingStoneSpecial = 22;

uint16_t SparrowSpecial(uint8_t k) { return g_ItemDataBox.idb_GetSpecialID()[k]; }

// The first unlocked inventory cell holding the sparrow wing, with its slot.
ItemInventoryCell* FindSparrowWing(Player& p, uint8_t* slot) {
    uint16_t word;
    if (!InventoryArrange::sp_FindItemFromInventory(p, SparrowSpecial(kSparrowWingSpecial), &word)) return nullptr;
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(item_use::kInventoryBox);
    // The low ten bits of the found word are the cell number. They are checked against the
    // capacity before the cell is fetched.
    const uint16_t s = uint16_t(word & 0x3FF);
    if (box == nullptr || s >= box->ib_Capacity()) return nullptr;
    *slot = uint8_t(s);
    return box->ib_MutableCell(s);
}

// Takes null, so the result of FindSparrowWing can be passed straight in. An item with the right
// ID but another class is not treated as a wing.
bool IsWingKind(const ItemInventoryCell* cell) {
    return cell != nullptr && cell->iic_Kind != nullptr && cell->iic_Kind->iac_ItemClass() == kWingClass;
}

// Answers in department 6, where the callers use command 21 for a save and 23 for a flight.
void SparrowAnswer(Player& p, uint32_t command, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 6, command);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

bool SparrowModeAllowed(const Player& p) { return ((kWingModes >> (p.so_GetMode() & 15)) & 1u) != 0; }

// Built from pointer and length, so the log calls get a terminated string whatever the name's own
// storage looks like.
std::string SparrowName(const Player& p) { return std::string(p.so_GetName().fn_Data(), p.so_GetName().fn_Length()); }

} // namespace

// Attribute byte 0 holds the count. Limiting it to kMaxSlots keeps a larger stored value from
// leading SlotAt or SetSlot past the slot area.
int SlotCount(const ItemRecord& wing) { return std::min<int>(wing.ir_Attr[0], kMaxSlots); }

// Slots follow the count byte: slot 0 has its map at byte 1, X at 3 and Y at 7. The index is not
// checked here, so callers must compare it with SlotCount first.
WingSlot SlotAt(const ItemRecord& wing, int i) {
    WingSlot s;
    const uint8_t* at = wing.ir_Attr + 1 + kSlotBytes * i;
    std::memcpy(&s.map, at, 2);
    std::memcpy(&s.x, at + 2, 4);
    std::memcpy(&s.y, at + 6, 4);
    return s;
}

// Must keep the same layout as SlotAt. It writes into the record it is given, and the callers here
// pass a copy so that the held item stays unchanged until the database has the request.
void SetSlot(ItemRecord& wing, int i, const WingSlot& s) {
    uint8_t* at = wing.ir_Attr + 1 + kSlotBytes * i;
    std::memcpy(at, &s.map, 2);
    std::memcpy(at + 2, &s.x, 4);
    std::memcpy(at + 6, &s.y, 4);
}

// Adds one slot to the wing by sending a changed copy of the item. Returns false, with no answer
// to the player, when no wing is found, the limit is reached or the request fails.
bool so_ply_SparrowWingExpand(Player& p, uint8_t maxSlots) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_SparrowWingExpand");
    uint8_t slot = 0;
    ItemInventoryCell* cell = FindSparrowWing(p, &slot);
    if (!IsWingKind(cell)) return false;
    const int count = SlotCount(cell->iic_Item);
    if (count >= std::min<int>(maxSlots, kMaxSlots)) return false;
    ItemRecord copy = cell->iic_Item;
    copy.ir_Attr[0] = uint8_t(count + 1);
    // The old count is the index of the new slot: a wing with 2 slots gets count 3 and slot 2.
    // Writing a default slot replaces whatever bytes were there before.
    SetSlot(copy, count, WingSlot{});
    if (!item_use::sp_AttrChange2DB(p, slot, copy)) return false;
    item_use::so_ply_ItemUseResultPacket(p, UseEffect::kUseDone, item_use::kInventoryBox);
    return true;
}

// Runs before the feather is used, so a player without a wing or with a full one is refused early.
// The expansion tests the same things again for itself.
uint16_t MemoryFeatherCheck(Player& p) {
    uint8_t slot = 0;
    const ItemInventoryCell* cell = FindSparrowWing(p, &slot);
    if (!IsWingKind(cell)) return kFeatherNoWing;
    if (SlotCount(cell->iic_Item) >= kFeatherMaxSlots) return kFeatherFull;
    return UseEffect::kUseDone;
}

// Stores the player's present place in the slot named by the request, overwriting what it held.
void sp_NC_MAP_WING_SAVE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MAP_WING_SAVE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t index = PacketField<uint8_t>(packet, 2);
    if (!SparrowModeAllowed(p)) return SparrowAnswer(p, 21, kWingState);
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row == nullptr || row[FieldListRow::kWingSaveFlag] == 0) return SparrowAnswer(p, 21, kWingMap);
    uint8_t slot = 0;
    ItemInventoryCell* cell = FindSparrowWing(p, &slot);
    if (!IsWingKind(cell)) return;
    // Indexes start at zero, so a wing with 3 slots accepts 0 to 2.
    if (index >= SlotCount(cell->iic_Item)) return SparrowAnswer(p, 21, kWingSlot);
    if (!player::ObjectOps::Of(p).sp_MapSearchCheck(p)) return;
    ItemRecord copy = cell->iic_Item;
    // A map without an ID that fits 16 bits is stored as kNoMap, which the fly request later
    // refuses as an unusable slot.
    const int32_t id = g_MapDataBox.mdb_IDFromName(map->fm_Name);
    SetSlot(copy, index,
            WingSlot{id < 0 || id > 0xFFFF ? kNoMap : uint16_t(id), p.so_GetLocationX(), p.so_GetLocationY()});
    // A save that could not be sent is not told as done.
    if (!item_use::sp_AttrChange2DB(p, slot, copy))
        return item_use::so_ply_ItemUseResultPacket(p, UseEffect::kUseInvalid, item_use::kInventoryBox);
    // Two answers go out on success: the general item result and the wing's own.
    item_use::so_ply_ItemUseResultPacket(p, UseEffect::kUseDone, item_use::kInventoryBox);
    SparrowAnswer(p, 21, kWingDone);
}

// Checks run from the player's mode to the map, the wing, the slot and the stone, and each failure
// has its own code. All come before Consume, so a refused flight costs nothing.
void sp_NC_MAP_WING_FLY_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MAP_WING_FLY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t index = PacketField<uint8_t>(packet, 2);
    if (!SparrowModeAllowed(p)) return SparrowAnswer(p, 23, kWingState);
    if (travel_items::sp_CanRecallHere(p) != travel_items::kDone) return SparrowAnswer(p, 23, kWingMap);
    uint8_t wingSlot = 0;
    const ItemInventoryCell* wing = FindSparrowWing(p, &wingSlot);
    if (!IsWingKind(wing)) return SparrowAnswer(p, 23, kWingMissing);
    if (index >= SlotCount(wing->iic_Item)) return SparrowAnswer(p, 23, kWingSlot);
    const WingSlot to = SlotAt(wing->iic_Item, index);
    // A slot with no usable map is told to the player just like an index out of range.
    if (to.map == kNoMap) return SparrowAnswer(p, 23, kWingSlot);
    const uint16_t stone = SparrowSpecial(kWingStoneSpecial);
    uint16_t stoneWord;
    if (!InventoryArrange::sp_FindItemFromInventory(p, stone, &stoneWord) || g_ItemDataBox[stone] == nullptr)
        return SparrowAnswer(p, 23, kWingNoStone);
    // The destination is the player's own until the stone's answer: other
    // players' flights meanwhile cannot take it.
    item_use::UseState& s = item_use::StateOf(p);
    // Passing the WingStone effect is what links the two halves: its uib_Effect calls
    // so_ply_SparrowWingFly. When Consume fails, the method ends before a destination is noted, so
    // no flight is left pending.
    if (!item_use::Consume(p, UseEffect::WingStone(), stone, uint8_t(stoneWord & 0x3FF))) return;
    s.flightPending = true;
    s.flightMap = to.map;
    s.flightX = to.x;
    s.flightY = to.y;
    SparrowAnswer(p, 23, kWingDone);
}

// Second half of the flight, run as the wing stone's effect. It reads only the destination kept in
// the player's state and does not look at the wing again, so a slot saved over in the meantime
// does not alter this flight.
void so_ply_SparrowWingFly(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_SparrowWingFly");
    item_use::UseState& s = item_use::StateOf(p);
    // Without a noted destination there is nowhere to go, so this is only logged.
    if (!s.flightPending) {
        Logs::DebugLog << "Fly Null return " << int(0xFFFF) << " " << SparrowName(p).c_str() << TextLog::endl;
        return;
    }
    // Cleared before the map lookup, so one noted destination serves one attempt even if the map
    // turns out to be unknown.
    s.flightPending = false;
    const MapInfo* row = g_MapDataBox[s.flightMap];
    if (row == nullptr) {
        Logs::DebugLog << "Fly Null map" << SparrowName(p).c_str() << "/" << int(s.flightMap) << TextLog::endl;
        return;
    }
    Name3 map;
    // The name is copied as raw bytes of fixed width from the map row, because LinkPlayer takes a
    // map name and the slot stores only an ID.
    std::memcpy(map.fn_Bytes, reinterpret_cast<const uint8_t*>(row) + MapInfoField::kName, MapInfoField::kNameWidth);
    PacketBuilder<8> done;
    PacketBuild b(done, 12, 26);
    if (b.pb_Finish()) p.so_SendProtocol(done);
    item_use::so_ply_ItemUseResultPacket(p, UseEffect::kUseDone, item_use::kInventoryBox);
    travel_items::LinkPlayer(p, map, s.flightX, s.flightY);
}

} // namespace wing_items

namespace UseEffect {

namespace {

// Refuses the feather up front through MemoryFeatherCheck and adds the slot in its effect, both
// against the same kFeatherMaxSlots.
class UseItemMemoryFeather final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override { return wing_items::MemoryFeatherCheck(p); }
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override {
        wing_items::so_ply_SparrowWingExpand(p, wing_items::kFeatherMaxSlots);
    }
};

// Has no check of its own for a destination. Whether there is a flight to make is decided in
// so_ply_SparrowWingFly by the pending flag.
class UseItemWingStone final : public UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override {
        wing_items::so_ply_SparrowWingFly(p);
    }
};

// Both effects are stateless and shared by all players. Anything that belongs to one flight must
// stay in the player's UseState.
const UseItemMemoryFeather kMemoryFeatherEffect;
const UseItemWingStone kWingStoneEffect;

} // namespace

const UseItemBase& MemoryFeather() { return kMemoryFeatherEffect; }
const UseItemBase& WingStone() { return kWingStoneEffect; }

} // namespace UseEffect
