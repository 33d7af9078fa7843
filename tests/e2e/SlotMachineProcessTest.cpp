// The slot machine over the real zoneserver: the zone asks the database for
// the jackpot pools and rankings once its link is up (47/213, answered with
// one 47/214 per machine). A player joins the machine NPC of the start map,
// bets, spins and stops the wheels; the spin record (47/211) is settled by
// the database's answer (47/212, relayed as 47/205). The jackpot prices
// arrive every 100 ticks, the jackpot ranking is the database's. A
// refusing, late or cut database changes no coins.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/SlotPlay.h"
#include "tools/worldgen/SlotRows.h"

namespace slot_machine_process_test {

namespace {

using namespace zone_e2e;
namespace slots = worldgen::slotsample;

constexpr uint32_t kPool = 12345;

std::string Bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }
std::string Join(uint16_t npc, uint8_t seat) { return Bytes({uint8_t(npc), uint8_t(npc >> 8), seat, 1}); }

class SlotMachineProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peers::TheSlotPlay().ClearMachines();
        peers::TheSlotPlay().SetPool(0, kPool);
        peers::TheSlotPlay().AddRanking(0, "Winner", 777);
        StartWithItems();
    }
    void TearDown() override {
        peers::TheSlotPlay().ClearMachines();
        FastClockProcess::TearDown();
    }
    // The slot machine's handle, from the monsters the player is shown.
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
    static std::optional<Frame> Next(Player& p, uint32_t command, int ms = 15000) {
        return p.Until([command](const Frame& f) { return f.command == Command(47, command); }, ms);
    }
    // A request and the code of its answer.
    static uint16_t Ask(Player& p, uint32_t request, const std::string& body, uint32_t answer, size_t codeAt = 0) {
        EXPECT_TRUE(p.client->SendScrambled(Command(47, request), body));
        std::optional<Frame> f = Next(p, answer);
        EXPECT_TRUE(f && f->body.size() >= codeAt + 2) << p.Printed();
        return f && f->body.size() >= codeAt + 2 ? U16(f->body, codeAt) : 0;
    }
};

