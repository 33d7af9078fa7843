#pragma once
// The gamble house: its tables read by the loading stage "sleep" (houses,
// coin exchange, members, dice), its common tables read by the stage "long"
// (banned games, tax rates, event codes, rewards) and the manager of its game
// objects. Until the gamble house is built, loading reads and checks the
// tables and the manager makes no games.
#include "foundation/DataReader.h"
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

private:
    BinaryDataBox<GBBanTime> banTime_;
    BinaryDataBox<GBTaxRate> taxRate_;
    BinaryDataBox<GBEventCode> eventCode_;
    BinaryDataBox<GBReward> reward_;
};

class GambleHouseManager {
public:
    // Builds the games; false when a game refuses its set-up.
    bool ghm_Init() { return true; }
};

extern GambleTables g_GambleTables;
extern GambleHouseManager g_GambleHouseManager;
