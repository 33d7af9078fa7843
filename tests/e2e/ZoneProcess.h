#pragma once
// The real zoneserver on a generated world, linked to the local world's
// peers, and clients of the test that log stored characters in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/ClientScramble.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"
#include "support/TestPorts.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LoginMode.h"
#include "tools/peers/PacketNames.h"
#include "tools/worldgen/BattleMaps.h"

namespace zone_e2e {

using peers::Command;
using peers::Frame;

// The local world and the zone as `./zone.sh run` starts them; both are
// killed whatever the test's outcome.
struct RunWorld {
    RunWorld(const char* build, const zone_test::ServerWorld& world) : build_(build), world_(world) {
        peers_ = zone_test::SpawnProcess(
            {std::string(build) + "/tools/peers/zone_localworld", world.root.string(), "--quiet"});
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        if (peers_ > 0 && zone_test::InstallServerUnit(world)) zone_ = zone_test::SpawnProcess({world.exe.string()});
    }
    ~RunWorld() {
        for (pid_t pid : {zone_, peers_}) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unsetenv("ZONE_UNIT_DIR");
    }
    bool Up() const { return peers_ > 0 && zone_ > 0; }
    // The test client's login mode from its own process, printing to out.
    // The zone takes clients once its links are up: a refusal is retried.
    // Answers the client's printout; false when it never got in.
    // extra: more arguments of the login mode (packets to --send after 6/3).
    bool LogIn(const std::string& id, const std::filesystem::path& out, std::string* printed,
               const std::string& extra = "") const {
        const std::string client = std::string(build_) + "/tools/peers/zone_testclient --login " +
                                   world_.root.string() + " " + id + " --wait 5000 " + extra + " > " + out.string() +
                                   " 2>&1";
        const bool in = peers::ServerPeer::WaitFor(
            [&] { return zone_test::RunProcess({"/bin/sh", "-c", client}) == 0; }, 60000);
        *printed = zone_test::ReadFile(out);
        return in;
    }

private:
    const char* build_;
    const zone_test::ServerWorld& world_;
    pid_t peers_ = -1, zone_ = -1;
};

// A port nobody listens on just now, held for this test.
inline uint16_t FreePort(const char* host) { return zone_test::ReservePort(host); }

inline uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
inline uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | uint32_t(U16(s, at + 2)) << 16; }
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// Rewrites address and port of the SERVER line whose name ends with tail
// (quotes in tail are ignored): SERVER "name" k w z s "address" port ...
inline void PatchServerLine(std::string& text, const std::string& tail, const std::string& address, uint16_t port) {
    std::string end;
    for (char c : tail)
        if (c != '"') end += c;
    const std::string head = "SERVER \"";
    for (size_t at = 0; at < text.size();) {
        const size_t eol = std::min(text.find('\n', at), text.size());
        if (text.compare(at, head.size(), head) == 0) {
            const size_t nameEnd = text.find('"', at + head.size());
            const size_t open = nameEnd < eol ? text.find('"', nameEnd + 1) : std::string::npos;
            const size_t close = open < eol ? text.find('"', open + 1) : std::string::npos;
            const std::string name = nameEnd < eol ? text.substr(at + head.size(), nameEnd - at - head.size()) : "";
            if (close < eol && name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
                size_t digits = close + 2;
                while (digits < eol && isdigit(uint8_t(text[digits]))) ++digits;
                text.replace(open, digits - open, "\"" + address + "\" " + std::to_string(port));
                at = std::min(text.find('\n', open), text.size()) + 1;
                continue;
            }
        }
        at = eol + 1;
    }
}

