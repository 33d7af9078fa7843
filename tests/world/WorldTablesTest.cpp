/*
 * Writes small tables into a temporary data tree, loads them with the world's own loaders and
 * checks lookups, boundary values and failed loads. The binary tables go through WriteTable, while
 * the sub-layer and recall tables are written as text documents. A loader answers null on success
 * and otherwise a name telling where it stopped, and the tree's assert log holds the detail, so
 * failure tests check both. The tree must exist and be filled before the loader runs. The recall
 * test also loads the global item table, which outlives that test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MapTestSupport.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/ItemDataBox.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BmpDataBox.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/RecallPointTable.h"
#include "world/SubLayerInteract.h"
#include "world/TownPortalData.h"
#include "world/WorldTableRows.h"

using map_test::DataTree;

namespace {

template <class Row>
void WriteTable(DataTree& tree, const std::vector<Row>& rows) {
    // The row type supplies both the table layout and the file name, so a caller picks the table
    // by its template argument alone. The ASSERT below ends only this helper on a failed write;
    // the calling test runs on and then fails at its load.
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    ASSERT_TRUE(w.btw_Write((tree.Root() / Row::kFile).string()));
}

FieldLvCondition Level(const char* map, uint8_t key, uint16_t lo, uint16_t hi) {
    // Zeroing the whole row first gives any field not set below a fixed value in the written file.
    FieldLvCondition r{};
    // strncpy fills the rest of the field with zeros but adds no terminator when the name takes up
    // the whole field, so test names must stay shorter than mapName.
    strncpy(r.mapName, map, sizeof r.mapName);
    r.key = key;
    r.minLevel = lo;
    r.maxLevel = hi;
    return r;
}

TownPortal Portal(uint8_t index, uint8_t level, const char* map, uint32_t x, uint32_t y) {
    TownPortal r{};
    r.index = index;
    r.minLevel = level;
    strncpy(r.mapName, map, sizeof r.mapName);
    r.x = x;
    r.y = y;
    return r;
}

// A sub-layer document: six rows per table; row i sees/attacks the layers in its mask.
std::string SubLayerDoc(const uint8_t see[6], const uint8_t attack[6], int badCheckRow = -1, int rows = 6) {
    std::string s;
    for (const char* table : {"SendMyBrief", "CanAttack"}) {
        const uint8_t* masks = std::strcmp(table, "SendMyBrief") == 0 ? see : attack;
        s += std::string("#table\t") + table + "\n";
        s += "#columntype\tbyte\tindex\tbyte\tbyte\tbyte\tbyte\tbyte\tbyte\tbyte\n";
        s += "#columnname\tNo\tName\tL0\tL1\tL2\tL3\tL4\tL5\tCheck\n";
        for (int i = 0; i < rows; ++i) {
            s += "#record\t" + std::to_string(i) + "\tLayer" + std::to_string(i);
            // Bit j of the row's mask becomes column Lj: a mask of 0x03 writes 1 1 0 0 0 0, so
            // that layer reaches layers 0 and 1 only.
            for (int j = 0; j < 6; ++j) s += std::string("\t") + ((masks[i] >> j & 1) ? "1" : "0");
            // The Check column repeats the row number. With badCheckRow 3, row 3 carries a 4
            // instead; the default -1 matches no row and leaves the document consistent.
            s += "\t" + std::to_string(i == badCheckRow ? i + 1 : i) + "\n";
        }
    }
    return s + "#end\n";
}

} // namespace

TEST(FieldLevelCondition, KeyZeroTakesTheFirstRowOfTheMap) {
    DataTree tree;
    WriteTable<FieldLvCondition>(tree, {Level("Dun", 1, 10, 20), Level("Dun", 2, 30, 40), Level("Town", 0, 1, 150)});
    FieldLvConditionDataBox box;
    ASSERT_EQ(box.flcdb_TryLoad(), nullptr) << tree.AssertLog();
    EXPECT_EQ(box.flcdb_Count(), 3u);
    // Two rows share the name Dun, and key 0 belongs to neither; it answers the first one, whose
    // minimum level is 10.
    const FieldLvCondition* any = box.flcdb_Find("Dun", 0);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->minLevel, 10);
    const FieldLvCondition* two = box.flcdb_Find("Dun", 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->minLevel, 30);
    EXPECT_EQ(box.flcdb_Find("Dun", 3), nullptr);
    // A name that is only the beginning of a stored one must not match, even with key 0.
    EXPECT_EQ(box.flcdb_Find("Du", 0), nullptr);
    EXPECT_EQ(box.flcdb_Find(nullptr, 0), nullptr);
}

TEST(FieldLevelCondition, AWrongTableStopsTheLoad) {
    DataTree tree;
    BinaryTableWriter w(32, 40);  // right code, wrong row size
    ASSERT_TRUE(w.btw_Write((tree.Root() / "FieldLvCondition.orv").string()));
    FieldLvConditionDataBox box;
    EXPECT_STREQ(box.flcdb_TryLoad(), "BinaryDataBox<T>::bdb_ReadData");
    EXPECT_NE(tree.AssertLog().find("BinaryDataBox<T>::bdb_ReadData : readfail"), std::string::npos)
        << tree.AssertLog();
    EXPECT_EQ(box.flcdb_Find("Dun", 0), nullptr);
}

TEST(TownPortals, LookupAndDuplicateIndexes) {
    {
        DataTree tree;
        WriteTable<TownPortal>(tree, {Portal(1, 0, "Rou", 100, 200), Portal(5, 30, "RouN", 300, 400)});
        TownPortalData portals;
        ASSERT_EQ(portals.tpd_TryLoad(), nullptr);
        ASSERT_NE(portals[5], nullptr);
        EXPECT_EQ(portals[5]->minLevel, 30);
        EXPECT_EQ(portals[5]->x, 300u);
        // Rows are reached by their index field, not by their position: two rows are loaded, yet 5
        // finds one and the unused index 2 gives null.
        EXPECT_EQ(portals[2], nullptr);
    }
    {
        DataTree tree;
        // The two rows with index 5 are kept apart by index 2, so the check must catch duplicates
        // that are not neighbours.
        WriteTable<TownPortal>(tree, {Portal(5, 0, "Rou", 1, 1), Portal(2, 0, "Rou", 1, 1), Portal(5, 0, "Eld", 2, 2)});
        TownPortalData portals;
        EXPECT_STREQ(portals.tpd_TryLoad(), "TownPortalData::tpd_Load");
        EXPECT_NE(tree.AssertLog().find("TownPortalData::tpd_Load : duplicate index[5/5]"), std::string::npos);
    }
}

TEST(SubLayerRules, TablesFillAndOutOfRangeLayersSeeNothing) {
    DataTree tree;
    // 0x3F lets layer 0 see all six layers, while 0x20 lets layer 5 see only itself. Sight is
    // therefore one-way: 0 sees 5, but 5 does not see 0.
    const uint8_t see[6] = {0x3F, 0x03, 0x01, 0, 0, 0x20}, attack[6] = {0x01, 0x02, 0, 0, 0, 0};
    tree.Write("World/SampleWorld/SubLayerInteractLoader.txt", SubLayerDoc(see, attack));
    SubLayer::SubLayerInteractLoader rules;
    ASSERT_EQ(rules.slil_TryLoad("SampleWorld"), nullptr) << tree.AssertLog();
    EXPECT_TRUE(rules.slil_CanSee(0, 5));
    EXPECT_TRUE(rules.slil_CanSee(1, 1));
    EXPECT_FALSE(rules.slil_CanSee(1, 2));
    EXPECT_TRUE(rules.slil_CanSee(5, 5));
    EXPECT_FALSE(rules.slil_CanSee(5, 0));
    EXPECT_TRUE(rules.slil_CanAttack(1, 1));
    // Layer 1 sees layer 0 through mask 0x03 but cannot attack it, since its attack mask 0x02 has
    // only bit 1. This fails if the two tables are mixed up.
    EXPECT_FALSE(rules.slil_CanAttack(1, 0));
    // 6 is the first number past the last layer, and 0xFFFFFFFF is what -1 becomes as an unsigned
    // value.
    for (uint32_t bad : {6u, 7u, 255u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(rules.slil_CanSee(bad, 0));
        // Layer 0 sees every valid layer, so a false here can only come from the range check on
        // the second argument.
        EXPECT_FALSE(rules.slil_CanSee(0, bad));
        EXPECT_FALSE(rules.slil_CanAttack(bad, bad));
    }
    EXPECT_TRUE(IsSameLayer(3, 3));
    // A layer of -1 on either side matches any layer.
    EXPECT_TRUE(IsSameLayer(-1, 3));
    EXPECT_TRUE(IsSameLayer(3, -1));
    EXPECT_FALSE(IsSameLayer(3, 4));
}

TEST(SubLayerRules, SharedFileNameAndBrokenTables) {
    const uint8_t all[6] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
    {
        DataTree tree;  // no world file: the shared folder's own name
        tree.Write("World/SubLayerInteract.txt", SubLayerDoc(all, all));
        SubLayer::SubLayerInteractLoader rules;
        ASSERT_EQ(rules.slil_TryLoad("SampleWorld"), nullptr) << tree.AssertLog();
        EXPECT_TRUE(rules.slil_CanSee(4, 2));
    }
    struct Case {
        const char* what;
        std::string doc;
        const char* line;
    } cases[] = {
        {"missing", "", "SubLayerInteractLoader::slil_Load : Error in SubLayer Table"},
        {"check byte", SubLayerDoc(all, all, 3), "9Data/Orvel/World/SubLayerInteractLoader.txt struct mismatch[3]"},
        {"five rows", SubLayerDoc(all, all, -1, 5), "9Data/Orvel/World/SubLayerInteractLoader.txt struct mismatch"},
    };
    for (const Case& c : cases) {
        DataTree tree;
        // An empty document stands for no file at all, which is the "missing" case.
        if (!c.doc.empty()) tree.Write("World/SampleWorld/SubLayerInteractLoader.txt", c.doc);
        SubLayer::SubLayerInteractLoader rules;
        EXPECT_STREQ(rules.slil_TryLoad("SampleWorld"), "SubLayer::SubLayerInteractLoader::slil_Load") << c.what;
        EXPECT_NE(tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << tree.AssertLog();
        // The broken documents grant every layer everything, so a false answer shows that a failed
        // load leaves no rule in force.
        EXPECT_FALSE(rules.slil_CanSee(0, 0));
    }
}

TEST(RecallPoints, ItemIdsAreFilledInAndFound) {
    DataTree tree;
    ASSERT_TRUE(worldgen::DataBoxWorld::Sample().Write(tree.Root()));
    // The item table has to be loaded before the recall table, because the recall load turns item
    // names into ids by looking them up there.
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(), nullptr) << tree.AssertLog();
    tree.Write("World/RecallCoord.txt",
               std::string("#table\tRecallPoint\n#columntype\t") + RecallPointRecord::kColumnTypes +
                   "\n#columnname\tItemName\tItemIdent\tMapName\tX\tY\n"
                   "#record\tLongBow\t0\tRou\t1200\t3400\n"
                   "#record\tNoSuchItem\t0\tEld\t1\t2\n#end\n");
    RecallPointTable recall;
    ASSERT_EQ(recall.rpt_TryLoad("SampleWorld"), nullptr) << tree.AssertLog();
    uint16_t bow = g_ItemDataBox.idb_IndexFromName("LongBow");
    // 0xFFFF is the answer for an unknown name; stopping here keeps the lookup below from running
    // on it.
    ASSERT_NE(bow, 0xFFFF);
    const uint8_t* row = recall.rpt_Find(bow);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(row + RecallPointRecord::kMapName), "Rou");
    // The row is raw bytes, so the number is put together low byte first: 1200 is 0x04B0, stored
    // as B0 then 04.
    EXPECT_EQ(row[RecallPointRecord::kX] | row[RecallPointRecord::kX + 1] << 8, 1200);
    // Orders count from 0, so 1 is the NoSuchItem record. The 0 written in its ItemIdent column
    // has been replaced by 0xFFFF.
    const uint8_t* unknown = recall.rpt_Script().ss_GetRecordByOrder("RecallPoint", 1);
    EXPECT_EQ(unknown[RecallPointRecord::kItemIdent] | unknown[RecallPointRecord::kItemIdent + 1] << 8, 0xFFFF);
    // A row does hold 0xFFFF as its id, yet searching for that value must find nothing.
    EXPECT_EQ(recall.rpt_Find(0xFFFF), nullptr);
}

TEST(RecallPoints, AMissingTableStopsTheLoad) {
    DataTree tree;
    RecallPointTable recall;
    EXPECT_STREQ(recall.rpt_TryLoad("SampleWorld"), "RecallPointTable::rpt_Load");
    EXPECT_NE(tree.AssertLog().find("Error in read RecallCoord option"), std::string::npos);
}

TEST(AreaBitmapBox, LoadsEveryListedPictureByIndexName) {
    DataTree tree;
    // A 1 x 1 picture whose pixel uses colour 0 (red 0).
    std::string bmp(14 + 40 + 1024 + 4, '\0');
    // BMP header fields are little-endian, so the lowest byte goes first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = char(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    // The pixels start after the 14-byte file header, the 40-byte info header and 256 palette
    // entries of 4 bytes, at offset 1078. The one-pixel row is padded to 4 bytes, which makes 1082
    // in all.
    put32(10, 14 + 40 + 1024);
    put32(18, 1);
    put32(22, 1);
    // Eight bits per pixel makes the pixel byte an index into the palette.
    bmp[28] = 8;
    tree.Write("AreaBMP/dot.bmp", bmp);
    BMP row{};
    strncpy(row.indexName, "Dot", sizeof row.indexName);
    strncpy(row.fileName, "dot", sizeof row.fileName);
    BMP missing = row;
    strncpy(missing.indexName, "Gone", sizeof missing.indexName);
    strncpy(missing.fileName, "gone", sizeof missing.fileName);
    {
        WriteTable<BMP>(tree, {row});
        BmpDataBox box;
        ASSERT_EQ(box.bdb_TryReadData(), nullptr) << tree.AssertLog();
        ASSERT_NE(box.bdb_Find("Dot"), nullptr);
        EXPECT_EQ(box.bdb_Find("Dot")->bdi_Columns, 1);
        EXPECT_EQ(box.bdb_Find("Nope"), nullptr);
    }
    {
        // One listed picture without a file fails the whole load, even though dot.bmp is still
        // there.
        WriteTable<BMP>(tree, {row, missing});
        BmpDataBox box;
        EXPECT_STREQ(box.bdb_TryReadData(), "BmpDataInfo::bdi_LoadBmpFile");
        EXPECT_NE(tree.AssertLog().find("BmpDataBox::bdb_ReadData : BMP file Load Fail[gone]"), std::string::npos);
    }
    // With the index table gone the load stops before any picture, so it answers a different name
    // than the picture failure above.
    std::filesystem::remove(tree.Root() / "BMP.orv");
    BmpDataBox box;
    EXPECT_STREQ(box.bdb_TryReadData(), "BmpDataBox::bdb_ReadData");
    EXPECT_NE(tree.AssertLog().find("Fail to read BMPIndex.orv"), std::string::npos);
}
