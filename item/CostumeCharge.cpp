#include "item/CostumeCharge.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "server/GameDBSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelObject.h"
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
constexpr Info kInfo[2] = {
    {55, 143, "OrvelObjectClass::OrvelPlayer::smo_ply_CostumWeaponChargeDecrease : Packet Too Long"},
    {102, 200, "OrvelObjectClass::OrvelPlayer::sp_CostumShieldChargeDecrease : Packet Too Long"},
};

const ItemRecord* WornRecord(const Object& player, Member m) {
    const PlayerItems* s = PlayerItems::Find(player);
    if (s == nullptr) return nullptr;
    const ItemBag& eq = s->inventory.equipment;
    auto costumeAt = [&](int slot, uint8_t itemClass) -> const ItemRecord* {
        const ItemRecord& r = eq.ib_Cell(slot).iic_Item;
        if (r.ir_IsEmpty()) return nullptr;
        return ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_ItemClass() == itemClass ? &r : nullptr;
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

} // namespace

bool Worn(const Object& player, Member m) { return WornRecord(player, m) != nullptr; }

uint32_t Charge(const Object& player, Member m) {
    const ItemRecord* r = WornRecord(player, m);
    return r != nullptr ? Read(*r) : kNotWorn;
}

void Decrease(Object& player, Member m, bool notify) {
    ItemRecord* r = const_cast<ItemRecord*>(WornRecord(player, m));
    if (r == nullptr) return;
    uint32_t charge = Read(*r);
    if (charge == 0) return;
    --charge;
    std::memcpy(r->ir_Attr, &charge, 4);
    if (charge >= kUnlimited) return;
    const bool tenth = charge % 10 == 0;
    if (notify || tenth) Notice(player, m, charge);
    if (tenth) Save(m, *r, charge);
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
