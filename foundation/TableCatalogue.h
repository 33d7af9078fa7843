/*
 * Ties row structures to the binary tables they are read from. A row structure names its file with
 * ORV_TABLE, which looks it up through TableCode and keeps the code as kTableCode; ORV_CHECK_ROW
 * after the structure then compares its size with the catalogue through RowFitsTable. At load,
 * ITableBase::Load compares the same kTableCode with the code in the file's header. A new row size
 * in a CodeAndLength table therefore means changing the structure, the catalogue entry and the
 * data file together.
 */
#pragma once
// Every binary table the server reads, with the table code and row size its
// reader expects. A reader carrying other values stops the server at start,
// so the row layouts check themselves against this list (ORV_CHECK_ROW).
#include <cstddef>
#include <cstdint>
#include <string_view>

// Decides how much of an entry counts. RowFitsTable compares sizes only for CodeAndLength and
// accepts any size for the other two, whose entries carry 0 as rowBytes. Moving an entry to
// CodeAndLength needs its real row size filled in too, or its row structure no longer compiles.
enum class TableCheck : uint8_t {
    CodeAndLength,  // dr_LoadAndCheck or a BinaryDataBox
    // The size is left to run time: ITableBase::Load refuses records shorter than the row and its
    // prefix, and accepts longer ones.
    CodeOnly,       // the ITableBase loaders: any row size
    None,           // read for its digest or rows only
};

// Filled by position in the list below. code and rowBytes have the same type, so swapping them
// still compiles: 1193, 108 for MobInfo.orv means code 1193 and 108 bytes a row.
struct TableInfo {
    // The lookup key, matched whole and with case: a client view table needs its folder, as in
    // View/MobViewInfo.orv, and BRAccUpGrade.orv has a capital G where BRAccUpgradeInfo.orv has a
    // small one.
    const char* file;     // below the data root ("View/..." for the client view tables)
    // Not unique: ActiveSkillGroup.orv and BadNameFilter.orv both have code 18 and 36-byte rows,
    // so a matching code and size do not prove that the right file was opened.
    uint32_t code;        // 0 where nothing is checked
    // Equals sizeof of the packed row structure. Record lengths from the reader include the
    // prefix, which is why ITableBase::Load asks for sizeof(Row) + 2: a 12-byte row makes a
    // 14-byte record.
    uint32_t rowBytes;    // without the 2-byte length prefix; 0 = not checked
    TableCheck check;
    uint8_t subsystem;    // whose library reads the rows
};

