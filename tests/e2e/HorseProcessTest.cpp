// A horse over the real zoneserver: the client uses its ride item, the cast
// ends on a horse, it feeds the horse with 8/68 and one unit of food leaves
// the database peer's store; the ride item's save brings the new hunger; a
// player coming later sees the rider on its ride; a rider killed gets off
// and rides again after reviving.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/HorseRows.h"
#include "tools/worldgen/MoverRows.h"

namespace horse_process_test {

namespace {

using namespace zone_e2e;
namespace horses = worldgen::horses;

constexpr uint8_t kHorseSlot = 20, kFoodSlot = 21;

class HorseProcess : public ZoneProcess {
protected:
    // A ride item's use needs the learned ride skill ("UseRide"), which the
    // sample characters have.
    void ForgetRide() {
        EditCharacters([](size_t, peers::StoredCharacter& c) {
            std::erase_if(c.skills, [](const peers::StoredSkill& k) { return k.id == worldgen::movers::kUseRide; });
        });
    }
    // The character's stored items with a horse (hunger 40) and five carrots.
    void GiveHorse(bool active = false) {
        const uint32_t charNo = Character(0).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::vector<uint8_t> ride(19, 0);
        ride[0] = 40;
        if (active) ride[7] = 0x80;  // ridden at the last logout
        items.items.push_back({9, kHorseSlot, 0x7100000000000001ull, horses::kHorse, ride});
        items.items.push_back({9, kFoodSlot, 0x7100000000000002ull, horses::kFood, {5}});
        local_->Items().Put(charNo, items);
    }
    const peers::StoredItem* Stored(uint64_t regNo) {
        stored_ = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : stored_.items)
            if (i.regNo == regNo) return &i;
        return nullptr;
    }
    static std::optional<uint16_t> Value(Player& p, uint16_t command, int timeoutMs = 10000) {
        std::optional<Frame> f = p.Until([&](const Frame& g) { return g.command == command; }, timeoutMs);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    // 12/21 until its answer is not 1793: the ride item's save (13/73) may
    // still hold the lock list when the request arrives.
    static std::optional<Frame> UseOnceFree(Player& p, const std::string& use) {
        for (int tries = 0; tries < 20; ++tries) {
            if (!p.client->SendScrambled(Command(12, 21), use)) return std::nullopt;
            std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 22); });
            if (!f || f->body.size() < 5 || U16(f->body, 0) != 1793) return f;
            p.Until([](const Frame&) { return false; }, 300);
        }
        return std::nullopt;
    }
    peers::CharacterItems stored_;
};

TEST_F(HorseProcess, AClientRidesAHorseAndFeedsItAndOneUnitOfFoodLeavesTheStore) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveHorse();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // Use the ride item (12/21 {slot, box 9}): the cast starts, then mounts.
    std::string use;
    use.push_back(char(kHorseSlot));
    use.push_back(char(9));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), use));
    EXPECT_EQ(Value(a, Command(8, 71)), std::optional<uint16_t>(horses::kCastMs)) << a.Printed();
    EXPECT_EQ(Value(a, Command(8, 70), 20000), std::optional<uint16_t>(40)) << a.Printed();

    // Feed (8/68 {food slot}): the hunger comes back raised once the food left.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 68), std::string(1, char(kFoodSlot))));
    EXPECT_EQ(Value(a, Command(8, 70)), std::optional<uint16_t>(40 + horses::kFeed)) << a.Printed();

    const peers::StoredItem* food = Stored(0x7100000000000002ull);
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(peers::StoredLot(*food), 4u);
    // The ride item's save reaches the store: the new hunger, the active bit.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        const peers::StoredItem* h = Stored(0x7100000000000001ull);
        return h != nullptr && h->attributes.size() == 19 && h->attributes[0] == 40 + horses::kFeed;
    }, 10000));
    const peers::StoredItem* horse = Stored(0x7100000000000001ull);
    ASSERT_NE(horse, nullptr);
    EXPECT_NE(horse->attributes[7] & 0x80, 0);

    // A carrot used on the item road: cast, spent at the database (12/22
    // 1792 naming it), then the horse is fed to its maximum.
    std::string eat;
    eat.push_back(char(kFoodSlot));
    eat.push_back(char(9));
    std::optional<Frame> used = UseOnceFree(a, eat);
    ASSERT_TRUE(used && used->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792);
    EXPECT_EQ(U16(used->body, 2), horses::kFood);
    EXPECT_EQ(Value(a, Command(8, 70)), std::optional<uint16_t>(horses::kMaxHunger)) << a.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        const peers::StoredItem* f = Stored(0x7100000000000002ull);
        return f != nullptr && peers::StoredLot(*f) == 3u;
    }, 10000));
    // A full horse eats nothing: 4297, and the stack stays.
    std::optional<Frame> full = UseOnceFree(a, eat);
    ASSERT_TRUE(full && full->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(full->body, 0), 4297);
    const peers::StoredItem* left = Stored(0x7100000000000002ull);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(peers::StoredLot(*left), 3u);
}

