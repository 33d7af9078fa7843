// Two characters of the local world enter the real zoneserver's map: the
// whole login over sockets, what the world manager and the database are
// told, and the two players seeing each other; the refusals a wrong answer
// of the world manager meets; and the test client's login into the world
// the run command makes. (A client whose data files differ is refused in
// MapLoginProcessTest.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "server/ClientScramble.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LoginMode.h"

namespace {

namespace fs = std::filesystem;
using peers::Command;
using peers::Frame;

uint16_t FreePort(const char* host) {
    peers::PeerListener probe;
    return probe.Listen(host, 0) ? probe.Port() : 0;
}

uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | uint32_t(U16(s, at + 2)) << 16; }
uint64_t U64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

// The parameter block of 6/2 (after the 16-bit handle): the level's
// experience span, then a base and a total per change code.
constexpr size_t kBlock = 2;
struct BlockPair {
    int32_t base, total;
};
BlockPair Pair(const std::string& body, int code) {
    const size_t at = kBlock + 16 + 8 * size_t(code);
    return {int32_t(U32(body, at)), int32_t(U32(body, at + 4))};
}
// The generated world: level L of every class has L + 4 in each stat, and
// level L (2 and up) is passed at 10 * L * (L - 1) experience.
int32_t SampleStat(uint32_t level) { return int32_t(level + 4); }
uint64_t SampleNeed(uint32_t level) { return level < 2 ? level : 10ull * level * (level - 1); }
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// The character brief records a frame carries (7/6 one, 7/7 a batch): does
// one of them show the handle?
constexpr size_t kCharBriefSize = 235;
bool Shows(const Frame& f, uint16_t handle) {
    if (f.command == Command(7, 6)) return f.body.size() >= 2 && U16(f.body, 0) == handle;
    if (f.command != Command(7, 7) || f.body.empty()) return false;
    const size_t count = uint8_t(f.body[0]);
    for (size_t i = 0; i < count && 1 + (i + 1) * kCharBriefSize <= f.body.size(); ++i)
        if (U16(f.body, 1 + i * kCharBriefSize) == handle) return true;
    return false;
}

// A client of the test with every frame it received.
struct Player {
    std::unique_ptr<peers::GameClient> client;
    std::vector<Frame> got;
    uint16_t handle = 0xFFFF;
    std::string loginAnswer;  // the body of 6/2

    // Receives until done answers true for a frame, the zone closes or the
    // time passes; the frame that ended it, if any.
    std::optional<Frame> Until(const std::function<bool(const Frame&)>& done, int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            std::optional<Frame> f = client->Peer().ReceiveFrame(int(left.count()));
            if (!f) return std::nullopt;
            got.push_back(*f);
            if (done(*f)) return f;
        }
    }
    std::vector<uint16_t> Commands() const {
        std::vector<uint16_t> out;
        for (const Frame& f : got) out.push_back(f.command);
        return out;
    }
    std::string Printed() const {
        std::string out;
        for (const Frame& f : got)
            out += " " + std::to_string(f.command >> 10) + "/" + std::to_string(f.command & 0x3FF) + "(" +
                   std::to_string(f.body.size() + 2) + ")";
        return out;
    }
    bool Saw(uint16_t command) const {
        for (const Frame& f : got)
            if (f.command == command) return true;
        return false;
    }
};

class EnterZoneProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        zone_test::ServerWorld world;
        ASSERT_TRUE(zone_test::MakeServerWorld(0, &world));
        world_ = world;
        std::string error;
        ASSERT_TRUE(store_.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
        ASSERT_GE(store_.Characters().size(), 2u);
        ASSERT_TRUE(key_.Load((world.folder / kScrambleKeyDefaultFile).string()));
        ASSERT_TRUE(peers::ReadClientDigests((world.root / "9Data" / "Orvel").string(), &digests_, &error)) << error;
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (local_) local_->Stop();
        unsetenv("ZONE_UNIT_DIR");
    }

    // The local world (its answers changed by edit) and the zone linked to it.
    void Start(peers::LocalWorld::AnswerEdit edit = nullptr) {
        local_ = std::make_unique<peers::LocalWorld>(store_);
        if (edit) local_->SetAnswerEdit(std::move(edit));
        ASSERT_TRUE(local_->Start("127.0.0.1", {}));
        const peers::LocalWorld::Ports ports = local_->BoundPorts();
        clientPort_ = FreePort("127.0.0.1");
        for (fs::path info : {world_.folder / "ZoneServerInfo" / "ZoneServerInfo.txt",
                              world_.root / "9Data" / "ServerInfo" / "ZoneServerInfo.txt"}) {
            if (!fs::exists(info)) continue;
            std::string text = zone_test::ReadFile(info);
            Patch(text, "Client\"", "127.0.0.1", clientPort_);
            Patch(text, "Ring\"", "127.0.0.2", FreePort("127.0.0.2"));
            Patch(text, "OPTool\"", "127.0.0.1", FreePort("127.0.0.1"));
            Patch(text, "\"WorldManager\"", "127.0.0.1", ports.worldManager);
            Patch(text, "\"GameDB\"", "127.0.0.1", ports.gameDB);
            Patch(text, "\"GameLog\"", "127.0.0.1", ports.gameLog);
            zone_test::WriteFile(info, text);
        }
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        ASSERT_TRUE(zone_test::InstallServerUnit(world_));
        pid_ = zone_test::SpawnProcess({world_.exe.string()});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->WorldManager().Confirmed().size() == 4; }, 30000));
    }
    static void Patch(std::string& text, const std::string& tail, const std::string& address, uint16_t port) {
        std::regex line("(SERVER \"[^\"]*" + std::regex_replace(tail, std::regex("\""), "") +
                        "\"( -?\\d+){4}) \"[^\"]*\" \\d+");
        text = std::regex_replace(text, line, "$1 \"" + address + "\" " + std::to_string(port));
    }

    // Connected, seeded and 6/1 sent for the character.
    Player Connect(const std::string& id) {
        Player p;
        p.client = std::make_unique<peers::GameClient>(key_);
        bool connected =
            peers::ServerPeer::WaitFor([&] { return p.client->Connect("127.0.0.1", clientPort_, 500); }, 30000);
        EXPECT_TRUE(connected);
        if (!connected || !p.client->ReceiveSeed()) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(6, 1), peers::MapLoginBody(7, id, digests_)));
        return p;
    }
    // Logged in up to the login answer, then in play with 6/3.
    Player Enter(const std::string& id) {
        Player p = Connect(id);
        if (!p.client) return p;
        std::optional<Frame> answer = p.Until([](const Frame& f) {
            return f.command == Command(6, 2) || f.command == Command(6, 4);
        });
        EXPECT_TRUE(answer && answer->command == Command(6, 2)) << id << " got" << p.Printed();
        if (!answer || answer->command != Command(6, 2)) return p;
        EXPECT_EQ(answer->body.size() + 2, 244u);
        p.handle = U16(answer->body, 0);
        p.loginAnswer = answer->body;
        EXPECT_TRUE(p.client->SendScrambled(Command(6, 3)));
        return p;
    }
    size_t WorldManagerGot(uint16_t command) { return local_->WorldManager().FramesOf(command).size(); }
    size_t DatabaseGot(uint16_t command) { return local_->GameDB().FramesOf(command).size(); }
    const peers::StoredCharacter& Character(int i) const { return store_.Characters()[size_t(i)]; }

    zone_test::ScopedTempDir dir_;
    zone_test::ServerWorld world_;
    peers::CharacterStore store_;
    std::unique_ptr<peers::LocalWorld> local_;
    uint16_t clientPort_ = 0;
    peers::ScrambleKey key_;
    peers::ClientDigests digests_;
    pid_t pid_ = -1;
};

TEST_F(EnterZoneProcess, ACharacterEntersTheMapWhereAnotherStandsAndTheySeeEachOther) {
    Start();
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));

    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    // The answer carries the parameters computed from the stored class and
    // level: the class row as base and, with nothing else worn or held, as
    // total; code 4 is unused and zero.
    const uint32_t level = Character(0).level;
    ASSERT_EQ(a.loginAnswer.size(), 242u);
    EXPECT_EQ(U64(a.loginAnswer, kBlock), SampleNeed(level - 1));
    EXPECT_EQ(U64(a.loginAnswer, kBlock + 8), SampleNeed(level));
    for (int code : {0, 1, 2, 3, 5}) {
        EXPECT_EQ(Pair(a.loginAnswer, code).base, SampleStat(level)) << code;
        EXPECT_EQ(Pair(a.loginAnswer, code).total, SampleStat(level)) << code;
    }
    EXPECT_EQ(Pair(a.loginAnswer, 4).base, 0);
    EXPECT_EQ(Pair(a.loginAnswer, 4).total, 0);
    // Registered, asked for its data, shown its records before the answer.
    EXPECT_EQ(WorldManagerGot(Command(4, 75)), 2u);
    EXPECT_EQ(WorldManagerGot(Command(4, 28)), 2u);
    std::vector<uint16_t> before = a.Commands();
    EXPECT_NE(std::find(before.begin(), before.end(), Command(4, 56)), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), Command(4, 57)), before.end());

    // In play: A sees B, B sees A.
    EXPECT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value());
    EXPECT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return WorldManagerGot(Command(6, 12)) == 2 && DatabaseGot(Command(4, 128)) == 2 &&
               DatabaseGot(Command(13, 207)) == 2;
    }));
    // 6/12 names A on its map with the constant the world manager expects.
    const Frame mapLogin = local_->WorldManager().FramesOf(Command(6, 12)).back().frame;
    ASSERT_EQ(mapLogin.body.size() + 2, 49u);
    EXPECT_EQ(U16(mapLogin.body, 2), a.handle);
    EXPECT_EQ(U32(mapLogin.body, 4), Character(0).charNo);
    EXPECT_EQ(mapLogin.body.substr(8, Character(0).map.size()), Character(0).map);
    EXPECT_EQ(uint8_t(mapLogin.body[29]), 99);
    const Frame toDB = local_->GameDB().FramesOf(Command(4, 128)).back().frame;
    EXPECT_EQ(U16(toDB.body, 0), a.handle);
    EXPECT_EQ(U32(toDB.body, 2), Character(0).charNo);
    EXPECT_EQ(U32(local_->GameDB().FramesOf(Command(13, 207)).back().frame.body, 0), Character(0).charNo);
}