// One array for the whole program, readable at compile time. The list is not sorted throughout
// (AccUpGrade.orv stands after WeaponTitleData.orv), so a binary search would miss entries. A name
// must appear once, since the first match wins and a second entry would be ignored. Two files may
// share code and row size, as DiceDividind.orv and GBDiceDividind.orv do with 2686 and 31;
// ORV_CHECK_ROW_FOR lets one row structure serve such a pair.
inline constexpr TableInfo kTableCatalogue[] = {
    {"AbState.orv", 4042, 289, TableCheck::CodeAndLength, 6},
    {"AbStateSaveTypeInfo.orv", 22, 7, TableCheck::CodeAndLength, 6},
    {"AccUpGradeInfo.orv", 3999, 112, TableCheck::CodeAndLength, 9},
    {"ActionViewInfo.orv", 587, 114, TableCheck::CodeAndLength, 4},
    {"ActiveSkill.orv", 86355, 671, TableCheck::CodeAndLength, 5},
    {"ActiveSkillGroup.orv", 18, 36, TableCheck::CodeAndLength, 5},
    {"ActiveSkillInfoServer.orv", 1040, 78, TableCheck::CodeAndLength, 5},
    {"AdminLvSet.orv", 5, 20, TableCheck::CodeAndLength, 14},
    {"AnnounceData.orv", 571, 264, TableCheck::CodeAndLength, 2},
    {"AreaSkill.orv", 152, 70, TableCheck::CodeAndLength, 5},
    {"BadNameFilter.orv", 18, 36, TableCheck::CodeAndLength, 1},
    {"BelongTypeInfo.orv", 70, 10, TableCheck::CodeAndLength, 1},
    {"BMP.orv", 44, 64, TableCheck::CodeAndLength, 3},
    {"BRAccUpGrade.orv", 81, 14, TableCheck::CodeAndLength, 9},
    {"BRAccUpgradeInfo.orv", 6860, 80, TableCheck::CodeAndLength, 9},
    {"CharacterTitleData.orv", 2456, 172, TableCheck::CodeAndLength, 4},
    {"CharacterTitleStateServer.orv", 100, 38, TableCheck::CodeAndLength, 4},
    {"ChargedDeletableBuff.orv", 0, 0, TableCheck::None, 9},
    {"ChargedEffect.orv", 141, 43, TableCheck::CodeAndLength, 9},
    {"ChatColor.orv", 22, 4, TableCheck::CodeAndLength, 9},
    {"ClassName.orv", 0, 0, TableCheck::None, 1},
    {"CollectCard.orv", 126, 42, TableCheck::CodeAndLength, 13},
    {"CollectCardDropRate.orv", 7, 4, TableCheck::CodeAndLength, 13},
    {"CollectCardMobGroup.orv", 18, 36, TableCheck::CodeAndLength, 13},
    {"CollectCardReward.orv", 273, 74, TableCheck::CodeAndLength, 13},
    {"CollectCardStarRate.orv", 16, 7, TableCheck::CodeAndLength, 13},
    {"CollectCardTitle.orv", 44, 36, TableCheck::CodeAndLength, 13},
    {"DiceDividind.orv", 2686, 31, TableCheck::CodeAndLength, 13},
    {"DiceGame.orv", 2097, 44, TableCheck::CodeAndLength, 13},
    {"DiceRate.orv", 10, 4, TableCheck::CodeAndLength, 13},
    {"FieldLvCondition.orv", 32, 38, TableCheck::CodeAndLength, 3},
    {"FriendPointReward.orv", 27, 40, TableCheck::CodeAndLength, 10},
    {"Gather.orv", 959, 174, TableCheck::CodeAndLength, 9},
    {"GBBanTime.orv", 35, 12, TableCheck::CodeAndLength, 13},
    {"GBDiceDividind.orv", 2686, 31, TableCheck::CodeAndLength, 13},
    {"GBDiceGame.orv", 37, 8, TableCheck::CodeAndLength, 13},
    {"GBDiceRate.orv", 10, 4, TableCheck::CodeAndLength, 13},
    {"GBEventCode.orv", 35, 12, TableCheck::CodeAndLength, 13},
    {"GBExchangeMaxCoin.orv", 10, 5, TableCheck::CodeAndLength, 13},
    {"GBHouse.orv", 40, 11, TableCheck::CodeAndLength, 13},
    {"GBJoinGameMember.orv", 12, 6, TableCheck::CodeAndLength, 13},
    {"GBReward.orv", 103, 40, TableCheck::CodeAndLength, 13},
    {"GBSMAll.orv", 26, 5, TableCheck::CodeAndLength, 13},
    {"GBSMBetCoin.orv", 7, 6, TableCheck::CodeAndLength, 13},
    {"GBSMCardRate.orv", 7, 6, TableCheck::CodeAndLength, 13},
    {"GBSMCenter.orv", 7, 3, TableCheck::CodeAndLength, 13},
    {"GBSMGroup.orv", 18, 5, TableCheck::CodeAndLength, 13},
    {"GBSMJPRate.orv", 27, 12, TableCheck::CodeAndLength, 13},
    {"GBSMLine.orv", 16, 4, TableCheck::CodeAndLength, 13},
    {"GBSMNPC.orv", 18, 36, TableCheck::CodeAndLength, 13},
    {"GBTaxRate.orv", 56, 12, TableCheck::CodeAndLength, 13},
    {"GradeItemOption.orv", 616, 62, TableCheck::CodeAndLength, 1},
    {"GroupAbState.orv", 51, 65, TableCheck::CodeAndLength, 1},
    {"ItemDismantle.orv", 9530, 102, TableCheck::CodeAndLength, 9},
    {"ItemDropLog.orv", 11, 4, TableCheck::CodeAndLength, 1},
    {"ItemInfo.orv", 19303, 378, TableCheck::CodeAndLength, 1},
    {"ItemInfoServer.orv", 4770, 222, TableCheck::CodeAndLength, 1},
    {"ItemInvenDel.orv", 18, 36, TableCheck::CodeAndLength, 1},
    {"ItemMerchantInfo.orv", 5, 5, TableCheck::CodeAndLength, 7},
    {"ItemMix.orv", 44, 64, TableCheck::CodeAndLength, 9},
    {"ItemMoney.orv", 55, 66, TableCheck::CodeAndLength, 1},
    {"ItemOptions.orv", 1582, 25, TableCheck::CodeAndLength, 9},
    {"ItemServerEquipTypeInfo.orv", 1001, 29, TableCheck::CodeAndLength, 8},
    {"ItemShop.orv", 61, 40, TableCheck::CodeAndLength, 9},
    {"ItemSort.orv", 1, 32, TableCheck::CodeAndLength, 1},
    {"ItemUpgrade.orv", 81, 14, TableCheck::CodeAndLength, 9},
    {"ItemUseEffect.orv", 571, 86, TableCheck::CodeAndLength, 9},
    {"JobEquipInfo.orv", 1184, 228, TableCheck::CodeAndLength, 4},
    {"KingdomQuestRew.orv", 12969, 128, TableCheck::CodeAndLength, 11},
    {"KQItem.orv", 34, 38, TableCheck::CodeAndLength, 1},
    {"LCGroupRate.orv", 22, 9, TableCheck::CodeAndLength, 9},
    {"LCReward.orv", 51, 34, TableCheck::CodeAndLength, 9},
    {"MapBuff.orv", 103, 48, TableCheck::CodeAndLength, 3},
    {"MapInfo.orv", 504, 76, TableCheck::CodeAndLength, 1},
    {"MapLinkPoint.orv", 43, 14, TableCheck::CodeAndLength, 1},
    {"MapWayPoint.orv", 37, 11, TableCheck::CodeAndLength, 1},
    {"MarketSearchInfo.orv", 18, 8, TableCheck::CodeAndLength, 1},
    {"MiniHouse.orv", 488, 111, TableCheck::CodeAndLength, 13},
    {"MiniHouseEndure.orv", 251, 10, TableCheck::CodeAndLength, 13},
    {"MiniHouseFurniture.orv", 1017, 148, TableCheck::CodeAndLength, 13},
    {"MiniHouseFurnitureObjEffect.orv", 4627, 210, TableCheck::CodeAndLength, 13},
    {"MiniHouseObjAni.orv", 625, 39, TableCheck::CodeAndLength, 13},
    {"MinimonAutoUseItem.orv", 44, 36, TableCheck::CodeAndLength, 7},
    {"MinimonInfo.orv", 51, 40, TableCheck::CodeAndLength, 7},
    {"MobAbStateDropSetting.orv", 88, 71, TableCheck::CodeAndLength, 7},
    {"MobAutoAction.orv", 352, 81, TableCheck::CodeAndLength, 7},
    {"MobConditionServer.orv", 96, 45, TableCheck::CodeAndLength, 7},
    {"MobInfo.orv", 1193, 108, TableCheck::CodeAndLength, 1},
    {"MobInfoServer.orv", 7409, 167, TableCheck::CodeAndLength, 1},
    {"MobKillAble.orv", 22, 7, TableCheck::CodeAndLength, 1},
    {"MobKillAnnounce.orv", 37, 8, TableCheck::CodeAndLength, 1},
    {"MobKillLog.orv", 11, 4, TableCheck::CodeAndLength, 1},
    {"MobLifeTime.orv", 7, 34, TableCheck::CodeAndLength, 1},
    {"MobRegenAni.orv", 102, 67, TableCheck::CodeAndLength, 1},
    {"MobResist.orv", 286, 52, TableCheck::CodeAndLength, 1},
    {"MobSpecies.orv", 591, 134, TableCheck::CodeAndLength, 1},
    {"MobWeapon.orv", 2556, 152, TableCheck::CodeAndLength, 1},
    {"MoverAbility.orv", 904, 97, TableCheck::CodeAndLength, 7},
    {"MoverHG.orv", 149, 74, TableCheck::CodeAndLength, 7},
    {"MoverItem.orv", 44, 64, TableCheck::CodeAndLength, 7},
    {"MoverMain.orv", 186, 51, TableCheck::CodeAndLength, 7},
    {"MoverUpgradeEffect.orv", 541, 75, TableCheck::CodeAndLength, 7},
    {"MoverUseSkill.orv", 44, 64, TableCheck::CodeAndLength, 7},
    {"MultiHitType.orv", 172, 42, TableCheck::CodeAndLength, 5},
    {"NpcSchedule.orv", 131, 42, TableCheck::CodeAndLength, 7},
    {"PartyBonusByLvDiff.orv", 7, 4, TableCheck::CodeAndLength, 5},
    {"PartyBonusByMember.orv", 7, 3, TableCheck::CodeAndLength, 5},
    {"PartyBonusLimit.orv", 10, 5, TableCheck::CodeAndLength, 5},
    {"PassiveSkill.orv", 8436, 254, TableCheck::CodeAndLength, 5},
    {"Produce.orv", 6309, 438, TableCheck::CodeAndLength, 9},
    {"PSkillSetAbstate.orv", 169, 71, TableCheck::CodeAndLength, 5},
    {"PupCase.orv", 25, 9, TableCheck::CodeAndLength, 7},
    {"PupCaseDesc.orv", 615, 112, TableCheck::CodeAndLength, 7},
    {"PupFactorCondition.orv", 94, 17, TableCheck::CodeAndLength, 7},
    {"PupMain.orv", 145, 70, TableCheck::CodeAndLength, 7},
    {"PupMind.orv", 12, 6, TableCheck::CodeAndLength, 7},
    {"PupPriority.orv", 5, 5, TableCheck::CodeAndLength, 7},
    {"PupServer.orv", 35, 36, TableCheck::CodeAndLength, 7},
    {"QuestSpecies.orv", 886, 167, TableCheck::CodeAndLength, 1},
    {"RandomOption.orv", 93, 49, TableCheck::CodeAndLength, 9},
    {"RandomOptionCount.orv", 18, 37, TableCheck::CodeAndLength, 9},
    {"RareMoverEachRate.orv", 7, 34, TableCheck::CodeAndLength, 7},
    {"RareMoverRate.orv", 1, 2, TableCheck::CodeAndLength, 7},
    {"RareMoverSubRate.orv", 1, 2, TableCheck::CodeAndLength, 7},
    {"ReactionType.orv", 61, 40, TableCheck::CodeAndLength, 7},
    {"Riding.orv", 5585, 346, TableCheck::CodeAndLength, 9},
    {"OrvelReward.orv", 2415, 66, TableCheck::CodeAndLength, 9},
    {"SingleData.orv", 7, 34, TableCheck::CodeAndLength, 1},
    {"SpamerPenalty.orv", 18, 5, TableCheck::CodeAndLength, 4},
    {"SpamerPenaltyRule.orv", 5, 3, TableCheck::CodeAndLength, 4},
    {"StateField.orv", 57, 48, TableCheck::CodeAndLength, 3},
    {"StateItem.orv", 77, 70, TableCheck::CodeAndLength, 9},
    {"StateMob.orv", 154, 100, TableCheck::CodeAndLength, 7},
    {"SubAbState.orv", 1068, 79, TableCheck::CodeAndLength, 6},
    {"TermExtendMatch.orv", 44, 64, TableCheck::CodeAndLength, 1},
    {"ToggleSkill.orv", 29, 38, TableCheck::CodeAndLength, 5},
    {"TownPortal.orv", 213, 43, TableCheck::CodeAndLength, 3},
    {"UpGradeInfo.orv", 2603, 62, TableCheck::CodeAndLength, 9},
    {"UseClassTypeInfo.orv", 1162, 31, TableCheck::CodeAndLength, 8},
    {"View/AbStateView.orv", 0, 0, TableCheck::None, 1},
    {"View/ActiveSkillView.orv", 0, 0, TableCheck::None, 1},
    {"View/CharacterTitleStateView.orv", 0, 0, TableCheck::None, 1},
    {"View/CollectCardView.orv", 0, 0, TableCheck::None, 1},
    {"View/EffectViewInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/GTIView.orv", 0, 0, TableCheck::None, 1},
    {"View/ItemShopView.orv", 0, 0, TableCheck::None, 1},
    {"View/ItemViewEquipTypeInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/ItemViewInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/MapViewInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/MobViewInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/NPCViewInfo.orv", 0, 0, TableCheck::None, 1},
    {"View/PassiveSkillView.orv", 0, 0, TableCheck::None, 1},
    {"View/ProduceView.orv", 0, 0, TableCheck::None, 1},
    {"WeaponAttrib.orv", 308, 13, TableCheck::CodeAndLength, 1},
    {"WeaponTitleData.orv", 1728, 64, TableCheck::CodeAndLength, 9},
    {"AccUpGrade.orv", 81, 0, TableCheck::CodeOnly, 9},
    {"ActionEffectAbState.orv", 21, 38, TableCheck::CodeAndLength, 9},
    {"ActionEffectItem.orv", 14, 5, TableCheck::CodeAndLength, 9},
    {"ActionRangeFactor.orv", 45, 12, TableCheck::CodeAndLength, 9},
    {"BelongDice.orv", 1, 0, TableCheck::CodeOnly, 8},
    {"DamageLvGapEVP.orv", 7, 0, TableCheck::CodeOnly, 5},
    {"DamageLvGapPVE.orv", 7, 0, TableCheck::CodeOnly, 5},
    {"DamageLvGapPVP.orv", 56776, 0, TableCheck::CodeOnly, 5},
    {"EnchantSocketRate.orv", 34, 0, TableCheck::CodeOnly, 9},
    {"GTIBreedSubject.orv", 44, 0, TableCheck::CodeOnly, 10},
    {"GTIGetRate.orv", 70, 0, TableCheck::CodeOnly, 10},
    {"GTIGetRateGap.orv", 7, 0, TableCheck::CodeOnly, 10},
    {"GTIServer.orv", 383, 0, TableCheck::CodeOnly, 10},
    {"GTWinScore.orv", 1, 0, TableCheck::CodeOnly, 10},
    {"GuildTournamentLvGap.orv", 23, 0, TableCheck::CodeOnly, 10},
    {"GuildTournamentMasterBuff.orv", 44, 0, TableCheck::CodeOnly, 10},
    {"GuildTournamentOccupy.orv", 18, 0, TableCheck::CodeOnly, 10},
    {"GuildTournamentScore.orv", 879, 0, TableCheck::CodeOnly, 10},
    {"GuildTournamentSkill.orv", 251, 0, TableCheck::CodeOnly, 10},
    {"ItemAction.orv", 64, 12, TableCheck::CodeAndLength, 9},
    {"ItemActionCondition.orv", 279, 30, TableCheck::CodeAndLength, 9},
    {"ItemActionEffect.orv", 154, 22, TableCheck::CodeAndLength, 9},
    {"MysteryVaultServer.orv", 150, 0, TableCheck::CodeOnly, 9},
    {"SetEffect.orv", 16, 35, TableCheck::CodeAndLength, 9},
};

