/*
 * Refills the charge of a costume weapon or shield from a charge item in the inventory; one pair
 * of handlers serves both through the Member passed in. The request checks the player, the target
 * and the charge item, asks the game database, then locks both cells under one lock index without
 * changing either. The answer finds the player again and either frees that lock index, or applies
 * it and writes the returned charge into the target. The mystery vault's answer at the end settles
 * a lock index by the same rule.
 */
#include "itemfeature/CostumeRefill.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace costume_refill {

namespace {

constexpr uint16_t kVaultMade = 8512;
constexpr uint8_t kStateFlags = 4 | 8;
// One bit for each allowed mode: 6 is binary 110, so a shift by mode 1 or 2 leaves the low bit
// set, and a shift by 0 or 3 leaves it clear.
constexpr uint16_t kModesRefill = 6;  // modes 1, 2

const Member kWeaponMember{26, 54, 141, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ",
                           "OrvelObjectClass::OrvelPlayer::so_ply_WeaponEndureChangeAck", "weaponkey wrong"};
const Member kShieldMember{37, 101, 198, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ",
                           "OrvelObjectClass::OrvelPlayer::so_ply_ShieldEndureChangeAck", "shieldkey wrong"};

#pragma pack(push, 1)
// Packed to the wire's offsets: target starts at byte 10, which is no multiple of eight, so
// natural alignment would move it and the fields after it.
struct RefillAnswer {  // 13/142, 13/199
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t target;
    uint16_t cell;
    uint32_t charge;
    uint16_t code;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(RefillAnswer, 26);

void RefillReply(Player& p, const Member& m, uint32_t charge, uint16_t cell, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, m.clientAnswer);
    b.u32(charge).u16(cell).u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

// Null covers a box that is neither equipment nor inventory, a missing bag and a slot at or past
// the capacity. Otherwise the pointer is to the live cell, so a write through it changes the
// player's item at once.
ItemInventoryCell* RefillCell(Player& p, uint8_t box, uint16_t slot) {
    if (box != item_use::kEquipBox && box != item_use::kInventoryBox) return nullptr;
    ItemBag* bag = PlayerItems::OfPlayer(p).inventory.ci_Box(box);
    return bag != nullptr && slot < bag->ib_Capacity() ? bag->ib_MutableCell(slot) : nullptr;
}

} // namespace

const Member& Weapon() { return kWeaponMember; }
const Member& Shield() { return kShieldMember; }

// The first row matching both ID and kind wins. Without one *value stays untouched, so callers set
// their own default first.
bool ChargedRowValue(uint16_t itemID, uint32_t kind, uint32_t* value) {
    for (const auto& i : g_ChargedBuffDataBox.cideb_Index())
        if (i.itemID == itemID && i.row->kind == kind) {
            *value = i.row->value;
            return true;
        }
    return false;
}

uint32_t CostumWeaponItem_GetCharge(uint16_t itemID) {
    uint32_t v = 0;
    return ChargedRowValue(itemID, kCostumeKind, &v) ? v : 0;
}

// The first check that fails picks the code the client gets, so reordering the checks changes the
// answers.
void sp_EndureChargeReq(Player& p, const Member& m, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(m.requestName);
    if (!PacketHasLength(m.requestName, n, 5)) return;
    // One byte names the charge item, which limits it to inventory slots 0 to 255; the target
    // comes as a full cell word.
    const uint8_t itemSlot = PacketField<uint8_t>(packet, 2);
    const uint16_t cell = PacketField<uint16_t>(packet, 3);
    auto refuse = [&](uint16_t code) { RefillReply(p, m, 0, cell, code); };
    if (((kModesRefill >> (p.so_GetMode() & 15)) & 1u) == 0) return refuse(kRefillState);
    const uint8_t flags = p.smo_GetStateByte();
    if ((flags & OrvelObjectClass::OrvelMobileObject::kFear) != 0) return refuse(kRefillFear);
    const auto& linkState = p.sp_LinkState();
    if (linkState.linkReserved != 0 || linkState.zoneLink != 0) return refuse(kRefillLeaving);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return refuse(kRefillBusy);
    if ((flags & kStateFlags) != 0) return refuse(kRefillFlags);
    // The upper six bits are the box and the lower ten the slot: 9221 is 9 * 1024 + 5, box 9 and
    // slot 5.
    const uint8_t box = uint8_t(cell >> 10);
    const uint16_t slot = uint16_t(cell & 0x3FF);
    ItemInventoryCell* target = RefillCell(p, box, slot);
    if (target == nullptr) return refuse(kRefillLocation);
    uint32_t most = 0;
    // The tests run left to right: iic_Kind must be known non-null before its class is asked, and
    // the last one also fills most, the ceiling for the refill.
    if (target->iic_Item.ir_IsEmpty() || target->iic_Kind == nullptr ||
        target->iic_Kind->iac_ItemClass() != m.itemClass ||
        !ChargedRowValue(target->iic_Item.ir_ItemID, kCostumeKind, &most))
        return refuse(kRefillTarget);
    const uint32_t charge = target->iic_Kind->iac_GetCharge(target->iic_Item);
    if (charge >= most) return refuse(kRefillFull);
    // The same cell cannot be both the charge and the target.
    if (box == item_use::kInventoryBox && slot == itemSlot) return refuse(kRefillItem);
    ItemInventoryCell* item = RefillCell(p, item_use::kInventoryBox, itemSlot);
    // A null entry also stands for a missing or empty cell, so the test of entry below has to come
    // before item is dereferenced.
    const ItemDataBox::ItemEntry* entry =
        item != nullptr && !item->iic_Item.ir_IsEmpty() ? g_ItemDataBox[item->iic_Item.ir_ItemID] : nullptr;
    uint32_t add = 0;
    if (entry == nullptr || entry->info == nullptr ||
        DataBoxField::U32(entry->info, ItemInfoField::kKind) != kChargeItemUse || item->iic_Kind == nullptr ||
        !ChargedRowValue(item->iic_Item.ir_ItemID, kChargeKind, &add) || item->iic_GetLot() == 0)
        return refuse(kRefillItem);
    // The sum is taken in 64 bits so it cannot wrap before the cap. With 900 left, 300 to add and
    // a ceiling of 1000 the new charge is 1000, and the other 200 are lost.
    const uint32_t newCharge = uint32_t(std::min<uint64_t>(most, uint64_t(charge) + add));
    const uint32_t lot = item->iic_GetLot();
    const ItemRecord used = item->iic_Item;
    // The count is lowered in a copy; the live cell keeps its full stack until the database
    // agrees.
    ItemRecord lowered = used;
    if (lot > 1 && !item->iic_Kind->iac_SetLot(lowered, lot - 1)) return refuse(kRefillItem);

    ItemDB::Request req(p, 2, m.requestName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return refuse(kRefillBusy);
    PacketBuild b(req.Packet(), 13, m.databaseAsk);
    b.u32(target->iic_Item.ir_RegWord(0)).u32(target->iic_Item.ir_RegWord(1)).u16(cell).u32(newCharge);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p));
    b.u32(used.ir_RegWord(0)).u32(used.ir_RegWord(1)).u16(used.ir_ItemID);
    // The last item of a stack sends offset 0, flag 1 and no attributes. A larger stack sends flag
    // 0 and its lowered attributes at 35, counted from behind the two-byte command.
    b.u16(lot == 1 ? 0 : kAttributeOffset).u16(req.LockIndex()).u8(lot == 1 ? 1 : 0);
    if (lot > 1) {
        uint8_t attributes[ItemRecord::kAttributeBytes + 16];
        const uint8_t* end = item->iic_Kind->iac_WriteAttribute(lowered, attributes);
        b.bytes(attributes, int32_t(end - attributes));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail((std::string(m.requestName) + " : Packet Too Long").c_str(), b.pb_Length());
        return refuse(kRefillBusy);
    }
    const uint16_t itemWord = uint16_t(item_use::kInventoryBox << 10 | itemSlot);
    if (lot == 1)
        req.Locks().icl_ClearItem(req.LockIndex(), itemWord, itemWord, itemWord);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), itemWord, lowered, itemWord, itemWord);
    // The target is locked without a replacement record, because its new charge is written by the
    // answer handler.
    req.Locks().icl_OnlyLock(req.LockIndex(), box, slot);
    req.Done();
}

