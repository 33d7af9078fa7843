/*
 * Produces the generator's binary tables by passing one TableOut through the catalogue's table
 * writers, then through a loop over the catalogue entries that have no header check. Write, Empty
 * and that loop build a BinaryTableWriter and hand it to TableOut::Put, which writes the file,
 * records its name and keeps the shared success flag. A file that cannot be written does not stop
 * the run; the flag turns false and is returned once both passes are over. WriteDataTables goes on
 * to the text tables only when the binary ones succeeded.
 */
#include <cstring>
#include <string>

#include "foundation/BinaryTableWriter.h"
#include "foundation/TableCatalogue.h"
#include "tools/worldgen/AdminLevelTables.h"
#include "tools/worldgen/CardRows.h"
#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/ChestRows.h"
#include "tools/worldgen/ItemUpgradeRows.h"
#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/MixRows.h"
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/ChargedRows.h"
#include "tools/worldgen/ItemActionRows.h"
#include "tools/worldgen/MallRows.h"
#include "tools/worldgen/BoothRows.h"
#include "tools/worldgen/GatherRows.h"
#include "tools/worldgen/BossMonsters.h"
#include "tools/worldgen/ChatFloodTables.h"
#include "tools/worldgen/TitleTables.h"
#include "tools/worldgen/ActionViewRows.h"
#include "tools/worldgen/JobEquipTables.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/ServiceItemRows.h"
#include "tools/worldgen/SlotRows.h"
#include "tools/worldgen/KQSceneWorld.h"
#include "tools/worldgen/KingdomQuestWorld.h"
#include "tools/worldgen/WorldGen.h"

#include "abstate/AbStateTableRows.h"
#include "combat/CombatTableRows.h"
#include "command/CommandTableRows.h"
#include "foundation/DataBoxRows.h"
#include "house/HouseTableRows.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "mob/MobTableRows.h"
#include "player/PlayerTableRows.h"
#include "script/ScriptTableRows.h"
#include "server/LoadingStageRows.h"
#include "server/ServerTableRows.h"
#include "social/SocialTableRows.h"
#include "world/WorldTableRows.h"

#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/MiniHouseEffectRows.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/CombatTables.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/PartyBonusRows.h"
#include "tools/worldgen/GuildTournamentRows.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "tools/worldgen/MonsterAux.h"
#include "tools/worldgen/MinimonRows.h"

