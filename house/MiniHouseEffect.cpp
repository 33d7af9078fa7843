// Effects set off in a house (the open portal's, a furniture item's), who
// may set them off, and their payment: the consumed item and the money are
// held under one lock index until the game database confirms; the effect
// acts only then, and a refusal frees both. Also the database's portal
// answers (the list, a portal added).
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseEffect.h"
#include "house/MiniHouseEffectRow.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "social/GuildPlayer.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

// The codes of one effect kind (the portal's, the furniture's).
struct EffectCodes {
    uint8_t answer;  // 35/87 or 35/65
    // Both constants below are filled by position, so a field added or moved here must be added or
    // moved in each of them too.
    uint16_t done, ownerMissing, notOnMap, houseNotFound, notInHouse, itemRecord, money, itemMissing, itemCount,
        noRow, partyOnly, guildOnly, ownerOnly, level;
    // Besides being sent, this tells the kinds apart in EffectPay, where 125 means furniture.
    uint8_t paymentCommand;  // 13/137 or 13/125
};
// ApplyPortal writes four of these codes as plain numbers: 6608 for done, 6609 for ownerMissing,
// 6614 for itemRecord and 6618 for noRow. A change here must be made there as well.
constexpr EffectCodes kPortalCodes{87,   6608, 6609, 6610, 6611, 6612, 6614, 6615, 6616,
                                   6617, 6618, 6620, 6621, 6622, 6623, 137};
// ApplyFurniture likewise repeats 5824, 5825, 5830 and 5834 as plain numbers.
constexpr EffectCodes kFurnitureCodes{65,   5824, 5825, 5826, 5827, 5828, 5830, 5831, 5832,
                                      5833, 5834, 5836, 5837, 5838, 5839, 125};
// The first two are refusals only the furniture request gives, so they stay outside the shared
// struct. kPaymentDone is the database's own success code and is compared with its answers, never
// sent to the client.
constexpr uint16_t kEffectFurnitureMissing = 5829, kEffectFurnitureWorn = 4578, kPaymentDone = 5888;
constexpr uint16_t kPortalAdded = 6672;

// The effect answers: 35/87 {code}; 35/65 {row index, code}.
void EffectAnswer(Player& p, const EffectCodes& c, uint16_t rowIndex, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 35, c.answer);
    // The portal's answer has no room for a row index, so whatever portal callers pass for it is
    // dropped.
    if (c.answer == kFurnitureCodes.answer) b.u16(rowIndex);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

uint32_t EffectCharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// The house of a player on a map: 0 with the house, else the code.
uint16_t EffectInHouse(Player& p, const EffectCodes& c, MiniHouse** h) {
    *h = nullptr;
    if (p.so_GetFieldMap() == nullptr) return c.notOnMap;
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return c.notInHouse;
    *h = so_ply_MH_GetMiniHouseObject(p);
    return *h == nullptr ? c.houseNotFound : 0;
}

// Who may set an effect off: 0 allowed, else the refusal.
uint16_t EffectMayUse(Player& p, MiniHouse& h, const EffectRow& row, const EffectCodes& c) {
    // Both level limits are inclusive and are tested first, so they bind the house's owner and
    // rows open to anyone as well.
    const uint32_t level = player::ObjectOps::Of(p).so_GetLevel(p);
    if (level < row.U32(EffectRow::kUserMinLevel) || level > row.U32(EffectRow::kUserMaxLevel)) return c.level;
    // Decided before the owner is looked up, so a row open to anyone works even when the owner
    // cannot be found.
    if (row.U32(EffectRow::kUserAnyone) == 1) return 0;
    Player* owner = h.smh_Owner();
    if (owner == nullptr) return c.ownerMissing;
    if (owner == &p) return 0;
    const uint32_t party = row.U32(EffectRow::kUserParty), guildColumn = row.U32(EffectRow::kUserGuild);
    // With neither column set the row belongs to the owner alone, and the owner has already been
    // let through above.
    if (party == 0 && guildColumn == 0) return c.ownerOnly;
    const uint32_t guild = guild::sp_GetGuildRegNum(p);
    // Guild number 0 means no guild. Without that test two players who both lack a guild would
    // count as members of the same one.
    if (guild != 0 && guild == guild::sp_GetGuildRegNum(*owner) && guildColumn == 1) return 0;
    const uint16_t partyNo = player::ObjectOps::Of(p).so_GetPartyNo(p);
    // The value 0xFFFF plays the same part for parties, so two players without a party do not
    // match.
    if (partyNo != 0xFFFF && partyNo == player::ObjectOps::Of(*owner).so_GetPartyNo(*owner) && party == 1) return 0;
    // A row open to both guild and party is refused with the guild code, because that column is
    // tested first.
    if (guildColumn == 1) return c.guildOnly;
    if (party == 1) return c.partyOnly;
    return 0;
}

