// A game client over loopback against the real session layer: the intake
// with its seed, the player objects, descrambling, the login gate, the
// filled dispatch tables and the heartbeat under a fixed clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "command/PacketFillers.h"
#include "platform/Clock.h"
#include "player/PlayerServiceImpl.h"
#include "server/ClientIntake.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketRegistry.h"
#include "server/SocketAcceptor.h"
#include "support/TempDir.h"
#include "tools/peers/GameClient.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldServiceImpl.h"

namespace client_login_gate_test {

namespace {

// Joins the text of matching files directly in the working directory; subfolders are not searched.
// With no match the result is empty, so a later find() gives npos and an EXPECT_NE against npos
// fails. The joining order is unspecified, so look for text that lies within one file.
std::string FilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// The test thread plays the server's main loop: accepted sockets are bound and received commands
// parsed when Round runs, so a test has to pump through RunUntil before it looks at the effect of
// something the client sent.
class ClientLogin : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        // The world's key file, as the generator writes it.
        std::mt19937 random(12345);
        // The generator has a fixed seed, so the key is the same in every run; each draw is cut to
        // its low byte.
        std::string keyBytes(ClientScrambleTable::kSize, '\0');
        for (char& c : keyBytes) c = char(random());
        zone_test::WriteFile("ScrambleKey.bin", keyBytes);
        setenv(kScrambleKeySetting, "ScrambleKey.bin", 1);
        ClientScramble_LoadAtStart();
        // The client peer loads the same file that the server was pointed to, so both sides
        // scramble with one table.
        ASSERT_TRUE(key.Load("ScrambleKey.bin"));

        InstallWorldService();
        InstallPlayerService();
        // The manager is a global that TearDown leaves initialised, so a later test in the same
        // process must not initialise it again.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        PacketRegistry::pr_Reset();
        PacketFillers_AddAll();
        PacketRegistry::pr_FillTables();
        // Starts the seed count afresh, whatever earlier tests drew; the first connection of each
        // test then gets seed 1.
        ClientScramble_ResetSeeds();

        ASSERT_EQ(pool.Start(2, true), 2);
        ASSERT_TRUE(sessions.csm_Init(8));
        ASSERT_EQ(acceptor.Start(), 1);
        // Port 0 lets the system pick a free port, which is read back below for the client to
        // connect to.
        ASSERT_EQ(acceptor.Listen_Add("127.0.0.1", 0, ClientSession::kClientKind, 16), 1);
        port = uint16_t(acceptor.sa_ListenPort(ClientSession::kClientKind));
    }
    void TearDown() override {
        acceptor.Stop();
        pool.Stop();
        unsetenv(kScrambleKeySetting);
        PacketRegistry::pr_Reset();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        // The clock is a member of this fixture, so the global pointer to it has to go before the
        // fixture is destroyed.
        platform::SetClock(nullptr);
    }

    // What the main loop does for clients in one round: the intake, then
    // each bound player's receive step.
    void Round() {
        AcceptedSocket entry;
        // Empties the accept queue in one round; an entry of another kind is taken out and not
        // bound.
        while (acceptor.Pop(&entry, true) == 1)
            if (entry.kind == ClientSession::kClientKind) ClientIntake_Bind(sessions, pool, entry, 0);
        for (auto* node = sessions.zsm_UsedHead(); node != nullptr; node = node->next) {
            auto* s = static_cast<ClientSession*>(node->session);
            // A session whose handle finds no player is passed over in this round.
            if (auto* player = WorldService::Get().som_GetPlayer(s->cs_GetPlayerHandle()))
                s->cs_ParseReceived(player, 0xFFFF, 1000);
        }
    }
    bool RunUntil(const std::function<bool()>& done) {
        // The deadline uses real time because the installed manual clock stands still until a test
        // advances it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            Round();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::unique_ptr<peers::GameClient> Connect() {
        auto c = std::make_unique<peers::GameClient>(key);
        if (!c->Connect("127.0.0.1", port)) return nullptr;
        return c;
    }
    // Connects and takes the seed, pumping the server meanwhile.
    std::optional<uint16_t> ConnectForSeed(std::unique_ptr<peers::GameClient>& c) {
        c = Connect();
        if (!c) return std::nullopt;
        // Reading the count after connecting is no race: binding happens in Round, on this same
        // thread, so the new session cannot be counted yet.
        uint32_t before = sessions.zsm_UsedCount();
        if (!RunUntil([&] { return sessions.zbs_UsedAfter(before); })) return std::nullopt;
        return c->ReceiveSeed();
    }
    // The newest bound session.
    ClientSession& Newest() { return *static_cast<ClientSession*>(sessions.zsm_UsedHead()->session); }

