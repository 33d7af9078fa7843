// The two minimon tables from their files: item names looked up in the
// item table, the first bad row ending the load, and the auto-use lists by
// kind in file order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"
#include "mob/MinimonDataBox.h"

namespace {

// Fills the raw row by offset: the name in bytes 0 to 31 and the type at byte 36. The row starts
// zeroed, so the bytes between stay 0.
MinimonInfo Info(const char* name, uint32_t type) {
    MinimonInfo r{};
    std::strncpy(reinterpret_cast<char*>(r.raw), name, 32);
    std::memcpy(r.raw + 36, &type, 4);
    return r;
}
// Here the kind comes first, at byte 0, and the name follows at byte 4.
MinimonAutoUseItem AutoUse(uint32_t kind, const char* name) {
    MinimonAutoUseItem r{};
    std::memcpy(r.raw, &kind, 4);
    std::strncpy(reinterpret_cast<char*>(r.raw + 4), name, 32);
    return r;
}

// Writes a small item table, loads it, and points the data root at the same folder, so the boxes
// under test read the files that Write puts there.
class MinimonTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Write());
        // The load returns null on success and something else on failure.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
        // The old root must be kept before it is replaced, since TearDown puts it back for the
        // tests that follow.
        oldRoot = DataRoot();
        SetDataRoot(world.Root().c_str());
        cape = g_ItemDataBox.idb_IndexFromName("TimedCape");
        sword = g_ItemDataBox.idb_IndexFromName("ShortSword");
        // 0xFFFF is the answer for an unknown name, so a missing item would otherwise go on as a
        // real index.
        ASSERT_NE(cape, 0xFFFF);
        ASSERT_NE(sword, 0xFFFF);
    }
    void TearDown() override { SetDataRoot(oldRoot.c_str()); }
    // The row type names its own file, so a second Write of the same type replaces what the next
    // load reads.
    template <class Row>
    void Write(const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        ASSERT_TRUE(w.btw_Write(world.Path(Row::kFile)));
    }

    databox_test::TestWorld world;
    uint16_t cape = 0, sword = 0;
    std::string oldRoot;
};

TEST_F(MinimonTables, MinimonTypesLoadByItemNameAndABadRowEndsTheLoad) {
    CMinimonDataBox box;
    Write(std::vector<MinimonInfo>{Info("TimedCape", 2), Info("ShortSword", 1)});
    ASSERT_TRUE(box.mmdb_Load());
    EXPECT_EQ(box.mmdb_GetMinimonType(cape), 2u);
    EXPECT_EQ(box.mmdb_GetMinimonType(sword), 1u);
    EXPECT_EQ(box.mmdb_GetMinimonType(0xFFFF), 0u);
    // Picks an index that has no minimon row. If the cape were 10 and the sword 11, it would take
    // 12; with the sword elsewhere it takes 11.
    EXPECT_EQ(box.mmdb_GetMinimonType(uint16_t(cape + 1 == sword ? sword + 1 : cape + 1)), 0u);

    // The same item twice fails the load even though the types differ.
    Write(std::vector<MinimonInfo>{Info("TimedCape", 2), Info("TimedCape", 1)});
    EXPECT_FALSE(box.mmdb_Load());
    Write(std::vector<MinimonInfo>{Info("NoSuchItem", 2)});
    EXPECT_FALSE(box.mmdb_Load());
    // Read once after both failed loads, because the log keeps the lines of each.
    const std::string log = world.FailureLog();
    EXPECT_NE(log.find("CMinimonDataBox::mmdb_Load - duplication item"), std::string::npos) << log;
    EXPECT_NE(log.find("CMinimonDataBox::mmdb_Load - invalid itemid"), std::string::npos) << log;
}

TEST_F(MinimonTables, AutoUseItemsAreListedByKind) {
    CMinimonAutoUseItemDataBox box;
    Write(std::vector<MinimonAutoUseItem>{AutoUse(2, "ShortSword"), AutoUse(1, "TimedCape"), AutoUse(2, "TimedCape")});
    ASSERT_TRUE(box.mauidb_Load());
    // The kind 1 row lies between the two of kind 2 and is left out without disturbing their
    // order.
    EXPECT_EQ(box.mauidb_Items(2), (std::vector<uint16_t>{sword, cape}));
    EXPECT_TRUE(box.mauidb_IsAutoUseItem(1, cape));
    EXPECT_FALSE(box.mauidb_IsAutoUseItem(1, sword));
    EXPECT_FALSE(box.mauidb_IsAutoUseItem(3, sword));  // no kind above 2
    EXPECT_FALSE(box.mauidb_IsAutoUseItem(2, 0xFFFF));
    Write(std::vector<MinimonAutoUseItem>{AutoUse(2, "NoSuchItem")});
    EXPECT_FALSE(box.mauidb_Load());
    EXPECT_NE(world.FailureLog().find("CMinimonAutoUseItemDataBox::mauidb_Load - invalid itemid"), std::string::npos);
}

} // namespace
