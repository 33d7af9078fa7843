/*
 * Reads and writes a player's amounts and builds the packets that report them to the client or the
 * database. Money, fame and soul stones live in the player state, the two coin counts in the
 * player's item state. The setters store the value they are given without a limit or a notice, so
 * a caller computes it first, for instance with ApplyChange, and then calls the matching notice,
 * which reads the amount again. The releaser functions apply the contents of a lock record and
 * clamp rather than wrap.
 */
#include "item/PlayerMoney.h"

#include "house/HouseService.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/InventoryCellLock.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/ExperiencePlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace PlayerMoney {

namespace {
PlayerState* StateOf(const Player& p) { return PlayerState::Of(p); }
}

// Answers 0 when the player has no state, which a caller cannot tell from an empty purse.
uint64_t sp_GetMoney(const Player& p) {
    const PlayerState* s = StateOf(p);
    return s ? s->Money() : 0;
}
void sp_SetMoney(Player& p, uint64_t money) {
    // Without a player state the new amount is dropped silently.
    if (PlayerState* s = StateOf(p)) s->SetMoney(money);
}
uint32_t sp_GetFame(const Player& p) {
    const PlayerState* s = StateOf(p);
    return s ? s->Fame() : 0;
}
void sp_SetFame(Player& p, uint32_t fame) {
    if (PlayerState* s = StateOf(p)) s->SetFame(fame);
}
uint64_t sp_GetCoin(const Player& p) {
    const PlayerItems* s = PlayerItems::Find(p);
    return s ? s->gambleCoins : 0;
}
void sp_SetCoin(Player& p, uint64_t coins) { PlayerItems::OfPlayer(p).gambleCoins = coins; }
uint64_t sp_GetExchangedCoin(const Player& p) {
    const PlayerItems* s = PlayerItems::Find(p);
    return s ? s->exchangedCoins : 0;
}
void sp_SetExchangedCoin(Player& p, uint64_t coins) { PlayerItems::OfPlayer(p).exchangedCoins = coins; }

uint64_t ApplyChange(uint64_t value, uint64_t amount, int16_t direction, uint64_t maximum, const char* minusLine,
                     const char* overLine) {
    if (direction > 0) {
        // Comparing against maximum - amount avoids a sum that could wrap, and testing amount
        // first keeps that subtraction from wrapping too. With maximum 100, value 90 and amount
        // 20, 90 exceeds 80, so the line is logged and 100 is returned.
        if (amount > maximum || value > maximum - amount) {
            g_Assert.ac_AssertFail(overLine, 0);
            return maximum;
        }
        return value + amount;
    }
    // A direction of 0 also lands here and takes. Taking 50 from 30 logs the line and answers 0.
    if (value < amount) {
        g_Assert.ac_AssertFail(minusLine, 0);
        return 0;
    }
    return value - amount;
}

void so_ply_ChangeCen(Player& p) {
    PacketBuilder<32> packet;
    PacketBuild b(packet, 4, 51);
    const uint64_t money = sp_GetMoney(p);
    b.bytes(&money, 8);
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_ChangeCen");
}

void so_ply_ChangeFame(Player& p) {
    PacketBuilder<32> packet;
    PacketBuild b(packet, 4, 111);
    b.u32(sp_GetFame(p));
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_ChangeFame");
}