TEST_F(EnterZoneProcess, WhenAConnectionDropsThePlayerBesideIsToldItLeft) {
    Start();
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value());

    a.client->Peer().Close();
    std::optional<Frame> left = b.Until([](const Frame& f) { return f.command == Command(6, 5); });
    ASSERT_TRUE(left.has_value()) << b.Printed();
    ASSERT_EQ(left->body.size() + 2, 4u);
    EXPECT_EQ(U16(left->body, 0), a.handle);
}

TEST_F(EnterZoneProcess, AWorldManagerAnswerForAnotherIDIsRefusedWithoutAskingForData) {
    Start([](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 76)) f.body.replace(16, 7, std::string("Mallory", 7));
    });
    Player a = Connect(Character(0).id);
    ASSERT_NE(a.client, nullptr);
    // The zone cuts the client and tells the world manager why.
    EXPECT_FALSE(a.Until([](const Frame&) { return false; }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 26)) == 1; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(3, 26)).front().frame.body, 12), 1673);
    EXPECT_EQ(WorldManagerGot(Command(4, 28)), 0u);
    EXPECT_FALSE(a.Saw(Command(6, 2)));
}

TEST_F(EnterZoneProcess, ABaseRecordAboveTheLevelCapCutsTheCharacter) {
    Start([](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 31)) f.body[6 + 25] = char(151);
    });
    Player a = Connect(Character(0).id);
    ASSERT_NE(a.client, nullptr);
    EXPECT_FALSE(a.Until([](const Frame&) { return false; }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 26)) == 1; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(3, 26)).front().frame.body, 12), 1673);
    EXPECT_FALSE(a.Saw(Command(4, 56)));
    EXPECT_FALSE(a.Saw(Command(6, 2)));
}

TEST_F(EnterZoneProcess, ARecordForAnotherCharacterIsDroppedAndTheLoginGoesOn) {
    Start([](std::vector<Frame>& answers) {
        // A second shape record naming another character, just before the end.
        for (size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].command != Command(4, 32)) continue;
            Frame stray = answers[i];
            Put32(stray.body, 2, U32(stray.body, 2) + 1);
            answers.insert(answers.end() - 1, stray);
            break;
        }
    });
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    size_t shapes = 0;
    for (uint16_t c : a.Commands()) shapes += c == Command(4, 57);
    EXPECT_EQ(shapes, 1u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
    EXPECT_EQ(WorldManagerGot(Command(3, 26)), 0u);
}

// The world and the local world as `./zone.sh run` starts them, and the test
// client's login mode from its own process.
TEST(EnterZoneRunWorld, TheTestClientLogsAStoredCharacterIn) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    const int base = zone_test::PortBaseFor(42000, 2000, 10);
    ASSERT_TRUE(zone_test::MakeServerWorld(base, &world));
    // Both ended whatever the test's outcome.
    struct Processes {
        pid_t peers = -1, zone = -1;
        ~Processes() {
            for (pid_t pid : {zone, peers}) {
                if (pid <= 0) continue;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            unsetenv("ZONE_UNIT_DIR");
        }
    } running;
    running.peers = zone_test::SpawnProcess(
        {std::string(build) + "/tools/peers/zone_localworld", world.root.string(), "--quiet"});
    ASSERT_GT(running.peers, 0);
    unsetenv("ZONE_TEST_MAIN_STALL_MS");
    ASSERT_TRUE(zone_test::InstallServerUnit(world));
    running.zone = zone_test::SpawnProcess({world.exe.string()});
    ASSERT_GT(running.zone, 0);
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
    const std::string out = (dir.path() / "client.txt").string();
    const std::string client = std::string(build) + "/tools/peers/zone_testclient --login " + world.root.string() +
                               " " + store.Characters().front().id + " --wait 5000 > " + out + " 2>&1";
    // The zone takes clients once its links are up: a first refusal is retried.
    int rc = -1;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return (rc = zone_test::RunProcess({"/bin/sh", "-c", client})) == 0; },
                                           60000))
        << rc << "\n" << zone_test::ReadFile(out);
    const std::string printed = zone_test::ReadFile(out);
    EXPECT_NE(printed.find("<- 6/2 NC_CHAR_MAPLOGIN_ACK n=244"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> 6/3 NC_MAP_LOGINCOMPLETE_CMD"), std::string::npos) << printed;
}

} // namespace
