// The sample quest over the real zoneserver and the local world: a client
// clicks the quest giver (17/1 SAY), answers (17/2), the accept goes through
// the database (17/3, 17/4) and the game log (50/15); he kills the drop
// slime (17/13), picks up its claw, clicks again, chooses a reward (17/17)
// and the completion goes through the database (17/26, 17/27): money,
// experience and the item arrive, and after a new login the giver no longer
// opens the quest. A refused completion moves nothing (3086); a link cut
// while it is in flight loses nothing at the next login.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/QuestSample.h"

namespace quest_process_test {

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;
namespace qs = worldgen::questsample;

constexpr uint8_t kClawSlot = 18;

// 17/1 {quest, statement record}: the statement's code.
std::optional<uint32_t> StatementOf(const Frame& f) {
    if (f.command != Command(17, 1) || f.body.size() != 103) return std::nullopt;
    return U32(f.body, 2);
}
bool Says(const Frame& f, uint32_t code) { return StatementOf(f) == code; }

std::string ScriptAnswer(uint16_t quest, uint8_t code, uint32_t value) {
    std::string b = U16Body(quest);
    b += char(code);
    b += I32Body(int32_t(value));
    return b;
}

std::string SelectBody(uint16_t quest, uint32_t index) { return U16Body(quest) + I32Body(int32_t(index)); }

// KillDropSlime for a client that has seen the slime already (the giver
// came in the same batch).
void KillSeenSlime(Player& a, SlimeKill* k) {
    for (const Frame& f : a.got)
        if (uint16_t h = MonsterShown(f, drops::kDropSlime); h != 0xFFFF) k->slime = h;
    if (k->slime == 0xFFFF) {
        KillDropSlime(a, k);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(k->slime)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    k->ax = drops::kSlimeX - 60, k->ay = drops::kSlimeY, k->sx = drops::kSlimeX, k->sy = drops::kSlimeY;
    bool dead = false;
    auto watch = [&](const Frame& f) {
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 &&
            U16(f.body, 0) == k->slime)
            k->sx = I32(f.body, 10), k->sy = I32(f.body, 14);
        if (f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == k->slime) dead = true;
        for (uint16_t id : {drops::kHerb, drops::kBlade})
            if (GroundItemOf(f, id)) k->items.emplace(id, f);
        return k->items.size() == 2;
    };
    for (int tries = 0; tries < 20 && k->items.size() < 2; ++tries) {
        if (a.Until(watch, 3000)) break;
        if (dead) continue;
        if (k->sx != k->ax + 60 || k->sy != k->ay) {
            ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(k->ax, k->ay, k->sx - 60, k->sy)));
            k->ax = k->sx - 60, k->ay = k->sy;
            if (a.Until(watch, 1500)) break;
        }
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    }
    ASSERT_EQ(k->items.size(), 2u) << a.Printed();
}

class QuestProcess : public FastClockProcess {
protected:
    uint32_t CharNo() const { return Character(0).charNo; }
    // Logs out (4/113, then 3/24 once the logout wait began) and waits for
    // the save at the database.
    void LogOut(Player& p) {
        const size_t saves = DatabaseGot(Command(16, 1));
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        p.Until([](const Frame&) { return false; }, 900);
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(16, 1)) > saves; }, 30000));
    }
    // Holds the item id in the store's inventory.
    bool Holds(uint16_t id) {
        for (const peers::StoredItem& i : local_->Items().Get(CharNo()).value_or(peers::CharacterItems{}).items)
            if (i.box == 9 && i.itemID == id) return true;
        return false;
    }
    peers::StoredCharacter Now() const {
        peers::StoredCharacter c;
        EXPECT_TRUE(local_->StoredNow(CharNo(), &c));
        return c;
    }
    // The giver beside the slime, as the client sees it.
    uint16_t FindGiver(Player& a) {
        uint16_t giver = 0xFFFF;
        for (const Frame& f : a.got)
            if (uint16_t h = MonsterShown(f, qs::kQuestGiverId); h != 0xFFFF) giver = h;
        if (giver == 0xFFFF)
            a.Until([&](const Frame& f) { return (giver = MonsterShown(f, qs::kQuestGiverId)) != 0xFFFF; }, 20000);
        return giver;
    }
    // Clicks the giver; the first 17/1 that comes, if any.
    std::optional<Frame> Click(Player& a, uint16_t giver, int waitMs = 10000) {
        EXPECT_TRUE(a.client->SendScrambled(Command(8, 10), U16Body(giver)));
        return a.Until([](const Frame& f) { return f.command == Command(17, 1); }, waitMs);
    }
    // The end dialog up to the completion's answer: the SAY, the choice,
    // the answer. The 17/1 that followed the answer.
    std::optional<Frame> EndDialog(Player& a, uint16_t giver) {
        std::optional<Frame> say = Click(a, giver);
        EXPECT_TRUE(say && Says(*say, 2)) << a.Printed();
        EXPECT_TRUE(a.client->SendScrambled(Command(17, 17), SelectBody(qs::kQuest, qs::kBladeReward)));
        EXPECT_TRUE(a.client->SendScrambled(Command(17, 2), ScriptAnswer(qs::kQuest, 2, 0)));
        return a.Until([](const Frame& f) { return f.command == Command(17, 1); });
    }
    // Quest 1 ready to end for character 0: its record (before Start) and
    // the claw held (after).
    void QuestOneInProgress() {
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i != 0) return;
            std::string record(32, '\0');
            record[0] = char(qs::kQuest);
            record[2] = 6;
            record[24] = 1;  // the slime goal met
            c.questsDoing = record;
        });
    }
    void ClawHeld() {
        peers::CharacterItems items = local_->Items().Get(CharNo()).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kClawSlot, 0x7E00000000000001ull, drops::kQuestClaw, {1, 0}}, &error)) << error;
        local_->Items().Put(CharNo(), items);
    }
};