// Counted from the array itself, so adding or removing an entry needs no second edit here.
inline constexpr size_t kTableCatalogueSize = sizeof kTableCatalogue / sizeof kTableCatalogue[0];

// The position of a file in the catalogue, or -1.
constexpr int FindTableIndex(std::string_view file) {
    // Linear search. Comparing through string_view checks length and bytes, so a shared beginning
    // is not enough: a search for AccUpGrade.orv passes AccUpGradeInfo.orv near the top and ends
    // at its own entry further down.
    for (size_t i = 0; i < kTableCatalogueSize; ++i)
        if (file == kTableCatalogue[i].file) return int(i);
    // 0 could not mean "missing", as it is the position of AbState.orv. Callers must test for -1
    // before indexing.
    return -1;
}

// The catalogue entry of a file; null when it is not in the catalogue.
inline const TableInfo* FindTableInfo(std::string_view file) {
    int i = FindTableIndex(file);
    // Points into the catalogue itself, so the entry stays valid for the whole run and must not be
    // freed. This lookup also takes names known only at run time, where a missing one is an answer
    // and not a compile error.
    return i < 0 ? nullptr : &kTableCatalogue[i];
}

// A name that is not in the catalogue does not compile.
consteval uint32_t TableCode(std::string_view file) {
    int i = FindTableIndex(file);
    // A consteval call must be a constant expression, and one that reaches a throw is not, so a
    // misspelt name stops the compiler and nothing is thrown at run time. For a listed name this
    // branch is not taken.
    if (i < 0) throw "not a catalogue table";
    return kTableCatalogue[i].code;
}

