#pragma once
// The slot machines: reel strips, match rules and jackpot rates. Until they
// are built, loading reads and checks their tables.
#include "foundation/DataReader.h"
#include "house/HouseTableRows.h"

namespace SlotMachine {

class SlotMachineScreenManager {
public:
    // GBSMCardRate, GBSMNPC, GBSMBetCoin; a table that does not load stops the server.
    void smsm_Load();

private:
    BinaryDataBox<GBSMCardRate> cardRate_;
    BinaryDataBox<GBSMNPC> npc_;
    BinaryDataBox<GBSMBetCoin> betCoin_;
};

class SlotMachineAnalyse {
public:
    // GBSMGroup, GBSMLine, GBSMAll, GBSMCenter.
    void sma_Load();

private:
    BinaryDataBox<GBSMGroup> group_;
    BinaryDataBox<GBSMLine> line_;
    BinaryDataBox<GBSMAll> all_;
    BinaryDataBox<GBSMCenter> center_;
};

class SlotMachineJackPotRanking {
public:
    // GBSMJPRate.
    void smjpr_Load();

private:
    BinaryDataBox<GBSMJPRate> rates_;
};

extern SlotMachineScreenManager g_SlotMachineScreenManager;
extern SlotMachineAnalyse g_SlotMachineAnalyse;
extern SlotMachineJackPotRanking g_SlotMachineJackPotRanking;

} // namespace SlotMachine
