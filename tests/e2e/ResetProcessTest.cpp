// The reset items over the real zoneserver: Aldric uses a stat reset item
// and gets his points (36/12) once the database spent one unit of the
// stack; the empower reset answers 36/13 likewise; a database refusal
// (36/9) tells the client (36/14) and keeps both the item and the points.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/WingRows.h"

namespace reset_process_test {

namespace {

using namespace zone_e2e;
namespace rs = worldgen::resetsample;

constexpr uint16_t kStatSlot = 28, kEmpowSlot = 29;

class ResetProcess : public ZoneProcess {
protected:
    void StartWithResets() {
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kStatSlot, 0x7E000101, rs::kStatReset, {2}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kEmpowSlot, 0x7E000102, rs::kEmpowReset, {1}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<uint32_t> Lot(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return peers::StoredLot(i);
        return std::nullopt;
    }
    static bool Use(Player& p, uint16_t slot) {
        return p.client->SendScrambled(Command(12, 21), std::string{char(slot), char(9)});
    }
    static std::optional<Frame> Next(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; }, 15000);
    }
};

TEST_F(ResetProcess, TheResetItemsGiveThePointsBackOnceTheDatabaseSpentThem) {
    StartWithResets();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);

    ASSERT_TRUE(Use(p, kStatSlot));
    std::optional<Frame> points = Next(p, Command(36, 12));
    ASSERT_TRUE(points && points->body.size() == 1) << p.Printed();
    EXPECT_EQ(Lot(kStatSlot), std::optional<uint32_t>(1));
    // The stack of two went as one request with its lowered form.
    ASSERT_EQ(DatabaseGot(Command(36, 5)), 1u);
    EXPECT_EQ(local_->GameDB().FramesOf(Command(36, 5))[0].frame.body.size() + 2, 23u + 1u);

    ASSERT_TRUE(Use(p, kEmpowSlot));
    std::optional<Frame> empower = Next(p, Command(36, 13));
    ASSERT_TRUE(empower && empower->body.size() == 1) << p.Printed();
    EXPECT_FALSE(Lot(kEmpowSlot).has_value());
    ASSERT_EQ(DatabaseGot(Command(36, 6)), 1u);
    EXPECT_EQ(local_->GameDB().FramesOf(Command(36, 6))[0].frame.body.size() + 2, 23u);
}

TEST_F(ResetProcess, ARefusedResetKeepsTheItemAndThePoints) {
    StartWithResets();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().RefuseWith(777);
    ASSERT_TRUE(Use(p, kStatSlot));
    std::optional<Frame> refused = Next(p, Command(36, 14));
    ASSERT_TRUE(refused && refused->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(refused->body, 0), 777);
    local_->ItemPlay().RefuseWith(0);
    EXPECT_FALSE(p.Saw(Command(36, 12))) << p.Printed();
    EXPECT_EQ(Lot(kStatSlot), std::optional<uint32_t>(2));
    // The cell is free again: a second use goes through.
    ASSERT_TRUE(Use(p, kStatSlot));
    ASSERT_TRUE(Next(p, Command(36, 12)).has_value()) << p.Printed();
    EXPECT_EQ(Lot(kStatSlot), std::optional<uint32_t>(1));
}

} // namespace

}  // namespace reset_process_test
