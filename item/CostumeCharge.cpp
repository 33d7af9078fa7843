/*
 * Counts down the charge kept inside a worn costume item and passes the changes on to the client,
 * the database and the game log. Every entry point for a member first goes through WornRecord, so
 * an item that is not worn is neither changed nor reported. Decrease writes the new charge into
 * the equipment record itself, then tells, saves and breaks in that order. Report repeats the
 * current values without changing them.
 */
#include "item/CostumeCharge.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/InventoryCellLock.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemReloc.h"
#include "item/ItemStorage.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace costume {

namespace {

constexpr uint8_t kWeaponClass = 26, kShieldClass = 37;
constexpr int kWeaponSlot = 13, kSpareWeaponSlot = 11, kShieldSlot = 29;

struct Info {
    uint32_t notice;    // 12/x
    uint32_t save;      // 13/x
    const char* tooLong;
};
// Indexed by Member, so the rows must stay in the order Weapon, Shield.
constexpr Info kInfo[2] = {
    {55, 143, "OrvelObjectClass::OrvelPlayer::smo_ply_CostumWeaponChargeDecrease : Packet Too Long"},
    {102, 200, "OrvelObjectClass::OrvelPlayer::sp_CostumShieldChargeDecrease : Packet Too Long"},
};

// The worn member and the equipment slot it is worn in.
const ItemRecord* WornRecord(const Object& player, Member m, int* slotOut = nullptr) {
    const PlayerItems* s = PlayerItems::Find(player);
    if (s == nullptr) return nullptr;
    const ItemBag& eq = s->inventory.equipment;
    // A slot counts only when it lies inside the bag, is filled and holds the costume class asked
    // for. An item of another class in slot 13 therefore does not hide a costume weapon in slot
    // 11. slotOut is written only on a match.
    auto costumeAt = [&](int slot, uint8_t itemClass) -> const ItemRecord* {
        if (slot >= eq.ib_Capacity()) return nullptr;
        const ItemRecord& r = eq.ib_Cell(slot).iic_Item;
        if (r.ir_IsEmpty()) return nullptr;
        if (ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_ItemClass() != itemClass) return nullptr;
        if (slotOut != nullptr) *slotOut = slot;
        return &r;
    };
    if (m == Shield) return costumeAt(kShieldSlot, kShieldClass);
    const ItemRecord* r = costumeAt(kWeaponSlot, kWeaponClass);
    return r != nullptr ? r : costumeAt(kSpareWeaponSlot, kWeaponClass);
}

uint32_t Read(const ItemRecord& r) {
    uint32_t v;
    std::memcpy(&v, r.ir_Attr, 4);
    return v;
}

void Notice(Object& player, Member m, uint32_t charge) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, kInfo[m].notice);
    b.u32(charge);
    if (!b.pb_Finish()) return g_Assert.ac_AssertFail(kInfo[m].tooLong, b.pb_Length());
    player.so_SendProtocol(out);
}

void Save(Member m, const ItemRecord& r, uint32_t charge) {
    PacketBuilder<24> out;
    PacketBuild b(out, 13, kInfo[m].save);
    b.u32(r.ir_RegWord(0)).u32(r.ir_RegWord(1)).u32(charge);
    if (!b.pb_Finish()) return g_Assert.ac_AssertFail(kInfo[m].tooLong, b.pb_Length());
    GameDBLinks().sls_SendPacket(out);
}

// 1/530: who lost which costume, where.
void LogBreak(Object& player, const ItemRecord& r) {
    if (CastToPlayer(&player) == nullptr) return;
    PacketBuilder<64> out;
    PacketBuild b(out, 1, 530);
    Name3 map{};
    // Without a field map the name stays all zero and the record is still sent.
    if (const FieldMapBase* m = player.so_GetFieldMap()) map = m->fm_Name;
    const LocationRecord& at = *player.so_GetLocation();
    b.u32(ItemStorage::CharNo(*CastToPlayer(&player)))
        .u32(r.ir_RegWord(0))
        .u32(r.ir_RegWord(1))
        .bytes(map.fn_Bytes, sizeof(map.fn_Bytes))
        .u32(uint32_t(at.x))
        .u32(uint32_t(at.y));
    if (!b.pb_Finish()) return g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NoticeItemBreak : Packet Too Long", b.pb_Length());
    GameLogLinks().sls_SendPacket(out);
}

// A member spent to 0 breaks: the client is told (12/56), the item's
// destruction is asked of the database (its cell empties when the database
// confirms) and the game log gets the record. A cell another request holds
// is left alone: the item stays, spent, and refuses every swing.
void Break(Object& player, int slot, const ItemRecord& r) {
    auto* p = CastToPlayer(&player);
    if (p == nullptr) return;
    const uint16_t cell = ItemCellLocation::icl_Make(ItemBoxType::Equipment, uint16_t(slot));
    sp_NoticeItemBreak(player, ItemBoxType::Equipment, uint8_t(slot));
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    // The tests run left to right: the destruction is asked for only when there is a lock list and
    // the cell is free in it.
    if (locks == nullptr || locks->icl_IsLocked(cell) || !ItemDestroy::sp_DestroyItemA(*p, cell))
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NoticeItemBreak : destroy not sent", slot);
    LogBreak(player, r);
}

} // namespace

void sp_NoticeItemBreak(Object& player, uint8_t box, uint8_t slot) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, 56);
    b.u16(ItemCellLocation::icl_Make(box, slot));
    if (!b.pb_Finish()) return g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NoticeItemBreak : Packet Too Long", b.pb_Length());
    player.so_SendProtocol(out);
}

bool Worn(const Object& player, Member m) { return WornRecord(player, m) != nullptr; }

uint32_t Charge(const Object& player, Member m) {
    const ItemRecord* r = WornRecord(player, m);
    // kNotWorn lies above kUnlimited, so a caller comparing with either 0 or the limit sees a
    // charge that does not run out.
    return r != nullptr ? Read(*r) : kNotWorn;
}

void Decrease(Object& player, Member m, bool notify) {
    int slot = -1;
    // WornRecord is shared with the const readers. The record belongs to the player passed here as
    // non-const, so it may be written.
    ItemRecord* r = const_cast<ItemRecord*>(WornRecord(player, m, &slot));
    if (r == nullptr) return;
    uint32_t charge = Read(*r);
    // Without this stop 0 would wrap to 4294967295 and the spent item would count as unlimited.
    if (charge == 0) return;
    --charge;
    std::memcpy(r->ir_Attr, &charge, 4);
    // Tested after the write, so the limit is checked against the new value: 100,000,000 drops to
    // 99,999,999 and from then on is handled as an ordinary charge.
    if (charge >= kUnlimited) return;
    // From 21 to 20 the client is told and the database saves; from 20 to 19 the client is told
    // only with notify and nothing is saved. Up to nine uses in a row can thus exist in memory
    // alone until the next save.
    const bool tenth = charge % 10 == 0;
    if (notify || tenth) Notice(player, m, charge);
    if (tenth) Save(m, *r, charge);
    // 0 is a multiple of 10, so the notice and the save of 0 have already gone out before the
    // break.
    if (charge == 0) Break(player, slot, *r);
}

void Report(Object& player) {
    for (Member m : {Weapon, Shield}) {
        const ItemRecord* r = WornRecord(player, m);
        if (r == nullptr || Read(*r) >= kUnlimited) continue;
        Notice(player, m, Read(*r));
        Save(m, *r, Read(*r));
    }
}

} // namespace costume
