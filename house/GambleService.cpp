// The gamble house's answers to the lower subsystems: the games' round, the
// coin notices and the save to the world manager. The loot dice's hooks
// share the house service slot and stay as they were.
#include "house/GambleCoins.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleService.h"
#include "house/SlotMachine.h"
#include "item/LootDice.h"
#include "world/OrvelPlayer.h"

namespace {

OrvelObjectClass::OrvelPlayer* GambleAsPlayer(OrvelObjectClass::OrvelObject& o) {
    return o.so_ObjectType() == ObjectKind::Player ? static_cast<OrvelObjectClass::OrvelPlayer*>(&o) : nullptr;
}

class GambleHouseService final : public LootDice::DiceHooks {
public:
    void ghm_Routine() override { g_GambleHouseManager.ghm_Routine(); }
    void smjpr_RankingReq() override { SlotMachine::g_SlotMachineJackPotRanking.smjpr_RankingReq(); }
    void so_Gamble_ChangeCoin(OrvelObjectClass::OrvelObject& o) override {
        if (auto* p = GambleAsPlayer(o)) gamble_coins::so_Gamble_ChangeCoin(*p);
    }
    void so_Gamble_ChangeExchangedCoin(OrvelObjectClass::OrvelObject& o) override {
        if (auto* p = GambleAsPlayer(o)) gamble_coins::so_Gamble_ChangeExchangedCoin(*p);
    }
    void sp_GambleSave2World(OrvelObjectClass::OrvelObject& o, uint16_t wmsHandle) override {
        auto* p = GambleAsPlayer(o);
        if (p == nullptr) return;
        gamble_player::sp_Gamble_PrevMapNameSave2World(*p, wmsHandle);
        gamble_player::sp_Gamble_CoinDataSave2World(*p, wmsHandle);
    }
};

} // namespace

void InstallGambleService() {
    static GambleHouseService service;
    HouseService::Install(&service);
    InstallGambleSlotPort();
}
