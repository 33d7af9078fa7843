// The use effects of containers: the item chest and the capsule open
// through the game database at once (nothing is cast or consumed on the
// use road), and a treasure container's dummy card turns into its chest.
#include <cstring>

#include "foundation/PackedDate.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "itemfeature/ChestOpen.h"
#include "itemfeature/ContainerMake.h"
#include "itemfeature/MagicContainer.h"
#include "itemfeature/UsedItemEffect.h"

namespace UseEffect {

namespace {

constexpr uint16_t kUseNoFreeCell = 1821;

class UseItemChest final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        if (cell != nullptr) chest_open::sp_ChestBoxOpen(p, slot, cell->iic_Item.ir_RegNo);
        return true;
    }
};

class UseItemCapsule final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell* cell) const override {
        if (cell == nullptr || cell->iic_Kind == nullptr) return kUseInvalid;
        ItemRecord copy = cell->iic_Item;
        const uint8_t* date = cell->iic_Kind->iac_GetCapsuleEndDate(copy);
        if (date == nullptr) return chest_open::kCapsuleExpired;
        uint32_t expiry;
        std::memcpy(&expiry, date, 4);
        return chest_open::CapsuleDateCheck(expiry, PackedDateTime::pdt_Now().pdt_Value);
    }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        if (cell != nullptr) chest_open::sp_CapsuleOpen(p, slot, cell->iic_Item.ir_RegNo);
        return true;
    }
};

class UseItemSkillDummy2Real final : public UseItemNormal {
public:
    // sp_CanUseSkillDummy2Real: the new item needs a cell.
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        return chest_open::FreeInventorySlots(p, 1).empty() ? kUseNoFreeCell : uint16_t(kUseDone);
    }
    // so_ply_ItemMakeItem: the card's chest, made as a converted card.
    void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry&) const override {
        const uint16_t chest = g_MagicContainer.mc_CardTarget(used.ir_ItemID);
        if (chest == MagicContainer::kNone) return;
        ItemCreate::sp_MakeItem(p, container_make::kChestCreation, chest, 1);
    }
};

const UseItemChest kChestEffect;
const UseItemCapsule kCapsuleEffect;
const UseItemSkillDummy2Real kSkillDummy2RealEffect;

} // namespace

const UseItemBase& Chest() { return kChestEffect; }
const UseItemBase& Capsule() { return kCapsuleEffect; }
const UseItemBase& SkillDummy2Real() { return kSkillDummy2RealEffect; }

} // namespace UseEffect
