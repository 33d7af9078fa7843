/*
 * Two item effects, each one constant object without data, handed out by reference. The can-use
 * check answers with a code, done or a refusal, and the use then sends the packet or opens the
 * menu that carries the matter on. Neither use touches the item cell it is given.
 */
#include "itemfeature/WeddingItems.h"

#include "combat/CombatService.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "social/SocialService.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace UseEffect {

namespace {

constexpr uint16_t kProposeRefused = 1822;

// Nothing is spent at use: the proposal item goes when the database
// records the engagement, the divorce item when it records the divorce.
class UseItemPropose final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        // The mark is made already in this check, so the call is no mere query; an answer of 0
        // lets the item through.
        OrvelObjectClass::OrvelObject* target = combat::ObjectOps::Of(p).so_GetTarget(p);
        return SocialService::Get().sp_ProposeMark(p, target) == 0 ? uint16_t(kUseDone) : kProposeRefused;
    }
    bool uib_DirectUse(Player& p, uint8_t, ItemInventoryCell*) const override {
        PacketBuilder<8> out;
        PacketBuild b(out, 8, 78);
        // The message has no body; the use result below goes out even when it cannot be finished.
        if (b.pb_Finish()) p.so_SendProtocol(out);
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        return true;
    }
};

class UseItemImmediateDivorce final : public UseItemBase {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        // The low four bits alone count: 0x12 passes as 2, 0x21 is refused as 1.
        return (SocialService::Get().sp_GetWeddingStatus(p) & 0x0F) == 2 ? kUseDone : kUseNotConsumable;
    }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell*) const override {
        // The client gets a use result only when the menu call succeeds, yet the use reports true
        // either way.
        if (SocialService::Get().sp_ImmediateDivorceMenu(p, slot))
            item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        return true;
    }
};

const UseItemPropose kPropose;
const UseItemImmediateDivorce kImmediateDivorce;

} // namespace

const UseItemBase& Propose() { return kPropose; }
const UseItemBase& ImmediateDivorce() { return kImmediateDivorce; }

} // namespace UseEffect
