/*
 * Draws the card and star of a closed card from a monster's group, and exchanges a closed card for
 * its opened one. The draw goes from monster to index name to group, then picks a card by drop
 * rate and a star by the card's class, writing both into the item's attribute bytes. Opening
 * starts from a database answer: the closed card is found again by registration number, the opened
 * item is built, and a locked database request carries the exchange. A failure on the way ends in
 * the same pair of refusal packets.
 */
#include "house/CardOpen.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "house/CollectCardTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/ZoneServer.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace CardOpen {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;

// One step of the draw: the row wins when w > r * W / 1000000 with W the
// weights so far. The product is 64-bit: a six-digit r times a sum of
// 16-bit weights passes 32 bits.
bool DrawStep(uint32_t w, uint64_t& total) {
    // The row's own weight joins the total first, and callers let a later winner replace an
    // earlier one, so a row's share is its weight over the final sum. With weights 30 and 10 the
    // first row wins its step, and the second replaces it when 10 > r * 40 / 1000000, that is for
    // r below 250000. A weight of 0 cannot win.
    total += w;
    const uint64_t r = g_RandomTable.rt_Million();
    return uint64_t(w) > r * total / 1000000u;
}

// 49/7 {code}, sent 108 bytes long.
void SendOpenCode(Player& p, uint16_t code, const char* builder) {
    constexpr int kLength = 108;
    PacketBuilder<kLength + 8> out;
    char* body = out.pp_SetProtocol(49, 7);
    // Clears all after the command word, so the bytes behind the code go out as zeros.
    std::memset(body + 2, 0, kLength - 2);
    std::memcpy(body + 2, &code, 2);
    LinkHandlers::AppendReply(p, out, kLength, builder);
}

template <class T>
T At(const uint8_t* p, int offset) {
    // Copied with memcpy because the fields lie at unaligned offsets, such as 8 bytes at offset
    // 10.
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

} // namespace

bool g_CardCollectMake(uint16_t mobID, uint8_t* attr) {
    FUNCTION_TRACE("g_CardCollectMake");
    const MobDataBox::MobEntry* mob = g_MobDataBox[mobID];
    if (mob == nullptr || mob->server == nullptr || attr == nullptr) return false;
    // One byte longer than the field, so a name that fills its whole width still ends in a zero.
    char name[MobInfoServerField::kIndexNameWidth + 1] = {};
    std::memcpy(name, reinterpret_cast<const uint8_t*>(mob->server) + MobInfoServerField::kIndexName,
                MobInfoServerField::kIndexNameWidth);
    return CardDraw(name, attr);
}

bool CardDraw(const char* mobIndex, uint8_t* attr) {
    const card::CollectCardMobGroup* group = g_CollectCardTables.cct_MobGroup(mobIndex);
    if (group == nullptr || attr == nullptr) return false;

    const uint32_t mobGroup = group->mobGroup;
    uint16_t cardID = CollectCardTables::kNoCard;
    const card::CollectCard* chosen = nullptr;
    uint64_t total = 0;
    size_t pos = 0;
    while (const card::CollectCard* c = g_CollectCardTables.cct_NextCardOfGroup(mobGroup, &pos)) {
        const card::CollectCardDropRate* rate = g_CollectCardTables.cct_DropRate(c->cardID);
        // A card without a drop rate is left out and adds nothing to the total.
        if (rate == nullptr) continue;
        if (DrawStep(rate->weight, total)) {
            cardID = c->cardID;
            chosen = c;
        }
    }
    // Written even when no card was drawn; the id is then kNoCard. The caller's array must reach
    // at least offset 8, and bytes 0 to 3 are left alone.
    std::memcpy(attr + 7, &mobGroup, 2);
    std::memcpy(attr + 4, &cardID, 2);
    if (chosen == nullptr) return false;

    uint8_t star = 0;
    // The star is a second, separate draw, so both the total and the table position start over.
    total = 0;
    pos = 0;
    while (const card::CollectCardStarRate* s = g_CollectCardTables.cct_NextStarRate(chosen->cardClass, &pos))
        if (DrawStep(s->weight, total)) star = s->star;
    attr[6] = star;
    // A star of 0 counts as failure, although the group and card id are already in attr.
    return star != 0;
}

