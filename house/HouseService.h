#pragma once
// neutral-owner: house
// What the lower subsystems call in the housing and games-of-chance subsystem.
// Header only: the neutral bodies answer until that subsystem installs its own.
#include <cstdint>

#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class HouseService {
public:
    virtual ~HouseService() = default;
    // GambleHouseManager::ghm_Routine: every gamble object's game routine, once per round.
    virtual void ghm_Routine() {}
    // The loot dice of a ground item: cleared, or settled when due.
    virtual void sd_DiceGameClear(OrvelObjectClass::OrvelObject* item) { (void)item; }
    virtual void sd_DiceGameResult(OrvelObjectClass::OrvelObject* item) { (void)item; }
    // SlotMachine::SlotMachineAnalyse::smjpr_RankingReq: the jackpot ranking
    // asked of the database once its link is confirmed (once per process).
    virtual void smjpr_RankingReq() {}
    // The gamble coins told to the client: 47/4 (coins), 47/5 (remaining
    // exchange, also after a level-up); 47/29 and 16/44 with the save to the
    // world manager.
    virtual void so_Gamble_ChangeCoin(OrvelObjectClass::OrvelObject& player) { (void)player; }
    virtual void so_Gamble_ChangeExchangedCoin(OrvelObjectClass::OrvelObject& player) { (void)player; }
    virtual void sp_GambleSave2World(OrvelObjectClass::OrvelObject& player, uint16_t wmsHandle) {
        (void)player, (void)wmsHandle;
    }

    // The card collection's answers to the item kinds.
    // A newly drawn opened card: the next entries of the three draw
    // sequences (a, b, grade) and a random number below 1000.
    struct CardDraw {
        uint32_t a = 0, b = 0, grade = 0, r = 0;
    };
    virtual CardDraw cc_NextCardDraw() { return {}; }

    static HouseService& Get() { return ServiceSlot<HouseService>::Get(); }
    static void Install(HouseService* s) { ServiceSlot<HouseService>::Install(s); }
    static bool Installed() { return ServiceSlot<HouseService>::Installed(); }
};
