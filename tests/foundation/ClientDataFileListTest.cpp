/*
 * Checks the registry that keeps one digest text for each client table in a fixed list. A path is
 * matched to an entry by its last component, cdfl_Store fills that entry, and completeness, the
 * first missing name and the comparison all follow from what is stored. The last test ties the
 * list to the table catalogue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TableTestSupport.h"
#include "foundation/ClientDataFileList.h"
#include "foundation/TableCatalogue.h"
#include "support/TempDir.h"

namespace {

std::string DigestOf(char c) { return std::string(kDigestTextLength, c); }

// Builds a path from each entry's own name, so every store also goes through the lookup by path
// component.
void StoreAll(ClientDataFileList& list, char c) {
    for (int n = 0; n < ClientDataFileList::kEntryCount; ++n)
        list.cdfl_Store(std::string("../9Data/Orvel/") + list.cdfl_GetName(n), DigestOf(c).c_str());
}

} // namespace

TEST(ClientDataFileList, LookupByPathComponentIgnoresLetterCase) {
    ClientDataFileList list;
    // The whole last component must match: ItemInfo.orv is entry 8, while ItemInfoServer.orv and
    // ItemInfo.orv.bak answer -1. Both kinds of slash separate components.
    const struct {
        const char* path;
        int entry;
    } cases[] = {
        {"../9Data/Orvel/ItemInfo.orv", 8},
        {"../9Data/Orvel/View/ItemViewInfo.orv", 31},
        {"..\\9Data\\Orvel\\View\\ItemViewInfo.orv", 31},
        {"../9Data/Orvel/ItemInfoServer.orv", -1},
        {"../9Data/Orvel/AbState.orv", 0},      // the loaders' spelling of "Abstate.orv"
        {"../9Data/Orvel/SubAbState.orv", 16},
        {"../9Data/Orvel/UpGradeInfo.orv", 17},
        {"../9Data/Orvel/CHARGEDDELETABLEBUFF.ORV", 48},
        {"ItemInfo.orv.bak", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(list.cdfl_FindEntry(c.path), c.entry) << c.path;
    EXPECT_EQ(list.cdfl_GetName(-1), nullptr);
    // Entries run from 0 to 48, so 49 is the first index past the end.
    EXPECT_EQ(list.cdfl_GetName(49), nullptr);
    EXPECT_EQ(list.cdfl_GetDigest(49), nullptr);
    EXPECT_STREQ(list.cdfl_GetName(48), "ChargedDeletableBuff.orv");
}

TEST(ClientDataFileList, StoreAnswersTrueAndFillsOnlyClientTables) {
    ClientDataFileList list;
    // A table outside the list is no error for the caller: the answer is true and nothing is
    // stored.
    EXPECT_TRUE(list.cdfl_Store("../9Data/Orvel/ItemInfoServer.orv", DigestOf('a').c_str()));
    EXPECT_EQ(list.cdfl_StoredCount(), 0u);
    EXPECT_TRUE(list.cdfl_Store("../9Data/Orvel/ItemInfo.orv", DigestOf('b').c_str()));
    // Compared over a fixed length, so the check does not rely on a terminator after the digest.
    EXPECT_EQ(memcmp(list.cdfl_GetDigest(8), DigestOf('b').data(), kDigestTextLength), 0);
    EXPECT_STREQ(list.cdfl_FirstMissing(), "Abstate.orv");
}

TEST(ClientDataFileList, CompleteCountsTablesNotStores) {
    ClientDataFileList list;
    // 49 stores of one table are not 49 tables.
    for (int i = 0; i < 49; ++i) EXPECT_TRUE(list.cdfl_Store("../9Data/Orvel/MobInfo.orv", DigestOf('c').c_str()));
    EXPECT_FALSE(list.cdfl_IsComplete());
    EXPECT_STREQ(list.cdfl_FirstMissing(), "Abstate.orv");

    StoreAll(list, 'd');
    EXPECT_TRUE(list.cdfl_IsComplete());
    EXPECT_EQ(list.cdfl_FirstMissing(), nullptr);
    // A reload later (the skill table at run time) overwrites instead of being refused.
    EXPECT_TRUE(list.cdfl_Store("../9Data/Orvel/ActiveSkill.orv", DigestOf('e').c_str()));
    EXPECT_EQ(memcmp(list.cdfl_GetDigest(1), DigestOf('e').data(), kDigestTextLength), 0);
    EXPECT_TRUE(list.cdfl_IsComplete());
}

TEST(ClientDataFileList, CompareAnswersTheFirstDifferingEntry) {
    ClientDataFileList list;
    // The digests lie back to back without separators, so entry n starts at n * kDigestTextLength.
    std::string given(ClientDataFileList::kEntryCount * kDigestTextLength, 'f');
    EXPECT_EQ(list.cdfl_Compare(given.data()), 0);  // nothing stored: zeros differ
    StoreAll(list, 'f');
    EXPECT_EQ(list.cdfl_Compare(given.data()), -1);
    given[40 * kDigestTextLength + 31] = '0';
    EXPECT_EQ(list.cdfl_Compare(given.data()), 40);
    // Entries 0 and 40 now both differ, and the lower index is the answer.
    given[0] = '0';
    EXPECT_EQ(list.cdfl_Compare(given.data()), 0);
}

TEST(ClientDataFileList, IncompleteRegistryStopsStartWithTheMissingName) {
    zone_test::ScopedTempDir dir;
    ClientDataFileList list;
    StoreAll(list, '1');
    EXPECT_TRUE(list.cdfl_CheckComplete());
    EXPECT_EQ(table_test::ReadAssertLog(), "");

    list.cdfl_Clear();
    // Fills every entry but 31, ItemViewInfo.orv. The names are passed without a folder, so the
    // lookup must also accept a path that has no separator.
    for (int n = 0; n < ClientDataFileList::kEntryCount; ++n)
        if (n != 31) list.cdfl_Store(list.cdfl_GetName(n), DigestOf('2').c_str());
    EXPECT_FALSE(list.cdfl_CheckComplete());
    EXPECT_NE(table_test::ReadAssertLog().find("Fail to read ORV Data File. [ItemViewInfo.orv]"), std::string::npos);
}

TEST(ClientDataFileList, EveryEntryIsACatalogueTable) {
    ClientDataFileList list;
    for (int n = 0; n < ClientDataFileList::kEntryCount; ++n) {
        bool found = false;
        // A catalogue table that is not in the registry answers -1, which can never equal n.
        for (const TableInfo& t : kTableCatalogue) found = found || list.cdfl_FindEntry(t.file) == n;
        EXPECT_TRUE(found) << list.cdfl_GetName(n);
    }
}
