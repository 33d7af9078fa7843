/*
 * Loads the generated binary tables through the readers that use them: first by catalogue entry
 * with the check that entry asks for, then through table templates and data boxes. The fixture
 * builds a new world for each test, so a test may overwrite or delete a table without touching the
 * others. The failure tests do just that and look for the expected message in the Assert log. A
 * global list of client files is cleared before each test and asked for completeness after the
 * catalogue is loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "abstate/AbStateTableRows.h"
#include "combat/CombatTableRows.h"
#include "foundation/AssertClass.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/ClientDataFileList.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"
#include "foundation/OrvelScript.h"
#include "foundation/TableCatalogue.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "social/SocialTableRows.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/WorldGen.h"

namespace {

// Joins the logs of the current folder, which SetUp has made the server's folder. Nothing is
// removed, so a later call in the same test still returns the earlier messages.
std::string GeneratedTablesAssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// A generated world, with the server's folder as the current folder.
class GeneratedWorld : public testing::Test {
protected:
    // The world must exist before its server folder can be entered, and a failed generation ends
    // SetUp, so the test body does not run.
    void SetUp() override {
        options_.out = dir_.path() / "world";
        ASSERT_TRUE(worldgen::GenerateWorld(options_));
        std::filesystem::current_path(worldgen::ServerFolder(options_));
        // The list is global and would still hold the files an earlier test loaded, which could
        // make a missing table look present.
        g_ClientDataFileList.cdfl_Clear();
    }

    // Loads a catalogue table with the check its reader makes.
    static bool LoadChecked(const TableInfo& t) {
        std::string path = std::string("../9Data/Orvel/") + t.file;
        CDataReader r;
        // Each entry is held only to what its reader checks: code and row length together, the
        // code alone, or just that the file loads. A wrong row length therefore fails only the
        // first kind.
        switch (t.check) {
        case TableCheck::CodeAndLength: return r.dr_LoadAndCheck(path.c_str(), t.code, t.rowBytes);
        case TableCheck::CodeOnly: return r.dr_Load(path.c_str()) && r.dr_GetTableCode() == t.code;
        case TableCheck::None: return r.dr_Load(path.c_str());
        }
        // Reached only by a check value outside the three cases, which then counts as a failure.
        return false;
    }

    // The row type names its own file, so a table needs no path here and the failure message shows
    // which file it was.
    template <class Table>
    static void LoadTemplate() {
        EXPECT_TRUE(LoadTableOrReport<Table>(Table::RowType::kFile)) << Table::RowType::kFile;
    }
    // The fold over the comma operator loads the tables from left to right, in the order the
    // caller lists them.
    template <class... Tables>
    static void LoadTemplates() {
        (LoadTemplate<Tables>(), ...);
    }

    zone_test::ScopedTempDir dir_;
    worldgen::GenOptions options_;
};

} // namespace

TEST_F(GeneratedWorld, EveryCatalogueTableIsWrittenLoadsAndChecks) {
    std::vector<std::string> written;
    // SetUp has already written these tables; writing them again yields the list of files, whose
    // length must equal the catalogue's.
    ASSERT_TRUE(worldgen::WriteBinaryTables(options_, &written));
    EXPECT_EQ(written.size(), kTableCatalogueSize);
    for (const TableInfo& t : kTableCatalogue) EXPECT_TRUE(LoadChecked(t)) << t.file;
    EXPECT_TRUE(g_ClientDataFileList.cdfl_IsComplete()) << g_ClientDataFileList.cdfl_FirstMissing();
    EXPECT_TRUE(g_ClientDataFileList.cdfl_CheckComplete());
    // The loaders' spelling is the file name; the registry compared without case.
    EXPECT_TRUE(std::filesystem::exists("../9Data/Orvel/AbState.orv"));
    // Needs a file system that tells upper from lower case; on one that does not, this name would
    // find AbState.orv and the check would fail.
    EXPECT_FALSE(std::filesystem::exists("../9Data/Orvel/Abstate.orv"));
    EXPECT_TRUE(std::filesystem::exists("../9Data/Orvel/UpGradeInfo.orv"));
}

TEST_F(GeneratedWorld, TableTemplatesAndBoxesLoadTheirTables) {
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(), nullptr);  // the vault's rows name items
    LoadTemplates<LevelGap_Monster_to_Player, LevelGap_Player_to_Monster, LevelGap_Player_to_Player, BelongDiceTable,
                  AccUpGradeTable, ActionEffectAbStateTable, ActionEffectItemTable, ActionRangeFactors,
                  EnchantSocketRateTable, ItemActionConditions, ItemActionEffects, ItemActions, MysteryVaultTable,
                  SetEffectTable, GTIBreedSubjectTable, GTIGetRateTable, GTIGetRateGapTable, GTIServerTable,
                  GTWinScoreTable, GuildTournamentLvGapTable, GuildTournamentMasterBuffTable,
                  GuildTournamentOccupyTable, GuildTournamentScoreTable, GuildTournamentSkillTable>();
    EXPECT_EQ(LevelGap_Player_to_Player::GetTable()->Find(1)->rate[10], 1000);
    BinaryDataBox<AbnormalStateInfo> abstates;
    EXPECT_TRUE(abstates.bdb_TryReadData("../9Data/Orvel/AbState.orv"));
    BinaryDataBox<ItemServerEquipTypeInfo> equip;
    EXPECT_TRUE(equip.bdb_TryReadData("../9Data/Orvel/ItemServerEquipTypeInfo.orv"));
    EXPECT_EQ(GeneratedTablesAssertLog(), "");
}

TEST_F(GeneratedWorld, MessageDocumentsLoadFromTheSharedAndTheWorldFolder) {
    OrvelScript etc, menu;
    ASSERT_TRUE(etc.ss_TryLoad(options_.worldName.c_str(), "ETC"));
    EXPECT_FALSE(etc.ss_GetScrString("DeamonDead").empty());
    ASSERT_TRUE(menu.ss_TryLoad(options_.worldName.c_str(), "MenuString"));
    EXPECT_EQ(menu.ss_GetScrString("MenuClose"), "Close");
}

// Each case replaces the map table with one the reader must refuse. The first has code 505 (hex
// 1F9) where 504 (1F8) is wanted. The second has the right code but rows three bytes too long, so
// its log line shows 504 on both sides and only the size can be the cause.
TEST_F(GeneratedWorld, ATableWithAnotherCodeOrRowSizeFails) {
    const struct {
        uint32_t code;
        uint32_t rowBytes;
        const char* codeLine;
    } cases[] = {
        {505, sizeof(MapInfo), "Code:1F8:504\tORV:1F9:505[0]"},
        {504, sizeof(MapInfo) + 3, "Code:1F8:504\tORV:1F8:504[0]"},
    };
    for (const auto& c : cases) {
        // No rows are added, so the refusal comes from the table's code or row size and not from
        // its contents.
        ASSERT_TRUE(BinaryTableWriter(c.code, c.rowBytes).btw_Write("../9Data/Orvel/MapInfo.orv"));
        BinaryDataBox<MapInfo> box;
        EXPECT_FALSE(box.bdb_TryReadData("../9Data/Orvel/MapInfo.orv"));
        std::string log = GeneratedTablesAssertLog();
        EXPECT_NE(log.find("BinaryDataBox<T>::bdb_ReadData : readfail[../9Data/Orvel/MapInfo.orv]"), std::string::npos);
        // The log is not cleared between the cases, so this line, which differs for each, is what
        // tells them apart.
        EXPECT_NE(log.find(c.codeLine), std::string::npos) << log;
    }
}

TEST_F(GeneratedWorld, AMissingClientTableStopsStart) {
    std::filesystem::remove("../9Data/Orvel/View/ItemViewInfo.orv");
    // The results are ignored because the removed table is bound to fail; the loads are made for
    // their effect on the file list.
    for (const TableInfo& t : kTableCatalogue) LoadChecked(t);
    EXPECT_FALSE(g_ClientDataFileList.cdfl_CheckComplete());
    EXPECT_NE(GeneratedTablesAssertLog().find("Fail to read ORV Data File. [ItemViewInfo.orv]"), std::string::npos);
}
