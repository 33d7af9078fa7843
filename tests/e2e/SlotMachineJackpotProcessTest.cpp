// The slot machine's jackpot over the real zoneserver: with a pool large
// enough for the machine's bet coin, a spin with all eight lines bet shows
// the jackpot screen. The whole map hears of it (47/221), the winner's
// payout carries the pool's share, the database keeps his coins (47/211)
// and the jackpot item (13/77), and the machine's ranking names him.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/GamblePlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/SlotPlay.h"
#include "tools/worldgen/SlotRows.h"

namespace slot_machine_jackpot_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U64;
namespace slots = worldgen::slotsample;

constexpr uint32_t kJackpotPool = 20000;  // 2000 bet coins: every all-line spin bursts
constexpr uint64_t kJackpotCoins = 100;
constexpr uint16_t kJackpotItemID = 73;   // "PlainToken"

std::string JackpotBytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

class SlotMachineJackpot : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peers::TheSlotPlay().ClearMachines();
        peers::TheSlotPlay().SetPool(0, kJackpotPool);
        // The spins change the coins the gamble house keeps with the character.
        peers::TheSlotPlay().UseCoins([](uint32_t c) { return peers::TheGamblePlay().Of(c).coins; },
                                      [](uint32_t c, uint64_t coins) {
                                          peers::GamblePlay::Coins kept = peers::TheGamblePlay().Of(c);
                                          kept.coins = coins;
                                          peers::TheGamblePlay().Set(c, kept);
                                      });
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::GamblePlay::Coins coins;
        coins.coins = kJackpotCoins;
        peers::TheGamblePlay().Set(Character(0).charNo, coins);
    }
    void TearDown() override {
        peers::TheSlotPlay().UseCoins(nullptr, nullptr);
        peers::TheSlotPlay().ClearMachines();
        FastClockProcess::TearDown();
    }
    static std::optional<uint16_t> MachineOf(Player& p) {
        std::optional<uint16_t> handle;
        auto look = [&](const Frame& f, size_t at) {
            if (U16(f.body, at + 3) == slots::kSlotNPCId) handle = U16(f.body, at);
        };
        auto seen = [&](const Frame& f) {
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) look(f, 0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    look(f, 1 + i * kMobBriefSize);
            return handle.has_value();
        };
        for (const Frame& f : p.got)
            if (seen(f)) return handle;
        p.Until(seen, 20000);
        return handle;
    }
    static std::optional<Frame> Next(Player& p, uint32_t command, int ms = 20000) {
        for (const Frame& f : p.got)
            if (f.command == Command(47, command)) return f;
        return p.Until([command](const Frame& f) { return f.command == Command(47, command); }, ms);
    }
    static std::optional<uint64_t> ToldCoins(const Player& p) {
        std::optional<uint64_t> v;
        for (const Frame& f : p.got) {
            if (f.command == Command(47, 4) && f.body.size() >= 8) v = U64(f.body, 0);
            if (f.command == Command(4, 222) && f.body.size() >= 16) v = U64(f.body, 0);
        }
        return v;
    }
    bool StoredHasItem(uint32_t charNo, uint16_t itemID) {
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            if (i.itemID == itemID) return true;
        return false;
    }
};

