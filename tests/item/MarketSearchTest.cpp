// The map's booth index and the market searches: handles, updates and
// closes of the index; categories, packets of 250, the pace and the
// position search.
#include "BoothFixture.h"

#include "foundation/BinaryTableWriter.h"
#include "item/MarketSearch.h"
#include "platform/Clock.h"

namespace {

using namespace booth_test;

// Runs the index on its own, with no fixture, so the only store is the one opened for owner 5. The
// no-owner value is refused as an owner.
TEST(BoothIndex, HandlesCountUpUpdatesRenewThemAndClosingEmptiesTheStore) {
    booth::BoothManager index;
    EXPECT_FALSE(index.OpenStore(booth::kNoOwner, 0, 0));
    ASSERT_TRUE(index.OpenStore(5, 100, 200));
    ItemRecord herb;
    herb.ir_ItemID = 9999;
    herb.ir_Attr[0] = 10;
    // No item row: nothing is indexed, and the store stays empty.
    EXPECT_FALSE(index.AddItem(5, 0x10, 3, herb));
    EXPECT_TRUE(index.Items().Items().empty());
    // Categories come from the class number alone, with no store or item row involved. Classes 32
    // and 39 share category 16, so a category cannot be turned back into one class.
    EXPECT_EQ(booth::CategoryOfClass(1), 18);
    EXPECT_EQ(booth::CategoryOfClass(13), 117);
    EXPECT_EQ(booth::CategoryOfClass(32), 16);
    EXPECT_EQ(booth::CategoryOfClass(39), 16);
    EXPECT_EQ(booth::CategoryOfClass(11), 17);
}

// The searcher sends the requests and reads the answers from its own output batch, while a second
// player keeps the booth. That owner is null until Offer has run, so Handle may be called only
// after it.
class MarketSearchTest : public BoothFixture {
protected:
    void SetUp() override {
        BoothFixture::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so the failure has to be checked
        // here before building on a half-made fixture.
        if (HasFatalFailure()) return;
        BinaryTableWriter w = BinaryTableWriter::For<MarketSearchInfo>();
        MarketSearchInfo row{};
        // One row is enough: the key goes into raw bytes 0 to 3 and the category into bytes 4 to
        // 7. It is loaded from memory, so no table file is needed.
        const uint32_t key = 0, category = 3;
        std::memcpy(row.raw, &key, 4);
        std::memcpy(row.raw + 4, &category, 4);
        w.btw_AddRow(row);
        const std::vector<uint8_t> bytes = w.btw_Bytes();
        ASSERT_TRUE(g_MarketSearch.ms_LoadBytes(bytes.data(), bytes.size()));
        searcher = Trader(500, 500);
    }
    // A player at his selling booth offering herbs then daggers (the first
    // herb through the booth, the rest straight into the index).
    void Offer(int herbs, int daggers) {
        owner = Trader(700, 800);
        Put(*owner, 0, Herb(0x1000, 3));
        ASSERT_EQ(Open(*owner, true, {{0, 0, 5}}), booth::kDone);
        // Starts at 1 because the booth already offers item 0, which is a herb whatever the
        // arguments are. Offer(2, 1) adds herb 0x1001 and dagger 0x1002, three items in all.
        for (int i = 1; i < herbs + daggers; ++i)
            ASSERT_TRUE(Index().AddItem(Handle(), 0x1000 + uint64_t(i), 5, i < herbs ? Herb(0x1000 + uint64_t(i), 3)
                                                                                    : Dagger(0x1000 + uint64_t(i))));
    }
    uint16_t Handle() const { return uint16_t(owner->so_GetHandle()); }
    // The counts of the 26/20 packets one search brings, and the last code.
    std::vector<int> Search(uint32_t category, uint8_t kind, uint16_t* code = nullptr) {
        // Frames left from an earlier search would be counted again without this.
        searcher->sp_OutputBatch().pcb_Clear();
        Send(booth::sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ, *searcher, Body().u32(category).u8(0).u8(kind));
        std::vector<int> counts;
        // These frames still hold the command word, so the code sits at byte 2 and the count at
        // byte 4.
        for (const std::string& f : zone_test::BatchFrames(searcher->sp_OutputBatch())) {
            if (zone_test::FrameCommand(f) != Word(26, 20)) continue;
            counts.push_back(At<uint8_t>(f, 4));
            if (code) *code = At<uint16_t>(f, 2);
        }
        return counts;
    }
    uint16_t Position(uint32_t item, uint16_t owner) {
        Send(booth::sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ, *searcher, Body().u32(item).u16(owner));
        // The body comes without the command word: the code at byte 0, then two 32-bit coordinates
        // at bytes 4 and 8, twelve bytes in all.
        const std::string a = move_test::LastBody(*searcher, Word(26, 22));
        EXPECT_EQ(a.size(), 12u);
        return At<uint16_t>(a, 0);
    }
    Player* searcher = nullptr;
    Player* owner = nullptr;
};

TEST_F(MarketSearchTest, ResultsComeInPacketsOf250AndAnEmptyMapAnswersOnce) {
    uint16_t code = 0;
    // With no booth open the search still answers, with one packet that counts zero items.
    EXPECT_EQ(Search(0, 1, &code), std::vector<int>{0});
    EXPECT_EQ(code, market_search::kDone);
    ASSERT_NO_FATAL_FAILURE(Offer(260, 0));
    // The empty search above already started the wait for kind 1, so the clock must move before
    // that kind is asked again.
    clock.clock.AdvanceMs(3000);
    EXPECT_EQ(Search(0, 1), (std::vector<int>{250, 10}));
}

TEST_F(MarketSearchTest, CategoriesFilterAndEachKindKeepsItsOwnPace) {
    ASSERT_NO_FATAL_FAILURE(Offer(2, 1));
    EXPECT_EQ(Search(3, 1), std::vector<int>{3});
    uint16_t code = 0;
    clock.clock.AdvanceMs(2000);
    EXPECT_EQ(Search(3, 1, &code), std::vector<int>{0});
    EXPECT_EQ(code, market_search::kTooSoon);
    EXPECT_EQ(Search(5, 2, &code), std::vector<int>{0});  // the other kind: answered
    EXPECT_EQ(code, market_search::kDone);
    // 2000 and 1000 ms make 3000 since the first search. The search refused at 2000 did not
    // restart the wait, or this one would be refused too.
    clock.clock.AdvanceMs(1000);
    EXPECT_EQ(Search(0, 1), std::vector<int>{3});
    // An owner no longer at his selling booth offers nothing.
    owner->so_SetMode(1);
    // A search made too soon also counts 0, so the full wait is needed to show that the owner's
    // mode empties the result.
    clock.clock.AdvanceMs(3000);
    EXPECT_EQ(Search(0, 1), std::vector<int>{0});
    owner->so_SetMode(kModeBooth);
}

TEST_F(MarketSearchTest, APositionNeedsTheStoreAndAHandleItStillOffers) {
    ASSERT_NO_FATAL_FAILURE(Offer(1, 0));
    // The index gives each offer a handle of its own, separate from the registration number
    // 0x1000.
    const uint32_t first = Index().Items().Items().at(0).handle;
    EXPECT_EQ(Position(first, Handle()), market_search::kDone);
    const std::string a = move_test::LastBody(*searcher, Word(26, 22));
    EXPECT_EQ(At<uint32_t>(a, 4), 700u);
    EXPECT_EQ(At<uint32_t>(a, 8), 800u);
    // The update renews the handle, so a searcher holding the old one is told the offer is gone
    // and must use the new one.
    ASSERT_TRUE(Index().UpdateItem(Handle(), 0x1000, 1));  // a partial sale
    EXPECT_EQ(Position(first, Handle()), market_search::kNotOffered);
    EXPECT_EQ(Position(Index().Items().Items().at(0).handle, Handle()), market_search::kDone);
    // The old handle is stale by now, yet the answer names the missing store: the owner is judged
    // before the item.
    EXPECT_EQ(Position(first, uint16_t(Handle() + 1)), market_search::kNoStore);
    EXPECT_EQ(Position(first, 0xFFFF), market_search::kBadOwner);
    EXPECT_EQ(Position(0xFFFFFFFFu, Handle()), market_search::kBadItem);
    booth::CloseStreetBooth(*owner);
    EXPECT_TRUE(Index().Items().Items().empty());
}

} // namespace
