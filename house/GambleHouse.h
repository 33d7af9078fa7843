#pragma once
// The gamble house: its tables read by the loading stage "sleep" (houses,
// coin exchange, members, dice), its common tables read by the stage "long"
// (banned games, tax rates, event codes, rewards) and the manager of its game
// objects (house/GambleObject.h).
#include "foundation/DataReader.h"
#include "house/GambleObject.h"
#include "house/HouseTableRows.h"

extern BinaryDataBox<GBHouse> gGambleHouse;
extern BinaryDataBox<GBExchangeMaxCoin> gGambleExchangeMaxCoin;
extern BinaryDataBox<GBJoinGameMember> gGBJoinGameMember;
extern BinaryDataBox<GBDiceDividind> gGBDiceDividind;
extern BinaryDataBox<GBDiceGame> gGBDiceGame;
extern BinaryDataBox<GBDiceRate> gGBDiceRate;

class GambleTables {
public:
    // GBBanTime, GBTaxRate, GBEventCode, GBReward in this order; a table that
    // does not load stops the server.
    void gt_Load();

    BinaryDataBox<GBBanTime>& gt_BanTime() { return banTime_; }
    BinaryDataBox<GBTaxRate>& gt_TaxRate() { return taxRate_; }
    BinaryDataBox<GBEventCode>& gt_EventCode() { return eventCode_; }
    BinaryDataBox<GBReward>& gt_Reward() { return reward_; }

private:
    BinaryDataBox<GBBanTime> banTime_;
    BinaryDataBox<GBTaxRate> taxRate_;
    BinaryDataBox<GBEventCode> eventCode_;
    BinaryDataBox<GBReward> reward_;
};

extern GambleTables g_GambleTables;
extern GambleHouseManager g_GambleHouseManager;
