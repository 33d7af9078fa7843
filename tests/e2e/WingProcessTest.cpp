// Travel items over the real zoneserver: Aldric reads RecallRou in RouN and
// arrives at its recall point in Rou (6/9), one scroll spent; on a map that
// forbids recall the scroll answers 6/29 7746, the "RecallDisableField"
// notice and 1807, and nothing is spent.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/TravelRows.h"

namespace {

using namespace zone_e2e;
namespace ts = worldgen::travelsample;

constexpr uint16_t kScrollSlot = 23;

class WingProcess : public ZoneProcess {
protected:
    // Aldric holds two recall scrolls, standing at the point of the map.
    void StartWithScrolls(const std::string& map, int32_t x, int32_t y) {
        ASSERT_NO_FATAL_FAILURE(Place(0, map, x, y));
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kScrollSlot, 0x7E000001, ts::kRecallScroll, {2}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<uint32_t> Scrolls() {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == kScrollSlot) return peers::StoredLot(i);
        return std::nullopt;
    }
    static bool UseScroll(Player& p) {
        return p.client->SendScrambled(Command(12, 21), std::string{char(kScrollSlot), char(9)});
    }
    static uint16_t UseCode(Player& p) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 22); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : 0;
    }
};

TEST_F(WingProcess, ARecallScrollSendsItsReaderToTheRecallPoint) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls("Rou", 2300, 1200));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(UseScroll(p));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 15000);
    ASSERT_TRUE(landed && landed->body.size() >= 10) << p.Printed();
    EXPECT_EQ(U16(landed->body, 0), ts::kRecallMapID);
    EXPECT_EQ(int32_t(U32(landed->body, 2)), ts::kRecallX);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), ts::kRecallY);
    EXPECT_EQ(Scrolls(), std::optional<uint32_t>(1));
}

TEST_F(WingProcess, AMapThatForbidsRecallRefusesTheScrollAndSpendsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls(ts::kNoRecallMap, 500, 1500));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(UseScroll(p));
    std::optional<Frame> code = p.Until([](const Frame& f) { return f.command == Command(6, 29); }, 15000);
    ASSERT_TRUE(code && code->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(code->body, 0), 7746);
    std::optional<Frame> notice = p.Until([](const Frame& f) { return f.command == Command(8, 17); }, 5000);
    ASSERT_TRUE(notice && !notice->body.empty()) << p.Printed();
    EXPECT_EQ(notice->body.substr(1), "Recall cannot be used here.");
    EXPECT_EQ(UseCode(p), 1807) << p.Printed();
    EXPECT_EQ(Scrolls(), std::optional<uint32_t>(2));
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 0u);
}

} // namespace