void gds_EndureChargeAck(const Member& m, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(m.answerName);
    const RefillAnswer* in = PacketLayout<RefillAnswer>(m.answerName, packet, n);
    if (in == nullptr) return;
    const uint16_t lockIndex = in->lockIndex, cell = in->cell, code = in->code;
    const uint64_t target = in->target;
    const uint32_t charge = in->charge;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    if (code != kRefillDone) {
        ItemDB::Free(*p, lockIndex);
        return RefillReply(*p, m, charge, cell, code);
    }
    // Applied before the target is touched, so the charge item's lowered or cleared cell lands
    // first.
    ItemDB::Apply(*p, lockIndex, m.answerName);
    const uint8_t box = uint8_t(cell >> 10);
    const uint16_t slot = uint16_t(cell & 0x3FF);
    ItemInventoryCell* c = RefillCell(*p, box, slot);
    if (c == nullptr) {
        g_Assert.ac_AssertFail((std::string(m.answerName) + " : Invalid location").c_str(), int(box), int(slot));
        return;
    }
    // The registration number must still match the one sent with the request, or the charge would
    // go to another item in that cell.
    if (c->iic_Item.ir_IsEmpty() || c->iic_Kind == nullptr || c->iic_Item.ir_RegNo != target) {
        g_Assert.ac_AssertFail((std::string(m.answerName) + " : " + m.keyWrong).c_str(), int(slot));
        return;
    }
    c->iic_Kind->iac_SetCharge(c->iic_Item, charge);
    RefillReply(*p, m, charge, cell, kRefillDone);
}

void gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) {
        g_Assert.ac_AssertFail((std::string(name) + " : no player").c_str(), int(PacketField<uint16_t>(packet, 2)));
        return;
    }
    // Bytes 8 and 9 hold the lock index, 10 and 11 the result code.
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8);
    if (PacketField<uint16_t>(packet, 10) == kVaultMade)
        ItemDB::Apply(*p, lockIndex, name);
    else
        ItemDB::Free(*p, lockIndex);
}

} // namespace costume_refill
