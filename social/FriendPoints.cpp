/*
 * Handles a player's request to spend friend points on a random item. The handler checks the
 * player's mode, draws a reward row by weight, builds the item and picks a free inventory cell. It
 * then sends item, cell and point price together in one database request and records the item in
 * the player's lock list under the same lock index. The inventory itself is not changed here.
 */
#include "social/FriendPoints.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "social/FriendPointReward.h"
#include "social/SocialPacketHandlers.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace friend_points {

namespace {

constexpr const char* kFriendPointReqName = "OrvelObjectClass::OrvelPlayer::sp_NC_FRIEND_UES_FRIEND_POINT_REQ";

// Answers the player with the code and zeros in the remaining fields, as no item or points go with
// a refusal.
void FriendPointRefuse(OrvelObjectClass::OrvelPlayer& p, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 21, 34);
    b.u16(code).u16(0).u16(0).u8(0);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), kFriendPointReqName);
}

} // namespace

// Answers the first row whose running share of the total, in per mille and rounded down, reaches
// r. Weights 1, 2, 7 give the limits 100, 300, 1000, so r = 300 picks row 1 and r = 301 picks row
// 2. The last row reaches exactly 1000, so only a larger r falls through to -1, as do a null array
// and a total of zero. The 64-bit sums leave room for the multiplication by 1000.
int DrawFriendPointReward(const uint32_t* weights, uint32_t count, uint32_t r) {
    if (weights == nullptr) return -1;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += weights[i];
    if (total == 0) return -1;
    uint64_t running = 0;
    for (uint32_t i = 0; i < count; ++i) {
        running += weights[i];
        if (running * 1000 / total >= r) return int(i);
    }
    return -1;
}

uint16_t FriendUsePoint() {
    // Read from the table on the first call and kept, so a later change of the value is not seen.
    static const uint16_t points = g_SingleData.sd_Get("FriendUsePoint");
    return points;
}

void sp_NC_FRIEND_UES_FRIEND_POINT_REQ(OrvelObjectClass::OrvelPlayer& p) {
    FUNCTION_TRACE(kFriendPointReqName);
    // The mode is used as a bit number: mode 3 tests bit 3 of the mask. The 15 keeps the shift
    // within 16 bits.
    if (((kModesFriendPoint >> (p.so_GetMode() & 15)) & 1u) == 0) return FriendPointRefuse(p, kFriendPointMode);
    const uint32_t rows = g_FriendPointReward.dr_GetRecordCount();
    std::vector<uint32_t> weights(rows);
    for (uint32_t i = 0; i < rows; ++i) weights[i] = g_FriendPointReward.bdb_GetRow(i)->Weight;
    const int row = DrawFriendPointReward(weights.data(), rows, g_RandomTable.rt_PerMille());
    if (row < 0) return;
    const FriendPointReward& reward = *g_FriendPointReward.bdb_GetRow(uint32_t(row));
    // ItemIndex may fill its whole field without a closing zero, so the length is bounded by the
    // field size.
    const std::string index(reward.ItemIndex, strnlen(reward.ItemIndex, sizeof reward.ItemIndex));
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(index.c_str());
    if (id == ItemDataBox::kNoItem || !ItemRow::ir_Exists(id)) return;
    uint32_t count = reward.Count;
    const uint32_t stack = ItemRow::ir_MaxLotColumn(id);
    // A row that gives more than one stack holds is reported and cut: a count of 50 with a stack
    // of 20 gives 20. The reward therefore always needs just one cell.
    if (count > stack) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_FRIEND_UES_FRIEND_POINT_REQ : Invalid item data (Item Index : )",
            index.c_str());
        count = stack;
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    int slot = -1;
    // Takes the first cell that is both empty and unlocked. An empty cell can already be promised
    // to a request still under way, so emptiness alone is not enough.
    for (int s = 0; s < end && slot < 0; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) slot = s;
    if (slot < 0) return FriendPointRefuse(p, kFriendPointFull);

    ItemRecord item;
    item.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, kFriendPointCreation, uint32_t(own.zone), uint32_t(own.world));
    item.ir_ItemID = id;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    // Both steps can fail, so they come before the database request is opened.
    if (kind.iac_ApplyOption(id, item, "-o") == ItemRecord::kNoItem || !kind.iac_SetLot(item, count)) return;

    ItemDB::Request req(p, 1, kFriendPointReqName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return;
    const uint16_t cell = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    PacketBuild b(req.Packet(), 13, 191);
    // The item goes out as raw bytes, so the layout of ItemRecord is part of this packet's format.
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(cell);
    b.u16(FriendUsePoint()).u16(req.LockIndex()).bytes(&item, int32_t(sizeof item));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_FRIEND_UES_FRIEND_POINT_REQ : Packet Too Long",
                               b.pb_Length());
        return;
    }
    // Reached only after a successful send, so a packet that could not go out records no item for
    // the cell.
    req.Locks().icl_StoreItem(req.LockIndex(), cell, item, cell, cell);
    req.Done();
}

} // namespace friend_points

// Forwards the player only; the request's body and length are not used.
void SocialClientPackets::sp_NC_FRIEND_UES_FRIEND_POINT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int,
                                                            uint16_t) {
    friend_points::sp_NC_FRIEND_UES_FRIEND_POINT_REQ(p);
}