TEST_F(QuestProcess, TheSampleQuestFromTheFirstClickToItsRewards) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    Start();
    const uint64_t expBefore = Now().exp;
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const uint16_t giver = FindGiver(a);
    ASSERT_NE(giver, 0xFFFF) << a.Printed();

    std::optional<Frame> say = Click(a, giver);
    ASSERT_TRUE(say && Says(*say, 2)) << a.Printed();
    EXPECT_EQ(U16(say->body, 0), qs::kQuest);
    ASSERT_TRUE(a.client->SendScrambled(Command(17, 2), ScriptAnswer(qs::kQuest, 2, 0)));
    std::optional<Frame> accepted = a.Until([](const Frame& f) { return Says(f, 6); });
    ASSERT_TRUE(accepted.has_value()) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(17, 3)), 1u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(50, 15)).size() == 1; }));
    EXPECT_EQ(Now().questsDoing.size(), 32u);

    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillSeenSlime(a, &kill));
    EXPECT_TRUE(a.Saw(Command(17, 13)) || a.Until([](const Frame& f) { return f.command == Command(17, 13); }, 5000))
        << a.Printed();
    std::optional<Frame> claw;
    for (const Frame& f : a.got)
        if (GroundItemOf(f, drops::kQuestClaw)) claw = f;
    if (!claw) claw = a.Until([](const Frame& f) { return GroundItemOf(f, drops::kQuestClaw); }, 5000);
    ASSERT_TRUE(claw.has_value()) << a.Printed();
    ASSERT_EQ(WalkAndPick(a, *claw, &kill.ax, &kill.ay), 833) << a.Printed();
    // Back beside the giver.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(kill.ax, kill.ay, qs::kGiverX + 60, qs::kGiverY)));
    a.Until([](const Frame&) { return false; }, 1500);

    // The claw's pick made the store's entry: its money is the one to add to.
    const uint64_t moneyBefore = local_->ItemPlay().TotalsOf(CharNo()).money;
    std::optional<Frame> done = EndDialog(a, giver);
    ASSERT_TRUE(done && Says(*done, 10)) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(17, 26)), 1u);
    const peers::ItemDBPlay::Totals after = local_->ItemPlay().TotalsOf(CharNo());
    EXPECT_EQ(after.money, moneyBefore + qs::kRewardMoney);
    // The chosen blade came; the claw is taken after the completion.
    EXPECT_TRUE(Holds(drops::kBlade));
    EXPECT_FALSE(Holds(drops::kHerb));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return !Holds(drops::kQuestClaw); }));
    EXPECT_EQ(Now().exp, expBefore + qs::kRewardExp);
    EXPECT_EQ(Now().questsDone.size(), 10u);
    EXPECT_TRUE(Now().questsDoing.empty());

    // Logged in again, the giver no longer opens the quest.
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    const uint16_t giverAgain = FindGiver(again);
    ASSERT_NE(giverAgain, 0xFFFF) << again.Printed();
    EXPECT_FALSE(Click(again, giverAgain, 3000).has_value()) << again.Printed();
}

TEST_F(QuestProcess, ARefusedCompletionMovesNothingAndACutLinkLosesNothing) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, qs::kGiverX + 60, qs::kGiverY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, qs::kGiverX + 60, qs::kGiverY + 150));
    ASSERT_NO_FATAL_FAILURE(QuestOneInProgress());
    Start();
    ASSERT_NO_FATAL_FAILURE(ClawHeld());
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const uint16_t giver = FindGiver(a);
    ASSERT_NE(giver, 0xFFFF) << a.Printed();
    const peers::ItemDBPlay::Totals before = local_->ItemPlay().TotalsOf(CharNo());

    local_->ItemPlay().RefuseWith(777);
    std::optional<Frame> refused = EndDialog(a, giver);
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(refused && Says(*refused, 0)) << a.Printed();
    EXPECT_EQ(U16(refused->body, 2 + 13), 3086);
    const peers::ItemDBPlay::Totals afterRefusal = local_->ItemPlay().TotalsOf(CharNo());
    EXPECT_EQ(afterRefusal.items, before.items);
    EXPECT_EQ(afterRefusal.money, before.money);
    EXPECT_EQ(Now().questsDoing.size(), 32u);

    // A new session: the link is cut before the database takes the request.
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const uint16_t giver2 = FindGiver(a);
    ASSERT_NE(giver2, 0xFFFF) << a.Printed();
    local_->ItemPlay().CloseOn(uint16_t(17 << 10 | 26), false);
    // No answer comes: the player is cut (1668) and nothing moved.
    EXPECT_FALSE(EndDialog(a, giver2).has_value()) << a.Printed();
    EXPECT_TRUE(a.client->Peer().WaitClosed(20000)) << a.Printed();
    EXPECT_EQ(local_->ItemPlay().TotalsOf(CharNo()).items, before.items);
    EXPECT_TRUE(Holds(drops::kQuestClaw));
    EXPECT_EQ(Now().questsDoing.size(), 32u);

    // The next login: the claw held, the quest still to end, and it ends.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameDB().Confirmed().size() >= 1; }, 30000));
    a.client.reset();
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF) << again.Printed();
    const uint16_t giver3 = FindGiver(again);
    ASSERT_NE(giver3, 0xFFFF) << again.Printed();
    std::optional<Frame> done = EndDialog(again, giver3);
    ASSERT_TRUE(done && Says(*done, 10)) << again.Printed();
    EXPECT_EQ(local_->ItemPlay().TotalsOf(CharNo()).money, before.money + qs::kRewardMoney);
}

} // namespace

}  // namespace quest_process_test