// Money the player has that no pending request holds back.
uint64_t EffectUnheldMoney(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return 0;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Pending payments are stored with a negative sign, so only a negative sum reduces what can be
    // spent. With 1000 in hand and a sum of -300, 700 remain; a positive sum is not counted as
    // money yet.
    const int64_t waiting = locks != nullptr ? locks->icl_ReservedQuantity().money : 0;
    const uint64_t promised = waiting < 0 ? uint64_t(-waiting) : 0;
    // The comparison keeps the unsigned subtraction from wrapping when more is promised than the
    // player has.
    return s->Money() > promised ? s->Money() - promised : 0;
}

} // namespace

// Offers the permission rules to callers outside this unit, which cannot see the code tables and
// so choose the kind with a flag.
uint16_t EffectUserCheck(Player& p, MiniHouse& h, const EffectRow& row, bool portal) {
    return EffectMayUse(p, h, row, portal ? kPortalCodes : kFurnitureCodes);
}

namespace {

void ApplyPortal(Player& p, const MiniHouseFurnitureObjEffect* row);
void ApplyFurniture(Player& p, uint16_t rowIndex);

// The payment of an allowed effect; the effect acts now when it costs
// nothing, else when the database confirms.
void EffectPay(Player& p, const EffectRow& row, const MiniHouseFurnitureObjEffect* raw, const EffectCodes& c) {
    const char* name = c.paymentCommand == 125 ? "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ"
                                               : "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ";
    const uint16_t rowIndex = row.Index();
    const std::string consumedName = row.Text(EffectRow::kConsumed);
    // A row without a consumed item name becomes kNoItem, the mark used below for a payment in
    // money alone.
    const uint16_t itemID = consumedName.empty() ? ItemDataBox::kNoItem : g_ItemDataBox.idb_IndexFromName(consumedName.c_str());
    const uint32_t cost = row.U32(EffectRow::kCost);
    // Nothing to hold and nothing to confirm, so the effect is applied at once without asking the
    // database.
    if (itemID == ItemDataBox::kNoItem && cost == 0) {
        if (c.paymentCommand == 125) return ApplyFurniture(p, rowIndex);
        return ApplyPortal(p, raw);
    }
    // Money held by earlier requests is already deducted here, so two quick requests cannot both
    // count on the same coins.
    if (cost != 0 && EffectUnheldMoney(p) < cost) return EffectAnswer(p, c, rowIndex, c.money);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return EffectAnswer(p, c, rowIndex, c.itemRecord);
    // Stays -1 when the row consumes no item; the packet and the lock entries below depend on
    // that.
    int slot = -1;
    ItemRecord copy{};
    uint32_t lot = 0;
    bool whole = false;
    if (itemID != ItemDataBox::kNoItem) {
        ItemBag* inventory = PlayerItems::OfPlayer(p).inventory.ci_Box(9);
        // The first cell holding the item that no pending request holds.
        for (int i = 0; inventory != nullptr && i < inventory->ib_Capacity(); ++i) {
            const ItemRecord& item = inventory->ib_Cell(i).iic_Item;
            if (!item.ir_IsEmpty() && item.ir_ItemID == itemID && !locks->icl_IsLocked(uint8_t(9), uint16_t(i))) {
                slot = i;
                break;
            }
        }
        if (slot < 0) return EffectAnswer(p, c, rowIndex, c.itemMissing);
        const ItemInventoryCell& cell = inventory->ib_Cell(slot);
        if (cell.iic_Kind == nullptr) return EffectAnswer(p, c, rowIndex, c.itemCount);
        if (g_ItemDataBox[itemID] == nullptr) return EffectAnswer(p, c, rowIndex, c.itemRecord);
        lot = cell.iic_GetLot();
        const uint32_t maxLot = ItemAttributeClassContainer::Get().iacc_MaxLot(itemID);
        // The count must lie between 1 and the item's maximum. Zero in particular has to be
        // refused, because one is subtracted from it below.
        if (lot == 0 || lot > maxLot) return EffectAnswer(p, c, rowIndex, c.itemCount);
        // The whole cell is used up when the item does not stack or is the last of its stack.
        // Otherwise the copy gets the reduced count: from a stack of 5 it holds 4, while the cell
        // itself still shows 5.
        whole = !cell.iic_Kind->iac_IsLotItem() || lot == 1;
        copy = cell.iic_Item;
        if (!whole && !cell.iic_Kind->iac_SetLot(copy, lot - 1)) return EffectAnswer(p, c, rowIndex, c.itemRecord);
    }
    // One record for the item and one for the money, so 2 when the row demands both. It cannot be
    // 0, since free effects have left above.
    const int records = (slot >= 0 ? 1 : 0) + (cost != 0 ? 1 : 0);
    ItemDB::Request r(p, records, name, {{0, 0}, 0});
    if (!r.Ok()) return EffectAnswer(p, c, rowIndex, c.itemRecord);
    PacketBuild b(r.Packet(), 13, c.paymentCommand);
    b.u16(p.so_OwnHandle()).u32(EffectCharNo(p)).u16(r.LockIndex());
    const uint64_t regNo = slot >= 0 ? copy.ir_RegNo : 0;
    // The lot sent is the count before payment, 5 in the case of a stack of 5. Without an item the
    // registration number and lot are 0 and the item ID is 0xFFFF.
    b.bytes(&regNo, 8).u16(slot >= 0 ? itemID : uint16_t(0xFFFF)).u32(slot >= 0 ? lot : 0).u32(cost).u32(0);
    b.u16(rowIndex);
    // Leaving here is possible because no pending change has been stored yet; the item and the
    // money are recorded only after a successful send.
    if (!r.Send(b.pb_Length())) return EffectAnswer(p, c, rowIndex, c.itemRecord);
    const uint16_t cellWord = ItemCellLocation::icl_Make(9, uint16_t(slot < 0 ? 0 : slot));
    if (slot >= 0) {
        // A used-up cell is recorded as cleared, a stack as the copy with one fewer. Either takes
        // effect when the database's answer applies this lock index.
        if (whole) r.Locks().icl_ClearItem(r.LockIndex(), cellWord, cellWord, cellWord);
        else r.Locks().icl_StoreItem(r.LockIndex(), cellWord, copy, cellWord, cellWord);
    }
    // The sign of -1 marks money going out, which EffectUnheldMoney then sees as promised.
    if (cost != 0) r.Locks().icl_StoreMoney(r.LockIndex(), cost, 0, -1);
    r.Done();
}

// The players an effect reached, to the map: {row index, n, handles}.
void AnnounceReach(Player& p, uint8_t command, uint16_t rowIndex, const EffectReach& reach) {
    // An effect that reached nobody sends nothing to the map.
    if (reach.count == 0) return;
    PacketBuilder<256> out;
    PacketBuild b(out, 35, command);
    b.u16(rowIndex).u16(reach.count);
    for (int i = 0; i < reach.count; ++i) b.u16(reach.handles[i]);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() != 0) p.so_AllInMap1(&broadcast, true);
}

