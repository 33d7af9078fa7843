// The ride items and their food on the use road: a ride item starts the
// horse's or the mover's cast (or, ridden, gets the player off); a food is
// cast, consumed, and feeds the ridden horse or mover once the database
// agreed.
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemAttribute.h"
#include "item/RideItem.h"
#include "mob/MoverDataBox.h"
#include "mob/MoverSeats.h"
#include "itemfeature/UsedItemEffect.h"
#include "world/OrvelPlayer.h"

namespace UseEffect {

namespace {

constexpr uint8_t kRideMode = 6;
constexpr uint8_t kMoverRideKind = 2;

class UseItemRide final : public UseItemNormal {
public:
    // Every refusal is also the ride refusal (8/65).
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        const uint16_t code = RideCheck(p);
        if (code != kUseDone) ride_item::sp_SendRideFail(p, code);
        return code;
    }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        const uint8_t mode = p.so_GetMode();
        if (mode == 1 || mode == 2) {
            if (cell == nullptr) return false;
            if (g_MoverDataBox.mvdb_RideKindOfItem(cell->iic_Item.ir_ItemID) == kMoverRideKind)
                ride_item::sp_MoverSystem_Cast(p, int16_t(slot));
            else
                ride_item::sp_HorseCast(p, int16_t(slot));
            return true;
        }
        if (mode == kRideMode) {
            if (p.sp_GetMover() != nullptr)
                mover::RideOff(p, 0);
            else
                ride_item::sp_HorseOff(p);
        }
        return true;
    }

private:
    static uint16_t RideCheck(Player& p) {
        if (!ride_item::MapAllowsRiding(p)) return kUseRideMap;
        if (skillcast::CastEnd(p) != 0 || ride_item::RiderOf(p).castingCell >= 0) return kUseRideCasting;
        const uint8_t mode = p.so_GetMode();
        if (mode > 5) return kUseDone;
        // Mode 2 waits for the mount's re-use time, which nothing sets yet:
        // it rides as mode 1 does.
        if (mode != 1 && mode != 2) return kUseRideNotNow;
        const uint16_t skill = g_UsedItemEffect.uie_RideSkill();
        const CharaterSkillList& skills = CharacterSkillStore::OfPlayer(p).skills;
        if (skill == UsedItemEffect::kNoSkill || !skills.csl_IsLearn(skill)) return kUseRideNotLearned;
        if (!skills.csl_CoolTimeCheck(skill)) return kUseRideCoolTime;
        return kUseDone;
    }
};

class UseItemHorseFood final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell* cell) const override {
        if (p.so_GetMode() != kRideMode || cell == nullptr || cell->iic_Item.ir_IsEmpty()) return kUseNotNow;
        const uint16_t id = cell->iic_Item.ir_ItemID;
        if (p.sp_GetMover() != nullptr) return ride_item::MoverFoodCheck(p, id);
        if (ride_item::sp_GetHorseFoodItem(p) != id) return kUseRideWrongFood;
        if (ride_item::sp_HorseNotHungry(p)) return kUseRideNotHungry;
        return kUseDone;
    }
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override { ride_item::so_ply_HorseFeed(p); }
};

const UseItemRide kRide;
const UseItemHorseFood kHorseFood;

} // namespace

const UseItemBase& Ride() { return kRide; }
const UseItemBase& HorseFood() { return kHorseFood; }

void RegisterMoverItems() {
    FUNCTION_TRACE("MoverDataBox::mvdb_Load");
    for (uint16_t id : g_MoverDataBox.mvdb_RideItems())
        g_UsedItemEffect.uie_SetEffect(id, &kRide, g_MoverDataBox.mvdb_RideSkill());
    for (uint16_t id : g_MoverDataBox.mvdb_FoodItems())
        g_UsedItemEffect.uie_SetEffect(id, &kHorseFood, g_MoverDataBox.mvdb_FoodSkill());
}

} // namespace UseEffect
