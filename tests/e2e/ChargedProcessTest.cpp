// Charged effects over the real zoneserver: Aldric uses his bag step; the
// database and the world manager both hear 36/1 (34 bytes) and he hears 36/3;
// a move to inventory cell 60, refused before, is then accepted. After a
// relog the world manager's 4/50 brings the effect back (4/74) and cell 60
// is still usable. A world time past the effect's end ends it at the next
// minute: 36/2 to both peers, 36/4 to him, and cell 60 is refused again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/worldgen/ChargedRows.h"

namespace charged_process_test {

namespace {

using namespace zone_e2e;
namespace cr = worldgen::chargedrows;

constexpr uint8_t kBagSlot = 33, kBoosterSlot = 34;
constexpr uint8_t kFarSlot = 60;  // usable only with one inventory step
constexpr uint16_t kMoved = 577;

std::string Word16(uint16_t v) { return U16Body(v); }
uint16_t Cell(uint8_t slot) { return uint16_t(9 << 10 | slot); }

class ChargedProcess : public FastClockProcess {
protected:
    void TearDown() override {
        peers::TheChargedPlay().Clear();
        FastClockProcess::TearDown();
    }
    // A frame already received or the next one that matches.
    static std::optional<Frame> SeenOrNext(Player& p, const std::function<bool(const Frame&)>& match) {
        for (const Frame& f : p.got)
            if (match(f)) return f;
        return p.Until(match, 15000);
    }
    static std::string UseBody(uint8_t slot) { return std::string{char(slot), char(9)}; }
    // 12/11 and the code of its 12/12.
    static std::optional<uint16_t> Move(Player& p, uint8_t from, uint8_t to) {
        if (!p.client->SendScrambled(Command(12, 11), Word16(Cell(from)) + Word16(Cell(to)))) return std::nullopt;
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 12); }, 15000);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
};

TEST_F(ChargedProcess, ABagStepWidensTheInventoryComesBackAfterARelogAndEndsPastItsDate) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    EXPECT_NE(Move(a, kBoosterSlot, kFarSlot), std::optional<uint16_t>(kMoved)) << a.Printed();

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kBagSlot)));
    std::optional<Frame> used =
        a.Until([](const Frame& f) { return f.command == Command(12, 22); }, 15000);
    ASSERT_TRUE(used && used->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792);
    std::optional<Frame> started = a.Until([](const Frame& f) { return f.command == Command(36, 3); }, 10000);
    ASSERT_TRUE(started && started->body.size() == 14) << a.Printed();
    const uint32_t slot = U32(started->body, 0);
    EXPECT_EQ(U16(started->body, 4), cr::kBagStepEffect);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return DatabaseGot(Command(36, 1)) == 1 && WorldManagerGot(Command(36, 1)) == 1;
    }));
    const Frame atDatabase = local_->GameDB().FramesOf(Command(36, 1)).front().frame;
    EXPECT_EQ(atDatabase.body.size() + 2, 34u);
    EXPECT_EQ(U32(atDatabase.body, 0), charNo);
    EXPECT_EQ(U16(atDatabase.body, 12), cr::kBagStep);
    EXPECT_EQ(U32(atDatabase.body, 14), slot);
    EXPECT_EQ(U16(atDatabase.body, 18), cr::kBagStepEffect);
    EXPECT_EQ(Move(a, kBoosterSlot, kFarSlot), std::optional<uint16_t>(kMoved)) << a.Printed();

    // Back in: the world manager's list restores the effect and the far cell.
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    std::optional<Frame> restored = SeenOrNext(again, [](const Frame& f) { return f.command == Command(4, 74); });
    ASSERT_TRUE(restored && restored->body.size() == 2 + 14) << again.Printed();
    EXPECT_EQ(U16(restored->body, 0), 1);
    EXPECT_EQ(U32(restored->body, 2), slot);
    EXPECT_EQ(U16(restored->body, 6), cr::kBagStepEffect);
    EXPECT_EQ(Move(again, kFarSlot, kFarSlot - 1), std::optional<uint16_t>(kMoved)) << again.Printed();

    // The world's time a day and a half hour past the end (another minute
    // than now, so the zone takes it as a new minute): that minute ends it.
    const time_t past = time(nullptr) + time_t(cr::kBagStepHours + 24) * 3600 + 1800;
    struct tm t {};
    localtime_r(&past, &t);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::WorldTimeAt(t)));
    std::optional<Frame> ended = again.Until([](const Frame& f) { return f.command == Command(36, 4); }, 15000);
    ASSERT_TRUE(ended && ended->body.size() == 4) << again.Printed();
    EXPECT_EQ(U32(ended->body, 0), slot);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return DatabaseGot(Command(36, 2)) == 1 && WorldManagerGot(Command(36, 2)) == 1;
    }));
    // The peer counts a frame before its play has kept it.
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return peers::TheChargedPlay().EffectsOf(charNo).empty(); }));
    EXPECT_NE(Move(again, kFarSlot - 1, kFarSlot - 2), std::optional<uint16_t>(kMoved)) << again.Printed();
}

TEST_F(ChargedProcess, AnErasableEffectIsErasedAndAnotherSlotIsRefused) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    auto erase = [&](uint16_t slot) -> std::optional<uint16_t> {
        if (!a.client->SendScrambled(Command(4, 302), Word16(slot))) return std::nullopt;
        std::optional<Frame> f = a.Until([](const Frame& g) { return g.command == Command(4, 303); });
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    };
    EXPECT_EQ(erase(50), std::optional<uint16_t>(13915));
    EXPECT_EQ(erase(0), std::optional<uint16_t>(13915));

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kBagSlot)));
    std::optional<Frame> bag = a.Until([](const Frame& f) { return f.command == Command(36, 3); }, 15000);
    ASSERT_TRUE(bag && bag->body.size() == 14) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), UseBody(kBoosterSlot)));
    std::optional<Frame> booster = a.Until(
        [](const Frame& f) { return f.command == Command(36, 3) && U16(f.body, 4) == cr::kExpBoosterEffect; }, 15000);
    ASSERT_TRUE(booster && booster->body.size() == 14) << a.Printed();
    // The bag step is not in the erasable list; the booster is.
    EXPECT_EQ(erase(uint16_t(U32(bag->body, 0))), std::optional<uint16_t>(13916));
    EXPECT_EQ(erase(uint16_t(U32(booster->body, 0))), std::optional<uint16_t>(13912));
    std::optional<Frame> ended = SeenOrNext(a, [](const Frame& f) { return f.command == Command(36, 4); });
    ASSERT_TRUE(ended && ended->body.size() == 4) << a.Printed();
    EXPECT_EQ(U32(ended->body, 0), U32(booster->body, 0));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(36, 2)) == 1; }));
}

} // namespace

}  // namespace charged_process_test
