// The item store: the generated characters' items, the text read back as
// written, the lines refused, and the world manager's item records made
// from it (boxes in order, a large box split with only its last record sent
// on to the client).
#include <gtest/gtest.h>

#include <string>

#include "player/CharacterDataRecords.h"
#include "server/ProtocolCommands.h"
#include "support/TempDir.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/ItemStoreRecords.h"
#include "tools/worldgen/WorldGen.h"

namespace {

TEST(ItemStore, TheGeneratedCharactersHoldItemsThatReadBackAsWritten) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions o;
    o.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::WriteCharacterItems(o));
    peers::ItemStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::ItemStore::FolderIn(o.out.string()), &error)) << error;
    std::optional<peers::CharacterItems> items = store.Get(1001);
    ASSERT_TRUE(items.has_value());
    EXPECT_FALSE(items->Box(9).empty());
    EXPECT_FALSE(items->Box(15).empty());
    peers::CharacterItems again;
    ASSERT_TRUE(again.Parse(items->Text(), &error)) << error;
    EXPECT_EQ(again.Text(), items->Text());
    EXPECT_FALSE(store.Get(999).has_value());
    // A folder that does not exist is an empty store.
    EXPECT_TRUE(store.Load((dir.path() / "none").string(), &error));
    EXPECT_FALSE(store.Get(1001).has_value());
}

TEST(ItemStore, RefusesABadLineAndKeepsNothing) {
    const char* bad[] = {
        "item 17 0 0000000000000001 41 0100",     // box type
        "item 9 1024 0000000000000001 41 0100",   // slot
        "item 9 0 01 41 0100",                    // registration number digits
        "item 9 0 0000000000000001 65535 0100",   // no item
        "item 9 0 0000000000000001 41 010",       // odd hex
        "money -1",
        "fame 4294967296",
        "gold 5",
        "item 9 0 0000000000000001 41 0100\nitem 9 0 0000000000000002 41 0100",  // one cell twice
    };
    for (const char* line : bad) {
        peers::CharacterItems items;
        std::string error;
        EXPECT_FALSE(items.Parse(std::string("money 5\n") + line, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
        EXPECT_EQ(items.money, 0u) << line;
        EXPECT_TRUE(items.items.empty()) << line;
    }
    peers::CharacterItems items;
    std::string error;
    EXPECT_FALSE(items.Add({9, 0, 1, 41, std::vector<uint8_t>(102, 0)}, &error));
}

TEST(ItemStore, RecordsGoBoxByBoxAndALargeBoxInSeveral) {
    peers::CharacterItems items;
    for (uint16_t slot = 0; slot < 144; ++slot)
        ASSERT_TRUE(items.Add({9, slot, slot, 45, std::vector<uint8_t>(65, 0)}, nullptr));
    ASSERT_TRUE(items.Add({15, 0, 7, 68, {0, 0, 0, 0}}, nullptr));
    std::vector<peers::Frame> frames = peers::ItemRecordFrames(&items, 3, 1001);
    // Inventory in two records, then equipment, mini house, action items.
    ASSERT_EQ(frames.size(), 5u);
    const uint8_t selectors[] = {0x04, 0x04, 0x08, 0x10, 0x20};
    const uint8_t sendFlags[] = {0, 0x80, 0x80, 0x80, 0x80};
    int inventory = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string& b = frames[i].body;
        ASSERT_GE(b.size(), 9u);
        EXPECT_EQ(frames[i].command, proto::NC_CHAR_ZONE_ITEM_CMD.Word());
        EXPECT_EQ(uint8_t(b[6]), sendFlags[i]) << i;
        EXPECT_EQ(uint8_t(b[7]), selectors[i]) << i;
        EXPECT_LE(b.size() - 9, size_t(peers::kItemRecordBytesPerFrame));
        if (i < 2) inventory += uint8_t(b[8]);
    }
    EXPECT_EQ(inventory, 144);
    EXPECT_EQ(uint8_t(frames[4].body[8]), 1);
    EXPECT_EQ(peers::ItemRecordFrames(nullptr, 3, 1001).size(), 4u);
}

} // namespace