// Points the world's server info at the peers: the zone's client listener on
// clientPort, its ring and tool listeners on free ports (the ring, the bind
// entry, on 127.0.0.2).
inline void PointZoneAt(const zone_test::ServerWorld& world, uint16_t clientPort, const peers::LocalWorld::Ports& to) {
    namespace fs = std::filesystem;
    for (fs::path info : {world.folder / "ZoneServerInfo" / "ZoneServerInfo.txt",
                          world.root / "9Data" / "ServerInfo" / "ZoneServerInfo.txt"}) {
        if (!fs::exists(info)) continue;
        std::string text = zone_test::ReadFile(info);
        PatchServerLine(text, "Client\"", "127.0.0.1", clientPort);
        PatchServerLine(text, "Ring\"", "127.0.0.2", FreePort("127.0.0.2"));
        PatchServerLine(text, "OPTool\"", "127.0.0.1", FreePort("127.0.0.1"));
        PatchServerLine(text, "\"WorldManager\"", "127.0.0.1", to.worldManager);
        PatchServerLine(text, "\"GameDB\"", "127.0.0.1", to.gameDB);
        PatchServerLine(text, "\"GameLog\"", "127.0.0.1", to.gameLog);
        zone_test::WriteFile(info, text);
    }
}

// A client of the test with every frame it received.
struct Player {
    std::unique_ptr<peers::GameClient> client;
    std::vector<Frame> got;
    uint16_t handle = 0xFFFF;
    std::string loginAnswer; // the body of 6/2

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
            out += " " + peers::CommandWord(f.command) + "(" + std::to_string(f.body.size() + 2) + ")";
        return out;
    }
    bool Saw(uint16_t command) const {
        for (const Frame& f : got)
            if (f.command == command) return true;
        return false;
    }
};

// The character brief records a frame carries (7/6 one, 7/7 a batch): does
// one of them show the handle?
constexpr size_t kCharBriefSize = 235;
inline bool Shows(const Frame& f, uint16_t handle) {
    if (f.command == Command(7, 6)) return f.body.size() >= 2 && U16(f.body, 0) == handle;
    if (f.command != Command(7, 7) || f.body.empty()) return false;
    const size_t count = uint8_t(f.body[0]);
    for (size_t i = 0; i < count && 1 + (i + 1) * kCharBriefSize <= f.body.size(); ++i)
        if (U16(f.body, 1 + i * kCharBriefSize) == handle) return true;
    return false;
}

// Little-endian bodies of the client's requests.
inline std::string U16Body(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string I32Body(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i) & 0xFF);
    return s;
}
inline int32_t I32(const std::string& s, size_t at) { return int32_t(U32(s, at)); }

// The monster brief records a frame carries (7/8 one, 7/9 a batch): the
// handle of the first monster of that id; 0xFFFF none.
constexpr size_t kMobBriefSize = 149;
inline uint16_t MonsterShown(const Frame& f, uint16_t id) {
    auto at = [&](size_t o) { return U16(f.body, o + 3) == id ? U16(f.body, o) : uint16_t(0xFFFF); };
    if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) return at(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
            if (uint16_t h = at(1 + i * kMobBriefSize); h != 0xFFFF) return h;
    }
    return 0xFFFF;
}

// The player switches to battle mode (8/8) and sees his own 8/9. Call under
// ASSERT_NO_FATAL_FAILURE.
inline void EnterBattleMode(Player& p) {
    ASSERT_TRUE(p.client->SendScrambled(Command(8, 8), std::string(1, char(2))));
    ASSERT_TRUE(p.Until([&](const Frame& f) { return f.command == Command(8, 9) && U16(f.body, 0) == p.handle; })
                    .has_value())
        << p.Printed();
}

