// Operator commands typed in chat over the real zoneserver: an ordinary
// player's '&' lines, every word of the table, change nothing anyone can
// see; the levels of the table and of "AdminLvSet.orv" decide who runs what;
// the item, count and skill commands reach the store and the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command/AmpersandCommand.h"
#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/AdminLevelTables.h"
#include "tools/worldgen/BattleMaps.h"

namespace operator_command_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U16;
using zone_test::U32;

// Character i stands at kX + 40 * i, kY, so character 1 is at 1540/1500. The location and
// "&mobdist" notices are checked against these numbers, so the spacing here and the expectations
// below must change together.
constexpr int32_t kX = 1500, kY = 1500;
// The second word for "&hide", sent byte for byte. The escapes keep the bytes independent of the
// encoding of this source file.
const char* const kHideAlias = "&\xBC\xFB\xBE\xEE";

// Each test sets the levels with Operators before it starts the zone, then drives it through chat
// lines. Notices and Forgot look only at frames already received, while NoticeFrom and Synced
// wait. A check that something did not happen therefore needs one of the waiting calls before it.
class OperatorCommandProcess : public ZoneProcess {
protected:
    // Character i gets the level; all stand side by side on the arena.
    void Operators(std::vector<uint8_t> levels) {
        // A longer list would silently lose its last levels. The failed assertion only leaves this
        // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_LE(levels.size(), store_.Characters().size());
        EditCharacters([&](size_t i, peers::StoredCharacter& c) {
            // Characters past the end of the list are ordinary players: with {10, 0, 50},
            // character 2 gets 50 and character 3, if there is one, gets 0.
            c.adminLevel = i < levels.size() ? levels[i] : 0;
            c.map = worldgen::battlemaps::kArena;
            c.x = uint32_t(kX + 40 * int32_t(i)), c.y = uint32_t(kY);
        });
    }
    static void Say(Player& p, const std::string& text) {
        // The chat body is one length byte and then the text, so "&hide" goes out as 5 and its
        // five characters. A text must stay within 255 bytes for that byte to hold its length.
        // Nothing is awaited here.
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    // The speaker's plain chat as the listener is shown it: everything the
    // speaker sent before it has been handled.
    static void Synced(Player& speaker, Player& listener, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(Say(speaker, text));
        ASSERT_TRUE(listener.Until([&](const Frame& f) {
            // The body of 8/2 starts with the speaker's handle. Checking it keeps the same words
            // from another player from ending the wait.
            return f.command == Command(8, 2) && f.body.size() >= 2 && U16(f.body, 0) == speaker.handle &&
                   f.body.find(text) != std::string::npos;
        }, 30000))
            << listener.Printed();
    }
    static std::vector<std::string> Notices(const Player& p) {
        std::vector<std::string> out;
        // Goes through what has arrived so far without waiting. An empty body is skipped because
        // substr(1) on it would throw.
        for (const Frame& f : p.got)
            if (f.command == Command(8, 17) && !f.body.empty())
                out.emplace_back(f.body.substr(1, uint8_t(f.body[0])));
        return out;
    }
    // A false result means only that no 6/5 for this handle has arrived yet, so the watcher has to
    // be synced first for it to prove anything.
    static bool Forgot(const Player& watcher, uint16_t handle) {
        for (const Frame& f : watcher.got)
            if (f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == handle) return true;
        return false;
    }
    // A notice the player is sent, once it comes.
    static std::optional<std::string> NoticeFrom(Player& p, const std::string& start, int ms = 30000) {
        std::optional<Frame> f = p.Until([&](const Frame& fr) {
            // The prefix is compared from offset 1, past the length byte. The whole notice is
            // returned, so a caller can search for a short start and still check the full text.
            return fr.command == Command(8, 17) && fr.body.size() > 1 && fr.body.compare(1, start.size(), start) == 0;
        }, ms);
        // On a timeout the result is empty, which equals no string, so an EXPECT_EQ on it fails
        // instead of crashing.
        if (!f) return std::nullopt;
        // Without the cast, a length above 127 could be negative as a char and turn into a huge
        // count.
        return f->body.substr(1, uint8_t(f->body[0]));
    }
};

TEST_F(OperatorCommandProcess, AnOrdinaryPlayersCommandsChangeNothingAnyoneSees) {
    ASSERT_NO_FATAL_FAILURE(Operators({0, 0}));
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(a, 0, b, 1));
    std::vector<std::string> words;
    // The words come from the command table linked into this test, so a new command is tried here
    // without being listed by hand.
    TheAmpersandCommand().l_ForEach([&](AmpersandCommandElement* e, List<AmpersandCommandElement>*, ListHandle) {
        words.emplace_back(e->name.fn_Bytes, e->name.fn_Length());
        return true;
    });
    // Guards the loop below against passing on an empty or half-read table. Adding or removing a
    // command means changing this number.
    ASSERT_EQ(words.size(), 167u);
    // Counted after both logins, so that only requests caused by the command lines can make a
    // difference.
    const size_t before13 = DatabaseGot(Command(13, 1)) + DatabaseGot(Command(13, 89)) + DatabaseGot(Command(13, 56));
    // The three numbers keep a command that wants arguments from being turned away merely for
    // lacking them.
    for (const std::string& w : words) ASSERT_NO_FATAL_FAILURE(Say(a, w + " 1 2 3"));
    ASSERT_NO_FATAL_FAILURE(Say(a, "&nosuch"));
    ASSERT_NO_FATAL_FAILURE(Synced(a, b, "after the commands"));
    // rfind with position 0 tests whether the text starts with the prefix. Login itself sends a
    // "From " notice, so that one is allowed.
    for (const std::string& n : Notices(a)) EXPECT_EQ(n.rfind("From ", 0), 0u) << n;
    EXPECT_FALSE(Forgot(b, a.handle));
    // Only the plain chat was shown: no command line reached b as chat.
    size_t shown = 0;
    for (const Frame& f : b.got)
        if (f.command == Command(8, 2) && f.body.size() >= 2 && U16(f.body, 0) == a.handle) ++shown;
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(DatabaseGot(Command(13, 1)) + DatabaseGot(Command(13, 89)) + DatabaseGot(Command(13, 56)), before13);
    EXPECT_EQ(DatabaseGot(Command(18, 1)) + DatabaseGot(Command(18, 37)), 0u);
    EXPECT_EQ(WorldManagerGot(Command(2, 61)) + WorldManagerGot(Command(2, 102)), 0u);
    // The refused lines must not leave a command log in the world folder either.
    for (const auto& e : std::filesystem::directory_iterator(world_.folder))
        EXPECT_NE(e.path().filename().string().rfind("AmpersandCommandLog", 0), 0u) << e.path();
}

TEST_F(OperatorCommandProcess, TheRaisedHideRefusesALevelTenOperatorByBothWordsAndHidesALevelFiftyOne) {
    // The levels below are chosen around this value: 10 is under it and is refused, 50 is exactly
    // on it and is enough. If the generated table changes, they have to follow.
    ASSERT_EQ(worldgen::adminlevels::kHideLevel, 50);
    ASSERT_NO_FATAL_FAILURE(Operators({10, 0, 50}));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player ten, watcher;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(ten, 0, watcher, 1));
    Player fifty = Enter(Character(2).id);
    ASSERT_NE(fifty.handle, 0xFFFF);
    // The watcher must have been shown the operator first, or the later message to forget him
    // would prove nothing.
    ASSERT_TRUE(watcher.Until([&](const Frame& f) { return Shows(f, fifty.handle); }, 30000)) << watcher.Printed();

    ASSERT_NO_FATAL_FAILURE(Say(ten, "&hide"));
    ASSERT_NO_FATAL_FAILURE(Say(ten, kHideAlias));
    // This command is answered, so its reply marks the point where both hide lines have been
    // handled. Synced then does the same for what the watcher receives.
    ASSERT_NO_FATAL_FAILURE(Say(ten, "&adminlevel"));
    EXPECT_EQ(NoticeFrom(ten, "Admin level is"), "Admin level is 10");
    ASSERT_NO_FATAL_FAILURE(Synced(ten, watcher, "still here"));
    EXPECT_FALSE(Forgot(watcher, ten.handle));
    // Beside the login's own notice ("From <address>"), only the level's.
    std::vector<std::string> told;
    for (const std::string& n : Notices(ten))
        if (n.rfind("From ", 0) != 0) told.push_back(n);
    // Comparing the whole list also shows that the two refused lines were not answered with a
    // notice.
    EXPECT_EQ(told, std::vector<std::string>{"Admin level is 10"});

    // The level-50 operator hides: the others forget him, his client is
    // told of the hiding state; "&show" ends it.
    ASSERT_NO_FATAL_FAILURE(Say(fifty, "&hide"));
    ASSERT_TRUE(watcher.Until([&](const Frame& f) {
        return f.command == Command(6, 5) && U16(f.body, 0) == fifty.handle;
    }, 30000)) << watcher.Printed();
    ASSERT_TRUE(fifty.Until([](const Frame& f) { return f.command == Command(9, 42) && U16(f.body, 0) == 288; }, 30000))
        << fifty.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(fifty, "&show"));
    ASSERT_NO_FATAL_FAILURE(Say(fifty, "&adminlevel"));
    EXPECT_EQ(NoticeFrom(fifty, "Admin level is"), "Admin level is 50");
    EXPECT_FALSE(Forgot(watcher, ten.handle));
}

TEST_F(OperatorCommandProcess, ClearInventoryDestroysOnlyWhatTheDatabaseConfirms) {
    ASSERT_NO_FATAL_FAILURE(Operators({100, 0}));
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);
    const uint32_t charNo = Character(0).charNo;
    auto inventory = [&] {
        // Reads the store of the database peer, not what the client was shown. A character without
        // an entry counts as holding nothing.
        const std::optional<peers::CharacterItems> items = local_->Items().Get(charNo);
        return items ? items->Box(9).size() : size_t(0);
    };
    const size_t before = inventory();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&makeitem DropHerb"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return inventory() > before; }, 30000)) << op.Printed();
    const size_t held = inventory();

    // Refused: the store keeps everything and the cells are free again.
    local_->ItemPlay().RefuseWith(777);
    ASSERT_NO_FATAL_FAILURE(Say(op, "&cleariv"));
    // The request has to arrive while refusing is still switched on. Resetting it earlier could
    // let this first request be confirmed.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 89)) >= 1; }, 30000));
    std::optional<std::string> asked = local_->GameDB().FramesOf(Command(13, 89))[0].frame.body;
    EXPECT_EQ(inventory(), held);
    local_->ItemPlay().RefuseWith(0);
    // Confirmed: the inventory empties (a request sent before the refusal's
    // answer came finds its cells locked and is asked again).
    for (int attempt = 0; attempt < 20 && inventory() != 0; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(Say(op, "&cleariv"));
        // The result is not needed: a timeout just leads to the next attempt. Twenty attempts of
        // 3000 ms bound the whole wait to about a minute.
        peers::ServerPeer::WaitFor([&] { return inventory() == 0; }, 3000);
    }
    EXPECT_EQ(inventory(), 0u) << op.Printed();
}

TEST_F(OperatorCommandProcess, CountsSkillsAndMoneyReachTheirFilesAndPeers) {
    ASSERT_NO_FATAL_FAILURE(Operators({100, 0}));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(Say(op, "&fieldmobcount"));
    // The folder is read as soon as this notice comes, so the test counts on the report being
    // written by then.
    std::optional<std::string> total = NoticeFrom(op, "Total  ");
    ASSERT_TRUE(total) << op.Printed();
    bool written = false;
    for (const auto& e : std::filesystem::directory_iterator(world_.folder)) {
        if (e.path().filename().string().rfind("MobCounting", 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        written = s.str().find("Mob Count Statistics [") != std::string::npos &&
                  s.str().find(" Total") != std::string::npos;
    }
    EXPECT_TRUE(written);

    ASSERT_NO_FATAL_FAILURE(Say(op, "&learnskill 5"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&unlearnpassive 5"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&getmoney 0"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&getmoney -5"));
    // Sent last on purpose: once its request reaches the world manager, the zone has already
    // handled the "&getmoney" lines before it, and the zero count at the end means something.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&gmchat"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(2, 61)) == 1; }, 30000));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 37)) == 1; }, 30000));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(18, 1)) == 1; }, 30000));
    const std::string teach = local_->GameDB().FramesOf(Command(18, 1)).at(0).frame.body;
    // The two command bytes are not part of the body, so 15 bytes remain: handle at 0, character
    // number at 2 and again at 6, skill at 10, one byte at 12 and a two-byte value at 13.
    ASSERT_EQ(teach.size() + 2, 17u);
    EXPECT_EQ(U16(teach, 0), op.handle);
    EXPECT_EQ(U32(teach, 2), Character(0).charNo);
    EXPECT_EQ(U32(teach, 6), Character(0).charNo);
    EXPECT_EQ(U16(teach, 10), 5);
    EXPECT_EQ(uint8_t(teach[12]), 0);
    EXPECT_EQ(U16(teach, 13), 0xFFFF);
    const std::string erase = local_->GameDB().FramesOf(Command(18, 37)).at(0).frame.body;
    ASSERT_EQ(erase.size(), 8u);
    // Passive skills travel with 30000 added to the number typed: 5 becomes 30005.
    EXPECT_EQ(U16(erase, 6), 30005);
    EXPECT_EQ(U32(local_->WorldManager().FramesOf(Command(2, 61)).at(0).frame.body, 0), Character(0).charNo);
    // The database's 18/2 teaches it: the stored character holds the skill.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        // The character is looked up afresh on each poll, and a missing one just means not yet.
        const peers::StoredCharacter* c = local_->Store().FindByCharNo(Character(0).charNo);
        if (c == nullptr) return false;
        for (const peers::StoredSkill& k : c->skills)
            if (k.id == 5) return true;
        return false;
    }, 30000));
    EXPECT_EQ(DatabaseGot(Command(18, 3)), 0u);
    // Neither zero nor a negative amount asks for money.
    EXPECT_EQ(DatabaseGot(Command(13, 56)), 0u);
}

TEST_F(OperatorCommandProcess, WorldCommandsReachTheMapAndTheTargetTellsAboutItself) {
    ASSERT_NO_FATAL_FAILURE(Operators({100, 0}));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player op, other;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(op, 0, other, 1));

    // A notice and a countdown to everyone on the map.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&z hello  map"));
    // The two spaces typed come out as one: the notice is put together again from the separate
    // words.
    EXPECT_EQ(NoticeFrom(other, "hello"), "hello map") << other.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&timer 30"));
    ASSERT_TRUE(other.Until([](const Frame& f) {
        // The explicit length 3 keeps the zero byte in the string. The last two bytes are the
        // seconds, low byte first: 0x1e is 30.
        return f.command == Command(2, 16) && f.body == std::string("\x01\x1e\x00", 3);
    }, 30000)) << other.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&timer 65536"));
    // 65536 is one more than the two-byte field can carry and would wrap to 0, so it is answered
    // with the usage notice instead.
    EXPECT_EQ(NoticeFrom(op, "sec"), "sec needed");

    // The damage factor keeps its value for no finite number; the map's bonus.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&mobdamage 0 0 inf"));
    EXPECT_EQ(NoticeFrom(op, "1"), "1");
    ASSERT_NO_FATAL_FAILURE(Say(op, "&expbonus Arena 150"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&fieldbonus"));
    // The bonus is typed in tenths of a percent: 150 reads back as 15%. The other figure stays at
    // 100%.
    EXPECT_EQ(NoticeFrom(op, "E["), "E[15%] D[100%]");

    // Information about the operator's target.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&charinform"));
    EXPECT_EQ(NoticeFrom(op, "Target"), "Target needed");
    ASSERT_TRUE(op.client->SendScrambled(Command(9, 1), U16Body(other.handle)));
    // Waiting for the answer to the selection makes sure that the next "&charinform" finds a
    // target.
    ASSERT_TRUE(op.Until([](const Frame& f) { return f.command == Command(9, 2); }, 30000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&charinform"));
    const std::optional<std::string> name = NoticeFrom(op, "Name : ");
    ASSERT_TRUE(name) << op.Printed();
    EXPECT_NE(name->find(Character(1).id), std::string::npos) << *name;
    // The target is character 1, so the expected text is "Location : Arena/1540/1500".
    EXPECT_EQ(NoticeFrom(op, "Location : "),
              "Location : Arena/" + std::to_string(kX + 40) + "/" + std::to_string(kY));
    ASSERT_TRUE(NoticeFrom(op, "MiniHouse(SkinHandle) : ")) << op.Printed();

    // The map's objects with their places, the operator among them; a
    // teleport within the map and none outside it.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&mobdist"));
    EXPECT_TRUE(NoticeFrom(op, Character(0).id + "/" + std::to_string(kX) + "/" + std::to_string(kY)))
        << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&castteleport -5 1500"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&castteleport 1520 1540"));
    const std::optional<Frame> moved = op.Until([](const Frame& f) { return f.command == Command(8, 27); }, 30000);
    ASSERT_TRUE(moved) << op.Printed();
    size_t teleports = 0;
    for (const Frame& f : op.got)
        if (f.command == Command(8, 27)) ++teleports;
    EXPECT_EQ(teleports, 1u);

    // Names show on the arena: identities are refused.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&showid"));
    EXPECT_TRUE(NoticeFrom(op, "fail to 'showid' : ")) << op.Printed();

    // The ordinary player's lines reach nobody.
    ASSERT_NO_FATAL_FAILURE(Say(other, "&z not from you"));
    ASSERT_NO_FATAL_FAILURE(Say(other, "&timer 9"));
    // The roles are swapped here: the operator is the listener, so his frames are complete up to
    // the ordinary player's last line.
    ASSERT_NO_FATAL_FAILURE(Synced(other, op, "plain words"));
    for (const std::string& n : Notices(op)) EXPECT_EQ(n.find("not from you"), std::string::npos);
    size_t timers = 0;
    for (const Frame& f : op.got)
        if (f.command == Command(2, 16)) ++timers;
    // The one countdown is the operator's own "&timer 30", which reaches him too as he stands on
    // the map. The refused 65536 and the other player's 9 must add none.
    EXPECT_EQ(timers, 1u);
}

} // namespace

}  // namespace operator_command_process_test
