// The weapon title table: the level a kill count reaches (the title last in
// the table answering as any other), a row above level 9 refused, the
// title a licence names, and the row of a weapon's licence.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "item/ItemAttribute.h"
#include "item/ItemRecord.h"
#include "itemfeature/WeaponTitleData.h"

namespace {

// Fields are written at their byte offsets in the raw row, through memcpy because nothing promises
// their alignment. The name is padded with zeros to 32 bytes.
WeaponTitleDataRow TitleRow(uint16_t title, uint8_t level, uint32_t threshold, const char* name = "Wolf") {
    WeaponTitleDataRow r{};
    std::memcpy(r.raw + WeaponTitleData::kTitle, &title, 2);
    r.raw[WeaponTitleData::kLevel] = level;
    std::strncpy(reinterpret_cast<char*>(r.raw + WeaponTitleData::kName), name, 32);
    std::memcpy(r.raw + WeaponTitleData::kThreshold, &threshold, 4);
    return r;
}

TEST(WeaponTitleData, TheLevelIsTheHighestWhoseThresholdTheCountReached) {
    // Title 3 has levels 0-2 and is followed by title 4; title 7, the last
    // of the table, has the same rows; title 5 has no level 0.
    std::vector<WeaponTitleDataRow> rows;
    // A row's threshold is the count that ends its level, not the one that starts it. With 100,
    // 300 and 600, a count of 99 is level 0, 100 is level 1 and 300 is level 2. 600 stays at level
    // 2 because no higher row exists.
    for (uint16_t title : {3, 7})
        for (uint8_t level = 0; level < 3; ++level)
            rows.push_back(TitleRow(title, level, level == 0 ? 100 : level == 1 ? 300 : 600));
    rows.push_back(TitleRow(4, 0, 5));
    rows.push_back(TitleRow(5, 1, 5));
    WeaponTitleData data;
    ASSERT_TRUE(data.wtd_Build(rows.data(), uint32_t(rows.size())));

    struct Case {
        uint16_t title;
        uint32_t count;
        int level;
    };
    // A title without a level 0 row answers -1 like one the table does not have, and so does a
    // number far beyond the table.
    for (const Case& c : {Case{3, 0, 0}, Case{3, 99, 0}, Case{3, 100, 1}, Case{3, 299, 1}, Case{3, 300, 2},
                          Case{3, 599, 2}, Case{3, 600, 2}, Case{3, 100000, 2}, Case{7, 99, 0}, Case{7, 300, 2},
                          Case{7, 600, 2}, Case{5, 0, -1}, Case{9, 0, -1}, Case{60000, 0, -1}}) {
        EXPECT_EQ(data.wtd_Level(c.title, c.count), c.level) << c.title << " at " << c.count;
        // 99 is no possible answer, so the check below proves that the level is written even when
        // no row is found.
        int level = 99;
        const WeaponTitleDataRow* row = data.wtd_Find(c.title, c.count, &level);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(row != nullptr, c.level >= 0);
    }
}

TEST(WeaponTitleData, AllTenLevelsAndALevelAboveNine) {
    std::vector<WeaponTitleDataRow> rows;
    for (uint8_t level = 0; level < 10; ++level) rows.push_back(TitleRow(2, level, 10u * (level + 1)));
    WeaponTitleData data;
    ASSERT_TRUE(data.wtd_Build(rows.data(), uint32_t(rows.size())));
    // The thresholds run from 10 to 100. 95 has passed level 8's 90, which gives level 9, and a
    // larger count cannot go beyond it.
    EXPECT_EQ(data.wtd_Level(2, 95), 9);
    EXPECT_EQ(data.wtd_Level(2, 1000), 9);
    EXPECT_EQ(data.wtd_TitleFromName("Wolf"), 2);
    // The whole name must match; 0xFFFF means that no title has it.
    EXPECT_EQ(data.wtd_TitleFromName("Wol"), 0xFFFF);

    // One row above level 9 fails the whole build, although the ten rows before it are good.
    rows.push_back(TitleRow(2, 10, 500));
    WeaponTitleData bad;
    EXPECT_FALSE(bad.wtd_Build(rows.data(), uint32_t(rows.size())));
}

TEST(WeaponTitleData, TheRowOfTheWeaponsLicence) {
    const std::vector<WeaponTitleDataRow> rows = {TitleRow(3, 0, 10), TitleRow(3, 1, 20), TitleRow(8, 0, 10)};
    WeaponTitleData data;
    ASSERT_TRUE(data.wtd_Build(rows.data(), uint32_t(rows.size())));
    const ItemAttributeClass& weapon = ItemAttributeClassContainer::Get().iacc_OfClass(5);
    ItemRecord sword;
    sword.ir_Clear();
    sword.ir_ItemID = 1;
    // Free licence slots first (the weapon's own new-item form).
    for (int i = 0; i < 3; ++i) {
        // A licence slot takes six bytes, the first at byte 7, and a title of 0xFFFF marks it
        // free. Left at zero, the slots would read as taken by title 0.
        sword.ir_Attr[7 + 6 * i] = sword.ir_Attr[8 + 6 * i] = 0xFF;
    }
    ASSERT_EQ(weapon.iac_AddTitleMonster(sword, 8, "Aldric"), 0);
    ASSERT_EQ(weapon.iac_AddTitleMonster(sword, 3, nullptr), 0);
    ASSERT_EQ(weapon.iac_AddTitleKill(sword, 3, 25), 25);
    // 25 kills pass title 3's first threshold of 10, so its level 1 row is expected. The next line
    // makes sure that this row differs from the one for no kills, so the licence's count must have
    // been used.
    EXPECT_EQ(data.wtd_FindForTitle(3, weapon, sword), data.wtd_Find(3, 25, nullptr));
    EXPECT_NE(data.wtd_Find(3, 25, nullptr), data.wtd_Find(3, 0, nullptr));
    EXPECT_EQ(data.wtd_FindForTitle(8, weapon, sword), data.wtd_Find(8, 0, nullptr));
    EXPECT_EQ(data.wtd_FindForTitle(4, weapon, sword), nullptr);
    const ItemAttributeClass& plain = ItemAttributeClassContainer::Get().iacc_OfClass(0);
    EXPECT_EQ(data.wtd_FindForTitle(3, plain, sword), nullptr) << "no licence slots";
}

} // namespace
