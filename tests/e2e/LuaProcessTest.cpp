// Lua scripts over the real zoneserver and the local world: the lurker on
// RouN would attack by its row but its script answers 0; its chat and jump
// triggers send 1/1005 with the character number of a player in range to the
// game-log peer (a chat, a jump, a pet-item use), and a click on it runs a
// function that fails after naming its step; words beside it curse and hit
// the speaker, reward him through the database, grant him a title and take
// his money; a pet runs to the master who calls its name. Beside it the chatterer, whose
// script answers 2, still greets and attacks, and each swing reaches its
// "MobAttack" function. A syntax error in an AI script stops the zone at
// start.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/PetPlay.h"
#include "tools/worldgen/LuaMonster.h"
#include "tools/worldgen/MobTriggers.h"

namespace lua_process_test {

namespace {

using namespace zone_e2e;
namespace luamob = worldgen::luamob;
namespace drops = worldgen::drops;

class LuaProcess : public ZoneProcess {
protected:
    // The 1/1005 records the game-log peer got: {charNo, code}.
    std::vector<std::pair<uint32_t, uint32_t>> Records() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& r : local_->GameLog().FramesOf(Command(1, 1005)))
            if (r.frame.body.size() >= 16) out.push_back({U32(r.frame.body, 0), U32(r.frame.body, 4)});
        return out;
    }
    bool RecordCame(uint32_t charNo, uint32_t code) {
        return peers::ServerPeer::WaitFor([&] {
            for (const auto& [c, k] : Records())
                if (c == charNo && k == code) return true;
            return false;
        });
    }
    size_t RecordsOf(uint32_t charNo) {
        size_t n = 0;
        for (const auto& r : Records()) n += r.first == charNo;
        return n;
    }
    static uint32_t U32(const std::string& s, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }
    // A pet item in inventory slot 0 of the character (item 163).
    void GivePetItem(uint32_t charNo) {
        constexpr int32_t kRegist = 7101;
        std::vector<uint8_t> attr(26, 0);
        std::memcpy(attr.data(), &kRegist, 4);
        std::memset(attr.data() + 4, 0xFF, 4);
        peers::CharacterItems items;
        ASSERT_TRUE(items.Add({9, 0, 0x7101, kPetItem, attr}, nullptr));
        local_->Items().Put(charNo, items);
        peers::ThePetPlay().Put(kRegist, {charNo, "", 0, 0});
    }
    static constexpr uint32_t kPetItem = 163;
    static void Say(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
};

TEST_F(LuaProcess, TheLurkersScriptHoldsItBackAndItsTriggersTellTheGameLogWhoIsNear) {
    // The first character beside the lurker, the second far out of its range.
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, luamob::kLurkerX + 150, luamob::kLurkerY));
    ASSERT_NO_FATAL_FAILURE(Place(1, luamob::kMap, luamob::kLurkerX, luamob::kLurkerY - 800));
    Start();
    ASSERT_NO_FATAL_FAILURE(GivePetItem(Character(0).charNo));
    ASSERT_NO_FATAL_FAILURE(GivePetItem(Character(1).charNo));
    Player far = Enter(Character(1).id);
    ASSERT_NE(far.handle, 0xFFFF);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t lurker = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (lurker = MonsterShown(f, luamob::kLurker)) != 0xFFFF; }, 20000))
        << a.Printed();
    // Within its sight and aggressive by its row, it never swings at him.
    EXPECT_FALSE(a.Until([&](const Frame& f) {
                      return f.command == Command(9, 71) && f.body.size() >= 2 && U16(f.body, 0) == lurker;
                  }, 5000).has_value());

    const uint32_t near = Character(0).charNo, away = Character(1).charNo;
    ASSERT_NO_FATAL_FAILURE(Say(a, "hello lurker"));
    EXPECT_TRUE(RecordCame(near, luamob::kChatCode)) << LogsOfZone();
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 36)));
    EXPECT_TRUE(RecordCame(near, luamob::kJumpCode)) << LogsOfZone();
    // The pet item's use pulls the item-use trigger with the item's id.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    EXPECT_TRUE(RecordCame(near, luamob::kItemUseCode)) << LogsOfZone();
    for (const auto& r : local_->GameLog().FramesOf(Command(1, 1005)))
        if (r.frame.body.size() >= 16 && U32(r.frame.body, 4) == luamob::kItemUseCode) {
            EXPECT_EQ(U32(r.frame.body, 12), kPetItem);
        }
    // Out of range nothing is pulled.
    ASSERT_NO_FATAL_FAILURE(Say(far, "hello"));
    ASSERT_TRUE(far.client->SendScrambled(Command(8, 36)));
    ASSERT_TRUE(far.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    far.Until([](const Frame&) { return false; }, 2000);
    EXPECT_EQ(RecordsOf(away), 0u);
    EXPECT_EQ(RecordsOf(near), 3u) << "one record a pull";

    // A click runs the failing function: its line names the check text.
    std::string handle(2, '\0');
    std::memcpy(handle.data(), &lurker, 2);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), handle));
    const std::string line = std::string("LuaScriptScenario::lss_FuncExec : function call error[") +
                             luamob::kFailingFunction + ":" + luamob::kCheckText + "]";
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return LogsOfZone().find(line) != std::string::npos; }))
        << LogsOfZone();
}