// so_MH_PortalEffectApply: the row's recall for the house.
void ApplyPortal(Player& p, const MiniHouseFurnitureObjEffect* row) {
    MiniHouse* h = nullptr;
    // The house is looked up anew because this may run after a database round trip, during which
    // the player can have left the house or the map.
    if (const uint16_t code = EffectInHouse(p, kPortalCodes, &h)) return EffectAnswer(p, kPortalCodes, 0, code);
    const uint16_t rowIndex = row != nullptr ? EffectRow(row).Index() : 0;
    EffectReach reach;
    const int result = h->so_mh_PortalEffectApply(row, &reach);
    // The house's result becomes a client code: 0 is done, 1 is noRow, 2 is itemRecord, and any
    // other value is ownerMissing.
    const uint16_t code = result == 0 ? 6608 : result == 1 ? 6618 : result == 2 ? 6614 : 6609;
    EffectAnswer(p, kPortalCodes, rowIndex, code);
    if (code == 6608) AnnounceReach(p, 88, rowIndex, reach);
}

// so_MH_EffectApply: the furniture effect's row for the house.
void ApplyFurniture(Player& p, uint16_t rowIndex) {
    MiniHouse* h = nullptr;
    // The same fresh lookup as for the portal, but the refusal carries the row index so that the
    // client can tell which effect it concerns.
    if (const uint16_t code = EffectInHouse(p, kFurnitureCodes, &h)) return EffectAnswer(p, kFurnitureCodes, rowIndex, code);
    EffectReach reach;
    const int result = h->so_mh_EffectApply(rowIndex, &reach);
    const uint16_t code = result == 0 ? 5824 : result == 1 ? 5834 : result == 2 ? 5830 : 5825;
    EffectAnswer(p, kFurnitureCodes, rowIndex, code);
    // The player gets the result first; the map hears of the reached players only when the effect
    // succeeded.
    if (code == 5824) AnnounceReach(p, 66, rowIndex, reach);
}

