// Operator commands over the real zoneserver that move the operator between
// the layers of his map, read and set the mood of another player's pet, ask
// the database for every skill the operator may still learn, and make an
// amulet that takes its option steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/PetPlay.h"
#include "tools/worldgen/BattleMaps.h"

namespace operator_command_layers_process_test {

namespace {

using namespace zone_e2e;

constexpr int32_t kLayerPetRegist = 7301;

class OperatorLayerProcess : public ZoneProcess {
protected:
    // Character 0 is an operator of level 100; all stand on the arena.
    void LayerOperators() {
        EditCharacters([&](size_t i, peers::StoredCharacter& c) {
            c.adminLevel = i == 0 ? 100 : 0;
            c.map = worldgen::battlemaps::kArena;
            c.x = uint32_t(1500 + 40 * int32_t(i)), c.y = 1500;
        });
    }
    static void Type(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    static std::optional<std::string> Told(Player& p, const std::string& start, int ms = 30000) {
        std::optional<Frame> f = p.Until([&](const Frame& fr) {
            return fr.command == Command(8, 17) && fr.body.size() > 1 && fr.body.compare(1, start.size(), start) == 0;
        }, ms);
        if (!f) return std::nullopt;
        return f->body.substr(1, uint8_t(f->body[0]));
    }
    // The speaker's plain chat reached the listener: all before it was handled.
    static void Heard(Player& speaker, Player& listener, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(Type(speaker, text));
        ASSERT_TRUE(listener.Until([&](const Frame& f) {
            return f.command == Command(8, 2) && f.body.size() >= 2 && U16(f.body, 0) == speaker.handle &&
                   f.body.find(text) != std::string::npos;
        }, 30000))
            << listener.Printed();
    }
    static bool Forgets(const Frame& f, uint16_t handle) {
        return f.command == Command(7, 14) && f.body.size() >= 2 && U16(f.body, 0) == handle;
    }
};

TEST_F(OperatorLayerProcess, ALayerMoveTakesTheOperatorFromSightAndAnotherPlayersLayerBringsHimBack) {
    ASSERT_NO_FATAL_FAILURE(LayerOperators());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player op, watcher;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(op, 0, watcher, 1));

    // A number above 1 moves nobody.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&movelayer 2 0"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&movelayer 0 2"));
    ASSERT_NO_FATAL_FAILURE(Heard(op, watcher, "still in the common world"));
    for (const Frame& f : watcher.got) EXPECT_FALSE(Forgets(f, op.handle));

    // A layer of his own: the watcher forgets him and no longer hears him.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&movelayer 1 1"));
    ASSERT_TRUE(watcher.Until([&](const Frame& f) { return Forgets(f, op.handle); }, 30000)) << watcher.Printed();
    // Already in a layer: a second move is refused by the move itself.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&movelayer -1 0"));

    // The watcher's layer is the common world: the operator joins it and
    // the watcher is shown him again.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&moveotherlayer 99999"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&moveotherlayer " + std::to_string(Character(1).charNo)));
    ASSERT_TRUE(watcher.Until([&](const Frame& f) { return Shows(f, op.handle); }, 30000)) << watcher.Printed();
    ASSERT_NO_FATAL_FAILURE(Heard(op, watcher, "back again"));
}

TEST_F(OperatorLayerProcess, ThePetMoodOfTheSelectedPetIsReadAndSetWithinTheTablesBounds) {
    ASSERT_NO_FATAL_FAILURE(LayerOperators());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // The second character owns a pet the database keeps.
    std::vector<uint8_t> attr(26, 0);
    std::memcpy(attr.data(), &kLayerPetRegist, 4);
    std::memset(attr.data() + 4, 0xFF, 4);
    peers::CharacterItems items;
    ASSERT_TRUE(items.Add({9, 0, 0x7301, 163, attr}, nullptr));
    local_->Items().Put(Character(1).charNo, items);
    peers::ThePetPlay().Put(kLayerPetRegist, {Character(1).charNo, "", 0, 0});
    Player op, owner;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(op, 0, owner, 1));

