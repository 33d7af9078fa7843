#pragma once
// The card collection tables. Until card collection is built, loading
// reads and checks them.
#include "foundation/DataReader.h"
#include "house/HouseTableRows.h"

class CollectCardTables {
public:
    // CollectCard, then MobGroup, DropRate, StarRate, Reward, Title; a table
    // that does not load stops the server.
    void cct_Load();

private:
    BinaryDataBox<CollectCard> cards_;
    BinaryDataBox<CollectCardMobGroup> mobGroups_;
    BinaryDataBox<CollectCardDropRate> dropRates_;
    BinaryDataBox<CollectCardStarRate> starRates_;
    BinaryDataBox<CollectCardReward> rewards_;
    BinaryDataBox<CollectCardTitle> titles_;
};

extern CollectCardTables g_CollectCardTables;
