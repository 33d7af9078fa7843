/*
 * Connects the player object to the housing and gambling code. A state maker gives a player its
 * HousePlayerState, and one shared ops object receives the house::ObjectOps calls, casts the
 * generic object to a player and passes the call on, or answers from that state. Control comes in
 * through the ops table entry for ObjectKind::Player, so InstallHousePlayerOps has to run before
 * such calls can land here.
 */
#include "house/HousePlayer.h"

#include <memory>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "house/DiceTaiSai.h"
#include "house/GamblePlayer.h"
#include "house/HouseObjectOps.h"
#include "house/MiniHousePlayer.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

// The object is not consulted: a new state starts from its field defaults, in no house and with no
// emotion seat.
std::unique_ptr<ObjectFeatureState> MakeState(OrvelObjectClass::OrvelObject&) {
    return std::make_unique<HousePlayerState>();
}

// Of takes a mutable object, so the const is cast away here to let the const queries share the
// same lookup. Those callers keep the result in a pointer to const.
HousePlayerState* StateOf(const OrvelObjectClass::OrvelObject& self) {
    return HousePlayerState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
}

// An unchecked downcast. It holds because g_ops is installed for ObjectKind::Player alone;
// installing it for another kind would make each use undefined behaviour.
OrvelObjectClass::OrvelPlayer& Self(OrvelObjectClass::OrvelObject& self) {
    return static_cast<OrvelObjectClass::OrvelPlayer&>(self);
}

class HousePlayerOps : public house::ObjectOps {
public:
    // A missing state gives 0xFFFF, the same answer as a player in no house.
    uint16_t so_mh_GetMiniHouseHandle(const OrvelObjectClass::OrvelObject& self) override {
        const HousePlayerState* s = StateOf(self);
        return s != nullptr ? s->miniHouse : HousePlayerState::kNoHouse;
    }
    // Shares its rule with sp_TaiSaiLeaveCheck, so a change in the dice check affects both.
    bool sp_MiniHouseLogoutCheck(OrvelObjectClass::OrvelObject& self) override {
        return house::so_ply_DiceTaiSai_CanLogout(Self(self));
    }
    bool sp_TaiSaiLeaveCheck(OrvelObjectClass::OrvelObject& self) override {
        return house::so_ply_DiceTaiSai_CanLogout(Self(self));
    }
    bool sp_GambleLogoutCheck(OrvelObjectClass::OrvelObject& self) override {
        return gamble_player::sp_CanLeaveGamble(Self(self));
    }
    // The leave call runs first, while the handle, the ownership flag and the bets are still in
    // place; only then are they reset. Without a state the leave call is skipped too.
    void sp_MiniHouseLeave(OrvelObjectClass::OrvelObject& self) override {
        if (HousePlayerState* s = StateOf(self)) {
            house::so_ply_MH_LeaveMiniHouse(Self(self));
            s->miniHouse = HousePlayerState::kNoHouse;
            s->ownsHouse = false;
            s->dice = house::DiceBetRecord{};
        }
    }
    uint16_t so_ply_MH_GetFurnitureBox(OrvelObjectClass::OrvelObject& self, uint8_t boxType, ItemBag** box) override {
        return house::so_ply_MH_GetFurnitureBox(Self(self), boxType, box);
    }
    bool so_ply_MH_SaveMHInven(OrvelObjectClass::OrvelObject& self, const uint8_t* part, int n,
                               uint8_t boxType) override {
        return house::so_ply_MH_SaveMHInven(Self(self), part, n, boxType);
    }
    void sp_MakeMiniHouse(OrvelObjectClass::OrvelObject& self) override {
        // Every map login empties the slot-machine code.
        if (char* code = gamble_player::sp_GetSlotMachineCode(Self(self))) code[0] = 0;
        house::sp_MakeMiniHouse(Self(self));
    }
    void sp_MiniHouseBuildCastCancel(OrvelObjectClass::OrvelObject& self) override {
        house::sp_MiniHouseBuildCastCancel(Self(self));
    }
    void sp_Move2MiniHouse(OrvelObjectClass::OrvelObject& self, uint8_t slot, uint64_t key) override {
        house::sp_Move2MiniHouse(Self(self), slot, key);
    }
    void so_mh_Move2MiniHouseFurniture(OrvelObjectClass::OrvelObject& self, uint8_t slot, uint64_t key) override {
        house::so_mh_Move2MiniHouseFurniture(Self(self), slot, key);
    }
    void sp_MiniHouseActivCheck(OrvelObjectClass::OrvelObject& self) override {
        house::sp_MiniHouseActivCheck(Self(self));
    }
    void so_ply_MH_FurnitureApplied(OrvelObjectClass::OrvelObject& self, const ItemRecord& item, uint16_t cell,
                                    bool placedBefore, bool placedAfter) override {
        house::so_ply_MH_FurnitureApplied(Self(self), item, cell, placedBefore, placedAfter);
    }
    // The conditional covers the whole && test, so the result is 1 or 0 and not the kind itself:
    // kind 3 gives 1, and kind 0 or no state gives 0.
    int sp_GambleSeatCheck(const OrvelObjectClass::OrvelObject& self) override {
        const HousePlayerState* s = StateOf(self);
        return s != nullptr && s->gamble.kind != 0 ? 1 : 0;
    }
    // Taken off the map: the game he plays lets him go.
    void sp_GambleSeatRelease(OrvelObjectClass::OrvelObject& self) override { gamble_player::sp_GambleUnmark(Self(self)); }
};

// One object serves all players, so it must stay free of per-player fields; static storage keeps
// the installed address valid.
HousePlayerOps g_ops;

} // namespace

HousePlayerState* HousePlayerState::Of(OrvelObjectClass::OrvelObject& player) {
    auto* state = player.so_FeatureState<HousePlayerState>(ObjectFeature::House);
    // Reporting does not replace the result: null still goes back, and callers must test it.
    if (state == nullptr) g_Assert.ac_AssertFail("HousePlayerState::Of : No house state", int(player.so_OwnHandle()));
    return state;
}

void InstallHousePlayerOps() {
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, &MakeState);
    ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, &g_ops);
    house::InstallMiniHouseOps();
}
