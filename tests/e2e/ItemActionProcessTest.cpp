// Item actions over the real zoneserver (its clock ten times as fast): a
// player wearing the sample blade
// hits another on the arena; the blade's action heals him (8/111 to both
// clients) and starts its group's cool time (18/44); later hits within the
// cool time start nothing; the save keeps the cool time (16/35 at the
// database), a relog brings it back (4/208, 18/44 with the whole seconds
// left) and "&iareset" clears it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemActionPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/ItemActionRows.h"

namespace item_action_process_test {

namespace {

using namespace zone_e2e;
namespace ia = worldgen::itemactionsample;

constexpr uint8_t kOperatorLevel = 100;
constexpr uint8_t kWeaponSlot = 12;  // the equipment's one-hand slot

std::vector<uint8_t> ItemActionBlade() {
    std::vector<uint8_t> a(65, 0);
    for (int t = 0; t < 3; ++t) a[size_t(7 + 6 * t)] = a[size_t(8 + 6 * t)] = 0xFF;
    a[25] = a[26] = 0xFF;
    for (int s = 0; s < 3; ++s) a[size_t(48 + 3 * s)] = a[size_t(49 + 3 * s)] = a[size_t(50 + 3 * s)] = 0xFF;
    a[64] = 1;
    return a;
}

struct CoolRecord {
    uint16_t action, group;
    uint32_t ms;
};

std::vector<CoolRecord> CoolRecords(const Frame& f) {
    std::vector<CoolRecord> out;
    if (f.command != Command(18, 44) || f.body.size() < 2) return out;
    const uint16_t n = U16(f.body, 0);
    if (f.body.size() != 2 + size_t(n) * 8) return out;
    for (uint16_t i = 0; i < n; ++i)
        out.push_back({U16(f.body, 2 + 8 * i), U16(f.body, 4 + 8 * i), U32(f.body, 6 + 8 * i)});
    return out;
}

class ItemActionProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Place(0, worldgen::battlemaps::kArena, 1500, 1500);
        Place(1, worldgen::battlemaps::kArena, 1560, 1500);
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.adminLevel = kOperatorLevel, c.hp = 40;
        });
        StartWithItems();
        if (HasFatalFailure()) return;
        const uint32_t charNo = Character(0).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({8, kWeaponSlot, 0x7100000000000001ull, ia::kHealBlade, ItemActionBlade()}, &error))
            << error;
        local_->Items().Put(charNo, items);
    }
    void TearDown() override {
        peers::TheItemActionPlay().Clear();
        FastClockProcess::TearDown();
    }
    static std::optional<Frame> SeenOrNext(Player& p, const std::function<bool(const Frame&)>& match, int ms = 15000) {
        for (const Frame& f : p.got)
            if (match(f)) return f;
        return p.Until(match, ms);
    }
    static bool HasRecord(const Frame& f, uint16_t action) {
        for (const CoolRecord& r : CoolRecords(f))
            if (r.action == action) return true;
        return false;
    }
    static void Say(Player& p, const std::string& text) {
        std::string body(1, char(text.size()));
        body += text;
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), body));
    }
    void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
};

