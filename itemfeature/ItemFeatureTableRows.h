#pragma once
// Rows of the binary tables of item use, upgrade and production.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"
#include "foundation/TableTemplates.h"

struct ZONE_PACKED AccUpGradeInfo {
    ORV_TABLE("AccUpGradeInfo.orv");
    uint8_t raw[112];
};
ORV_CHECK_ROW(AccUpGradeInfo);

struct ZONE_PACKED BRAccUpGrade {
    ORV_TABLE("BRAccUpGrade.orv");
    uint8_t raw[14];
};
ORV_CHECK_ROW(BRAccUpGrade);

struct ZONE_PACKED BRAccUpgradeInfo {
    ORV_TABLE("BRAccUpgradeInfo.orv");
    uint8_t raw[80];
};
ORV_CHECK_ROW(BRAccUpgradeInfo);

// One charged (premium) effect: the item that gives it, its hours (0:
// unlimited), its kind (0-38) and the kind's value.
struct ZONE_PACKED ChargedEffect {
    ORV_TABLE("ChargedEffect.orv");
    uint16_t id;
    char item[32];
    uint16_t hours;
    uint32_t kind;
    uint16_t value;
    uint8_t strength;  // of the abnormal state of kind 31
};
ORV_CHECK_ROW(ChargedEffect);