TEST_F(SlotMachineProcess, APlayerSpinsAndOnlyTheDatabasesAnswerSettlesIt) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Asked once, with each machine's bet coin.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(47, 213)) == 1; }, 20000)) << LogsOfZone();
    const std::string ask = local_->GameDB().FramesOf(Command(47, 213)).front().frame.body;
    ASSERT_EQ(ask.size(), 10u);
    EXPECT_EQ(uint8_t(ask[0]), 3);
    EXPECT_EQ(U16(ask, 2), slots::kBetCoin);

    const peers::StoredCharacter& c = Character(0);
    Player a = Enter(c.id);
    ASSERT_NE(a.handle, 0xFFFF);
    const std::optional<uint16_t> machine = MachineOf(a);
    ASSERT_TRUE(machine.has_value()) << a.Printed();

    // A handle that is no machine; then the machine.
    EXPECT_EQ(Ask(a, 200, Join(a.handle, 0), 201, 2), 10436);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 200), Join(*machine, 0)));
    std::optional<Frame> joined = Next(a, 201);
    ASSERT_TRUE(joined && joined->body.size() == 4) << a.Printed();
    EXPECT_EQ(U16(joined->body, 0), slots::kBetCoin);
    EXPECT_EQ(U16(joined->body, 2), 10432);
    EXPECT_EQ(Ask(a, 200, Join(*machine, 1), 201, 2), 10433);  // already at it

    // The prices: 30 % of the database's pool for machine 0.
    std::optional<Frame> prices = Next(a, 216, 20000);
    ASSERT_TRUE(prices && prices->body.size() == 19) << a.Printed();
    EXPECT_EQ(U16(prices->body, 1), slots::kBetCoin);
    EXPECT_EQ(U32(prices->body, 3), kPool * slots::kShare / 1000);

    // The jackpot ranking is the database's.
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 217)));
    std::optional<Frame> ranking = Next(a, 218);
    ASSERT_TRUE(ranking && ranking->body.size() == 1 + 24) << a.Printed();
    EXPECT_EQ(ranking->body.substr(1, 6), "Winner");
    EXPECT_EQ(U32(ranking->body, 21), 777u);

    // No coins: a bet is refused; the empty bet plays.
    EXPECT_EQ(Ask(a, 204, Bytes({1, 0, 0, 0}), 205), 10449);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10447);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10448);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 206)));
    std::optional<Frame> spun = Next(a, 207);
    ASSERT_TRUE(spun && spun->body.size() == 11) << a.Printed();
    EXPECT_EQ(U16(spun->body, 0), 10450);
    std::optional<Frame> settled = Next(a, 205);
    ASSERT_TRUE(settled.has_value()) << a.Printed();
    EXPECT_EQ(U16(settled->body, 0), 10447);
    ASSERT_EQ(peers::TheSlotPlay().Spins().size(), 1u);
    EXPECT_EQ(peers::TheSlotPlay().Spins()[0].charNo, c.charNo);
    EXPECT_EQ(Ask(a, 208, "", 209), 10452);
    EXPECT_EQ(Ask(a, 208, "", 209), 10455);

    // A refusing database: its code reaches the client, nothing is kept.
    local_->ItemPlay().RefuseWith(7);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10447);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 206)));
    ASSERT_TRUE(Next(a, 207).has_value());
    std::optional<Frame> refused = Next(a, 205);
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 7);
    EXPECT_EQ(peers::TheSlotPlay().Spins().size(), 1u);
    EXPECT_EQ(peers::TheSlotPlay().CoinsOf(c.charNo), 0u);

    // A late answer: the next bet waits for it.
    local_->ItemPlay().HoldAnswers(-1);
    EXPECT_EQ(Ask(a, 208, "", 209), 10452);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10447);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 206)));
    ASSERT_TRUE(Next(a, 207).has_value());
    EXPECT_EQ(Ask(a, 208, "", 209), 10452);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10448);
    local_->ItemPlay().Release();
    std::optional<Frame> late = Next(a, 205);
    ASSERT_TRUE(late.has_value()) << a.Printed();
    EXPECT_EQ(U16(late->body, 0), 10447);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10447);

    EXPECT_EQ(Ask(a, 202, "", 203), 10440);
    EXPECT_EQ(Ask(a, 202, "", 203), 10443);
    EXPECT_EQ(DatabaseGot(Command(47, 213)), 1u);
}

TEST_F(SlotMachineProcess, ALinkCutAfterTheSpinRecordCutsThePlayerAndKeepsNoCoins) {
    if (IsSkipped() || HasFatalFailure()) return;
    const peers::StoredCharacter& c = Character(0);
    Player a = Enter(c.id);
    ASSERT_NE(a.handle, 0xFFFF);
    const std::optional<uint16_t> machine = MachineOf(a);
    ASSERT_TRUE(machine.has_value()) << a.Printed();
    EXPECT_EQ(Ask(a, 200, Join(*machine, 0), 201, 2), 10432);
    EXPECT_EQ(Ask(a, 204, Bytes({0, 0, 0, 0}), 205), 10447);
    local_->ItemPlay().CloseOn(Command(47, 211), false);
    ASSERT_TRUE(a.client->SendScrambled(Command(47, 206)));
    ASSERT_TRUE(Next(a, 207).has_value()) << a.Printed();
    // The request is in doubt: the player is cut so his next login reads the database.
    EXPECT_TRUE(a.client->Peer().WaitClosed(30000)) << a.Printed();
    EXPECT_TRUE(peers::TheSlotPlay().Spins().empty());
    EXPECT_EQ(peers::TheSlotPlay().CoinsOf(c.charNo), 0u);
}

} // namespace

}  // namespace slot_machine_process_test