TEST_F(LuaProcess, BesideTheLurkerTheChattererStillGreetsAndItsSwingsReachItsScript) {
    // Between the two: within the lurker's sight and the chatterer's.
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, luamob::kChattererX + 120, luamob::kLurkerY));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t lurker = 0xFFFF, chatterer = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) {
        if (uint16_t h = MonsterShown(f, luamob::kLurker); h != 0xFFFF) lurker = h;
        if (uint16_t h = MonsterShown(f, luamob::kChatterer); h != 0xFFFF) chatterer = h;
        return lurker != 0xFFFF && chatterer != 0xFFFF;
    }, 20000)) << a.Printed();
    bool greeted = false, lurkerSwung = false, chattererSwung = false;
    a.Until([&](const Frame& f) {
        if (f.command == Command(8, 2) && f.body.size() >= 6 && U16(f.body, 0) == chatterer) {
            const size_t n = uint8_t(f.body[2]);
            greeted = greeted || (f.body.size() >= 6 + n && f.body.substr(6, n) == worldgen::triggers::kGreeting);
        }
        if (f.command == Command(9, 71) && f.body.size() >= 2) {
            lurkerSwung = lurkerSwung || U16(f.body, 0) == lurker;
            chattererSwung = chattererSwung || U16(f.body, 0) == chatterer;
        }
        return greeted && chattererSwung;
    }, 20000);
    EXPECT_TRUE(greeted) << a.Printed();
    EXPECT_TRUE(chattererSwung) << a.Printed();
    EXPECT_FALSE(lurkerSwung);
    // Each swing calls the chatterer's "MobAttack" function.
    EXPECT_TRUE(RecordCame(0, luamob::kAttackCode)) << LogsOfZone();
    for (const auto& r : local_->GameLog().FramesOf(Command(1, 1005)))
        if (r.frame.body.size() >= 16 && U32(r.frame.body, 4) == luamob::kAttackCode) {
            EXPECT_EQ(U32(r.frame.body, 8), chatterer);
        }
}

// The lurker's answers to words said beside it, over real sockets.
TEST_F(LuaProcess, WordsBesideTheLurkerSpawnDropRunAndLinkThroughItsScript) {
    const int32_t ax = luamob::kLurkerX + 150, ay = luamob::kLurkerY;
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, ax, ay));
    ASSERT_NO_FATAL_FAILURE(Place(1, luamob::kMap, ax, ay + 100));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t lurker = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (lurker = MonsterShown(f, luamob::kLurker)) != 0xFFFF; }, 20000))
        << a.Printed();

    // "summon": a whelp comes into his sight beside him.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kSummonWord));
    std::optional<Frame> shown;
    uint16_t whelp = 0xFFFF;
    ASSERT_TRUE((shown = a.Until([&](const Frame& f) { return (whelp = MonsterShown(f, luamob::kWhelp)) != 0xFFFF; },
                                 10000)))
        << a.Printed() << LogsOfZone();
    if (shown->command == Command(7, 8)) {
        EXPECT_EQ(I32(shown->body, 5), ax + luamob::kWhelpOffset);
        EXPECT_EQ(I32(shown->body, 9), ay);
    }

    // "gift": an herb beside the lurker that only the speaker may loot.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kGiftWord));
    auto herbOf = [](uint16_t dropper) {
        return [dropper](const Frame& f) { return GroundItemOf(f, drops::kHerb) && U16(f.body, 12) == dropper; };
    };
    std::optional<Frame> gift = a.Until(herbOf(lurker), 10000);
    ASSERT_TRUE(gift.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(uint8_t(gift->body[14]) & 0x08, 0x08);
    std::optional<Frame> seen = b.Until(herbOf(lurker), 10000);
    ASSERT_TRUE(seen.has_value()) << b.Printed();
    EXPECT_EQ(U16(seen->body, 0), U16(gift->body, 0));
    EXPECT_EQ(uint8_t(seen->body[14]) & 0x08, 0) << "not his to loot";

    // The whelp killed: its death slot drops an herb for its killer.
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(whelp)));
    std::optional<Frame> loot;
    for (int tries = 0; tries < 10 && !loot; ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
        loot = a.Until(herbOf(whelp), 3000);
    }
    ASSERT_TRUE(loot.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(uint8_t(loot->body[14]) & 0x08, 0x08);

    // "come": the lurker runs to him, shown with 8/26 at its run speed.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kComeWord));
    std::optional<Frame> run = a.Until(
        [&](const Frame& f) { return f.command == Command(8, 26) && f.body.size() >= 22 && U16(f.body, 0) == lurker; },
        10000);
    ASSERT_TRUE(run.has_value()) << a.Printed();
    EXPECT_EQ(I32(run->body, 10), ax);
    EXPECT_EQ(I32(run->body, 14), ay);
    EXPECT_EQ(U16(run->body, 18), luamob::kLurkerRunSpeed);
    EXPECT_EQ(U16(run->body, 20) & 1, 0);

    // "away": he is linked to the town at the point.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kAwayWord));
    std::optional<Frame> landed = a.Until([](const Frame& f) { return f.command == Command(6, 9); }, 10000);
    ASSERT_TRUE(landed.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(int32_t(U32(landed->body, 2)), luamob::kAwayX);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), luamob::kAwayY);
    // Nobody spoke near the lurker but him.
    EXPECT_EQ(RecordsOf(Character(1).charNo), 0u);
}

