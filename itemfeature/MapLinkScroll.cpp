/*
 * Handles a player's request to travel by map-link scroll, up to the point where the game database
 * is asked to spend the scroll. The request runs through a fixed chain of checks, first on the
 * player and the destination, then on the scroll and its skill; the first failure sends its code
 * and ends the request. When all pass, the packet goes out and the cell's outcome is noted under
 * the request's lock index. The player is not moved and the scroll not lowered here.
 */
#include "itemfeature/MapLinkScroll.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/PacketReader.h"
#include "world/FieldContainer.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/FieldMapBase.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/ZoneFields.h"

namespace map_link {

namespace {

constexpr const char* kLinkReq = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MAPLINK_SCROLL_REQ";
constexpr uint16_t kLinkModes = 70;  // modes 1, 2, 6
constexpr uint8_t kLinkStatusFlags = 4 | 8;
constexpr size_t kScrollSkillAt = 310, kScrollSkillWidth = 32;  // ItemInfo: the scroll's skill name

Name3 LinkMapName(const uint8_t* row) {
    Name3 n;
    std::memcpy(n.fn_Bytes, row + MapInfoField::kName, MapInfoField::kNameWidth);
    return n;
}

// Looks the map's row up by name; a map without a row counts as not allowed.
bool LinkKindAllows(const FieldMapBase& map) {
    const int32_t id = g_MapDataBox.mdb_IDFromName(map.fm_Name);
    const MapInfo* info = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (info == nullptr) return false;
    const uint8_t kind = reinterpret_cast<const uint8_t*>(info)[MapInfoWorldField::kMapKind];
    return kind == 0 || kind == 6;
}

// The skill the scroll's row names; none for no row, "-" or an unknown name.
uint16_t ScrollSkill(uint16_t itemID) {
    const ItemInfo* info = ItemRow::ir_Info(itemID);
    if (info == nullptr) return UseEffect::UsedItemEffect::kNoSkill;
    // One byte longer than the column and zeroed, so a name of the full 32 characters still ends
    // in a terminator.
    char name[kScrollSkillWidth + 1] = {};
    std::memcpy(name, reinterpret_cast<const uint8_t*>(info) + kScrollSkillAt, kScrollSkillWidth);
    if (name[0] == 0 || name[0] == '-') return UseEffect::UsedItemEffect::kNoSkill;
    return UseEffect::g_UsedItemEffect.uie_UseSkillID(name);
}

} // namespace

// The bound keeps the index within the link numbers; the row itself can still be null, so callers
// test the result.
const uint8_t* mdb_LinkMap(uint32_t link) {
    if (link == 0 || link >= kLinkCount) return nullptr;
    return reinterpret_cast<const uint8_t*>(g_MapDataBox[link]);
}

// The two level bytes carry a range only with kLinkLevelRange; the other refusals send zeros.
void sp_SendMapLinkTryResult(Player& p, uint16_t code, uint8_t minimum, uint8_t maximum) {
    PacketBuilder<8> out;
    PacketBuild b(out, 12, 104);
    b.u16(code).u8(minimum).u8(maximum);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_SendMapLinkTryResult : Packet Too Long", 6);
        return;
    }
    p.so_SendProtocol(out);
}

