#pragma once
// Rows of the binary tables of item use, upgrade and production.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>
#include <map>
#include <vector>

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

// An abstate whose holder gets an item action while it lasts.
struct ZONE_PACKED ActionEffectAbState {
    ORV_TABLE("ActionEffectAbState.orv");
    char AbStateName[36];
    uint16_t ActionID;
};
ORV_CHECK_ROW(ActionEffectAbState);

// An item (or enchant stone) that carries an item action; one item may
// have several rows. UseCount: a stone's uses, 0 meaning 255 (unlimited).
struct ZONE_PACKED ActionEffectItem {
    ORV_TABLE("ActionEffectItem.orv");
    uint16_t ItemID;
    uint16_t ActionID;
    uint8_t UseCount;
};
ORV_CHECK_ROW(ActionEffectItem);

// A measure of the owner and its range [Min, Max): FactorType 0 HP per
// mille, 1 HP, 2 SP per mille, 3 SP, 4 level.
struct ZONE_PACKED ActionRangeFactor {
    ORV_TABLE("ActionRangeFactor.orv");
    uint32_t FactorID;
    uint32_t FactorType;
    uint16_t Min;
    uint16_t Max;
};
ORV_CHECK_ROW(ActionRangeFactor);

// The chances of a new weapon's socket count by its grade type (the
// ItemInfo row's 32-bit value at byte 118): weights of 0, 1 and 2 sockets.
struct ZONE_PACKED EnchantSocketRate {
    ORV_TABLE("EnchantSocketRate.orv");
    uint32_t GradeType;
    uint16_t Weight[3];
};
ORV_CHECK_ROW(EnchantSocketRate);

// One condition and one effect of an action; rows of one ActionID add up,
// the first row's CoolTime (ms) and ActionGroup hold.
struct ZONE_PACKED ItemAction {
    ORV_TABLE("ItemAction.orv");
    uint16_t ActionID;
    uint16_t ConditionID;
    uint16_t EffectID;
    uint32_t CoolTime;
    uint16_t ActionGroup;
};
ORV_CHECK_ROW(ItemAction);

// When an action fires: the event it answers, its per-mille chance, the
// greatest distance and two object checks.
struct ZONE_PACKED ItemActionCondition {
    ORV_TABLE("ItemActionCondition.orv");
    uint16_t ConditionID;
    uint32_t ValidatorA;
    uint32_t ParamA;
    uint32_t ValidatorB;
    uint32_t ParamB;
    uint32_t ConditionType;
    uint32_t ConditionValue;
    uint16_t Rate;
    uint16_t Range;
};
ORV_CHECK_ROW(ItemActionCondition);

// What an action does and to whom.
struct ZONE_PACKED ItemActionEffect {
    ORV_TABLE("ItemActionEffect.orv");
    uint16_t EffectID;
    uint32_t EffectTarget;
    uint32_t TargetType;
    uint32_t EffectType;
    uint32_t SubType;
    uint16_t Value;
    uint16_t Range;
};
ORV_CHECK_ROW(ItemActionEffect);

// One outcome of a mystery vault box (itemfeature/MysteryVault.h).
struct ZONE_PACKED MysteryVaultServer {
    ORV_TABLE("MysteryVaultServer.orv");
    char GroupItemID[32];  // the box's index name
    uint32_t ClassType;    // MysteryVaultTable::IsCheckClassType
    char MakeItemID[32];   // the item made; "-" a blank outcome
    uint8_t Lot;
    uint16_t Rate;      // per mille
    uint8_t RateGroup;  // 0: drawn on its own
};
static_assert(sizeof(MysteryVaultServer) == 72, "the vault row is 72 bytes");
ORV_CHECK_ROW(MysteryVaultServer);

// The action that a set's piece count gives.
struct ZONE_PACKED SetEffect {
    ORV_TABLE("SetEffect.orv");
    char SetName[32];
    uint8_t PieceCount;
    uint16_t ActionID;
};
ORV_CHECK_ROW(SetEffect);

class AccUpGradeTable : public ITableBase<AccUpgrade, AccUpGradeTable> {};
class EnchantSocketRateTable : public ITableBase<EnchantSocketRate, EnchantSocketRateTable> {
public:
    // Makes the socket-count provider available (GetEnchantSocketRateData).
    bool DataProcess() override;
};
class MysteryVaultTable : public ITableBase<MysteryVaultServer, MysteryVaultTable> {
public:
    // Checks the groups and the items and builds the outcome index; every
    // box gets the vault's use effect (itemfeature/MysteryVault.cpp).
    bool DataProcess() override;
    static bool IsCheckClassType(uint32_t classType, uint32_t classNumber);
    // The box's outcome rows that make an item, in table order.
    const std::vector<const MysteryVaultServer*>* mvt_Outcomes(uint16_t boxID) const;

private:
    std::map<uint16_t, std::vector<const MysteryVaultServer*>> outcomes_;
};

inline void LoadTable_AccUpGrade(const char* name) { LoadTable<AccUpGradeTable>(name); }
inline void LoadTable_EnchantSocketRate(const char* name) { LoadTable<EnchantSocketRateTable>(name); }
inline void LoadTable_MysteryVaultServer(const char* name) { LoadTable<MysteryVaultTable>(name); }

// The item-action tables' classes and loaders.
#include "itemfeature/ItemActionTables.h"
