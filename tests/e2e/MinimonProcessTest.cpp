// Minimons over the real zoneserver: a client puts the auto-use minimon on
// (12/80, confirmed by the database peer), switches its normal list on
// (4/292 answered 13864) and a second client in view sees the minimon look
// (4/300). Taking the minimon off switches the list off (4/295) and the
// look back to 0.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/MinimonRows.h"

namespace minimon_process_test {

namespace {

using namespace zone_e2e;
namespace mm = worldgen::minimonsample;

constexpr uint8_t kHelperSlot = 10, kDropSlot = 11, kBackSlot = 12;

class MinimonProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
        if (HasFatalFailure()) return;
        const uint32_t charNo = Character(0).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kHelperSlot, 0x7200000000000001ull, mm::kHelper, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kDropSlot, 0x7200000000000002ull, mm::kHealDrop, {20, 0}}, &error)) << error;
        local_->Items().Put(charNo, items);
    }
    // The first frame of a command after sending one.
    std::optional<Frame> Ask(Player& p, uint16_t command, const std::string& body, uint16_t answer) {
        if (!p.client->SendScrambled(command, body)) return std::nullopt;
        return p.Until([&](const Frame& f) { return f.command == answer; }, 15000);
    }
    static bool Look(const Frame& f, uint16_t handle, uint8_t look) {
        return f.command == Command(4, 300) && f.body.size() >= 3 && U16(f.body, 0) == handle &&
               uint8_t(f.body[2]) == look;
    }
};

TEST_F(MinimonProcess, TheListFollowsTheWornMinimonAndOthersSeeItsLook) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();

    // Without a minimon worn the list is refused.
    std::string list = U16Body(mm::kHealDrop);
    for (int i = 1; i < 12; ++i) list += U16Body(0xFFFF);
    std::optional<Frame> refused = Ask(a, Command(4, 292), list, Command(4, 293));
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 13865);

    std::optional<Frame> worn = Ask(a, Command(12, 80), std::string{char(kHelperSlot), char(25)}, Command(12, 17));
    ASSERT_TRUE(worn.has_value()) << a.Printed();
    ASSERT_EQ(U16(worn->body, 0), 641);

    std::optional<Frame> on = Ask(a, Command(4, 292), list, Command(4, 293));
    ASSERT_TRUE(on.has_value()) << a.Printed();
    EXPECT_EQ(U16(on->body, 0), 13864);
    EXPECT_TRUE(b.Until([&](const Frame& f) { return Look(f, a.handle, 1); }, 15000).has_value()) << b.Printed();

    // Off again: the minimon taken off switches the list off on the
    // database's answer, and the look goes back to 0 for those around.
    std::optional<Frame> off =
        Ask(a, Command(12, 18), std::string{char(25), char(kBackSlot)}, Command(4, 295));
    ASSERT_TRUE(off.has_value()) << a.Printed();
    EXPECT_TRUE(b.Until([&](const Frame& f) { return Look(f, a.handle, 0); }, 15000).has_value()) << b.Printed();
    const peers::CharacterItems held = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
    bool back = false;
    for (const peers::StoredItem& i : held.items) back |= i.itemID == mm::kHelper && i.box == 9 && i.slot == kBackSlot;
    EXPECT_TRUE(back);
}

} // namespace

}  // namespace minimon_process_test