// An index past the table's end gives null, so callers can pass indices straight from a packet and
// test the result.
const MiniHouseFurnitureObjEffect* EffectRowAt(uint16_t index) {
    return index < gMiniHouseObjEffect.dr_GetRecordCount() ? gMiniHouseObjEffect.bdb_GetRow(index) : nullptr;
}

// The payment answer's player: alive and the character it names. A dead
// payer's lock still follows the database (taken or freed), without the
// effect, so that store and zone agree.
Player* PaidPlayer(NETCOMMAND* packet, const char* name) {
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p != nullptr && !p->so_IsDead()) return p;
    if (p != nullptr) {
        const uint16_t lockIndex = PacketField<uint16_t>(packet, 8);
        // The code at offset 12 decides whether the held item and money are taken or returned.
        // After this the lock is settled, so callers must stop on null and not settle it again.
        if (PacketField<uint16_t>(packet, 12) == kPaymentDone) ItemDB::Apply(*p, lockIndex, name);
        else ItemDB::Free(*p, lockIndex);
    }
    Logs::InnerMiniHouseLog << "cannot find player [" << int64_t(PacketField<uint16_t>(packet, 2))
                            << "]. ignore 'minihouse effect' command" << TextLog::endl;
    return nullptr;
}

} // namespace

// The request's body is not read: the house itself supplies the active portal effect, and the
// client has no say in which row is used.
void sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ");
    MiniHouse* h = nullptr;
    if (const uint16_t code = EffectInHouse(p, kPortalCodes, &h)) return EffectAnswer(p, kPortalCodes, 0, code);
    const MiniHouseFurnitureObjEffect* raw = h->so_mh_GetActivePortalEffect();
    if (raw == nullptr) return EffectAnswer(p, kPortalCodes, 0, kPortalCodes.noRow);
    const EffectRow row(raw);
    if (const uint16_t refused = EffectMayUse(p, *h, row, kPortalCodes)) return EffectAnswer(p, kPortalCodes, 0, refused);
    // The raw row goes along because a free portal effect is applied directly from it, while a
    // paid one is found again by its index in the database's answer.
    EffectPay(p, row, raw, kPortalCodes);
}

void sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t furniture = PacketField<uint16_t>(packet, 2), rowIndex = PacketField<uint16_t>(packet, 4);
    const EffectCodes& c = kFurnitureCodes;
    MiniHouse* h = nullptr;
    if (const uint16_t code = EffectInHouse(p, c, &h)) return EffectAnswer(p, c, rowIndex, code);
    // The row index comes from the packet, so it is checked against the table before the furniture
    // is looked at.
    if (rowIndex >= gMiniHouseObjEffect.dr_GetRecordCount()) return EffectAnswer(p, c, rowIndex, c.noRow);
    const ItemInventoryCell* cell = h->so_mh_GetItemCellByFurnitureHandle(furniture);
    if (cell == nullptr) return EffectAnswer(p, c, rowIndex, kEffectFurnitureMissing);
    // A value of 3 or more in attribute 27 refuses the effect before its row is read or any
    // payment is prepared.
    if (cell->iic_Item.ir_Attr[27] >= 3) return EffectAnswer(p, c, rowIndex, kEffectFurnitureWorn);
    if (cell->iic_Item.ir_ItemID == 0xFFFF) return EffectAnswer(p, c, rowIndex, kEffectFurnitureMissing);
    const MiniHouseFurnitureObjEffect* raw = EffectRowAt(rowIndex);
    if (raw == nullptr) return EffectAnswer(p, c, rowIndex, c.noRow);
    const EffectRow row(raw);
    const uint16_t owner = g_ItemDataBox.idb_IndexFromName(row.Text(EffectRow::kItemName).c_str());
    if (owner == ItemDataBox::kNoItem) return EffectAnswer(p, c, rowIndex, c.itemRecord);
    // The row must belong to the item that the furniture handle leads to. Otherwise a client could
    // combine one piece of furniture with another piece's effect row.
    if (owner != cell->iic_Item.ir_ItemID) return EffectAnswer(p, c, rowIndex, c.noRow);
    if (const uint16_t refused = EffectMayUse(p, *h, row, c)) return EffectAnswer(p, c, rowIndex, refused);
    EffectPay(p, row, raw, c);
}

// 13/126 {handle, character number, lock index, row index, code}.
void gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 14)) return;
    Player* p = PaidPlayer(packet, "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK : ");
    // For a dead payer PaidPlayer has already applied or freed the lock, so there is nothing left
    // to do on null.
    if (p == nullptr) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8), rowIndex = PacketField<uint16_t>(packet, 10);
    const uint16_t code = PacketField<uint16_t>(packet, 12);
    if (code == kPaymentDone) {
        // The payment is applied before the effect is tried. It therefore stays taken even if
        // ApplyFurniture then refuses, for instance because the player has left the house.
        ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK : ");
        return ApplyFurniture(*p, rowIndex);
    }
    // Database codes 5890 to 5894 move to the client's 5841 to 5845, so 5892 becomes 5843. Any
    // other refusal is reported as 5840.
    const uint16_t mapped = code >= 5890 && code <= 5894 ? uint16_t(code - 5890 + 5841) : uint16_t(5840);
    EffectAnswer(*p, kFurnitureCodes, rowIndex, mapped);
    // Releases the held item and money, which were never removed from the player.
    ItemDB::Free(*p, lockIndex);
}

// 13/138, the portal payment's answer in 13/126's layout: the paid row
// acts on success; a refusal frees the held item and money.
void gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 14)) return;
    Player* p = PaidPlayer(packet, "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK : ");
    if (p == nullptr) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8), rowIndex = PacketField<uint16_t>(packet, 10);
    const uint16_t code = PacketField<uint16_t>(packet, 12);
    if (code == kPaymentDone) {
        ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_MINIHOUSE_PORTAL_EFFECT_DEMANDGOOD_ACK : ");
        // The row is found again from the index that travelled with the payment. A null result is
        // passed on, and ApplyPortal then answers with row index 0.
        return ApplyPortal(*p, EffectRowAt(rowIndex));
    }
    // Unlike the furniture answer, every database refusal is reported with the single code
    // itemRecord.
    EffectAnswer(*p, kPortalCodes, rowIndex, kPortalCodes.itemRecord);
    ItemDB::Free(*p, lockIndex);
}

