#include "house/SlotMachine.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace SlotMachine {

SlotMachineScreenManager g_SlotMachineScreenManager;
SlotMachineAnalyse g_SlotMachineAnalyse;
SlotMachineJackPotRanking g_SlotMachineJackPotRanking;

void SlotMachineScreenManager::smsm_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineScreenManager::smsm_Load");
    startup::ReadTableOrStop(cardRate_, "GBSMCardRate.orv");
    startup::ReadTableOrStop(npc_, "GBSMNPC.orv");
    startup::ReadTableOrStop(betCoin_, "GBSMBetCoin.orv");
}

void SlotMachineAnalyse::sma_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineAnalyse::sma_Load");
    startup::ReadTableOrStop(group_, "GBSMGroup.orv");
    startup::ReadTableOrStop(line_, "GBSMLine.orv");
    startup::ReadTableOrStop(all_, "GBSMAll.orv");
    startup::ReadTableOrStop(center_, "GBSMCenter.orv");
}

void SlotMachineJackPotRanking::smjpr_Load() {
    FUNCTION_TRACE("SlotMachine::SlotMachineJackPotRanking::smjpr_Load");
    startup::ReadTableOrStop(rates_, "GBSMJPRate.orv");
}

} // namespace SlotMachine
