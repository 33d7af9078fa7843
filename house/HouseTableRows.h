/*
 * Describes rows of the .orv tables as packed structs, each tied to its file name by ORV_TABLE and
 * followed by ORV_CHECK_ROW. Rows come in two forms: opaque ones that hold a raw byte array, and
 * rows with named columns where unread stretches keep the later columns at their offsets. Field
 * order and widths are therefore the file format itself, and inserting, widening or reordering a
 * field shifts what follows it.
 */
#pragma once
// Rows of the binary tables of mini houses and games of chance.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

// Naming columns in an opaque row means replacing raw with fields that still add up to the same
// count, 42 bytes here.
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

// A uint8_t array needs no alignment, so even an odd length such as 7 gets no padding.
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

// Same length as GBDiceDividind, 31 bytes, so size alone cannot tell the two tables apart.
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

// Only 8 bytes against the 44 of DiceGame: despite the similar names the two rows are not
// interchangeable.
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

// A mini-house skin: only the columns the house reads are named.
struct ZONE_PACKED MiniHouse {
    // Packed, the members take 2+32+64+2+4+4+2+1 = 111 bytes, with boothBonus last at offset 110.
    // Ordinary alignment would round the row up to 112, and a second row read from consecutive
    // file data would start one byte late.
    ORV_TABLE("MiniHouse.orv");
    uint16_t skinID;
    char itemName[32];
    uint8_t unread0[64];
    uint16_t useHours;  // 0: never ends
    // Being 16 bits wide, an interval can be at most 65535 ms, a little over 65 seconds.
    uint16_t recoverIntervalA, recoverIntervalB;  // ms
    uint16_t recoverValueA, recoverValueB;
    uint8_t unread1[2];
    uint8_t boothBonus;
};
ORV_CHECK_ROW(MiniHouse);

// Endurance thresholds in hours, falling from value[0] (full time) to value[3].
struct ZONE_PACKED MiniHouseEndure {
    // The row is 2 + 4*2 = 10 bytes. Code that walks the thresholds relies on their falling order,
    // which the struct itself does not enforce.
    ORV_TABLE("MiniHouseEndure.orv");
    uint16_t index;
    uint16_t value[4];
};
ORV_CHECK_ROW(MiniHouseEndure);

// A furniture item: only the columns the house reads are named.
struct ZONE_PACKED MiniHouseFurniture {
    // The packed row is 148 bytes. The 2+32+32+32 bytes in front put minigameKind at offset 98,
    // which is not a multiple of 4; without packing it would move to 100 and take the later
    // columns with it.
    ORV_TABLE("MiniHouseFurniture.orv");
    uint16_t id;
    char itemName[32];
    uint8_t unread0[32];
    char typeText[32];  // "FURNITURE", "ACCESSORY", "TILEALL", "MINIGAME", "PORTAL"
    uint32_t minigameKind;  // 1: dice table
    uint8_t minigamePlaceable;
    uint8_t unread1[38];
    // Sits at the odd offset 141, so copy the value out instead of keeping a uint16_t pointer to
    // it.
    uint16_t useHours;  // 0: never ends
    uint16_t endureRow;
    uint8_t unread2;
    uint8_t seats;
    uint8_t unread3;
};
ORV_CHECK_ROW(MiniHouseFurniture);

struct ZONE_PACKED MiniHouseFurnitureObjEffect {
    ORV_TABLE("MiniHouseFurnitureObjEffect.orv");
    uint8_t raw[210];
};
ORV_CHECK_ROW(MiniHouseFurnitureObjEffect);

// A character action on furniture.
struct ZONE_PACKED MiniHouseObjAni {
    // The packed row is 39 bytes. The single unread0 byte puts group at offset 5 and animation at
    // 11, both odd, so these columns too should be read by value.
    ORV_TABLE("MiniHouseObjAni.orv");
    uint16_t actionKey;
    uint16_t objectKind;
    uint8_t unread0;
    uint16_t group;
    uint8_t unread1[4];
    // One column holds two meanings split by range: 9999 is still an animation, 10000 is already a
    // group number, so test the range before using it.
    uint16_t animation;  // 10000 and above: a group number to choose from
    uint8_t countA;
    uint8_t unread2[12];
    uint8_t countB;
    uint8_t unread3[12];
};
ORV_CHECK_ROW(MiniHouseObjAni);