// The generated world with its stored characters (two at least, to meet),
// the client's key and data digests; Start brings up the local world and the
// zone linked to it.
class ZoneProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        ASSERT_TRUE(zone_test::MakeServerWorld(0, &world_));
        std::string error;
        ASSERT_TRUE(store_.Load(peers::CharacterStore::PathIn(world_.root.string()), &error)) << error;
        ASSERT_GE(store_.Characters().size(), 2u);
        ASSERT_TRUE(key_.Load((world_.folder / kScrambleKeyDefaultFile).string()));
        ASSERT_TRUE(peers::ReadClientDigests((world_.root / "9Data" / "Orvel").string(), &digests_, &error)) << error;
    }
    void TearDown() override {
        // A failure on a loaded host is seldom met again here: keep what the
        // zone and its database saw.
        if (HasFailure() && local_) {
            std::string got;
            for (const peers::ServerPeer::Received& r : local_->GameDB().Frames())
                got += " " + std::to_string(r.connection) + ":" + peers::CommandWord(r.frame.command);
            std::cerr << "the database got (link:command):" << got << LogsOfZone() << std::endl;
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (local_) local_->Stop();
        unsetenv("ZONE_UNIT_DIR");
    }

    // The local world (its answers changed by edit) and the zone linked to it.
    // The client port opens with the service stages; the world manager's
    // links are verified before a login can be registered.
    void Start(peers::LocalWorld::AnswerEdit edit = nullptr) {
        local_ = std::make_unique<peers::LocalWorld>(store_);
        if (edit) local_->SetAnswerEdit(std::move(edit));
        ASSERT_TRUE(local_->Start("127.0.0.1", {}));
        unsetenv("ZONE_TEST_MAIN_STALL_MS");
        ASSERT_TRUE(zone_test::InstallServerUnit(world_));
        // The client port is free when picked but another process can take
        // it before the zone listens: the zone then stops at once, and it is
        // started again on another port.
        for (int attempt = 1;; ++attempt) {
            clientPort_ = FreePort("127.0.0.1");
            PointZoneAt(world_, clientPort_, local_->BoundPorts());
            pid_ = zone_test::SpawnProcess({world_.exe.string()});
            ASSERT_GT(pid_, 0);
            exitStatus_ = -1;
            const bool up = peers::ServerPeer::WaitFor(
                [&] { return local_->WorldManager().Confirmed().size() == 4 || Ended(); }, zone_test::kServerStartMs);
            if (up && exitStatus_ < 0) return;
            if (exitStatus_ < 0 || attempt == 3 || LogsOfZone().find("Listen fail") == std::string::npos)
                FAIL() << StartFailure();
        }
    }
    // True once the zone's process has ended (its status kept).
    bool Ended() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return exitStatus_ >= 0;
        exitStatus_ = status;
        pid_ = -1;
        return true;
    }
    // The ends of the zone's own log and assert files.
    std::string LogsOfZone() const {
        std::string out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(world_.folder, ec)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() != ".txt" || (name.find("Log") == std::string::npos && name.rfind("Assert", 0) != 0))
                continue;
            std::string text = zone_test::ReadFile(e.path());
            if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
            out += "\n--- " + name + "\n" + text;
        }
        return out;
    }
    // Why a zone did not come up: whether it still runs, the links the world
    // manager confirmed, and the ends of its log files.
    std::string StartFailure() {
        std::string out = Ended() ? "the zone ended with status " + std::to_string(exitStatus_)
                                  : std::string("the zone still runs");
        out += "; links confirmed: " + std::to_string(local_->WorldManager().Confirmed().size());
        return out + LogsOfZone();
    }
    // Started, with the local world's item store read from the world.
    void StartWithItems() {
        Start();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(local_->Items().Load(peers::ItemStore::FolderIn(world_.root.string()), &error)) << error;
    }

    // A client that took its seed; null when the zone could not be reached.
    std::unique_ptr<peers::GameClient> Seeded() {
        auto client = std::make_unique<peers::GameClient>(key_);
        bool connected = peers::ServerPeer::WaitFor([&] { return client->Connect("127.0.0.1", clientPort_, 500); },
                                                        zone_test::kServerStartMs);
        // The seed follows the accept at once, but a loaded machine can take seconds.
        if (!connected || !client->ReceiveSeed(30000)) return nullptr;
        return client;
    }
    // Connected, seeded and 6/1 sent for the character.
    Player Connect(const std::string& id) {
        Player p;
        p.client = Seeded();
        EXPECT_NE(p.client, nullptr);
        if (!p.client) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(6, 1), peers::MapLoginBody(7, id, digests_)));
        return p;
    }
    // Logged in up to the login answer, then in play with 6/3.
    Player Enter(const std::string& id) {
        Player p = Connect(id);
        if (!p.client) return p;
        // The answer waits on the world manager's round trip: slow on a loaded host.
        std::optional<Frame> answer = p.Until(
            [](const Frame& f) { return f.command == Command(6, 2) || f.command == Command(6, 4); }, 30000);
        EXPECT_TRUE(answer && answer->command == Command(6, 2)) << id << " got" << p.Printed();
        if (!answer || answer->command != Command(6, 2)) return p;
        EXPECT_EQ(answer->body.size() + 2, 244u);
        p.handle = U16(answer->body, 0);
        p.loginAnswer = answer->body;
        EXPECT_TRUE(p.client->SendScrambled(Command(6, 3)));
        return p;
    }
    // The second character in play first (the world manager told of it),
    // then the first: the pair that meet on the map. Call under
    // ASSERT_NO_FATAL_FAILURE.
    void EnterBoth(Player* a, Player* b) {
        *b = Enter(Character(1).id);
        ASSERT_NE(b->handle, 0xFFFF);
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
        *a = Enter(Character(0).id);
        ASSERT_NE(a->handle, 0xFFFF);
    }
    // Rewrites the stored characters before Start (edit gets each with its
    // index). Call under ASSERT_NO_FATAL_FAILURE.
    void EditCharacters(const std::function<void(size_t, peers::StoredCharacter&)>& edit) {
        peers::CharacterStore edited;
        for (size_t i = 0; i < store_.Characters().size(); ++i) {
            peers::StoredCharacter c = store_.Characters()[i];
            edit(i, c);
            ASSERT_TRUE(edited.Add(c, nullptr));
        }
        store_ = edited;
    }
    // The character of that index stored at the point of the map.
    void Place(size_t index, const std::string& map, int32_t x, int32_t y) {
        EditCharacters([&](size_t i, peers::StoredCharacter& c) {
            if (i != index) return;
            c.map = map;
            c.x = uint32_t(x), c.y = uint32_t(y);
        });
    }
    // The mage (the fourth character) and the cleric (the second) side by
    // side on the arena.
    void MageAndClericOnArena() {
        Place(3, worldgen::battlemaps::kArena, 1500, 1500);
        Place(1, worldgen::battlemaps::kArena, 1700, 1500);
    }
    // The first two characters side by side on the arena, the second with
    // few points left.
    void DuelistsOnArena() {
        Place(0, worldgen::battlemaps::kArena, 1500, 1500);
        Place(1, worldgen::battlemaps::kArena, 1560, 1500);
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 1) c.hp = 30;
        });
    }
    // Character `first` enters, then `second`, who is shown the first.
    void EnterAndSee(Player& a, int first, Player& b, int second) {
        a = Enter(Character(first).id);
        ASSERT_NE(a.handle, 0xFFFF);
        b = Enter(Character(second).id);
        ASSERT_NE(b.handle, 0xFFFF);
        ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value()) << b.Printed();
    }
    size_t WorldManagerGot(uint16_t command) { return local_->WorldManager().FramesOf(command).size(); }
    size_t DatabaseGot(uint16_t command) { return local_->GameDB().FramesOf(command).size(); }
    // The first character's items as the store holds them now.
    peers::CharacterItems Stored() {
        return local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
    }
    std::optional<peers::StoredItem> Item(uint64_t regNo) {
        for (const peers::StoredItem& it : Stored().items)
            if (it.regNo == regNo) return it;
        return std::nullopt;
    }
    const peers::StoredCharacter& Character(int i) const { return store_.Characters()[size_t(i)]; }

    zone_test::ScopedTempDir dir_;
    zone_test::ServerWorld world_;
    peers::CharacterStore store_;
    std::unique_ptr<peers::LocalWorld> local_;
    uint16_t clientPort_ = 0;
    peers::ScrambleKey key_;
    peers::ClientDigests digests_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;  // the zone's wait status once it ended
};

// A zone whose clock runs ten times faster: waits of whole seconds (a
// logout's, a kick-out's) pass in a tenth of the time.
class FastClockProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        setenv("ZONE_TEST_CLOCK_SPEED", "10", 1);
    }
    void TearDown() override {
        unsetenv("ZONE_TEST_CLOCK_SPEED");
        ZoneProcess::TearDown();
    }
};

} // namespace zone_e2e