    ASSERT_NO_FATAL_FAILURE(Type(op, "&getpetinfo"));
    EXPECT_EQ(Told(op, "GetPetTendency"), "GetPetTendency : No Target");
    ASSERT_TRUE(op.client->SendScrambled(Command(9, 1), U16Body(owner.handle)));
    ASSERT_TRUE(op.Until([](const Frame& f) { return f.command == Command(9, 2); }, 30000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&setpetinfo 1 1"));
    EXPECT_EQ(Told(op, "SetPetTendency"), "SetPetTendency : Target is not Pet");

    // The owner's pet comes out; the operator selects it.
    ASSERT_TRUE(owner.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    std::optional<Frame> ask = owner.Until([](const Frame& f) { return f.command == Command(53, 5); }, 30000);
    ASSERT_TRUE(ask && ask->body.size() >= 2) << owner.Printed();
    const uint16_t pet = U16(ask->body, 0);
    ASSERT_TRUE(op.client->SendScrambled(Command(9, 1), U16Body(pet)));
    ASSERT_TRUE(op.Until([&](const Frame& f) { return f.command == Command(9, 2) && f.body.find(U16Body(pet)) != std::string::npos; },
                         30000))
        << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&getpetinfo"));
    const std::optional<std::string> read = Told(op, "Target Info (PetNo : ");
    ASSERT_TRUE(read) << op.Printed();

    // A mind far past any bound is refused with the bounds; the lower
    // bounds themselves are taken and reach the database.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&setpetinfo 100000 0"));
    const std::optional<std::string> over = Told(op, "SetPetTendency : Mind Range Over ( ");
    ASSERT_TRUE(over) << op.Printed();
    int lowMind = -1, highMind = -1;
    ASSERT_EQ(std::sscanf(over->c_str(), "SetPetTendency : Mind Range Over ( %d ~ %d )", &lowMind, &highMind), 2);
    ASSERT_NO_FATAL_FAILURE(Type(op, "&setpetinfo " + std::to_string(lowMind) + " 100000"));
    EXPECT_TRUE(Told(op, "SetPetTendency : Stress Range Over ( ")) << op.Printed();
    EXPECT_EQ(DatabaseGot(Command(53, 1)), 0u);
    ASSERT_NO_FATAL_FAILURE(Type(op, "&setpetinfo " + std::to_string(highMind) + " 0"));
    const std::optional<std::string> from = Told(op, "Target Info From ");
    const std::optional<std::string> to = Told(op, "Target Info To   ");
    ASSERT_TRUE(from && to) << op.Printed();
    EXPECT_EQ(from->substr(from->find("(PetNo")), read->substr(read->find("(PetNo")));
    char mind[32];
    std::snprintf(mind, sizeof mind, "(Mind : %d.0)", highMind);
    EXPECT_NE(to->find(mind), std::string::npos) << *to;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(53, 1)) == 1; }, 30000));
    const std::string saved = local_->GameDB().FramesOf(Command(53, 1)).front().frame.body;
    ASSERT_EQ(saved.size() + 2, 10u);
    EXPECT_EQ(U16(saved, 0), owner.handle);
    EXPECT_EQ(U32(saved, 2), uint32_t(kLayerPetRegist));
    EXPECT_EQ(uint8_t(saved[6]), uint8_t(highMind));
}

TEST_F(OperatorLayerProcess, EverySkillLeftToLearnIsAskedOnceAndNoneOnceLearned) {
    ASSERT_NO_FATAL_FAILURE(LayerOperators());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(Type(op, "&alllearnskill"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&adminlevel"));
    ASSERT_TRUE(Told(op, "Admin level is")) << op.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 1)) > 0; }, 30000));
    // The requests of the one line come over several links: let them settle.
    size_t asked = 0;
    while (asked != DatabaseGot(Command(18, 1))) {
        asked = DatabaseGot(Command(18, 1));
        peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 1)) != asked; }, 1000);
    }
    // Each once, for the operator.
    std::vector<std::string> seen;
    for (const auto& got : local_->GameDB().FramesOf(Command(18, 1))) {
        const std::string& b = got.frame.body;
        ASSERT_EQ(b.size() + 2, 17u);
        EXPECT_EQ(U32(b, 2), Character(0).charNo);
        const std::string key = b.substr(10, 3);
        for (const std::string& s : seen) EXPECT_NE(s, key);
        seen.push_back(key);
    }
    // The aura, whose book every class may read, is among them.
    const std::string aura = U16Body(22) + std::string(1, '\0');
    EXPECT_NE(std::find(seen.begin(), seen.end(), aura), seen.end());
    // The database teaches them all (18/4 to the client for each).
    // (Some may have come while the level's reply was awaited.)
    size_t answered = 0;
    for (const Frame& f : op.got)
        if (f.command == Command(18, 4) || f.command == Command(18, 5)) ++answered;
    ASSERT_TRUE(answered == asked || op.Until([&](const Frame& f) {
        if (f.command == Command(18, 4) || f.command == Command(18, 5)) ++answered;
        return answered == asked;
    }, 30000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&alllearnskill"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&adminlevel"));
    ASSERT_TRUE(Told(op, "Admin level is")) << op.Printed();
    EXPECT_EQ(DatabaseGot(Command(18, 1)), asked);
}

TEST_F(OperatorLayerProcess, AnAmuletMadeAboveLevelZeroTakesAnOptionStepPerLevel) {
    ASSERT_NO_FATAL_FAILURE(LayerOperators());
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);
    const uint32_t charNo = Character(0).charNo;
    auto rings = [&] {
        std::vector<std::vector<uint8_t>> out;
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            if (i.itemID == 44) out.push_back(i.attributes);
        return out;
    };
    ASSERT_NO_FATAL_FAILURE(Type(op, "&makeitem SilverRing -U0"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return rings().size() == 1; }, 30000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(op, "&makeitem SilverRing -U3"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return rings().size() == 2; }, 30000)) << op.Printed();
    std::vector<std::vector<uint8_t>> made = rings();
    ASSERT_GE(made[0].size(), 12u);
    ASSERT_GE(made[1].size(), 12u);
    if (made[0][8] != 0) std::swap(made[0], made[1]);
    // Level 0: the upgrade-option block stays empty (its header 1).
    EXPECT_EQ(made[0][8], 0);
    EXPECT_EQ(made[0][11], 1);
    // Level 3: three steps over the ring's two kinds give one or two records.
    EXPECT_EQ(made[1][8], 3);
    EXPECT_TRUE(made[1][11] == 3 || made[1][11] == 5) << int(made[1][11]);
}

} // namespace

}  // namespace operator_command_layers_process_test
