// The local world's peers over sockets: a fake zone links to the world
// manager, registers a stored character and asks for its data; the database
// and the log keep what they get. The process test runs zone_localworld on
// a generated world.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LocalWorldRecords.h"
#include "tools/worldgen/WorldGen.h"

namespace {

using peers::Command;
using peers::Frame;

// Copies the bytes, so the offset need not be aligned. The caller must know that b holds at least
// at + 4 bytes, as nothing here checks it.
uint32_t Le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// A zone's link to the world manager: handshake, then 4/75 and 4/28 for a
// character; answers what it received up to and including the first 4/29.
class FakeZone {
public:
    // The world manager speaks first: 2/1 arrives, 2/2 goes out and 2/3 confirms. False at any
    // step lets a caller try again, which the process tests do while the program starts.
    bool Link(uint16_t port) {
        if (!peer_.Connect("127.0.0.1", port)) return false;
        auto ready = peer_.ReceiveFrame();
        if (!ready || ready->command != Command(2, 1)) return false;
        // The length is given because the body contains null bytes; without it the string would
        // end after the first two.
        peer_.SendFrame(Command(2, 2), std::string("\x06\x01\x00\x00\x00\x01\x00", 7));
        auto confirm = Next();
        return confirm && confirm->command == Command(2, 3);
    }
    std::optional<Frame> Register(uint16_t handle, const char* id) {
        layout::NC_CHAR_REGISTNUMBER_REQ r{};
        r.zoneHandle = handle;
        r.unused = 0xFFFFFFFF;
        r.nWMSHandle = 5;
        strncpy(r.charID, id, sizeof r.charID);
        // Leaves out the layout's first two bytes, the command word, because SendFrame gets the
        // command separately.
        peer_.SendFrame(Command(4, 75), std::string(reinterpret_cast<const char*>(&r) + 2, sizeof r - 2));
        return Next();
    }
    // Collects frames until 4/29 ends a full answer or 4/30 reports a failure. It also stops when
    // no frame comes, so callers check the last command to know that the answer was complete.
    std::vector<Frame> AskData(uint16_t handle, uint32_t charNo, const char* id) {
        layout::NC_CHAR_ZONE_CHARDATA_REQ r{};
        r.zoneHandle = handle;
        r.nCharRegNo = charNo;
        r.nWMSHandle = 5;
        strncpy(r.charID, id, sizeof r.charID);
        peer_.SendFrame(Command(4, 28), std::string(reinterpret_cast<const char*>(&r) + 2, sizeof r - 2));
        std::vector<Frame> got;
        while (auto f = Next()) {
            got.push_back(*f);
            if (f->command == Command(4, 29) || f->command == Command(4, 30)) break;
        }
        return got;
    }
    // Lets a test send a frame that the methods above would not build.
    peers::TcpPeer& Peer() { return peer_; }

private:
    // The world's time (2/33) follows the link's confirmation; what these
    // tests read comes after it.
    std::optional<Frame> Next() {
        // Passes over every 2/33, wherever it falls between the answers. An empty result means
        // that receiving failed.
        auto f = peer_.ReceiveFrame();
        while (f && f->command == Command(2, 33)) f = peer_.ReceiveFrame();
        return f;
    }

    peers::TcpPeer peer_;
};

// Uses EXPECT because the function returns the store, and a fatal assertion needs a void function.
peers::CharacterStore TwoCharacters() {
    peers::CharacterStore store;
    std::string error;
    EXPECT_TRUE(store.Parse("character user=11 char=111 id=Aldric class=1 level=3 map=Rou x=10 y=20\n"
                            "character user=12 char=112 id=Brina class=6 level=4 map=Rou x=30 y=40\n",
                            &error))
        << error;
    return store;
}

TEST(LocalWorld, WorldManagerServesTheStoredCharactersAndThePeersRecordWhatTheyGet) {
    peers::LocalWorld world(TwoCharacters());
    // The test names no ports and asks BoundPorts for the one to connect to.
    ASSERT_TRUE(world.Start("127.0.0.1", {}));
    FakeZone zone;
    ASSERT_TRUE(zone.Link(world.BoundPorts().worldManager));

    auto ack = zone.Register(0x21, "Brina");
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->command, Command(4, 76));
    // Offsets into the body are two lower than those counted from the command word: user number at
    // 6, character number at 10.
    EXPECT_EQ(Le32(ack->body, 6), 12u);
    EXPECT_EQ(Le32(ack->body, 10), 112u);

    std::vector<Frame> data = zone.AskData(0x21, 112, "Brina");
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(data.front().command, Command(4, 31));
    EXPECT_EQ(data.back().command, Command(4, 29));

    // A short request is dropped; the link keeps serving.
    zone.Peer().SendFrame(Command(4, 75), std::string(10, '\0'));
    auto unknown = zone.Register(0x22, "Nobody");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(Le32(unknown->body, 6), 0xFFFFFFFFu);
    EXPECT_EQ(zone.AskData(0x22, 0xFFFFFFFF, "Nobody").back().command, Command(4, 30));

    // The database and the log keep every frame.
    for (peers::ServerPeer* peer : {&world.GameDB(), &world.GameLog()}) {
        peers::TcpPeer link;
        ASSERT_TRUE(link.Connect("127.0.0.1", peer->Port()));
        link.SendFrame(Command(4, 128), std::string("\x21\x00\x70\x00\x00\x00", 6));
        // Sending does not wait for the peer to record the frame, so the test polls before it
        // looks at what was kept.
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !peer->FramesOf(Command(4, 128)).empty(); }));
        EXPECT_EQ(peer->FramesOf(Command(4, 128))[0].frame.body, std::string("\x21\x00\x70\x00\x00\x00", 6));
    }
    // AskData ran twice, for Brina and for "Nobody". The refused request is recorded like the
    // answered one.
    EXPECT_EQ(world.WorldManager().FramesOf(Command(4, 28)).size(), 2u);
}