// Every binary table of the catalogue, with the loaders' row structures. A table
// without rows here is one whose owner has not asked for rows yet.
namespace worldgen {

namespace {

// Stores the low byte first by shifting, so the file bytes do not depend on the byte order or
// alignment rules of the machine running the generator. The caller must leave two writable bytes
// at the address.
void PutLe16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

// The first row of the dice dividend tables: fifteen dividend rates, then the
// outcome-table byte at 30.
template <class Row>
Row DiceDividendRow() {
    // Zeroing the whole row first matters: the loop fills bytes 0 to 29 only, so the outcome-table
    // byte at 30 and anything after it stay 0.
    Row row{};
    // The rates climb by 50 from 100 to 800. For i = 14 the value is 800, or 0x0320, stored as
    // 0x20 at byte 28 and 0x03 at byte 29.
    for (int i = 0; i < 15; ++i) PutLe16(row.raw + 2 * i, uint16_t(100 + 50 * i));
    return row;
}

// Nothing is returned from here, as failures collect in out.ok. The order of the calls is also the
// order in which the files appear in out.written.
void WriteCatalogueTables(TableOut& out) {
    // Level-gap and multi-hit tables.
    WriteCombatTables(out);
    WriteNPCTables(out);
    // The braces make a vector of one row, so each of the two dividend tables holds a single row;
    // both get the same rates although their row types differ.
    Write<DiceDividind>(out, {DiceDividendRow<DiceDividind>()});
    Write<GBDiceDividind>(out, {DiceDividendRow<GBDiceDividind>()});

    // abstate
    WriteAbStateTables(out);
    // itemfeature
    WriteItemUpgradeTables(out);
    WriteChestTables(out);
    WriteChargedTables(out); WriteChatColours(out); WriteGatherTables(out);
    WriteMixTables(out);
    WriteMallTables(out);
    // Empty still goes through Write and Put, so the file is created and listed, just without
    // rows. Giving such a table rows later means replacing its Empty call, since a second call for
    // the same row type would write to the same path again.
    Empty<Riding>(out);
    WriteItemUseTables(out);
    WriteItemActionTables(out);
    WriteEnchantTables(out);
    // player
    WriteActionViewRows(out);
    WriteTitleTables(out);
    WriteJobEquipTables(out);
    WriteChatFloodTables(out);
    // combat
    WriteSkillTables(out);
    WritePartyBonusTables(out);
    // command
    WriteAdminLevelTables(out);
    // server
    Empty<AnnounceData>(out);
    // foundation
    Empty<BadNameFilterRow>(out); Empty<BelongTypeInfo>(out); Empty<GradeItemOption>(out);
    Empty<GroupAbState>(out); Empty<ItemDropLog>(out); Empty<ItemInfo>(out); Empty<ItemInfoServer>(out);
    Empty<ItemInvenDel>(out); Empty<ItemMoney>(out); Empty<ItemSort>(out); Empty<KQItem>(out);
    Empty<MapInfo>(out); Empty<MobInfo>(out); Empty<MobInfoServer>(out); Empty<MobKillAble>(out);
    Empty<MobKillAnnounce>(out); Empty<MobKillLog>(out); Empty<MobLifeTime>(out); Empty<MobRegenAni>(out);
    Empty<MobResist>(out); Empty<MobSpecies>(out); Empty<MobWeapon>(out); Empty<QuestSpecies>(out);
    Empty<SingleDataRow>(out); Empty<TermExtendMatch>(out); Empty<WeaponAttrib>(out);
    // world
    Empty<BMP>(out); Empty<FieldLvCondition>(out); Empty<MapBuff>(out); Empty<StateField>(out);
    Empty<TownPortal>(out);
    // house
    WriteCardTables(out);
    dice::WriteDiceTables(out); gamble::WriteGambleTables(out); WriteSlotTables(out);
    minihouse::WriteMiniHouseTables(out); minihouse::WriteMiniHouseEffectTables(out);
    // social
    WriteFriendPointRewards(out);
    WriteGuildTournamentTables(out);
    // mob
    Empty<ItemMerchantInfo>(out); Write<MinimonAutoUseItem>(out, MinimonAutoUseRows()); Write<MinimonInfo>(out, MinimonInfoRows());
    Write<MobAbStateDropSetting>(out, BossDeathCheckRows()); Write<MobAutoAction>(out, BossAutoActionRows()); WriteMobConditionTable(out);
    Empty<MoverAbility>(out); Empty<MoverHG>(out); Empty<MoverItem>(out); Empty<MoverMain>(out);
    Empty<MoverUpgradeEffect>(out); Empty<MoverUseSkill>(out);
    Empty<PupCase>(out); Empty<PupCaseDesc>(out); Empty<PupFactorCondition>(out); Empty<PupMain>(out);
    Empty<PupMind>(out); Empty<PupPriority>(out); Empty<PupServer>(out); Empty<RareMoverEachRate>(out);
    Empty<RareMoverRate>(out); Empty<RareMoverSubRate>(out);
    Write<StateMob>(out, BossStateMobRows());
    // item
    Empty<ItemServerEquipTypeInfo>(out); Write<UseClassTypeInfo>(out, item_rules::UseClassRows());
    Empty<BelongDice>(out);
    // script
    std::vector<KingdomQuestRew> kqRewards = kq::RewardRows();
    // The rewards from both sources must be joined before writing, because they share one row type
    // and so one file. Two separate Write calls would target the same path.
    for (const KingdomQuestRew& r : kqscene::RewardRows()) kqRewards.push_back(r);
    Write<KingdomQuestRew>(out, kqRewards);
    // server
    Empty<MapLinkPoint>(out); Empty<MapWayPoint>(out); Write<MarketSearchInfo>(out, MarketSearchRows());
}

// Tables read without a header check: written with a neutral header. The view
// tables are scrambled, as the data tool ships them.
void WriteUncheckedTables(TableOut& out) {
    // Walks the whole catalogue instead of naming row types, so a new entry without a check gets
    // its file with no change here.
    for (const TableInfo& t : kTableCatalogue) {
        // Entries that do have a check are left to WriteCatalogueTables, which knows their row
        // structures.
        if (t.check != TableCheck::None) continue;
        BinaryTableWriter w(t.code, 0);
        // strncmp returns 0 on a match, so only paths whose first five characters are exactly
        // "View/" are scrambled. The test is case-sensitive and expects a forward slash.
        w.btw_SetScrambled(strncmp(t.file, "View/", 5) == 0);
        // Called for every unchecked table with its file name, and before Put, because rows added
        // after the write would not reach the file.
        AddChargedUncheckedRows(t.file, w);
        out.Put(t.file, w);
    }
}

} // namespace

// The file name is relative to the data folder of the options. The result is the state of the
// whole run so far, not of this one file: after one failure, later calls return false even when
// their own write succeeds.
bool TableOut::Put(const char* file, const BinaryTableWriter& writer) {
    std::string path = (DataFolder(options) / file).string();
    if (!writer.btw_Write(path)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        // Only ever cleared here and not set back, so a single failure is still visible at the end
        // of the run.
        ok = false;
    }
    // Recorded after a failed write too, so the list tells which files were attempted, not which
    // ones exist.
    written.push_back(file);
    return ok;
}

// TableOut keeps a reference to the options, which is fine here because it lives no longer than
// this call. The order in the list is catalogue tables first, then unchecked ones.
bool WriteBinaryTables(const GenOptions& o, std::vector<std::string>* written) {
    TableOut out{o, true, {}};
    WriteCatalogueTables(out);
    WriteUncheckedTables(out);
    // A null pointer means the caller does not want the list. Otherwise its old contents are
    // replaced, not extended, and it is filled even when the result is false.
    if (written) *written = out.written;
    return out.ok;
}

// The && stops at the first failure: if any binary table could not be written, the text tables are
// not attempted.
bool WriteDataTables(const GenOptions& o) { return WriteBinaryTables(o, nullptr) && WriteTextTables(o); }

} // namespace worldgen
