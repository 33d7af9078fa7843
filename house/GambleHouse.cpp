/*
 * Holds the gamble house's global tables and managers and loads the four common tables one after
 * another; one that fails to load stops the server, so the coin items are registered only once all
 * four are in.
 */
#include "house/GambleHouse.h"

#include "foundation/CallTrace.h"
#include "house/GambleCoinItem.h"
#include "server/StartupLoad.h"

BinaryDataBox<GBHouse> gGambleHouse;
BinaryDataBox<GBExchangeMaxCoin> gGambleExchangeMaxCoin;
BinaryDataBox<GBJoinGameMember> gGBJoinGameMember;
BinaryDataBox<GBDiceDividind> gGBDiceDividind;
BinaryDataBox<GBDiceGame> gGBDiceGame;
BinaryDataBox<GBDiceRate> gGBDiceRate;
GambleTables g_GambleTables;
GambleHouseManager g_GambleHouseManager;

void GambleTables::gt_Load() {
    FUNCTION_TRACE("GambleTables::gt_Load");
    startup::ReadTableOrStop(banTime_, "GBBanTime.orv");
    startup::ReadTableOrStop(taxRate_, "GBTaxRate.orv");
    startup::ReadTableOrStop(eventCode_, "GBEventCode.orv");
    startup::ReadTableOrStop(reward_, "GBReward.orv");
    // The use-effect table and the charged effects are read by now.
    gamble_coins::RegisterCoinItems();
}
