#pragma once
// Rows of the binary tables of mini houses and games of chance.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED CollectCard {
    ORV_TABLE("CollectCard.orv");
    uint8_t raw[42];
};
ORV_CHECK_ROW(CollectCard);

struct ZONE_PACKED CollectCardDropRate {
    ORV_TABLE("CollectCardDropRate.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(CollectCardDropRate);

struct ZONE_PACKED CollectCardMobGroup {
    ORV_TABLE("CollectCardMobGroup.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(CollectCardMobGroup);

struct ZONE_PACKED CollectCardReward {
    ORV_TABLE("CollectCardReward.orv");
    uint8_t raw[74];
};
ORV_CHECK_ROW(CollectCardReward);

struct ZONE_PACKED CollectCardStarRate {
    ORV_TABLE("CollectCardStarRate.orv");
    uint8_t raw[7];
};
ORV_CHECK_ROW(CollectCardStarRate);

struct ZONE_PACKED CollectCardTitle {
    ORV_TABLE("CollectCardTitle.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(CollectCardTitle);

struct ZONE_PACKED DiceDividind {
    ORV_TABLE("DiceDividind.orv");
    uint8_t raw[31];
};
ORV_CHECK_ROW(DiceDividind);

struct ZONE_PACKED DiceGame {
    ORV_TABLE("DiceGame.orv");
    uint8_t raw[44];
};
ORV_CHECK_ROW(DiceGame);

struct ZONE_PACKED DiceRate {
    ORV_TABLE("DiceRate.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(DiceRate);

struct ZONE_PACKED GBBanTime {
    ORV_TABLE("GBBanTime.orv");
    uint8_t raw[12];
};
ORV_CHECK_ROW(GBBanTime);

struct ZONE_PACKED GBDiceDividind {
    ORV_TABLE("GBDiceDividind.orv");
    uint8_t raw[31];
};
ORV_CHECK_ROW(GBDiceDividind);

struct ZONE_PACKED GBDiceGame {
    ORV_TABLE("GBDiceGame.orv");
    uint8_t raw[8];
};
ORV_CHECK_ROW(GBDiceGame);

struct ZONE_PACKED GBDiceRate {
    ORV_TABLE("GBDiceRate.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GBDiceRate);

struct ZONE_PACKED GBEventCode {
    ORV_TABLE("GBEventCode.orv");
    uint8_t raw[12];
};
ORV_CHECK_ROW(GBEventCode);

struct ZONE_PACKED GBExchangeMaxCoin {
    ORV_TABLE("GBExchangeMaxCoin.orv");
    uint8_t raw[5];
};
ORV_CHECK_ROW(GBExchangeMaxCoin);

struct ZONE_PACKED GBHouse {
    ORV_TABLE("GBHouse.orv");
    uint8_t raw[11];
};
ORV_CHECK_ROW(GBHouse);

struct ZONE_PACKED GBJoinGameMember {
    ORV_TABLE("GBJoinGameMember.orv");
    uint8_t raw[6];
};
ORV_CHECK_ROW(GBJoinGameMember);

struct ZONE_PACKED GBReward {
    ORV_TABLE("GBReward.orv");
    uint8_t raw[40];
};
ORV_CHECK_ROW(GBReward);

struct ZONE_PACKED GBSMAll {
    ORV_TABLE("GBSMAll.orv");
    uint8_t raw[5];
};
ORV_CHECK_ROW(GBSMAll);

struct ZONE_PACKED GBSMBetCoin {
    ORV_TABLE("GBSMBetCoin.orv");
    uint8_t raw[6];
};
ORV_CHECK_ROW(GBSMBetCoin);

struct ZONE_PACKED GBSMCardRate {
    ORV_TABLE("GBSMCardRate.orv");
    uint8_t raw[6];
};
ORV_CHECK_ROW(GBSMCardRate);

struct ZONE_PACKED GBSMCenter {
    ORV_TABLE("GBSMCenter.orv");
    uint8_t raw[3];
};
ORV_CHECK_ROW(GBSMCenter);

struct ZONE_PACKED GBSMGroup {
    ORV_TABLE("GBSMGroup.orv");
    uint8_t raw[5];
};
ORV_CHECK_ROW(GBSMGroup);

struct ZONE_PACKED GBSMJPRate {
    ORV_TABLE("GBSMJPRate.orv");
    uint8_t raw[12];
};
ORV_CHECK_ROW(GBSMJPRate);

struct ZONE_PACKED GBSMLine {
    ORV_TABLE("GBSMLine.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GBSMLine);

struct ZONE_PACKED GBSMNPC {
    ORV_TABLE("GBSMNPC.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(GBSMNPC);

struct ZONE_PACKED GBTaxRate {
    ORV_TABLE("GBTaxRate.orv");
    uint8_t raw[12];
};
ORV_CHECK_ROW(GBTaxRate);

struct ZONE_PACKED MiniHouse {
    ORV_TABLE("MiniHouse.orv");
    uint8_t raw[111];
};
ORV_CHECK_ROW(MiniHouse);

struct ZONE_PACKED MiniHouseEndure {
    ORV_TABLE("MiniHouseEndure.orv");
    uint8_t raw[10];
};
ORV_CHECK_ROW(MiniHouseEndure);

struct ZONE_PACKED MiniHouseFurniture {
    ORV_TABLE("MiniHouseFurniture.orv");
    uint8_t raw[148];
};
ORV_CHECK_ROW(MiniHouseFurniture);

struct ZONE_PACKED MiniHouseFurnitureObjEffect {
    ORV_TABLE("MiniHouseFurnitureObjEffect.orv");
    uint8_t raw[210];
};
ORV_CHECK_ROW(MiniHouseFurnitureObjEffect);

struct ZONE_PACKED MiniHouseObjAni {
    ORV_TABLE("MiniHouseObjAni.orv");
    uint8_t raw[39];
};
ORV_CHECK_ROW(MiniHouseObjAni);