TEST_F(SlotMachineJackpot, AnAllLineSpinBurstsTheJackpotForTheWholeMapAndTheDatabaseKeepsIt) {
    if (IsSkipped() || HasFatalFailure()) return;
    const peers::StoredCharacter& c = Character(0);
    ASSERT_FALSE(StoredHasItem(c.charNo, kJackpotItemID));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(47, 213)) == 1; }, 20000)) << LogsOfZone();
    Player a = Enter(c.id);
    ASSERT_NE(a.handle, 0xFFFF);
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    const std::optional<uint16_t> machine = MachineOf(a);
    ASSERT_TRUE(machine.has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 200),
                                        JackpotBytes({uint8_t(*machine), uint8_t(*machine >> 8), 0, 1})));
    std::optional<Frame> joined = Next(a, 201);
    ASSERT_TRUE(joined && joined->body.size() == 4) << a.Printed();
    ASSERT_EQ(U16(joined->body, 2), 10432);

    // One unit on each of the eight lines: 80 coins.
    const uint64_t stake = 8 * slots::kBetCoin;
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 204), JackpotBytes({0x09, 0x09, 0x09, 0x09})));
    std::optional<Frame> started = Next(a, 205);
    ASSERT_TRUE(started && started->body.size() >= 2) << a.Printed();
    ASSERT_EQ(U16(started->body, 0), 10447);
    a.got.clear();
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 206)));
    std::optional<Frame> spun = Next(a, 207);
    ASSERT_TRUE(spun && spun->body.size() == 11) << a.Printed();
    EXPECT_EQ(U16(spun->body, 0), 10450);
    EXPECT_EQ(spun->body.substr(2), std::string(9, char(8)));

    // The map hears of it: the winner's name and the payout before the fee.
    std::optional<Frame> burst = Next(a, 221);
    ASSERT_TRUE(burst && burst->body.size() == 28) << a.Printed();
    EXPECT_EQ(burst->body.substr(0, c.id.size()), c.id);
    const uint64_t payout = U64(burst->body, 20);
    const uint64_t share = uint64_t(kJackpotPool + stake) * slots::kShare / 1000;
    // The jackpot screen's rate on the whole stake, the pool's share, and
    // whatever the centre rule adds.
    EXPECT_GE(payout, uint64_t(slots::kJackpotRate) * stake + share);
    std::optional<Frame> heard = Next(b, 221);
    ASSERT_TRUE(heard.has_value()) << b.Printed();
    EXPECT_EQ(heard->body, burst->body);

    // The database's answer settles the spin; the wheels stop on the result.
    std::optional<Frame> settled = Next(a, 205);
    ASSERT_TRUE(settled && settled->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(settled->body, 0), 10447);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 208)));
    std::optional<Frame> stopped = Next(a, 209);
    ASSERT_TRUE(stopped && stopped->body.size() == 10) << a.Printed();
    EXPECT_EQ(U16(stopped->body, 0), 10452);
    EXPECT_EQ(U16(stopped->body, 2), stake);
    const uint32_t afterFee = U32(stopped->body, 4);
    EXPECT_EQ(afterFee, payout - payout * slots::kFee / 1000);
    EXPECT_NE(uint8_t(stopped->body[9]) & 4, 0);

    // Store and client agree on the coins; the jackpot item is his.
    const uint64_t coins = kJackpotCoins - stake + afterFee;
    EXPECT_EQ(peers::TheGamblePlay().Of(c.charNo).coins, coins);
    EXPECT_TRUE(ToldCoins(a) == coins ||
                a.Until([&](const Frame&) { return ToldCoins(a) == coins; }, 20000))
        << a.Printed();
    ASSERT_EQ(peers::TheSlotPlay().Spins().size(), 1u);
    EXPECT_TRUE(peers::TheSlotPlay().Spins()[0].jackpot);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return StoredHasItem(c.charNo, kJackpotItemID); }, 20000));

    // The machine's ranking names him, and the pool starts again.
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 217)));
    std::optional<Frame> ranking = a.Until([](const Frame& f) { return f.command == Command(47, 218); }, 20000);
    ASSERT_TRUE(ranking && ranking->body.size() == 1 + 24) << a.Printed();
    EXPECT_EQ(ranking->body.substr(1, c.id.size()), c.id);
    EXPECT_EQ(U32(ranking->body, 21), payout);
    std::optional<Frame> prices = a.Until([](const Frame& f) { return f.command == Command(47, 216); }, 20000);
    ASSERT_TRUE(prices && prices->body.size() == 19) << a.Printed();
    EXPECT_EQ(U32(prices->body, 3), 0u);
}

} // namespace

}  // namespace slot_machine_jackpot_process_test