TEST_F(LuaProcess, WordsBesideTheLurkerCurseAndHitTheSpeakerThroughItsScript) {
    const int32_t ax = luamob::kLurkerX + 150, ay = luamob::kLurkerY;
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, ax, ay));
    ASSERT_NO_FATAL_FAILURE(Place(1, luamob::kMap, ax, ay + 100));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t lurker = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (lurker = MonsterShown(f, luamob::kLurker)) != 0xFFFF; }, 20000))
        << a.Printed();

    // "curse": the speaker's client learns his state and its time; the
    // player beside him sees it set, with the strength stored.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kCurseWord));
    std::optional<Frame> told = a.Until(
        [](const Frame& f) {
            return f.command == Command(9, 41) && f.body.size() >= 8 && U32(f.body, 0) == luamob::kCurse.index;
        },
        10000);
    ASSERT_TRUE(told.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U32(told->body, 4), luamob::kCurseMs);
    EXPECT_TRUE(b.Until(
        [&](const Frame& f) { return f.command == Command(9, 39) && f.body.size() >= 6 && U16(f.body, 0) == a.handle; },
        10000))
        << b.Printed();
    std::optional<Frame> brief = b.Until(
        [&](const Frame& f) { return f.command == Command(7, 24) && f.body.size() >= 14 && U16(f.body, 0) == a.handle; },
        10000);
    ASSERT_TRUE(brief.has_value()) << b.Printed();
    EXPECT_EQ(U32(brief->body, 2), luamob::kCurse.index);
    EXPECT_EQ(U32(brief->body, 10), 1u);

    // "hit": the lurker takes points from him, shown to both with source 449.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kHitWord));
    auto hpChange = [&](const Frame& f) {
        return f.command == Command(9, 60) && f.body.size() == 13 && U16(f.body, 0) == a.handle && U16(f.body, 8) == 449;
    };
    std::optional<Frame> hit = a.Until(hpChange, 10000);
    ASSERT_TRUE(hit.has_value()) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U16(hit->body, 6), luamob::kHitDamage);
    EXPECT_TRUE(b.Until(hpChange, 10000)) << b.Printed();
}