// --- the database's portal answers ---

namespace {

// The owner's house for a portal answer; null (logged) otherwise.
MiniHouse* OwnersHouse(Player& p, uint32_t number) {
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not active mh" << TextLog::endl;
        return nullptr;
    }
    // The player state keeps a handle rather than a pointer, so a house that no longer exists
    // shows up here as null.
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not found mh" << TextLog::endl;
        return nullptr;
    }
    // Being inside a house is not enough, since visitors carry its handle too; the character
    // number must be the owner's.
    if (h->so_mh_GetOwnerRegNum() != number) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not owner" << TextLog::endl;
        return nullptr;
    }
    return h;
}

} // namespace

// 35/94 {handle, character number, 8 id, 10 timed, 11 time, 15 lock, 17 code}.
void gds_NC_MINIHOUSE_PORTAL_ADD_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_MINIHOUSE_PORTAL_ADD_ACK";
    FUNCTION_TRACE(name);
    // The last field is the two-byte code at offset 17, hence a minimum of 19 bytes.
    if (!PacketHasLength(name, n, 19)) return;
    const uint32_t number = PacketField<uint32_t>(packet, 4);
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), number, true);
    if (p == nullptr) {
        Logs::InnerMiniHouseLog << "cannot find player [" << int64_t(number)
                                << "]. ignore 'minihouse portal add' command" << TextLog::endl;
        return;
    }
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 15), code = PacketField<uint16_t>(packet, 17);
    if (code != kPortalAdded) {
        // A refusal must release the lock index, or whatever it holds would stay blocked.
        ItemDB::Free(*p, lockIndex);
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : DB error[" << int64_t(code) << "]"
                                << TextLog::endl;
        return;
    }
    // Applied before the house is looked up, so the database's change is settled for the player
    // even when the owner has no active house to add the portal to.
    ItemDB::Apply(*p, lockIndex, "OrvelObjectClass::OrvelPlayer::so_ply_MH_AddMHPortal : ");
    MiniHouse* h = OwnersHouse(*p, number);
    if (h == nullptr) return;
    const uint16_t id = PacketField<uint16_t>(packet, 8);
    const uint32_t time = PacketField<uint32_t>(packet, 11);
    // The running house gets the portal first, then the owner's client is told of it with the same
    // ID and time.
    h->so_mh_AddPortal(id, time);
    PacketBuilder<16> out;
    PacketBuild b(out, 35, 76);
    b.u16(id).u32(time).u32(0).u16(0);
    if (b.pb_Finish()) p->so_SendProtocol(out);
}

// A found player needs no further action. The answer is used only to log that the player is gone,
// so just the handle and the character number are read.
void gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(NETCOMMAND* packet, int n) {
    if (!PacketHasLength("GameDBSession::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK", n, 8)) return;
    const uint32_t number = PacketField<uint32_t>(packet, 4);
    if (ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), number, true) != nullptr) return;
    Logs::InnerMiniHouseLog << "cannot find player [" << int64_t(number)
                            << "]. ignore 'minihouse visitor count' command" << TextLog::endl;
}

// Treated like the visitor count: nothing changes in the house here, and only a missing player
// leaves a log line.
void gds_NC_MINIHOUSE_PORTAL_DEL_ACK(NETCOMMAND* packet, int n) {
    if (!PacketHasLength("GameDBSession::gds_NC_MINIHOUSE_PORTAL_DEL_ACK", n, 8)) return;
    const uint32_t number = PacketField<uint32_t>(packet, 4);
    if (ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), number, true) != nullptr) return;
    Logs::InnerMiniHouseLog << "cannot find player [" << int64_t(number)
                            << "]. ignore 'minihouse portal del' command" << TextLog::endl;
}

} // namespace house