// The ports follow from the base: clients at 30000 itself, then world manager, database and log at
// +10, +11 and +12.
TEST(LocalWorld, FindsThePortsOfAGeneratedWorld) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions o;
    o.out = dir.path() / "world";
    o.portBase = 30000;
    ASSERT_TRUE(worldgen::WriteServerFiles(o));
    peers::LocalWorld::Ports ports;
    uint16_t client = 0;
    std::string host, error;
    ASSERT_TRUE(peers::LocalWorldPortsOf(o.out.string(), &ports, &host, &error)) << error;
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(ports.worldManager, 30010);
    EXPECT_EQ(ports.gameDB, 30011);
    EXPECT_EQ(ports.gameLog, 30012);
    ASSERT_TRUE(peers::ZoneClientPortOf(o.out.string(), &client, &host, &error)) << error;
    EXPECT_EQ(client, 30000);
    EXPECT_FALSE(peers::LocalWorldPortsOf((dir.path() / "none").string(), &ports, &host, &error));
}

// Runs the real programs: one generates the world, the other serves it until SIGTERM. It needs the
// build folder and is skipped without it.
TEST(LocalWorldProcess, ServesAGeneratedWorldsWorldManagerUntilStopped) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    const int base = zone_test::WorldPortBase();
    // The generator gets the relative name "world" while the server gets the full path, so the two
    // must lead to the same folder.
    ASSERT_EQ(zone_test::RunProcess({std::string(build) + "/tools/worldgen/zone_worldgen", "--out", "world",
                                     "--port-base", std::to_string(base)}),
              0);
    pid_t pid = zone_test::SpawnProcess(
        {std::string(build) + "/tools/peers/zone_localworld", (dir.path() / "world").string(), "--quiet"});
    ASSERT_GT(pid, 0);
    FakeZone zone;
    // The new process needs time before it listens, so the whole link is tried again until it
    // succeeds or the wait runs out.
    bool linked = peers::ServerPeer::WaitFor([&] { return zone.Link(uint16_t(base + 10)); }, 20000);
    // A failed link is only noted here, so that the process below is still stopped and collected
    // before the test reports it.
    if (linked) {
        auto ack = zone.Register(3, "Aldric");
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->command, Command(4, 76));
        uint32_t charNo = Le32(ack->body, 10);
        std::vector<Frame> data = zone.AskData(3, charNo, "Aldric");
        ASSERT_GE(data.size(), 3u);
        EXPECT_EQ(data.front().command, Command(4, 31));
        EXPECT_EQ(data.back().command, Command(4, 29));
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(linked);
    // The process must end by itself with status 0; death by the signal would make WIFEXITED
    // false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --characters: a crowd of generated characters beside the stored ones, each
// served as a stored one is; a crowd above the bound refuses to start.
TEST(LocalWorldProcess, HoldsACrowdOfGeneratedCharactersOnDemand) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    const int base = zone_test::WorldPortBase();
    ASSERT_EQ(zone_test::RunProcess({std::string(build) + "/tools/worldgen/zone_worldgen", "--out", "world",
                                     "--port-base", std::to_string(base)}),
              0);
    const std::string program = std::string(build) + "/tools/peers/zone_localworld";
    const std::string world = (dir.path() / "world").string();
    // One above the bound, none at all, and text that is not a number. Each must end the program
    // with status 2 instead of starting to serve.
    for (const char* bad : {"3001", "0", "x"})
        EXPECT_EQ(zone_test::RunProcess({program, world, "--quiet", "--characters", bad}), 2) << bad;
    // The area takes a map name and four numbers, as in the call below; two are too few.
    EXPECT_EQ(zone_test::RunProcess({program, world, "--quiet", "--characters", "2", "--crowd-area", "Rou:1,2"}), 2);

    pid_t pid = zone_test::SpawnProcess({program, world, "--quiet", "--characters", "3", "--crowd-area",
                                         "RouN:100,200,300,400"});
    ASSERT_GT(pid, 0);
    FakeZone zone;
    bool linked = peers::ServerPeer::WaitFor([&] { return zone.Link(uint16_t(base + 10)); }, 20000);
    if (linked) {
        // With a crowd of three, "Crowd3" is the last name that exists, so this pair of lookups
        // checks the upper edge: 3 is served and 4 is unknown.
        auto ack = zone.Register(3, "Crowd3");
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->command, Command(4, 76));
        // Taken from the answer and not written into the test, since the program chooses the
        // numbers of generated characters.
        const uint32_t charNo = Le32(ack->body, 10);
        EXPECT_NE(charNo, 0xFFFFFFFFu) << "a crowd character is known";
        std::vector<Frame> data = zone.AskData(3, charNo, "Crowd3");
        ASSERT_GE(data.size(), 3u);
        EXPECT_EQ(data.front().command, Command(4, 31));
        EXPECT_EQ(data.back().command, Command(4, 29));
        auto unknown = zone.Register(4, "Crowd4");
        ASSERT_TRUE(unknown);
        EXPECT_EQ(Le32(unknown->body, 10), 0xFFFFFFFFu) << "three, no more";
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(linked);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