void so_ply_CollectCardOpen(Player& p, const uint8_t* answer, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_CollectCardOpen";
    FUNCTION_TRACE(name);
    // The client gets both the 49/7 code and the failed item-use result.
    auto notFound = [&] {
        SendOpenCode(p, kCardNotFound, name);
        item_use::so_ply_ItemUseResultPacket(p, kUseFailed, ItemBoxType::Inventory);
    };
    if (answer == nullptr || n < kAnswerBytes) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_CollectCardOpen : short answer", n);
        return notFound();
    }
    // Offsets count from the character number: 4 bytes of it, then handle, code and command at 2
    // each, put the registration number at 10. The item id at 18 is not read; the item comes from
    // the card table instead.
    const uint64_t regNo = At<uint64_t>(answer, 10);
    const uint32_t value = At<uint32_t>(answer, 20);
    const uint16_t cardID = At<uint16_t>(answer, 24);
    const uint8_t star = answer[26];

    // The closed card, in a cell no pending request holds.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag& box = items.inventory.inventory;
    int slot = -1;
    // Without a lock list the loop does not run, and the slot stays -1 and is refused below.
    for (int s = 0; locks != nullptr && s < box.ib_Capacity(); ++s) {
        if (locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        const ItemRecord& it = box.ib_Cell(s).iic_Item;
        if (!it.ir_IsEmpty() && it.ir_RegNo == regNo) {
            slot = s;
            break;
        }
    }
    const card::CollectCard* row = g_CollectCardTables.cct_Card(cardID);
    char itemName[33] = {};
    if (row != nullptr) std::memcpy(itemName, row->itemIndex, 32);
    const uint16_t itemID = row != nullptr ? g_ItemDataBox.idb_IndexFromName(itemName) : ItemDataBox::kNoItem;
    if (slot < 0 || itemID == ItemDataBox::kNoItem || p.so_GetFieldMap() == nullptr) return notFound();
    const ItemRecord& old = box.ib_Cell(slot).iic_Item;

    ItemRecord opened;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(opened, itemID, ItemCreation::Dropped, uint32_t(own.zone), uint32_t(own.world));
    std::memset(opened.ir_Attr, 0, sizeof opened.ir_Attr);
    // An opened card holds its value in bytes 0 to 3 and its star in byte 4, unlike the closed
    // card's star at 6. Card registration reads this same layout.
    std::memcpy(opened.ir_Attr, &value, 4);
    opened.ir_Attr[4] = star;

    ItemDB::Request req(p, 1, "OrvelObjectClass::OrvelPlayer::sp_CreateItemByAdmin", {{0, 0}, 0});
    if (!req.Ok()) return notFound();
    const uint16_t cell = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    char map[12] = {};
    std::memcpy(map, &p.so_GetFieldMap()->fm_Name, sizeof map);
    PacketBuild b(req.Packet(), 13, 170);
    b.u32(charNo).u16(uint16_t(p.so_GetHandle())).u16(req.LockIndex()).bytes(&old.ir_RegNo, 8).u32(charNo);
    b.bytes(map, 12).u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u16(cell);
    b.bytes(&opened.ir_RegNo, 8).u16(itemID).u16(54);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
    // The attributes are written straight into the packet behind the built fields. The builder
    // does not count them, so the length sent adds tail - w.
    uint8_t* w = reinterpret_cast<uint8_t*>(req.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* tail = kind.iac_WriteAttribute(opened, w);
    if (!req.Send(b.pb_Length() + int(tail - w))) return notFound();
    // The lock entry receives the opened item only after the request was sent.
    req.Locks().icl_CardOpen(req.LockIndex(), cell, opened, uint16_t(slot));
    req.Done();
    item_use::so_ply_ItemUseResultPacket(p, kUseDone, ItemBoxType::Inventory);
}

} // namespace CardOpen