void so_ply_SaveFame(Player& p) {
    // An absolute value: while another fame change waits for the database,
    // or a request is in doubt on a cut link, the zone's fame may lag the
    // database's, and writing it would undo the database's change.
    if (ItemDB::AmountsInDoubt(p)) return;
    PacketBuilder<32> packet;
    PacketBuild b(packet, 4, 112);
    b.u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u32(sp_GetFame(p));
    if (!LinkHandlers::SetLength(packet, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_SaveFame")) return;
    // This one goes over the database link, not to the client, so the packet carries the character
    // number to say whose fame it is.
    GameDBLinks().sls_SendPacket(packet);
}

void so_Gamble_ChangeCoin(Player& p) { HouseService::Get().so_Gamble_ChangeCoin(p); }
void so_Gamble_ChangeExchangedCoin(Player& p) { HouseService::Get().so_Gamble_ChangeExchangedCoin(p); }

void sp_ChangeCell(Player& p, uint16_t cellLocation, const ItemRecord& item, uint16_t cellB) {
    PacketBuilder<256> packet;
    const bool equipment = ItemCellLocation::icl_Box(cellLocation) == ItemBoxType::Equipment;
    PacketBuild b(packet, 12, equipment ? 2 : 1);
    b.u16(cellB);
    if (equipment)
        b.u8(uint8_t(ItemCellLocation::icl_Slot(cellLocation)));
    else
        b.u16(cellLocation);
    b.u16(item.ir_ItemID);
    int n = b.pb_Length();
    // An empty item ends after its id, so no attribute class is looked up for it.
    if (!item.ir_IsEmpty()) {
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
        uint8_t* at = reinterpret_cast<uint8_t*>(packet.pp_Data()) + n;
        // The attributes are written straight into the packet behind the builder's back, so from
        // here n, not b.pb_Length(), is the length to send.
        n += int(kind.iac_WriteAttribute(item, at) - at);
    }
    LinkHandlers::AppendReply(p, packet, n, "OrvelObjectClass::OrvelPlayer::sp_ChangeCell");
}

void so_ply_StoreItem(Player& p, uint16_t cellLocation, const ItemRecord& item, uint16_t cellB) {
    if (ItemCellLocation::icl_Box(cellLocation) != ItemBoxType::ActionItem) return;
    ItemInform_ActionItem* slot =
        PlayerItems::OfPlayer(p).inventory.actionItems.isb_MutableCell(ItemCellLocation::icl_Slot(cellLocation));
    // A slot the bag does not have is ignored, and the client is told nothing.
    if (slot == nullptr) return;
    ItemInventoryCell cell;
    // The record is first stored in a temporary inventory cell, because the action-item slot
    // copies from a cell and not from a bare record.
    cell.iic_Store(item);
    slot->sii_CopyFrom(cell);
    sp_ChangeCell(p, cellLocation, item, cellB);
}

void so_NC_ITEMDB_fail(OrvelObjectClass::OrvelObject& o, uint32_t department, uint32_t command, uint16_t code) {
    if (o.so_ObjectType() != ObjectKind::Player) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_NC_ITEMDB_fail", code);
        return;
    }
    player::ObjectOps::Of(o).so_SendErrorCode(o, MakeCommandWord(department, command), code);
}

void so_ply_InvenCellReleaser_PointStone(Player& p, const InventoryLocking::LockedCell& record) {
    PlayerState* s = StateOf(p);
    if (s == nullptr) return;
    const InventoryLocking::PointStoneData d = record.lc_Data<InventoryLocking::PointStoneData>();
    // Kind 0 is the HP stones and kind 1 the SP stones; other values change nothing.
    if (d.kind > 1) return;
    // The sum is taken in 64 bits so that it cannot wrap before the test: 65000 + 1000 gives
    // 66000, which is logged and stored as 65535.
    const uint64_t sum = uint64_t(d.kind == 0 ? s->base.hpStones : s->base.spStones) + d.amount;
    if (sum > 0xFFFF) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_soulstonebox : Stone over maximum", 0);
    const uint16_t count = uint16_t(sum > 0xFFFF ? 0xFFFF : sum);
    if (d.kind == 0)
        s->base.hpStones = count;
    else
        s->base.spStones = count;
    PacketBuilder<16> packet;
    PacketBuild b(packet, 20, d.kind == 0 ? 3 : 4);
    // The client gets the new total, not the amount added.
    b.u16(count);
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_soulstonebox");
}

void so_ply_InvenCellReleaser_QuestReward(Player& p, const InventoryLocking::LockedCell& record) {
    const InventoryLocking::QuestRewardData d = record.lc_Data<InventoryLocking::QuestRewardData>();
    // The gain is passed as a signed 32-bit number, so larger rewards are cut to 0x7FFFFFFF
    // instead of turning negative.
    if (d.exp != 0) PlayerExperience::sp_GainExp(p, int32_t(d.exp > 0x7FFFFFFFu ? 0x7FFFFFFFu : d.exp), 0xFFFF, 0xFFFF);
    if (d.fame != 0) PlayerExperience::so_GainFame(p, d.fame);
}

} // namespace PlayerMoney