// Without the learned ride skill the ride item is refused on the use road:
// the ride refusal (8/65) and the use answer carry 4298; nothing is locked,
// so a carrot's use answers on its own (not riding: 1793).
TEST_F(HorseProcess, ARideItemWithoutTheRideSkillIsRefused) {
    ForgetRide();
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveHorse();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kHorseSlot), char(9)}));
    EXPECT_EQ(Value(a, Command(8, 65)), std::optional<uint16_t>(4298)) << a.Printed();
    EXPECT_EQ(Value(a, Command(12, 22)), std::optional<uint16_t>(4298)) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kFoodSlot), char(9)}));
    EXPECT_EQ(Value(a, Command(12, 22)), std::optional<uint16_t>(1793)) << a.Printed();
}

TEST_F(HorseProcess, AHorseRiddenAtLogoutCarriesThePlayerAgainAtLogin) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveHorse(true);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    // No use: the first round mounts the active horse (8/63) and tells its
    // hunger (8/70); a ride item use then dismounts (8/66, 12/22 1792). The
    // mount's save holds the lock list until the database answers it: a use
    // before that is refused (1793) and asked again.
    EXPECT_TRUE(a.Until([](const Frame& f) { return f.command == Command(8, 63); }, 20000)) << a.Printed();
    EXPECT_EQ(Value(a, Command(8, 70)), std::optional<uint16_t>(40)) << a.Printed();
    std::string use;
    use.push_back(char(kHorseSlot));
    use.push_back(char(9));
    std::optional<Frame> used = UseOnceFree(a, use);
    ASSERT_TRUE(used && used->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792) << a.Printed();
    EXPECT_TRUE(a.Saw(Command(8, 66)) || a.Until([](const Frame& f) { return f.command == Command(8, 66); }))
        << a.Printed();
}

// A player who comes later sees the rider on its ride: the brief record in
// the riding mode with the ride's look after the equipment.
TEST_F(HorseProcess, APlayerComingLaterSeesTheRiderOnItsRide) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveHorse(true);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(8, 63); }, 20000)) << a.Printed();
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    std::optional<Frame> shown = b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000);
    ASSERT_TRUE(shown.has_value()) << b.Printed();
    std::string record;
    if (shown->command == Command(7, 6)) {
        record = shown->body.substr(0, kCharBriefSize);
    } else {
        for (size_t i = 0; i < uint8_t(shown->body[0]); ++i)
            if (U16(shown->body, 1 + i * kCharBriefSize) == a.handle)
                record = shown->body.substr(1 + i * kCharBriefSize, kCharBriefSize);
    }
    ASSERT_EQ(record.size(), kCharBriefSize);
    EXPECT_EQ(uint8_t(record[31]), 6);   // riding
    EXPECT_EQ(U16(record, 80), 1);       // the row's ride look
}

// Killed on its horse by an operator's fixed damage, the rider is off it
// (8/66) with the ride item free: after reviving, the same item rides again.
// The revive asked while the death's item save is still out waits for it
// instead of leaving the player revived without his link.
TEST_F(HorseProcess, ARiderKilledGetsOffAndRidesAgainAfterReviving) {
    Place(0, worldgen::battlemaps::kArena, 1500, 1500);
    Place(1, worldgen::battlemaps::kArena, 1560, 1500);
    EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 1) c.adminLevel = 100;
    });
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveHorse();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();
    std::string use;
    use.push_back(char(kHorseSlot));
    use.push_back(char(9));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), use));
    ASSERT_EQ(Value(a, Command(8, 70), 20000), std::optional<uint16_t>(40)) << a.Printed();

    local_->ItemPlay().HoldAnswers(-1);
    const std::string chat = "&staticdamage 1000000";
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 1), std::string(1, char(chat.size())) + chat));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 1), U16Body(a.handle)));
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << b.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 43)));
    bool off = false, dead = false;
    a.Until([&](const Frame& f) {
        off = off || f.command == Command(8, 66);
        dead = dead || f.command == Command(4, 77);
        return off && dead;
    }, 60000);
    ASSERT_TRUE(dead) << a.Printed();
    EXPECT_TRUE(off) << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 50)));

    // Revived in town, the horse's cast starts and ends on it again.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 78)));
    local_->ItemPlay().Release();
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(4, 79); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    // The ride skill may still cool from the first ride (4290): asked again
    // until the cast starts.
    std::optional<uint16_t> cast;
    for (int tries = 0; tries < 20 && !cast; ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), use));
        std::optional<Frame> f =
            a.Until([](const Frame& g) { return g.command == Command(8, 71) || g.command == Command(8, 65); });
        ASSERT_TRUE(f && f->body.size() >= 2) << a.Printed();
        if (f->command == Command(8, 71)) cast = U16(f->body, 0);
        else ASSERT_EQ(U16(f->body, 0), 4290) << a.Printed();
        if (!cast) a.Until([](const Frame&) { return false; }, 500);
    }
    EXPECT_EQ(cast, std::optional<uint16_t>(horses::kCastMs)) << a.Printed();
    EXPECT_EQ(Value(a, Command(8, 70), 20000), std::optional<uint16_t>(40)) << a.Printed();
}

} // namespace

}  // namespace horse_process_test
