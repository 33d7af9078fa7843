/*
 * Ties each table's file name to a packed row type of fixed size. The rows hold plain bytes
 * without named columns; the constants in DataBoxFields.h say where a column sits, and the
 * DataBoxField helpers read it from the row's address. Those helpers do not check the offset
 * against the row, so a size here must cover the last offset plus its width.
 */
#pragma once
// The rows of the monster, item and map data boxes and the small name tables.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

// A 32-byte word and a 32-bit mode: 32 + 4 = 36.
struct ZONE_PACKED BadNameFilterRow {
    ORV_TABLE("BadNameFilter.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(BadNameFilterRow);

struct ZONE_PACKED BelongTypeInfo {
    ORV_TABLE("BelongTypeInfo.orv");
    uint8_t raw[10];
};
ORV_CHECK_ROW(BelongTypeInfo);

struct ZONE_PACKED GradeItemOption {
    ORV_TABLE("GradeItemOption.orv");
    uint8_t raw[62];
};
ORV_CHECK_ROW(GradeItemOption);

struct ZONE_PACKED GroupAbState {
    ORV_TABLE("GroupAbState.orv");
    uint8_t raw[65];
};
ORV_CHECK_ROW(GroupAbState);

struct ZONE_PACKED ItemDropLog {
    ORV_TABLE("ItemDropLog.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ItemDropLog);

// The last named column, the 32-bit kind at 374, ends exactly at 378.
struct ZONE_PACKED ItemInfo {
    ORV_TABLE("ItemInfo.orv");
    uint8_t raw[378];
};
ORV_CHECK_ROW(ItemInfo);

struct ZONE_PACKED ItemInfoServer {
    ORV_TABLE("ItemInfoServer.orv");
    uint8_t raw[222];
};
ORV_CHECK_ROW(ItemInfoServer);

struct ZONE_PACKED ItemInvenDel {
    ORV_TABLE("ItemInvenDel.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(ItemInvenDel);

struct ZONE_PACKED ItemMoney {
    ORV_TABLE("ItemMoney.orv");
    uint8_t raw[66];
};
ORV_CHECK_ROW(ItemMoney);

struct ZONE_PACKED ItemSort {
    ORV_TABLE("ItemSort.orv");
    uint8_t raw[32];
};
ORV_CHECK_ROW(ItemSort);

struct ZONE_PACKED KQItem {
    ORV_TABLE("KQItem.orv");
    uint8_t raw[38];
};
ORV_CHECK_ROW(KQItem);

// The named columns cover just the first 14 bytes: a 16-bit id and a 12-byte name.
struct ZONE_PACKED MapInfo {
    ORV_TABLE("MapInfo.orv");
    uint8_t raw[76];
};
ORV_CHECK_ROW(MapInfo);

struct ZONE_PACKED MobInfo {
    ORV_TABLE("MobInfo.orv");
    uint8_t raw[108];
};
ORV_CHECK_ROW(MobInfo);

struct ZONE_PACKED MobInfoServer {
    ORV_TABLE("MobInfoServer.orv");
    uint8_t raw[167];
};
ORV_CHECK_ROW(MobInfoServer);

struct ZONE_PACKED MobKillAble {
    ORV_TABLE("MobKillAble.orv");
    uint8_t raw[7];
};
ORV_CHECK_ROW(MobKillAble);

struct ZONE_PACKED MobKillAnnounce {
    ORV_TABLE("MobKillAnnounce.orv");
    uint8_t raw[8];
};
ORV_CHECK_ROW(MobKillAnnounce);

struct ZONE_PACKED MobKillLog {
    ORV_TABLE("MobKillLog.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(MobKillLog);

struct ZONE_PACKED MobLifeTime {
    ORV_TABLE("MobLifeTime.orv");
    uint8_t raw[34];
};
ORV_CHECK_ROW(MobLifeTime);

struct ZONE_PACKED MobRegenAni {
    ORV_TABLE("MobRegenAni.orv");
    uint8_t raw[67];
};
ORV_CHECK_ROW(MobRegenAni);

// A 32-byte name and ten 16-bit resistances: 32 + 10 * 2 = 52.
struct ZONE_PACKED MobResist {
    ORV_TABLE("MobResist.orv");
    uint8_t raw[52];
};
ORV_CHECK_ROW(MobResist);

// A 16-bit id and four names of 33 bytes: 2 + 4 * 33 = 134.
struct ZONE_PACKED MobSpecies {
    ORV_TABLE("MobSpecies.orv");
    uint8_t raw[134];
};
ORV_CHECK_ROW(MobSpecies);

struct ZONE_PACKED MobWeapon {
    ORV_TABLE("MobWeapon.orv");
    uint8_t raw[152];
};
ORV_CHECK_ROW(MobWeapon);

// Same shape as MobSpecies with five names: 2 + 5 * 33 = 167.
struct ZONE_PACKED QuestSpecies {
    ORV_TABLE("QuestSpecies.orv");
    uint8_t raw[167];
};
ORV_CHECK_ROW(QuestSpecies);

struct ZONE_PACKED SingleDataRow {
    ORV_TABLE("SingleData.orv");
    uint8_t raw[34];
};
ORV_CHECK_ROW(SingleDataRow);

struct ZONE_PACKED TermExtendMatch {
    ORV_TABLE("TermExtendMatch.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(TermExtendMatch);

// Key, value, one byte and three 16-bit values: 4 + 2 + 1 + 6 = 13. The odd offsets 7, 9 and 11
// are why these are read byte by byte.
struct ZONE_PACKED WeaponAttrib {
    ORV_TABLE("WeaponAttrib.orv");
    uint8_t raw[13];
};
ORV_CHECK_ROW(WeaponAttrib);