struct ZONE_PACKED ChatColor {
    ORV_TABLE("ChatColor.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ChatColor);

struct ZONE_PACKED Gather {
    ORV_TABLE("Gather.orv");
    uint8_t raw[174];
};
ORV_CHECK_ROW(Gather);

struct ZONE_PACKED ItemDismantle {
    ORV_TABLE("ItemDismantle.orv");
    uint8_t raw[102];
};
ORV_CHECK_ROW(ItemDismantle);

struct ZONE_PACKED ItemMix {
    ORV_TABLE("ItemMix.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(ItemMix);

struct ZONE_PACKED ItemOptions {
    ORV_TABLE("ItemOptions.orv");
    uint8_t raw[25];
};
ORV_CHECK_ROW(ItemOptions);

// One set of item-mall goods; rows of one goods number belong together.
struct ZONE_PACKED ItemShop {
    ORV_TABLE("ItemShop.orv");
    uint32_t goodsNo;
    char item[32];
    uint32_t count;
};
ORV_CHECK_ROW(ItemShop);

struct ZONE_PACKED ItemUpgrade {
    ORV_TABLE("ItemUpgrade.orv");
    uint8_t raw[14];
};
ORV_CHECK_ROW(ItemUpgrade);

struct ZONE_PACKED ItemUseEffect {
    ORV_TABLE("ItemUseEffect.orv");
    uint8_t raw[86];
};
ORV_CHECK_ROW(ItemUseEffect);

struct ZONE_PACKED LCGroupRate {
    ORV_TABLE("LCGroupRate.orv");
    uint8_t raw[9];
};
ORV_CHECK_ROW(LCGroupRate);

struct ZONE_PACKED LCReward {
    ORV_TABLE("LCReward.orv");
    uint8_t raw[34];
};
ORV_CHECK_ROW(LCReward);

struct ZONE_PACKED Produce {
    ORV_TABLE("Produce.orv");
    uint8_t raw[438];
};
ORV_CHECK_ROW(Produce);

struct ZONE_PACKED RandomOption {
    ORV_TABLE("RandomOption.orv");
    uint8_t raw[49];
};
ORV_CHECK_ROW(RandomOption);

struct ZONE_PACKED RandomOptionCount {
    ORV_TABLE("RandomOptionCount.orv");
    uint8_t raw[37];
};
ORV_CHECK_ROW(RandomOptionCount);

struct ZONE_PACKED Riding {
    ORV_TABLE("Riding.orv");
    uint8_t raw[346];
};
ORV_CHECK_ROW(Riding);

struct ZONE_PACKED OrvelReward {
    ORV_TABLE("OrvelReward.orv");
    uint8_t raw[66];
};
ORV_CHECK_ROW(OrvelReward);

struct ZONE_PACKED StateItem {
    ORV_TABLE("StateItem.orv");
    uint8_t raw[70];
};
ORV_CHECK_ROW(StateItem);

struct ZONE_PACKED UpGradeInfo {
    ORV_TABLE("UpGradeInfo.orv");
    uint8_t raw[62];
};
ORV_CHECK_ROW(UpGradeInfo);

struct ZONE_PACKED WeaponTitleDataRow {
    ORV_TABLE("WeaponTitleData.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(WeaponTitleDataRow);

struct ZONE_PACKED AccUpgrade {
    ORV_TABLE("AccUpGrade.orv");
    uint8_t raw[14];
};
ORV_CHECK_ROW(AccUpgrade);

struct ZONE_PACKED ActionEffectAbState {
    ORV_TABLE("ActionEffectAbState.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ActionEffectAbState);

struct ZONE_PACKED ActionEffectItem {
    ORV_TABLE("ActionEffectItem.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ActionEffectItem);

struct ZONE_PACKED ActionRangeFactor {
    ORV_TABLE("ActionRangeFactor.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ActionRangeFactor);

struct ZONE_PACKED EnchantSocketRate {
    ORV_TABLE("EnchantSocketRate.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(EnchantSocketRate);

struct ZONE_PACKED ItemAction {
    ORV_TABLE("ItemAction.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ItemAction);

struct ZONE_PACKED ItemActionCondition {
    ORV_TABLE("ItemActionCondition.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ItemActionCondition);

struct ZONE_PACKED ItemActionEffect {
    ORV_TABLE("ItemActionEffect.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(ItemActionEffect);

struct ZONE_PACKED MysteryVaultServer {
    ORV_TABLE("MysteryVaultServer.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(MysteryVaultServer);

struct ZONE_PACKED SetEffect {
    ORV_TABLE("SetEffect.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(SetEffect);

class AccUpGradeTable : public ITableBase<AccUpgrade, AccUpGradeTable> {};
class ActionEffectAbStateTable : public ITableBase<ActionEffectAbState, ActionEffectAbStateTable> {};
class ActionEffectItemTable : public ITableBase<ActionEffectItem, ActionEffectItemTable> {};
class ActionRangeFactors : public ITableBase<ActionRangeFactor, ActionRangeFactors> {};
class EnchantSocketRateTable : public ITableBase<EnchantSocketRate, EnchantSocketRateTable> {};
class ItemActions : public ITableBase<ItemAction, ItemActions> {};
class ItemActionConditions : public ITableBase<ItemActionCondition, ItemActionConditions> {};
class ItemActionEffects : public ITableBase<ItemActionEffect, ItemActionEffects> {};
class MysteryVaultTable : public ITableBase<MysteryVaultServer, MysteryVaultTable> {};
class SetEffectTable : public ITableBase<SetEffect, SetEffectTable> {};

inline void LoadTable_AccUpGrade(const char* name) { LoadTable<AccUpGradeTable>(name); }
inline void LoadTable_ActionEffectAbState(const char* name) { LoadTable<ActionEffectAbStateTable>(name); }
inline void LoadTable_ActionEffectItem(const char* name) { LoadTable<ActionEffectItemTable>(name); }
inline void LoadTable_ActionRangeFactor(const char* name) { LoadTable<ActionRangeFactors>(name); }
inline void LoadTable_EnchantSocketRate(const char* name) { LoadTable<EnchantSocketRateTable>(name); }
inline void LoadTable_ItemAction(const char* name) { LoadTable<ItemActions>(name); }
inline void LoadTable_ItemActionCondition(const char* name) { LoadTable<ItemActionConditions>(name); }
inline void LoadTable_ItemActionEffect(const char* name) { LoadTable<ItemActionEffects>(name); }
inline void LoadTable_MysteryVaultServer(const char* name) { LoadTable<MysteryVaultTable>(name); }
inline void LoadTable_SetEffect(const char* name) { LoadTable<SetEffectTable>(name); }
