// A stored character's saved states over the real zoneserver: the world
// manager's record restores them, the character's client hears them after
// it enters, another player sees them on it and sees one end, and the
// character cancels one.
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
#include "tools/worldgen/AbStates.h"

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
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// A client of the test with every frame it received.
struct Player {
    std::unique_ptr<peers::GameClient> client;
    std::vector<Frame> got;
    uint16_t handle = 0xFFFF;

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

class AbstateProcess : public ::testing::Test {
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


// One 36-byte save entry: ID, strength, ms since it began, ms left, charges.
std::string SaveEntry(uint16_t id, uint32_t restMs, uint16_t charges) {
    std::string e(36, '\0');
    e[0] = char(id), e[1] = char(id >> 8);
    e[2] = 1;
    Put32(e, 7, restMs);
    e[11] = char(charges), e[12] = char(charges >> 8);
    for (int k = 0; k < 4; ++k) e[22 + 4 * k] = char(0xE8), e[23 + 4 * k] = 0x03; // rate 1000
    return e;
}

bool StateShown(const Frame& f, uint16_t command, uint16_t handle, uint32_t index) {
    return f.command == command && f.body.size() >= 6 && U16(f.body, 0) == handle && U32(f.body, 2) == index;
}

TEST_F(AbstateProcess, SavedStatesComeBackAreSeenEndAndAreCancelled) {
    namespace S = worldgen::abstates;
    const uint32_t charNo = Character(0).charNo;
    // The world manager's 4/35 for the first character carries a buff with
    // three seconds left and a shield with seven charges.
    Start([charNo](std::vector<Frame>& answers) {
        for (Frame& f : answers) {
            if (f.command != Command(4, 35) || f.body.size() < 12 || U32(f.body, 6) != charNo) continue;
            f.body.resize(12);
            f.body[10] = 2, f.body[11] = 0;
            f.body += SaveEntry(S::kBuff.id, 3000, 0) + SaveEntry(S::kShield.id, 600000, 7);
        }
    });
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // A hears both of its states with their rest times.
    std::vector<uint32_t> heard;
    a.Until([&](const Frame& f) {
        if (f.command == Command(9, 42) && f.body.size() == 8) heard.push_back(U32(f.body, 0));
        return heard.size() == 2;
    });
    EXPECT_EQ(heard, (std::vector<uint32_t>{S::kBuff.index, S::kShield.index})) << a.Printed();

    // B sees them on A: the brief change of each, and the buff ends in sight.
    bool briefSeen = false;
    std::optional<Frame> ended = b.Until([&](const Frame& f) {
        if (f.command == Command(7, 24) && f.body.size() == 14 && U16(f.body, 0) == a.handle &&
            U32(f.body, 2) == S::kBuff.index)
            briefSeen = true;
        return StateShown(f, Command(9, 40), a.handle, S::kBuff.index);
    });
    EXPECT_TRUE(briefSeen) << b.Printed();
    EXPECT_TRUE(ended.has_value()) << b.Printed();

    // A cancels the shield.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 84), std::string{char(S::kShield.index), 0}));
    std::optional<Frame> answer = a.Until([](const Frame& f) { return f.command == Command(9, 85); });
    ASSERT_TRUE(answer.has_value()) << a.Printed();
    EXPECT_EQ(U16(answer->body, 0), 7280);
    EXPECT_TRUE(b.Until([&](const Frame& f) { return StateShown(f, Command(9, 40), a.handle, S::kShield.index); })
                    .has_value());
}

} // namespace