TEST_F(LuaProcess, WordsBesideTheLurkerRewardEntitleAndChargeTheSpeakerThroughTheDatabase) {
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, luamob::kLurkerX + 150, luamob::kLurkerY));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const uint32_t charNo = Character(0).charNo;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return MonsterShown(f, luamob::kLurker) != 0xFFFF; }, 20000))
        << a.Printed();

    // "reward": 13/77 with one herb for the reward box; the database keeps it.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kRewardWord));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 77)) == 1; })) << LogsOfZone();
    const std::string ask = local_->GameDB().FramesOf(Command(13, 77)).front().frame.body;
    ASSERT_GE(ask.size(), 23u + 12u);
    EXPECT_EQ(U16(ask, 0), a.handle);
    EXPECT_EQ(U32(ask, 2), charNo);
    EXPECT_EQ(U32(ask, 6), charNo);
    EXPECT_EQ(uint8_t(ask[22]), 1);                 // one item
    EXPECT_EQ(U16(ask, 24) >> 10, 2);               // into the reward box
    EXPECT_EQ(U16(ask, 24 + 10), 140);              // the herb
    EXPECT_EQ(uint8_t(ask[24 + 12]), luamob::kHerbLot) << "held to one lot";
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::CharacterItems> items = local_->Items().Get(charNo);
        if (!items) return false;
        for (const peers::StoredItem& i : items->items)
            if (i.box == 2 && i.itemID == 140) return true;
        return false;
    }));

    // "title": the client and the database learn the level.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kTitleWord));
    EXPECT_TRUE(a.Until(
        [](const Frame& f) {
            return f.command == Command(24, 4) && f.body.size() >= 2 && uint8_t(f.body[0]) == luamob::kTitle;
        },
        10000))
        << a.Printed() << LogsOfZone();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        for (const auto& r : local_->GameDB().FramesOf(Command(24, 5)))
            if (r.frame.body.size() == 8 && U16(r.frame.body, 0) == 0xFFFF && U32(r.frame.body, 2) == charNo &&
                U16(r.frame.body, 6) == (luamob::kTitle | (0x80 | luamob::kTitleLevel) << 8))
                return true;
        return false;
    }));

    // "pay": the money changes on the database's answer.
    ASSERT_NO_FATAL_FAILURE(Say(a, luamob::kPayWord));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 122)) == 1; })) << LogsOfZone();
    EXPECT_EQ(U32(local_->GameDB().FramesOf(Command(13, 122)).front().frame.body, 10), luamob::kPayAmount);
    EXPECT_TRUE(a.Until([](const Frame& f) { return f.command == Command(4, 51); }, 10000)) << a.Printed();
}

TEST_F(LuaProcess, APetRunsToTheMasterWhoCallsItsName) {
    Start();
    constexpr int32_t kRegist = 7102;
    std::vector<uint8_t> attr(26, 0);
    std::memcpy(attr.data(), &kRegist, 4);
    std::memset(attr.data() + 4, 0xFF, 4);
    std::memcpy(attr.data() + 8, "Mittens", 7);  // named already: the item and the database agree
    peers::CharacterItems items;
    ASSERT_TRUE(items.Add({9, 0, 0x7102, kPetItem, attr}, nullptr));
    local_->Items().Put(Character(0).charNo, items);
    peers::ThePetPlay().Put(kRegist, {Character(0).charNo, "Mittens", 50, 5});
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    std::optional<Frame> shown = b.Until([](const Frame& f) { return f.command == Command(7, 28); }, 20000);
    ASSERT_TRUE(shown && shown->body.size() >= 2) << b.Printed();
    const uint16_t pet = U16(shown->body, 0);
    // Its name in a line of the master: its script runs it to him. A call
    // before the database's answer made the pet summoned goes unheard.
    std::optional<Frame> run;
    for (int tries = 0; tries < 10 && !run; ++tries) {
        ASSERT_NO_FATAL_FAILURE(Say(a, "Mittens, come here"));
        run = b.Until(
            [&](const Frame& f) { return f.command == Command(8, 26) && f.body.size() >= 22 && U16(f.body, 0) == pet; },
            2000);
    }
    ASSERT_TRUE(run.has_value()) << b.Printed() << LogsOfZone();
}

TEST_F(LuaProcess, ASyntaxErrorInAnAIScriptStopsTheZoneAtStart) {
    const auto script = world_.root / "9Data" / "Orvel" / "LuaScript" / "AIScript" / (std::string(luamob::kName) + ".lua");
    ASSERT_TRUE(std::filesystem::exists(script));
    std::ofstream(script) << "function Lurker(handle, map\n";
    local_ = std::make_unique<peers::LocalWorld>(store_);
    ASSERT_TRUE(local_->Start("127.0.0.1", {}));
    ASSERT_TRUE(zone_test::InstallServerUnit(world_));
    clientPort_ = FreePort("127.0.0.1");
    PointZoneAt(world_, clientPort_, local_->BoundPorts());
    pid_ = zone_test::SpawnProcess({world_.exe.string()});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Ended(); }, zone_test::kServerStartMs)) << LogsOfZone();
    EXPECT_NE(LogsOfZone().find("AIScriptMobContainer::aismc_Load : AIScript load error[../9Data/Orvel/LuaScript/"
                                "AIScript/Lurker.lua]"),
              std::string::npos)
        << LogsOfZone();
}

} // namespace

}  // namespace lua_process_test