void sp_NC_ITEM_MAPLINK_SCROLL_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kLinkReq);
    if (!PacketHasLength(kLinkReq, n, 6)) return;
    const uint32_t link = PacketField<uint32_t>(packet, 2);
    // Refusing needs no clean-up during the checks, since nothing is reserved before the database
    // request is made.
    auto refuse = [&](uint16_t code) { sp_SendMapLinkTryResult(p, code, 0, 0); };
    // Masking with 15 keeps the shift in range. 70 is 64 + 4 + 2, so mode 2 finds its bit set and
    // passes, while mode 3 is refused.
    if (((kLinkModes >> (p.so_GetMode() & 15)) & 1u) == 0) return refuse(kLinkBusy);
    if (link == 0) return refuse(kLinkRefused);
    const uint8_t* destination = mdb_LinkMap(link);
    if (destination == nullptr) return refuse(kLinkUnknown);
    const FieldMapBase* here = p.so_GetFieldMap();
    if (here == nullptr || !LinkKindAllows(*here)) return refuse(kLinkMapKind);
    const Name3 name = LinkMapName(destination);
    if (std::memcmp(name.fn_Bytes, here->fm_Name.fn_Bytes, 12) == 0) return refuse(kLinkSameMap);
    // The map name is a fixed 12 bytes and may fill them all; the thirteenth byte ends it for the
    // lookups that take a C string.
    char text[13] = {};
    std::memcpy(text, name.fn_Bytes, 12);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint32_t level = ops.so_GetLevel(p);
    // A map without a level condition is open to every level. Both limits are inclusive.
    if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(text, 0)) {
        // The test uses the full values; only the answer is cut to a byte, so a maximum of 300 is
        // shown as 255.
        if (level < c->minLevel || level > c->maxLevel)
            return sp_SendMapLinkTryResult(p, kLinkLevelRange, uint8_t(std::min<uint16_t>(c->minLevel, 255)),
                                           uint8_t(std::min<uint16_t>(c->maxLevel, 255)));
    }
    FieldContainer& fields = ZoneFields();
    const int32_t mapID = g_MapDataBox.mdb_IDFromName(name);
    const MapInfo* info = mapID < 0 ? nullptr : g_MapDataBox[uint32_t(mapID)];
    // Having a map row is not enough: the zone's fields must know the name too.
    if (fields.fc_GetSerialOfName(text) < 0 || info == nullptr) return refuse(kLinkUnknown);
    MapLinkRecord record{};
    record.mlr_SetMap(name);
    record.mlr_SetClientMap(name);
    // The player is to arrive at the default point of the destination's row; the link check below
    // judges this same record.
    record.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    if (fields.fc_LinkCheck(&p, &record) != 0) return refuse(kLinkRefused);

    const uint16_t scrollID = g_ItemDataBox.idb_GetSpecialID()[kScrollSpecial];
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemInventory& inv = items.inventory.inventory;
    // The smaller of the two sizes bounds the scan, so it reads no cell beyond the capacity or the
    // player's usable part. The lowest slot holding the scroll is taken.
    const int usable = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    int slot = -1;
    for (int i = 0; i < usable && slot < 0; ++i)
        if (!inv.ib_Cell(i).iic_Item.ir_IsEmpty() && inv.ib_Cell(i).iic_Item.ir_ItemID == scrollID) slot = i;
    if (slot < 0) return refuse(kLinkNoScroll);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A slot already locked by another request must not be spent twice, so it is refused before a
    // new request begins.
    if (locks == nullptr || locks->icl_IsBusy() || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(slot)))
        return refuse(kLinkBusy);
    if ((p.smo_GetStateByte() & kLinkStatusFlags) != 0 || script::ObjectOps::Of(p).CQuest_RewardPending(p))
        return refuse(kLinkBusy);
    ItemInventoryCell& cell = *inv.ib_MutableCell(slot);
    const uint16_t skill = ItemRow::ir_Exists(scrollID) ? ScrollSkill(scrollID) : UseEffect::UsedItemEffect::kNoSkill;
    const SkillDataIndex* skillRow = skill == UseEffect::UsedItemEffect::kNoSkill ? nullptr : g_SkillDataBox.sdb_FindSkill(skill);
    if (skillRow == nullptr) return refuse(kLinkNoSkill);
    if (!item_use::ItemSkillReady(p, skill)) return refuse(kLinkCooling);
    if (level < ItemRow::ir_U32(scrollID, ItemInfoField::kRequiredLevel)) return refuse(kLinkLevelLow);
    if (cell.iic_Kind == nullptr) return refuse(kLinkNoSkill);
    const uint32_t lot = cell.iic_GetLot();
    if (lot == 0) return refuse(kLinkNoScroll);
    // Works on a copy: with a lot of 5 the copy gets 4 and the cell keeps 5. With a lot of 1 the
    // copy goes unused, as the cell is to be emptied instead.
    ItemRecord lowered = cell.iic_Item;
    if (lot > 1 && !cell.iic_Kind->iac_SetLot(lowered, lot - 1)) return refuse(kLinkNoScroll);

    ItemDB::Request req(p, 1, kLinkReq, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return refuse(kLinkBusy);
    PacketBuild b(req.Packet(), 13, 201);
    b.u16(req.LockIndex()).u32(ops.sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle())).bytes(name.fn_Bytes, 12);
    // The last field is the lot that remains, not the amount spent: 4 for a stack of 5, and 0 for
    // the last scroll.
    b.u16(skill).u32(skillRow->sdi_CoolTime()).bytes(&cell.iic_Item.ir_RegNo, 8).u16(scrollID).u32(lot - 1);
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail((std::string(kLinkReq) + " : Packet Too Long").c_str(), b.pb_Length());
        return refuse(kLinkBusy);
    }
    // Box and slot share one word, the slot in the low ten bits, so slot 5 gives the box number
    // times 1024 plus 5.
    const uint16_t word = uint16_t(ItemBoxType::Inventory << 10 | slot);
    // Reached only after the packet was sent. The noted outcome must agree with the lot in the
    // packet: an emptied cell for 0, otherwise the lowered copy.
    if (lot == 1)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, lowered, word, word);
    // Comes last, once the request is sent and its outcome noted; the refusals above leave without
    // it.
    req.Done();
}

} // namespace map_link
