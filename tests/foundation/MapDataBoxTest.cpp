#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DataBoxTestWorld.h"
#include "foundation/BTree.h"
#include "foundation/BadNameFilter.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MapDataBox.h"
#include "foundation/SingleData.h"

namespace {

using databox_test::TestWorld;
using worldgen::DataBoxWorld;

TEST(MapDataBox, ByIdAndByName) {
    TestWorld w;
    w.world.mapInfo = {DataBoxWorld::Map(3, "Rou"), DataBoxWorld::Map(7, "TwelveLetter"),
                       DataBoxWorld::Map(3, "RouAgain")};
    ASSERT_TRUE(w.Write());
    MapDataBox box;
    ASSERT_EQ(box.mdb_TryLoad(w.Path("MapInfo.orv").c_str()), nullptr);
    EXPECT_EQ(box.mdb_GetIDCount(), 8u);
    EXPECT_EQ(box[5], nullptr);
    EXPECT_EQ(box[8], nullptr);
    ASSERT_NE(box[7], nullptr);
    // A later row of the same id replaces the earlier one.
    EXPECT_EQ(std::string(DataBoxField::Name(box[3], MapInfoField::kName, 12)), "RouAgain");

    // A name of exactly 12 characters has no terminator in its row.
    EXPECT_EQ(box.mdb_IDFromName("TwelveLetter"), 7);
    EXPECT_EQ(box.mdb_IDFromName(Name3("TwelveLetter")), 7);
    EXPECT_EQ(box.mdb_IDFromName("TwelveLetterX"), -1);
    EXPECT_EQ(box.mdb_IDFromName("rou"), -1);
    EXPECT_EQ(box.mdb_IDFromName("Rou"), 3);
    EXPECT_EQ(box.mdb_IDFromName(Name3("Rou")), 3);
    EXPECT_EQ(box.mdb_IDFromName("Eld"), -1);
    EXPECT_EQ(w.FailureLog(), "");
}

bool MapDataBoxFailInsert(BTree&, const char*, int32_t) { return false; }

TEST(MapDataBox, TrieFailureAndWrongTableStop) {
    TestWorld w;
    ASSERT_TRUE(w.Write());
    MapDataBox box;
    DataBoxTrieInsertFn previous = SetDataBoxTrieInsertForTest(MapDataBoxFailInsert);
    DataBoxStop stop = box.mdb_TryLoad(w.Path("MapInfo.orv").c_str());
    SetDataBoxTrieInsertForTest(previous);
    EXPECT_STREQ(stop, "MapDataBox::mdb_Load");
    EXPECT_NE(w.FailureLog().find("MobDataBox::ReadData : memory leak for BTree[1]"), std::string::npos);

    EXPECT_STREQ(box.mdb_TryLoad(w.Path("MobInfo.orv").c_str()), "BinaryDataBox<T>::bdb_ReadData");
    EXPECT_EQ(box[1], nullptr);
}

class BadNameFilterTest : public testing::Test {
protected:
    bool Load(std::vector<BadNameFilterRow> rows) {
        w.world.badNameFilter = std::move(rows);
        EXPECT_TRUE(w.Write());
        return filter.bnf_Load(w.Path("BadNameFilter.orv").c_str());
    }
    bool Bad(const char* name) { return filter.bnf_IsBadName(name, strlen(name) + 1); }

    TestWorld w;
    BadNameFilter filter;
};

TEST_F(BadNameFilterTest, WordsAnywhereAndWholeNames) {
    ASSERT_TRUE(Load({DataBoxWorld::BadWord("gm", 1), DataBoxWorld::BadWord("Admin", 0),
                      DataBoxWorld::BadWord("Never", 2)}));
    EXPECT_TRUE(Bad("xgmx"));
    EXPECT_TRUE(Bad("GM"));
    EXPECT_TRUE(Bad("ADMIN"));
    EXPECT_TRUE(Bad("admin"));
    EXPECT_FALSE(Bad("xadmin"));
    EXPECT_FALSE(Bad("Never"));  // other modes never hit
    EXPECT_FALSE(Bad("Player"));
    EXPECT_FALSE(Bad(""));
    // A word matches at character boundaries only: here "GM" would begin on the
    // trail byte of a double-byte character.
    EXPECT_FALSE(Bad("\xB0\x47M"));
    EXPECT_TRUE(Bad("\xB0\x47GM"));
    // Double-byte characters are not case-folded: the trail byte 'g' stays.
    ASSERT_TRUE(Load({DataBoxWorld::BadWord("\xB0gA", 0)}));
    EXPECT_TRUE(Bad("\xB0g" "a"));
    EXPECT_FALSE(Bad("\xB0G" "a"));
}

TEST_F(BadNameFilterTest, NameLengthIsBounded) {
    ASSERT_TRUE(Load({DataBoxWorld::BadWord("GM", 1)}));
    // A 20-byte character name without a terminator is read to its width only.
    Name5 full("ABCDEFGHIJKLMNOPQRgm");
    EXPECT_TRUE(filter.bnf_IsBadName(full));
    Name5 clean("ABCDEFGHIJKLMNOPQRST");
    EXPECT_FALSE(filter.bnf_IsBadName(clean));
    // A name past the longest the filter judges counts as bad.
    std::string longName(128, 'a');
    EXPECT_TRUE(filter.bnf_IsBadName(longName.c_str(), longName.size()));
    EXPECT_FALSE(filter.bnf_IsBadName(longName.c_str(), 127));
    EXPECT_FALSE(filter.bnf_IsBadName(nullptr, 10));
}

TEST_F(BadNameFilterTest, EmptyOrWrongTableDoesNotLoad) {
    EXPECT_FALSE(Load({}));
    EXPECT_FALSE(filter.bnf_Load(w.Path("MobInfo.orv").c_str()));
    EXPECT_FALSE(filter.bnf_Load(w.Path("Missing.orv").c_str()));
    EXPECT_FALSE(Bad("GM"));
}

TEST(SingleData, NamedValues) {
    TestWorld w;
    w.world.singleData.push_back(DataBoxWorld::Single("SenMaxLP", 1200));
    ASSERT_TRUE(w.Write());
    SingleData data;
    ASSERT_TRUE(data.sd_Load(w.Path("SingleData.orv").c_str(), SingleData::kTableCode, SingleData::kRowSize));
    EXPECT_EQ(data.sd_Get("SenMaxLP"), 1200);  // the last row of a name wins
    EXPECT_EQ(data.sd_Get("DMG_MinusArea"), 30);
    size_t before = data.sd_Count();
    EXPECT_EQ(data.sd_Get("senmaxlp"), 0);
    EXPECT_EQ(data.sd_Count(), before + 1);  // an unknown name is kept with 0
    EXPECT_EQ(data.sd_Get(nullptr), 0);

    EXPECT_FALSE(data.sd_Load(w.Path("SingleData.orv").c_str(), 8, SingleData::kRowSize));
    EXPECT_FALSE(data.sd_Load(w.Path("SingleData.orv").c_str(), SingleData::kTableCode, 36));
    EXPECT_FALSE(data.sd_Load(w.Path("Missing.orv").c_str(), SingleData::kTableCode, SingleData::kRowSize));
}

} // namespace
