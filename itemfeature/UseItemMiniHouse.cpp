/*
 * Passes the use of mini-house skins and furniture to the house module, which does the moving.
 * Both effects act in uib_DirectUse and return true, and both derive from UseItemBase, so they
 * have no consuming step after a cast. They differ in the check and the answer: a skin is accepted
 * anywhere and answered here, while furniture needs the owner's house and gets no result packet
 * here.
 */
#include "itemfeature/UseItemMiniHouse.h"

#include "foundation/CallTrace.h"
#include "house/HouseObjectOps.h"
#include "item/ItemBox.h"
#include "item/ItemUseResult.h"
#include "itemfeature/UsedItemEffect.h"
#include "world/OrvelPlayer.h"

namespace UseEffect {

namespace {

constexpr uint8_t kInventoryBox = 9;
constexpr uint16_t kUseNotInOwnHouse = 1818, kUseNotHouseOwner = 1820;
constexpr uint16_t kHouseBoxFound = 4481, kHouseNotOwner = 4488;
constexpr uint8_t kFurnitureBox = 3;

class UseItemMiniHouse final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        FUNCTION_TRACE("UseEffect::UseItemMiniHouse::uib_DirectUse");
        // An empty cell is skipped, yet the result packet below is still sent.
        if (cell != nullptr && !cell->iic_Item.ir_IsEmpty())
            house::ObjectOps::Of(p).sp_Move2MiniHouse(p, slot, cell->iic_Item.ir_RegNo);
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, kInventoryBox);
        return true;
    }
};

class UseItemMiniHouseFurniture final : public UseItemBase {
public:
    // Only in his own house.
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        ItemBag* box = nullptr;
        // Only the returned code is used; asking for the furniture box serves as the test of where
        // the player is and whether he owns the house.
        const uint16_t code = house::ObjectOps::Of(p).so_ply_MH_GetFurnitureBox(p, kFurnitureBox, &box);
        if (code == kHouseNotOwner) return kUseNotHouseOwner;
        return code == kHouseBoxFound ? uint16_t(kUseDone) : kUseNotInOwnHouse;
    }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        FUNCTION_TRACE("UseEffect::UseItemMiniHouseFurniture::uib_DirectUse");
        // A missing cell becomes key 0 and is still passed on, so the house call gets every
        // request.
        const uint64_t key = cell != nullptr ? cell->iic_Item.ir_RegNo : 0;
        house::ObjectOps::Of(p).so_mh_Move2MiniHouseFurniture(p, slot, key);
        return true;
    }
};

const UseItemMiniHouse kMiniHouseEffect;
const UseItemMiniHouseFurniture kFurnitureEffect;

} // namespace

const UseItemBase& MiniHouse() { return kMiniHouseEffect; }
const UseItemBase& MiniHouseFurniture() { return kFurnitureEffect; }

} // namespace UseEffect