// True when a row structure of this size may be the rows of the file.
consteval bool RowFitsTable(std::string_view file, size_t size) {
    int i = FindTableIndex(file);
    if (i < 0) throw "not a catalogue table";
    // The check kind is tested first, so the 0 in rowBytes of the other kinds is not compared. For
    // MobInfo.orv only 108 passes: a structure padded to 112 bytes gives false and fails its
    // static_assert. For AccUpGrade.orv, which is CodeOnly, every size passes. Only the total is
    // seen: two swapped fields give the same sum, so field order needs checking by hand.
    return kTableCatalogue[i].check != TableCheck::CodeAndLength || kTableCatalogue[i].rowBytes == size;
}

// Inside a row structure: the file the rows come from and its table code.
#define ORV_TABLE(fileName)                                        \
    static constexpr const char* kFile = fileName;                 \
    static constexpr uint32_t kTableCode = TableCode(fileName)

// After a row structure: its size must be the catalogue's row size, and it must
// be packed, since rows are read in place from the file's bytes.
#define ORV_CHECK_ROW(T)                                                                    \
    static_assert(alignof(T) == 1, #T " must be packed");                                    \
    static_assert(RowFitsTable(T::kFile, sizeof(T)), #T " does not match its table's row size")

// A second file read with the same row structure.
#define ORV_CHECK_ROW_FOR(T, fileName)                                                      \
    static_assert(TableCode(fileName) == T::kTableCode && RowFitsTable(fileName, sizeof(T)), \
                  #T " does not match " fileName)

// Removes the padding between the fields of a row structure and lowers its alignment to 1, which
// ORV_CHECK_ROW and ITableBase both require. A uint8_t followed by a uint32_t then takes 5 bytes
// instead of 8, with the uint32_t at offset 1. Read such fields through the structure, where the
// compiler allows for the odd address; a plain uint32_t pointer to one may be misaligned. A nested
// structure keeps its own padding unless it is packed too.
#define ZONE_PACKED __attribute__((packed))
