/*
 * Gives each table a row type that pairs a file name with the exact byte length of one row. The
 * rows hold just a raw byte array, so a column has to be read by its byte offset, and the array
 * length must equal the row size in the file. A loader such as ReadOrReport takes the file name
 * from the row type, so choosing the type of a BinaryDataBox also chooses its file.
 */
#pragma once
// Rows of the binary tables of monsters, NPCs, pets and movers.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED ItemMerchantInfo {
    ORV_TABLE("ItemMerchantInfo.orv");
    uint8_t raw[5];
};
ORV_CHECK_ROW(ItemMerchantInfo);

struct ZONE_PACKED MinimonAutoUseItem {
    ORV_TABLE("MinimonAutoUseItem.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(MinimonAutoUseItem);

struct ZONE_PACKED MinimonInfo {
    ORV_TABLE("MinimonInfo.orv");
    uint8_t raw[40];
};
ORV_CHECK_ROW(MinimonInfo);

struct ZONE_PACKED MobAbStateDropSetting {
    ORV_TABLE("MobAbStateDropSetting.orv");
    uint8_t raw[71];
};
ORV_CHECK_ROW(MobAbStateDropSetting);

struct ZONE_PACKED MobAutoAction {
    ORV_TABLE("MobAutoAction.orv");
    uint8_t raw[81];
};
ORV_CHECK_ROW(MobAutoAction);

struct ZONE_PACKED MobConditionServer {
    ORV_TABLE("MobConditionServer.orv");
    uint8_t raw[45];
};
ORV_CHECK_ROW(MobConditionServer);

// When columns are spelled out here the packing starts to matter: with a 32-bit field an unpacked
// struct of 97 bytes would be padded to 100, and each row after the first would be read from the
// wrong place.
struct ZONE_PACKED MoverAbility {
    ORV_TABLE("MoverAbility.orv");
    uint8_t raw[97];
};
ORV_CHECK_ROW(MoverAbility);

struct ZONE_PACKED MoverHG {
    ORV_TABLE("MoverHG.orv");
    uint8_t raw[74];
};
ORV_CHECK_ROW(MoverHG);

struct ZONE_PACKED MoverItem {
    ORV_TABLE("MoverItem.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(MoverItem);

struct ZONE_PACKED MoverMain {
    ORV_TABLE("MoverMain.orv");
    uint8_t raw[51];
};
ORV_CHECK_ROW(MoverMain);

struct ZONE_PACKED MoverUpgradeEffect {
    ORV_TABLE("MoverUpgradeEffect.orv");
    uint8_t raw[75];
};
ORV_CHECK_ROW(MoverUpgradeEffect);

// As long as a MoverItem row, so size alone cannot tell the two tables apart.
struct ZONE_PACKED MoverUseSkill {
    ORV_TABLE("MoverUseSkill.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(MoverUseSkill);

// The row type of gNpcSchedule.
struct ZONE_PACKED NpcSchedule {
    ORV_TABLE("NpcSchedule.orv");
    uint8_t raw[42];
};
ORV_CHECK_ROW(NpcSchedule);

struct ZONE_PACKED PupCase {
    ORV_TABLE("PupCase.orv");
    uint8_t raw[9];
};
ORV_CHECK_ROW(PupCase);

struct ZONE_PACKED PupCaseDesc {
    ORV_TABLE("PupCaseDesc.orv");
    uint8_t raw[112];
};
ORV_CHECK_ROW(PupCaseDesc);

struct ZONE_PACKED PupFactorCondition {
    ORV_TABLE("PupFactorCondition.orv");
    uint8_t raw[17];
};
ORV_CHECK_ROW(PupFactorCondition);

struct ZONE_PACKED PupMain {
    ORV_TABLE("PupMain.orv");
    uint8_t raw[70];
};
ORV_CHECK_ROW(PupMain);

struct ZONE_PACKED PupMind {
    ORV_TABLE("PupMind.orv");
    uint8_t raw[6];
};
ORV_CHECK_ROW(PupMind);

struct ZONE_PACKED PupPriority {
    ORV_TABLE("PupPriority.orv");
    uint8_t raw[5];
};
ORV_CHECK_ROW(PupPriority);

struct ZONE_PACKED PupServer {
    ORV_TABLE("PupServer.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(PupServer);

struct ZONE_PACKED RareMoverEachRate {
    ORV_TABLE("RareMoverEachRate.orv");
    uint8_t raw[34];
};
ORV_CHECK_ROW(RareMoverEachRate);

struct ZONE_PACKED RareMoverRate {
    ORV_TABLE("RareMoverRate.orv");
    uint8_t raw[2];
};
ORV_CHECK_ROW(RareMoverRate);

// Has the same two-byte size as RareMoverRate; just the type and the file name keep them apart.
struct ZONE_PACKED RareMoverSubRate {
    ORV_TABLE("RareMoverSubRate.orv");
    uint8_t raw[2];
};
ORV_CHECK_ROW(RareMoverSubRate);

// The row type of gReactionType.
struct ZONE_PACKED ReactionType {
    ORV_TABLE("ReactionType.orv");
    uint8_t raw[40];
};
ORV_CHECK_ROW(ReactionType);

struct ZONE_PACKED StateMob {
    ORV_TABLE("StateMob.orv");
    uint8_t raw[100];
};
ORV_CHECK_ROW(StateMob);
