#pragma once
// Items taken from a player without a trade: quests, feeding, links and
// scripts destroy whole items or part of a stack (13/89). The cells are
// locked with what they will hold; the database's 13/90 (2945) applies
// them, any other result only frees them: a stack is reduced only when the
// database confirms.
#include <cstdint>
#include <vector>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
struct MapLinkRecord;

namespace ItemDestroy {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kDestroyed = 2945;
// 13/89 counts the whole items in 7 bits: a longer destruction goes out as
// several requests, each under its own lock index.
constexpr int kMostPerRequest = 127;

// The automatic pick-up setting of the player, kept by the pick-up feature;
// a destruction may have taken the minimon that allowed it.
struct AutoPickHooks {
    bool (*isOn)(Player& player) = nullptr;
    // The minimon worn in equipment slot 25 or 28 picks up by itself (none:
    // the minimon table's type 1).
    bool (*isPickMinimon)(Player& player, int slot) = nullptr;
    void (*set)(Player& player, int flag) = nullptr;
};
AutoPickHooks& TheAutoPickHooks();

// One whole item of the player's inventory, equipment, quest item or mini
// house box (13/89 with n = 1). False for an empty or locked cell or when
// nothing left.
bool sp_DestroyItemA(Player& player, uint16_t cellLocation);
// The whole items of these unlocked, occupied inventory slots, in requests
// of at most 127 items under their own lock indices; false (nothing sent)
// when a slot is not such a cell or the records do not all fit. name heads
// the log lines.
bool sp_DestroyInventoryItems(Player& player, const std::vector<uint16_t>& slots, const char* name);
// The first unlocked cell of the box type holding the item id; false when
// there is none.
bool sp_DestroyItemByID(Player& player, uint16_t itemID, uint8_t boxType);
// A small item of the action-item bag (box type 15): its cell empties when
// the database confirms.
bool sp_DestroySmallItem(Player& player, uint16_t smallLocation);
// count units of the item id from the unlocked inventory cells, in slot
// order (all of them for count <= 0); with link, the player moves when the
// database confirms. More than the cells hold is refused with a line and
// changes nothing.
bool sp_DestroyItemB(Player& player, uint16_t itemID, int32_t count, const MapLinkRecord* link = nullptr);
// The lots of the item id in the inventory's usable part, locked cells too.
uint64_t sp_GetItemInvenLot(Player& player, uint16_t itemID);

// 13/90: the destruction's answer, then the automatic pick-up check.
void gds_NC_ITEMDB_DESTROY_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemDestroy
