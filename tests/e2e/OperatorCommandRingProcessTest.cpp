// "&pfind" and "&psummon" across two real zoneservers on one ring: zone 1
// serves the arena, zone 0 the town "VesN"; the operator on the arena finds
// and summons a player of the town through the ring, and each move leaves
// its zone through the world manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "support/ChildProcess.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/ReviveWorld.h"

namespace operator_command_ring_process_test {

namespace {

using namespace zone_e2e;
namespace fs = std::filesystem;

// These spots are written into the stored characters before the zones start and expected back
// unchanged in the replies and zone-change records, so both ends of each check read the same
// constants.
constexpr int32_t kRingTownX = 6445, kRingTownY = 8630;
constexpr int32_t kRingArenaX = 1500, kRingArenaY = 1500;

// Fixture in which the inherited pid_, clientPort_ and world_ stand for zone 1, while the members
// added here carry zone 0. A test stores its characters first, then calls StartRing, then logs in
// through EnterZone0 for zone 0 or Enter for zone 1.
class OperatorRingProcess : public ZoneProcess {
protected:
    void TearDown() override {
        // The pid is still -1 when StartRing stopped before the spawn. The guard matters because
        // kill with -1 signals every process the user may signal, not one child.
        if (zone0Pid_ > 0) {
            kill(zone0Pid_, SIGKILL);
            // Waiting reaps the killed child, so no zombie is left behind for the tests that
            // follow.
            waitpid(zone0Pid_, nullptr, 0);
        }
        ZoneProcess::TearDown();
    }

    // The field list read by both zones: zone 1 (group "SampleGroup") serves
    // every map but the town, zone 0 (group "SampleGroup2") every map but the
    // arena. Each zone learns the other's ring address from the one map it
    // leaves to it.
    void SplitFieldList() {
        const fs::path path = world_.root / "9Data" / "Orvel" / "World" / "Field.txt";
        std::istringstream in(zone_test::ReadFile(path));
        std::string out, line;
        size_t group = 0, spare = 0;
        bool fieldList = false;
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::stringstream split(line);
            // Empty cells between tabs are kept, but getline yields none after a final tab: "a,
            // tab, tab, b" gives three cells, "a, tab" gives one. Records can therefore be shorter
            // than the heading, which is why their size is checked below before a column is
            // written.
            for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
            // Each "#table" line switches the flag on or off, so rows of other tables in the file
            // pass through with their cells unchanged.
            if (!cells.empty() && cells[0] == "#table") fieldList = cells.size() > 1 && cells[1] == "FieldList";
            if (fieldList && !cells.empty() && cells[0] == "#columnname") {
                for (size_t i = 0; i < cells.size(); ++i) {
                    if (cells[i] == "SampleGroup") group = i;
                    if (cells[i] == "Unused56") spare = i;
                }
                // Cell 0 holds "#columnname" itself, so an index of 0 means the column was not
                // found. A failed assertion returns before the write at the end and leaves the
                // file as it was.
                ASSERT_GT(group, 0u);
                ASSERT_EQ(spare, group + 1);
                cells[spare] = "SampleGroup2";
            } else if (fieldList && !cells.empty() && cells[0] == "#record" && cells.size() > spare) {
                // A group's cell holds the number of the zone that serves the map. In the new
                // column the arena gets "1" and every other map "0"; in the first group's column
                // the town alone is changed to "0".
                cells[spare] = cells[1] == worldgen::battlemaps::kArena ? "1" : "0";
                if (cells[1] == worldgen::revive::kTown) cells[group] = "0";
            }
            for (size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
            out += "\n";
        }
        zone_test::WriteFile(path, out);
    }

    // A zone's server information: its own three listeners, the other
    // zone's ring entry and the local world's peers.
    static std::string RingInfo(int zone, const char* group, uint16_t client, uint16_t ring, uint16_t tool,
                                const char* otherRingIp, int otherZone, uint16_t otherRing,
                                const peers::LocalWorld::Ports& to) {
        const std::string z = "Zone0" + std::to_string(zone), o = "Zone0" + std::to_string(otherZone);
        const std::string w = std::to_string(zone);
        const char* ip = zone == 1 ? "127.0.0.2" : "127.0.0.3";
        std::string s =
            "#DEFINE MYSERVER <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
            "#DEFINE SERVERGROUP <STRING> #ENDDEFINE\n"
            "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n"
            "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> <INTEGER> "
            "#ENDDEFINE\n";
        s += "MYSERVER \"" + z + "\" \"Sample " + z + "\" 6 1 " + w + "\n";
        s += std::string("SERVERGROUP \"") + group + "\"\nWORLD 1 \"W1\" \"SampleWorld\"\n";
        s += "SERVER \"" + z + "Client\" 6 1 " + w + " 20 \"127.0.0.1\" " + std::to_string(client) + " 1500 1500\n";
        s += "SERVER \"" + z + "Ring\" 6 1 " + w + " 6 \"" + ip + "\" " + std::to_string(ring) + " 16 0\n";
        s += "SERVER \"" + z + "OPTool\" 6 1 " + w + " 8 \"127.0.0.1\" " + std::to_string(tool) + " 4 0\n";
        // The same form as the zone's own ring entry, but with the other zone's number, address
        // and port. The two files must mirror each other here, or the zones would not find one
        // another.
        s += "SERVER \"" + o + "Ring\" 6 1 " + std::to_string(otherZone) + " 6 \"" + otherRingIp + "\" " +
             std::to_string(otherRing) + " 16 0\n";
        s += "SERVER \"WorldManager\" 5 1 0 6 \"127.0.0.1\" " + std::to_string(to.worldManager) + " 16 0\n";
        s += "SERVER \"GameDB\" 2 1 0 6 \"127.0.0.1\" " + std::to_string(to.gameDB) + " 16 0\n";
        s += "SERVER \"GameLog\" 3 1 0 0 \"127.0.0.1\" " + std::to_string(to.gameLog) + " 16 0\n#END\n";
        return s;
    }

    // Both zones up, each with its four links to the world manager.
    void StartRing() {
        // An ASSERT inside a helper returns from that helper alone, so the wrapper is needed to
        // stop here as well when the field list could not be split.
        ASSERT_NO_FATAL_FAILURE(SplitFieldList());
        local_ = std::make_unique<peers::LocalWorld>(store_);
        ASSERT_TRUE(local_->Start("127.0.0.1", {}));
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        // Zone 0 beside zone 1, reading the same data.
        const fs::path folder0 = world_.root / "ZoneServer0";
        fs::create_directories(folder0 / "ZoneServerInfo");
        fs::copy_file(world_.folder / kScrambleKeyDefaultFile, folder0 / kScrambleKeyDefaultFile);
        std::error_code linked;
        // A hard link avoids a second copy of the program but is impossible across file systems.
        // The error_code form reports that without throwing, and the copy below takes over.
        fs::create_hard_link(world_.exe, folder0 / "zoneserver", linked);
        if (linked) fs::copy_file(world_.exe, folder0 / "zoneserver");
        clientPort_ = FreePort("127.0.0.1");
        zone0Client_ = FreePort("127.0.0.1");
        const uint16_t ring1 = FreePort("127.0.0.2"), ring0 = FreePort("127.0.0.3");
        // The peers' ports are read after Start has bound them, and both information files are
        // built from this one set, so the two zones join the same local world.
        const peers::LocalWorld::Ports to = local_->BoundPorts();
        const std::string info1 =
            RingInfo(1, "SampleGroup", clientPort_, ring1, FreePort("127.0.0.1"), "127.0.0.3", 0, ring0, to);
        const std::string info0 =
            RingInfo(0, "SampleGroup2", zone0Client_, ring0, FreePort("127.0.0.1"), "127.0.0.2", 1, ring1, to);
        zone_test::WriteFile(world_.folder / "ZoneServerInfo" / "ZoneServerInfo.txt", info1);
        zone_test::WriteFile(folder0 / "ZoneServerInfo" / "ZoneServerInfo.txt", info0);
        ASSERT_TRUE(zone_test::InstallServerUnit(world_));
        // This first run of zone 0's program must end by itself with exit code 254 before the same
        // file is spawned to serve.
        ASSERT_EQ(zone_test::RunProcess({(folder0 / "zoneserver").string()}), 254);
        pid_ = zone_test::SpawnProcess({world_.exe.string()});
        zone0Pid_ = zone_test::SpawnProcess({(folder0 / "zoneserver").string()});
        ASSERT_GT(pid_, 0);
        ASSERT_GT(zone0Pid_, 0);
        // Two zones with four links each make eight confirmed links. Ended() cuts the wait short
        // when a start fails, and the assertion after it turns that early return into a failure.
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->WorldManager().Confirmed().size() == 8 || Ended(); },
                                               zone_test::kServerStartMs))
            << StartFailure() << RingLogs(folder0);
        ASSERT_FALSE(Ended()) << StartFailure();
    }
    static std::string RingLogs(const fs::path& folder) {
        std::string out;
        std::error_code ec;
        // With the error_code form a folder that cannot be opened gives an empty loop and an empty
        // text instead of an exception. The rfind at position 0 is a test for the prefix "Assert".
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename().string().rfind("Assert", 0) == 0) out += "\n--- zone 0 " + zone_test::ReadFile(e.path());
        return out;
    }
    // The character logged in on zone 0.
    Player EnterZone0(const std::string& id) {
        // Enter connects to clientPort_, so zone 0's port is swapped in for one login and zone 1's
        // put back; without that, the operator's later Enter would reach the wrong zone.
        const uint16_t zone1 = clientPort_;
        clientPort_ = zone0Client_;
        Player p = Enter(id);
        clientPort_ = zone1;
        return p;
    }
    // The body is one length byte followed by the text: "&pfind NoSuchOne" has 16 characters and
    // is sent as 17 bytes, the first being 16. A text must therefore stay within 255 bytes.
    static void Type(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    // Waits for a line whose text, after its length byte, begins with start, so other notices do
    // not end the wait. The result is cut to the stated length, read as unsigned so that lengths
    // above 127 hold; a timeout gives nullopt.
    static std::optional<std::string> Told(Player& p, const std::string& start, int ms = 60000) {
        std::optional<Frame> f = p.Until([&](const Frame& fr) {
            return fr.command == Command(8, 17) && fr.body.size() > 1 && fr.body.compare(1, start.size(), start) == 0;
        }, ms);
        if (!f) return std::nullopt;
        return f->body.substr(1, uint8_t(f->body[0]));
    }
    // The world manager's zone-change record (6/13) of a character, when sent.
    std::optional<std::string> ZoneChangeOf(uint32_t charNo) {
        // The last field the tests read is four bytes at offset 25, hence the minimum of 29. The
        // first record of the character is returned, so a later move of the same character would
        // not show.
        for (const auto& got : local_->WorldManager().FramesOf(Command(6, 13)))
            if (got.frame.body.size() >= 29 && U32(got.frame.body, 2) == charNo) return got.frame.body;
        return std::nullopt;
    }

    pid_t zone0Pid_ = -1;
    uint16_t zone0Client_ = 0;
};