TEST_F(ItemActionProcess, AHitHealsTheWearerOnceACoolTimeLastsAcrossARelogAndTheResetEndsIt) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));

    // The heal is shown to both clients: 8/111 {a, gained, amount}.
    auto healOfA = [&](const Frame& f) {
        return f.command == Command(8, 111) && f.body.size() == 5 && U16(f.body, 0) == a.handle;
    };
    for (Player* p : {&a, &b}) {
        std::optional<Frame> heal = SeenOrNext(*p, healOfA);
        ASSERT_TRUE(heal.has_value()) << p->Printed();
        EXPECT_EQ(uint8_t(heal->body[2]), 1) << "an HP gain";
        EXPECT_GT(U16(heal->body, 3), 0) << "40 HP leave room for a heal";
        EXPECT_LE(U16(heal->body, 3), ia::kHealAmount);
    }
    // The fired actions start their groups' cool times, told with the full time.
    std::optional<Frame> heal = SeenOrNext(a, [](const Frame& f) { return HasRecord(f, ia::kHealOnHit); });
    ASSERT_TRUE(heal.has_value()) << a.Printed();
    ASSERT_EQ(CoolRecords(*heal).size(), 1u);
    EXPECT_EQ(CoolRecords(*heal)[0].group, ia::kHealGroup);
    EXPECT_EQ(CoolRecords(*heal)[0].ms, ia::kHealCoolMs);
    std::optional<Frame> sp = SeenOrNext(a, [](const Frame& f) { return HasRecord(f, ia::kSPOnHit); });
    ASSERT_TRUE(sp.has_value()) << a.Printed();
    EXPECT_EQ(CoolRecords(*sp)[0].ms, ia::kSPCoolMs);

    // Two more hits within the long cool time start nothing of its group.
    for (int hits = 0; hits < 2;) {
        std::optional<Frame> f = a.Until([&](const Frame& g) { return g.command == Command(9, 72); }, 15000);
        ASSERT_TRUE(f.has_value()) << a.Printed();
        if (U16(f->body, 0) == a.handle) ++hits;
    }
    int spStarts = 0;
    for (const Frame& f : a.got) spStarts += HasRecord(f, ia::kSPOnHit) ? 1 : 0;
    EXPECT_EQ(spStarts, 1) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));

    // The save at the logout takes the cool time to the database; the
    // relog brings it back with the whole seconds left.
    const uint32_t charNo = Character(0).charNo;
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        for (const auto& c : peers::TheItemActionPlay().CoolTimesOf(charNo))
            if (c.actionID == ia::kSPOnHit) return true;
        return false;
    })) << "16/35 with the SP action";
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    std::optional<Frame> back = SeenOrNext(again, [](const Frame& f) { return HasRecord(f, ia::kSPOnHit); });
    ASSERT_TRUE(back.has_value()) << again.Printed();
    for (const CoolRecord& r : CoolRecords(*back)) {
        if (r.action != ia::kSPOnHit) continue;
        EXPECT_EQ(r.group, ia::kSPGroup);
        EXPECT_EQ(r.ms % 1000, 0u);
        EXPECT_GT(r.ms, 0u);
        EXPECT_LT(r.ms, ia::kSPCoolMs);
    }

    // The operator's reset: every entry told with 0, then the notice.
    again.got.clear();
    ASSERT_NO_FATAL_FAILURE(Say(again, "&iareset"));
    // (The login's own 18/44 may still be on its way: the reset is the one of 0.)
    std::optional<Frame> reset = again.Until([](const Frame& f) {
        if (!HasRecord(f, ia::kSPOnHit)) return false;
        for (const CoolRecord& r : CoolRecords(f))
            if (r.ms != 0) return false;
        return true;
    });
    ASSERT_TRUE(reset.has_value()) << again.Printed();
    std::optional<Frame> notice = SeenOrNext(again, [](const Frame& f) {
        return f.command == Command(8, 17) && f.body.find("Item Action CoolTime Reset") != std::string::npos;
    });
    EXPECT_TRUE(notice.has_value()) << again.Printed();
}