    // Declared first and so destroyed last, after the pool, the acceptor and the sessions.
    zone_test::ScopedTempDir dir;
    platform::ManualClock clock;
    peers::ScrambleKey key;
    IOCPWorkerPool pool;
    SocketAcceptor acceptor;
    struct Sessions : ClientSessionManager {
        bool zbs_UsedAfter(uint32_t before) const { return zsm_UsedCount() > before; }
    } sessions;
    uint16_t port = 0;
};

TEST_F(ClientLogin, SuccessiveConnectionsGetSuccessiveSeeds) {
    std::unique_ptr<peers::GameClient> a, b, c, d, e;
    EXPECT_EQ(ConnectForSeed(a), 1);
    EXPECT_EQ(ConnectForSeed(b), 2);
    EXPECT_EQ(ConnectForSeed(c), 3);
    // Draws from the server's own counter without connecting: after seed 3 this takes 4 to 497, so
    // the next client gets 498 and the one after it wraps to 0.
    while (ClientScramble_NextSeed() != 497) {}
    EXPECT_EQ(ConnectForSeed(d), 498);
    EXPECT_EQ(ConnectForSeed(e), 0);
    // Each seed is the player's running and start index.
    auto* player = WorldService::Get().som_GetPlayer(Newest().cs_GetPlayerHandle());
    ASSERT_NE(player, nullptr);
    ASSERT_NE(PlayerState::Of(*player), nullptr);
    EXPECT_EQ(PlayerState::Of(*player)->scramble.current, 0);
    EXPECT_EQ(Newest().cs_GetSessionAuthMode(), ClientSession::kAuthConnected);
}

TEST_F(ClientLogin, TheGateOverLoopback) {
    std::unique_ptr<peers::GameClient> c;
    ASSERT_TRUE(ConnectForSeed(c).has_value());
    ClientSession& s = Newest();
    auto* player = WorldService::Get().som_GetPlayer(s.cs_GetPlayerHandle());
    ASSERT_NE(player, nullptr);
    ASSERT_NE(PlayerState::Of(*player), nullptr);
    auto& state = *PlayerState::Of(*player);
    // Waits until the server's index has caught up with the client's. This shows that a command
    // was consumed even when it brings no answer, so the checks that follow don't run too early.
    auto indexIs = [&](uint16_t want) { return RunUntil([&] { return state.scramble.current == want; }); };

    // 6/3 before 6/1: dropped silently, but the index moves over it.
    ASSERT_TRUE(c->SendScrambled(peers::Command(6, 3)));
    ASSERT_TRUE(indexIs(c->Index()));
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthConnected);

    // The run of L's is a marker: the end of this test searches the written files for it.
    ASSERT_TRUE(c->SendScrambled(peers::Command(6, 1), std::string(40, 'L')));
    ASSERT_TRUE(indexIs(c->Index()));
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthLoginRequested);

    ASSERT_TRUE(c->SendScrambled(peers::Command(8, 11)));
    ASSERT_TRUE(indexIs(c->Index()));
    // The logged mode 1 is the login-requested state. The command is skipped without cutting the
    // session, which the next steps go on using.
    EXPECT_NE(FilesStartingWith("InvalidSessionCutLog")
                  .find("Invalid sequence protocol(Skip Only) (Dept/Cmd=8/11) SessionAuthMode(1) IP_Addr(127.0.0.1)"),
              std::string::npos);

    // The login completes once the map-login answer went out.
    ASSERT_TRUE(c->SendScrambled(peers::Command(6, 3)));
    ASSERT_TRUE(indexIs(c->Index()));
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthLoginRequested);
    // Set by hand, since no login peer runs in this test. The same 6/3 that left the mode
    // unchanged just above now completes the login.
    s.cs_SetMapLoginAnswered(true);
    // A stored level, so that the login complete itself cuts nobody (the
    // player stands on no map and stays out of play).
    state.base.level = 1;
    ASSERT_TRUE(c->SendScrambled(peers::Command(6, 3)));
    ASSERT_TRUE(indexIs(c->Index()));
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthLoggedIn);

    // A command nobody registered: the player is disconnected with 1670.
    ASSERT_TRUE(c->SendScrambled(peers::Command(4, 93)));
    // Waits for the closing state rather than the index, as this command ends the session.
    ASSERT_TRUE(RunUntil([&] { return s.zbs_GetState() == ZoneBaseSession::kClosing; }));
    EXPECT_TRUE(state.banned);
    EXPECT_NE(FilesStartingWith("InvalidProtocolLog").find("4/93"), std::string::npos);
    EXPECT_NE(FilesStartingWith("MoreDisconnectLog").find("Char so_Disconnect"), std::string::npos);
    // The leading space and the line end pin the whole number, so 11670 or 16701 would not match.
    EXPECT_NE(FilesStartingWith("MoreDisconnectLog").find(" 1670\n"), std::string::npos);
    // The last commands are in the player's protocol log; no body reaches a file.
    EXPECT_EQ(state.protocolLog.entries[(state.protocolLog.index + 15) & 15].command, peers::Command(4, 93));
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::current_path()))
        if (e.is_regular_file() && e.path().filename() != "ScrambleKey.bin") {
            // Eight letters of the forty are enough, so a shortened copy of the body is found too.
            EXPECT_EQ(zone_test::ReadFile(e.path()).find("LLLLLLLL"), std::string::npos) << e.path();
        }
}