TEST_F(OperatorRingProcess, AnOperatorFindsAPlayerOfTheOtherZoneAndFollowsHimThroughTheWorldManager) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        c.adminLevel = i == 0 ? 10 : 0;
        if (i == 0) c.map = worldgen::battlemaps::kArena, c.x = kRingArenaX, c.y = kRingArenaY;
        if (i == 1) c.map = worldgen::revive::kTown, c.x = kRingTownX, c.y = kRingTownY;
    }));
    ASSERT_NO_FATAL_FAILURE(StartRing());
    Player traveller = EnterZone0(Character(1).id);
    ASSERT_NE(traveller.handle, 0xFFFF);
    // The traveller's login must have reached the world manager before the operator enters. The
    // count is exactly one because nobody else has logged in yet.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }, 30000));
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);
    const std::string name = Character(1).id;

    // Nobody of that name in either zone.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&pfind NoSuchOne"));
    EXPECT_EQ(Told(op, "NoSuchOne"), "NoSuchOne is not in game") << op.Printed();

    // Zone 0 holds him: his place comes round the ring, and the operator's
    // move to the town leaves zone 1 for zone 0.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&pfind " + name));
    EXPECT_EQ(Told(op, name + " is at"), name + " is at " + worldgen::revive::kTown + " " +
                                             std::to_string(kRingTownX) + "/" + std::to_string(kRingTownY))
        << op.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return ZoneChangeOf(Character(0).charNo).has_value(); }, 60000));
    const std::string opMove = *ZoneChangeOf(Character(0).charNo);
    // Byte 8 is the target zone, the map name starts at byte 9, and the coordinates are 32-bit
    // values at 21 and 25.
    EXPECT_EQ(opMove[8], 0);  // to zone 0
    EXPECT_EQ(opMove.substr(9, 4), std::string(worldgen::revive::kTown));
    EXPECT_EQ(I32(opMove, 21), kRingTownX);
    EXPECT_EQ(I32(opMove, 25), kRingTownY);
}

// The mirror of the find: the record awaited is now the traveller's, with zone 1 and the arena as
// its target, and the operator must have none of his own.
TEST_F(OperatorRingProcess, ASummonOfAPlayerOfTheOtherZoneSendsHimToTheOperatorsPlace) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        c.adminLevel = i == 0 ? 10 : 0;
        if (i == 0) c.map = worldgen::battlemaps::kArena, c.x = kRingArenaX, c.y = kRingArenaY;
        if (i == 1) c.map = worldgen::revive::kTown, c.x = kRingTownX, c.y = kRingTownY;
    }));
    ASSERT_NO_FATAL_FAILURE(StartRing());
    Player traveller = EnterZone0(Character(1).id);
    ASSERT_NE(traveller.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }, 30000));
    Player op = Enter(Character(0).id);
    ASSERT_NE(op.handle, 0xFFFF);

    ASSERT_NO_FATAL_FAILURE(Type(op, "&psummon NoSuchOne"));
    EXPECT_EQ(Told(op, "NoSuchOne"), "NoSuchOne is not in game") << op.Printed();
    // Zone 0 sends its player to the arena of zone 1, where the operator stands.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&psummon " + Character(1).id));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return ZoneChangeOf(Character(1).charNo).has_value(); }, 60000))
        << traveller.Printed();
    const std::string moved = *ZoneChangeOf(Character(1).charNo);
    EXPECT_EQ(moved[8], 1);  // to zone 1
    // The name field is compared over five characters, the length of the arena's name, where the
    // town's takes four.
    EXPECT_EQ(moved.substr(9, 5), std::string(worldgen::battlemaps::kArena));
    EXPECT_EQ(I32(moved, 21), kRingArenaX);
    EXPECT_EQ(I32(moved, 25), kRingArenaY);
    // The operator himself stays where he is.
    EXPECT_FALSE(ZoneChangeOf(Character(0).charNo).has_value());
}

} // namespace

}  // namespace operator_command_ring_process_test