// The blade taken from the hand into inventory cell 2 before the login and
// its twin without actions in cell 4: only putting the blade on gives its
// action, and taking it off takes it away.
TEST_F(ItemActionProcess, EquippingTheBladeAfterTheLoginBringsItsActionAndUnequippingEndsIt) {
    constexpr uint8_t kBladeCell = 2, kPlainCell = 4;
    const uint32_t charNo = Character(0).charNo;
    {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        for (peers::StoredItem& i : items.items)
            if (i.itemID == ia::kHealBlade) i.box = 9, i.slot = kBladeCell;
        std::string error;
        ASSERT_TRUE(items.Add({9, kPlainCell, 0x7100000000000002ull, ia::kPlainBlade, ItemActionBlade()}, &error))
            << error;
        local_->Items().Put(charNo, items);
    }
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    // b targeted and swung at until a's hits are counted (9/61 bodies shown
    // when the attack is refused); whether the blade's heal action fired.
    auto swing = [&](int hits) {
        // Back into battle mode.
        ASSERT_TRUE(a.client->SendScrambled(Command(8, 8), std::string(1, char(2))));
        a.Until([&](const Frame& f) { return f.command == Command(8, 9) && U16(f.body, 0) == a.handle; }, 3000);
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
        ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
        a.got.clear();
        EXPECT_TRUE(a.client->SendScrambled(Command(9, 43)));
        // A start too soon after the last swing (a slow machine answers the
        // equip late) is refused: start again while no hit has come.
        int restarts = 0;
        for (int n = 0; n < hits;) {
            std::optional<Frame> f =
                a.Until([&](const Frame& g) { return g.command == Command(9, 72); }, n == 0 ? 4000 : 15000);
            if (!f.has_value() && n == 0 && restarts < 5) {
                ++restarts;
                EXPECT_TRUE(a.client->SendScrambled(Command(9, 43)));
                continue;
            }
            if (!f.has_value()) {
                std::string stops;
                for (const Frame& g : a.got)
                    if (g.command == Command(9, 61))
                        for (char c : g.body) stops += std::to_string(uint8_t(c)) + " ";
                return ADD_FAILURE() << a.Printed() << " stops: " << stops << " a " << a.handle << " b " << b.handle;
            }
            if (U16(f->body, 0) == a.handle) ++n;
        }
        EXPECT_TRUE(a.client->SendScrambled(Command(9, 50)));
    };
    auto healFired = [&] {
        for (const Frame& f : a.got)
            if (HasRecord(f, ia::kHealOnHit)) return true;
        return false;
    };
    // 12/15 (equip a cell) or 12/18 (equipment slot into a cell): the code of 12/17.
    auto change = [&](uint16_t command, const std::string& body) -> std::optional<uint16_t> {
        // Out of battle mode for the change, as a client does.
        if (!a.client->SendScrambled(Command(8, 8), std::string(1, char(1)))) return std::nullopt;
        a.Until([&](const Frame& f) { return f.command == Command(8, 9) && U16(f.body, 0) == a.handle; }, 3000);
        a.got.clear();
        if (!a.client->SendScrambled(Command(12, command), body)) return std::nullopt;
        std::optional<Frame> f = a.Until([](const Frame& g) { return g.command == Command(12, 17); }, 15000);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    };
    const std::optional<uint16_t> done(641);
    const std::string takeOffToBlade{char(kWeaponSlot), char(kBladeCell)};
    const std::string takeOffToPlain{char(kWeaponSlot), char(kPlainCell)};

    // The twin in the hand: the blade in the bag acts for nobody.
    ASSERT_EQ(change(15, std::string(1, char(kPlainCell))), done) << a.Printed();
    swing(3);
    EXPECT_FALSE(healFired()) << "the blade in the bag acts for nobody: " << a.Printed();
    ASSERT_EQ(change(18, takeOffToPlain), done) << a.Printed();

    // The blade put on: its action fires.
    ASSERT_EQ(change(15, std::string(1, char(kBladeCell))), done) << a.Printed();
    // A few hits, as a loaded machine may let the first land before the worn blade's action is in.
    swing(3);
    EXPECT_TRUE(healFired() || SeenOrNext(a, [](const Frame& f) { return HasRecord(f, ia::kHealOnHit); }))
        << "worn, the blade's action fires: " << a.Printed();

    // Taken off; the twin again swings past the heal's cool time of 1.55 s
    // without it.
    ASSERT_EQ(change(18, takeOffToBlade), done) << a.Printed();
    ASSERT_EQ(change(15, std::string(1, char(kPlainCell))), done) << a.Printed();
    swing(4);
    EXPECT_FALSE(healFired()) << "taken off, the blade's action is gone: " << a.Printed();
}

} // namespace

}  // namespace item_action_process_test