TEST_F(ClientLogin, HeartbeatProbesAfter30SecondsAndCuts180SecondsLater) {
    std::unique_ptr<peers::GameClient> c;
    ASSERT_TRUE(ConnectForSeed(c).has_value());
    ClientSession& s = Newest();

    // One millisecond short of 30 s: the check keeps the session (1) and nothing is sent, which
    // the client confirms by listening for 50 ms of real time.
    clock.AdvanceMs(29999);
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    EXPECT_FALSE(c->Peer().ReceiveFrame(50).has_value());
    clock.AdvanceMs(1);
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    auto probe = c->Peer().ReceiveFrame();
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->command, peers::Command(2, 4));
    EXPECT_TRUE(probe->body.empty());

    // The wait counts from the probe, not from the last receive: at 179999 ms the session is kept,
    // and one more millisecond makes 180000 and the check returns 0.
    clock.AdvanceMs(179999);
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    clock.AdvanceMs(1);
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 0);
}

TEST_F(ClientLogin, AnAnswerWithinTheWaitKeepsTheSession) {
    std::unique_ptr<peers::GameClient> c;
    ASSERT_TRUE(ConnectForSeed(c).has_value());
    ClientSession& s = Newest();
    clock.AdvanceMs(30000);
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    ASSERT_TRUE(c->Peer().ReceiveFrame().has_value());
    clock.AdvanceMs(100000);
    // The clock has moved 130 s since the connection, so the stamp of the next receive must differ
    // from this one; that difference is what the wait below detects.
    uint32_t heard = s.zbs_GetLastReceive();
    ASSERT_TRUE(c->SendScrambled(peers::Command(2, 5)));
    ASSERT_TRUE(RunUntil([&] { return s.zbs_GetLastReceive() != heard; }));
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    // Zero means that no question is open.
    EXPECT_EQ(s.zbs_GetHeartbeatSent(), 0u);
    // Silent again: a new question after 30 s, not a cut.
    clock.AdvanceMs(100000);
    // It is now 200 s since the first question, past the 180 s limit, so the session would be cut
    // had the answer not closed that question. With 100 s of silence a new one goes out instead.
    EXPECT_EQ(s.zbs_HeartbeatCheck(0), 1);
    EXPECT_NE(s.zbs_GetHeartbeatSent(), 0u);
    ASSERT_TRUE(c->Peer().ReceiveFrame().has_value());
    // An idle session is never cut.
    ClientSession idle;
    // 1000 s is far beyond both limits, yet a session that was never bound to a socket passes the
    // check.
    clock.AdvanceMs(1000000);
    EXPECT_EQ(idle.zbs_HeartbeatCheck(0), 1);
}

} // namespace

}  // namespace client_login_gate_test
