// Belonging: what each belong type allows, the move matrices and the rows a
// table may or may not give; the use classes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/DataBoxTestWorld.h"
#include "item/ItemBelongAttribute.h"
#include "item/UseClassTypeInfo.h"
#include "tools/worldgen/ItemRulesWorld.h"

namespace {

using databox_test::TestWorld;

class Belonging : public ::testing::Test {
protected:
    void SetUp() override {
        w.world.belongTypeInfo = worldgen::item_rules::BelongRows();
        BelongTypeInfo beyond{};
        worldgen::SetU32(beyond, BelongTypeInfoField::kType, 11);
        w.world.belongTypeInfo.push_back(beyond);
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(belong.iba_TryLoad(w.Path("BelongTypeInfo.orv").c_str()), nullptr);
    }
    TestWorld w;
    ItemBelongAttribute belong;
};

TEST_F(Belonging, TypeElevenIsSkippedAtLoadAndHasNoRow) {
    EXPECT_NE(w.FailureLog().find("ItemBelongAttribute::LoadBelongTypeInfo : Invalid belong type[11]"),
              std::string::npos)
        << w.FailureLog();
    for (uint32_t type : {11u, 12u, 0xFFFFFFFFu}) {
        EXPECT_EQ(belong.iba_GetType(type), nullptr);
        EXPECT_FALSE(belong.iba_MayDrop(type, 1));
        EXPECT_FALSE(belong.iba_MayTrade(type, 1));
        EXPECT_FALSE(belong.iba_MaySell(type));
        EXPECT_FALSE(belong.iba_MayDestroy(type));
        EXPECT_EQ(belong.iba_EquipBelong(type), 0);
        int reason = 7;
        EXPECT_FALSE(belong.iba_MayMove(type, 1, 9, 9, &reason));
        EXPECT_EQ(reason, 0);
    }
    EXPECT_STREQ(belong.iba_TryLoad(w.Path("Missing.orv").c_str()), "BinaryDataBox<T>::bdb_ReadData");
}

TEST_F(Belonging, QuestionsByTypeAndBinding) {
    struct Case {
        uint32_t type, bound;
        bool drop, trade, sell, destroy;
    } cases[] = {
        {0, 0, true, true, true, true},
        {1, 0, true, true, true, true},    // binds when worn, not bound yet: row 0's drop and trade
        {1, 1, false, false, true, true},  // bound: its own row
        {2, 0, false, false, true, true},
        {5, 0, true, true, false, false},  // sell and destroy never take row 0
        {6, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bound " << c.bound);
        EXPECT_EQ(belong.iba_MayDrop(c.type, c.bound), c.drop);
        EXPECT_EQ(belong.iba_MayTrade(c.type, c.bound), c.trade);
        EXPECT_EQ(belong.iba_MaySell(c.type), c.sell);
        EXPECT_EQ(belong.iba_MayDestroy(c.type), c.destroy);
    }
    EXPECT_EQ(belong.iba_EquipBelong(1), 1);
    EXPECT_EQ(belong.iba_EquipBelong(0), 0);
}

TEST_F(Belonging, MovesFollowTheirMatrixAndReason) {
    struct Case {
        uint32_t type, bound, s, d;
        bool allowed;
        int reason;
    } cases[] = {
        {0, 0, 9, 6, true, 0},    // free item into the account storage
        {0, 0, 9, 8, true, 0},
        {0, 0, 9, 0, true, 0},
        {0, 0, 8, 6, false, 3},   // equipment goes only to the inventory
        {0, 0, 12, 12, true, 0},
        {0, 0, 12, 13, false, 3},
        {0, 0, 7, 9, false, 3},   // the quest box moves nowhere
        {0, 0, 10, 9, false, 3},
        {4, 0, 9, 6, false, 0},   // storage-bound: boxes 6 and 0 refused, reason 0
        {4, 0, 6, 9, false, 0},
        {4, 0, 0, 9, false, 0},
        {4, 0, 9, 8, true, 0},    // otherwise the general matrix
        {4, 0, 8, 3, false, 3},
        {2, 0, 9, 6, true, 0},    // no drop, no trade: the second matrix lets it into storage
        {2, 0, 9, 0, false, 2},
        {3, 0, 9, 6, false, 1},   // and storage-bound: the third refuses, reason 1
        {3, 0, 9, 8, true, 0},
        {1, 0, 9, 0, true, 0},    // bind when worn, not bound: row 0
        {1, 1, 9, 0, false, 2},   // bound: its own row (no drop, no trade)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bound " << c.bound << " " << c.s << "->" << c.d);
        int reason = 99;
        EXPECT_EQ(belong.iba_MayMove(c.type, c.bound, c.s, c.d, &reason), c.allowed);
        EXPECT_EQ(reason, c.reason);
    }
    // Boxes above 16 and a missing reason refuse, the reason untouched.
    int reason = 99;
    EXPECT_FALSE(belong.iba_MayMove(0, 0, 17, 9, &reason));
    EXPECT_FALSE(belong.iba_MayMove(0, 0, 9, 63, &reason));
    EXPECT_EQ(reason, 99);
    EXPECT_FALSE(belong.iba_MayMove(0, 0, 9, 9, nullptr));
}

TEST(UseClasses, MasksAndLookups) {
    TestWorld w;
    ASSERT_TRUE(w.Write());
    BinaryTableWriter writer = BinaryTableWriter::For<UseClassTypeInfo>();
    // 13 and 19 both hold class 11: the base class is the first of the list.
    worldgen::item_rules::UseClass overlap{13, {6, 7, 8, 9, 10, 11}};
    for (UseClassTypeInfo row : worldgen::item_rules::UseClassRows()) {
        if (DataBoxField::U32(&row, 0) == 13) row = worldgen::item_rules::UseClassRow(overlap);
        writer.btw_AddRow(row);
    }
    ASSERT_TRUE(writer.btw_Write(w.Path("UseClassTypeInfo.orv")));
    UseClassTypeInfoBox box;
    ASSERT_TRUE(box.ucti_TryLoad(w.Path("UseClassTypeInfo.orv").c_str()));

    EXPECT_EQ(box.ucti_Mask(5), 0x3Eu);  // classes 1 to 5
    EXPECT_EQ(box.ucti_Mask(999), 0u);   // unknown
    EXPECT_TRUE(box.ucti_Contains(1, 27));
    EXPECT_FALSE(box.ucti_Contains(5, 6));
    EXPECT_FALSE(box.ucti_Contains(1, 64));  // no bit from 64 on
    EXPECT_FALSE(box.ucti_Contains(1, 0));
    EXPECT_EQ(box.ucti_SingleClass(7), 107u);
    EXPECT_EQ(box.ucti_SingleClass(64), 0u);
    EXPECT_EQ(box.ucti_BaseClass(11), 13u);
    EXPECT_EQ(box.ucti_BaseClass(3), 5u);
    EXPECT_EQ(box.ucti_BaseClass(26), 34u);
    EXPECT_EQ(box.ucti_BaseClass(0), 0u);
    struct {
        uint64_t mask;
        uint32_t index;
    } bits[] = {{1, 0}, {2, 1}, {uint64_t(1) << 63, 63}, {0, 0}, {6, 0}, {0x8000000000000001ull, 0}};
    for (auto b : bits) EXPECT_EQ(UseClassTypeInfoBox::ucti_BitIndex(b.mask), b.index) << b.mask;
}

} // namespace
