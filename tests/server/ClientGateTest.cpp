// The client parser: descrambling with the running index, the three-step
// login gate with its log lines, and dispatch to the client table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "server/ClientCutLimits.h"
#include "server/ClientPackets.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/ClientSessionManager.h"
#include "server/DispatchTables.h"
#include "server/LineBudget.h"
#include "player/PlayerService.h"
#include "server/PacketRegistry.h"
#include "world/WorldService.h"
#include "support/TempDir.h"

namespace {

using OrvelObjectClass::OrvelPlayer;

// Joins the contents of the files in the current folder whose names begin with prefix. No match
// gives an empty string, which is how a test shows that no line was written. The folder is walked
// in no fixed order, so callers search for text instead of comparing the whole result.
std::string FilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// The player as these tests see it: the server code only passes its
// address around and asks the world's and the player's services about it.
struct FakePlayer {
    // The server side's scramble index lives here. The parser moves it through sp_ScrambleState,
    // and the tests read it back through Index().
    PlayerService::ScrambleState scramble;
    bool banned = false;
    std::vector<uint16_t> lastProtocols;
    int disconnectCode = 0;
};
// These casts only relabel an address. The result must not be used as a real OrvelPlayer, because
// no such object is behind it; the fakes cast it back before they touch a field.
OrvelPlayer* AsPlayer(FakePlayer& p) { return reinterpret_cast<OrvelPlayer*>(&p); }
FakePlayer& AsFake(OrvelPlayer& p) { return reinterpret_cast<FakePlayer&>(p); }
const FakePlayer& AsFake(const OrvelPlayer& p) { return reinterpret_cast<const FakePlayer&>(p); }

// A world with one player. Handle 7 finds it and every other handle, kNoPlayer included, finds
// nobody. A disconnect only records its code, so the session can go on parsing afterwards, and a
// code still at 0 means that none was recorded.
class FakeWorld : public WorldService {
public:
    FakePlayer player;
    uint16_t handle = 7;
    OrvelPlayer* som_GetPlayer(uint16_t h) override { return h == handle ? AsPlayer(player) : nullptr; }
    void so_Disconnect(OrvelPlayer& p, int code) override { AsFake(p).disconnectCode = code; }
};

class FakePlayers : public PlayerService {
public:
    bool sp_IsBanned(const OrvelPlayer& p) override { return AsFake(p).banned; }
    // Hands out the address of the state itself, not a copy, so the parser's steps over the key
    // are visible to the test.
    ScrambleState* sp_ScrambleState(OrvelPlayer& p) override { return &AsFake(p).scramble; }
    void sp_LastProtocol(OrvelPlayer& p, uint16_t word) override { AsFake(p).lastProtocols.push_back(word); }
    // Three different numbers show in the log lines which one went into which field. A null player
    // gets the defaults of LogNumbers.
    LogNumbers sp_LogNumbers(const OrvelPlayer* p) override {
        if (p == nullptr) return {};
        return {11, 22, 33};
    }
};

// One dispatched packet. The bytes are copied because the session's buffer is reused for the next
// frame.
struct Call {
    uint16_t word;
    int n;
    uint16_t extra;
    std::string packet;
};
std::vector<Call> g_calls;
// Stands in for the handlers of several pairs. It takes the word from the packet bytes it was
// given, so a recorded 6/1 also proves that the descrambling was right. n counts the two bytes of
// the command word.
void Record(OrvelPlayer&, NETCOMMAND* packet, int n, uint16_t extra) {
    g_calls.push_back({PacketCommandWord(packet), n, extra, std::string(packet, size_t(n))});
}

class ClientGate : public ::testing::Test {
protected:
    void SetUp() override {
        uint8_t key[ClientScrambleTable::kSize];
        // Neighbouring key bytes differ by 37 modulo 256 (11, 48, 85 and so on), so reading one
        // step out of place uses a different byte at every position.
        for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i * 37 + 11);
        g_ClientScrambleTable.cst_Set(key);
        // The tables are globals shared by the tests, and storing a pair twice ends the process.
        // They are emptied before the server's list and the pairs below go in.
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        // 4/93 and 63/1000 are left out on purpose of this list, since tests below need pairs
        // without a handler. The heartbeat pair 2/5 comes from pr_FillServer.
        for (auto [d, c] : {std::pair{6, 1}, {6, 3}, {8, 11}, {12, 77}, {14, 72}, {4, 92}})
            g_ClientProtocol.pft_Store(d, c, &Record);
        g_calls.clear();
        WorldService::Install(&port);
        PlayerService::Install(&players);
        session.cs_SetPlayerHandle(port.handle);
        session.cs_SetSessionAuthMode(ClientSession::kAuthConnected);
        session.zbs_SetState(ZoneBaseSession::kAccepted);
        port.player.scramble = {100, 100};
    }
    // The installed services point at members of this fixture, so they are taken out before those
    // members are destroyed.
    void TearDown() override {
        WorldService::Install(nullptr);
        PlayerService::Install(nullptr);
        PacketRegistry::pr_Reset();
    }

    // Frames the packet scrambled from the index, as a client sends it, and
    // has s parse it; answers the client's index after it.
    uint16_t SendTo(ClientSession& s, uint16_t index, uint32_t department, uint32_t command,
                    const std::string& body = {}, uint16_t extra = 0) {
        uint16_t word = MakeCommandWord(department, command);
        std::string packet = std::string{char(word & 0xff), char(word >> 8)} + body;
        // The command word and the body are scrambled together. The length byte is put in front
        // afterwards and stays plain, as the parser needs it to find the end of the frame.
        uint16_t next = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), index);
        CPacket& p = s.Packet();
        p.cp_Reset();
        // The length leaves out its own byte: "body!" makes a packet of 2 + 5 = 7 bytes and a
        // frame of 8.
        std::string frame = std::string(1, char(packet.size())) + packet;
        memcpy(p.WriteArea(), frame.data(), frame.size());
        p.cp_AddFill(int32_t(frame.size()));
        s.zbs_Parsing(AsPlayer(port.player), extra);
        return next;
    }
    uint16_t Send(uint16_t index, uint32_t department, uint32_t command, const std::string& body = {},
                  uint16_t extra = 0) {
        return SendTo(session, index, department, command, body, extra);
    }
    // The parser's own index, by reference. Passing it to Send as the client's index keeps both
    // sides in step; Send takes it by value, so the parser's moves do not change the starting
    // point in mid-call.
    uint16_t& Index() { return port.player.scramble.current; }

    // Declared first, so the folder is made before the other members and removed after them.
    zone_test::ScopedTempDir dir;
    FakeWorld port;
    FakePlayers players;
    ClientSession session;
};

TEST_F(ClientGate, ModeZeroTakesOnlyTheMapLoginRequest) {
    // 6/3 has a handler, so only the gate can be what stops it here. Its two bytes still take the
    // index from 100 to 102 on both sides.
    uint16_t next = Send(Index(), 6, 3);
    EXPECT_EQ(Index(), next);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(session.cs_GetSessionAuthMode(), ClientSession::kAuthConnected);
    // Dropped without a line.
    EXPECT_EQ(FilesStartingWith("InvalidSessionCutLog"), "");

    // The index moved over the dropped packet; a packet scrambled from there
    // reads correctly.
    Send(Index(), 6, 1, "body!", 0x1234);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].word, MakeCommandWord(6, 1));
    EXPECT_EQ(g_calls[0].n, 7);
    EXPECT_EQ(g_calls[0].extra, 0x1234);
    EXPECT_EQ(g_calls[0].packet.substr(2), "body!");
    EXPECT_EQ(session.cs_GetSessionAuthMode(), ClientSession::kAuthLoginRequested);
    // Only the accepted packet is noted as the last protocol; the dropped 6/3 left no entry.
    EXPECT_EQ(port.player.lastProtocols, std::vector<uint16_t>{MakeCommandWord(6, 1)});
}

TEST_F(ClientGate, PacketsOutOfStepReadAsGarbageAndAreDropped) {
    // The client is one step ahead: it scrambled with key entries 101 and 102, while the parser
    // reads with 100 and 101. The word comes out as something other than 6/1, the one request this
    // mode lets through.
    Send(Index() + 1, 6, 1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(session.cs_GetSessionAuthMode(), ClientSession::kAuthConnected);
}

TEST_F(ClientGate, ModeOneDropsWithTheGateLines) {
    session.cs_SetSessionAuthMode(ClientSession::kAuthLoginRequested);
    struct Case {
        uint32_t department, command;
        const char* line;
    } cases[] = {
        {8, 11, "ClientSession::zbs_Parsing - Invalid sequence protocol(Skip Only) (Dept/Cmd=8/11) "},
        {12, 77, "ClientSession::zbs_Parsing - Invalid sequence protocol(Skip Only) (Dept/Cmd=12/77) "},
        {14, 72, "ClientSession::zbs_Parsing - Invalid sequence protocol(Skip Only) (Dept/Cmd=14/72) "},
        {4, 92, "ClientSession::zbs_Parsing - Invalid sequence protocol (Dept/Cmd=4/92) "},
        {63, 1000, "ClientSession::zbs_Parsing - Not registered protocol (Dept/Cmd=63/1000) "},
        // No map-login answer went out yet: the login completion waits.
        {6, 3, "ClientSession::zbs_Parsing - Invalid sequence protocol (Dept/Cmd=6/3) "},
    };
    // 4/92 has a handler and is refused for its order, while 63/1000 has none and gets the other
    // text. A refused packet still moves the index, so each following one must be scrambled from
    // the current Index().
    for (const Case& c : cases) Send(Index(), c.department, c.command);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(session.cs_GetSessionAuthMode(), ClientSession::kAuthLoginRequested);
    std::string log = FilesStartingWith("InvalidSessionCutLog");
    for (const Case& c : cases) {
        std::string expected = std::string(c.line) +
                               "SessionAuthMode(1) IP_Addr(0.0.0.0) nUserRegNo(11) nCharRegNo(22) nWMSHandle(33) \n";
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    }

    // The heartbeat answer passes.
    Send(Index(), 2, 5);
    // The server's own handler serves 2/5, not Record, so its passing shows in lastProtocols and
    // not in g_calls.
    EXPECT_EQ(port.player.lastProtocols.back(), MakeCommandWord(2, 5));
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A flood of refused packets before login: a few lines, then only a count,
// and the session is cut at the bound whatever the mode.
TEST_F(ClientGate, AFloodOfRefusedPacketsIsCutWithBoundedLines) {
    struct Case {
        int32_t mode;
        size_t gateLines;
    } cases[] = {{ClientSession::kAuthLoginRequested, LineBudget::kLinesPerWindow},
                 {ClientSession::kAuthConnected, 0}};
    for (const Case& c : cases) {
        // Both cases write to the same folder. Remembering the length so far lets each one judge
        // only the lines it added.
        const size_t before = FilesStartingWith("InvalidSessionCutLog").size();
        // A new session starts with its own refusal count, while the scramble index belongs to the
        // player and simply runs on from the case before.
        ClientSession s;
        s.cs_SetPlayerHandle(port.handle);
        s.cs_SetSessionAuthMode(c.mode);
        s.zbs_SetState(ZoneBaseSession::kAccepted);
        auto send = [&](uint32_t d, uint32_t command) { SendTo(s, Index(), d, command); };
        // Sends kRefusalCut - 1 packets, the most a session survives. The single send after the
        // state check is the one that closes it.
        for (uint32_t i = 1; i < ClientSession::kRefusalCut; ++i) send(8, 11);
        EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kAccepted) << c.mode;
        send(8, 11);
        EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kClosing) << c.mode;
        // Packets that arrive once the session is closing must add no lines; the counts below
        // would show them.
        for (int i = 0; i < 1000; ++i) send(8, 11);
        std::string log = FilesStartingWith("InvalidSessionCutLog").substr(before);
        EXPECT_EQ(Count(log, "(Dept/Cmd=8/11)"), c.gateLines) << log;
        // The extra newline is the cut line itself. Mode 0 drops silently, so there it is the only
        // line.
        EXPECT_EQ(Count(log, "\n"), c.gateLines + 1) << log;
        char cut[160];
        snprintf(cut, sizeof cut, "ClientSession::zbs_Parsing - RefusalCut(%u) SessionAuthMode(%d) IP_Addr(0.0.0.0) ",
                 ClientSession::kRefusalCut, c.mode);
        EXPECT_NE(log.find(cut), std::string::npos) << log;
        if (c.gateLines != 0) {
            char held[48];
            // The lines held back are the refusals that got no line of their own: kRefusalCut less
            // the kLinesPerWindow that were written.
            snprintf(held, sizeof held, "LinesHeldBack(%u) \n", unsigned(ClientSession::kRefusalCut - c.gateLines));
            EXPECT_NE(log.find(held), std::string::npos) << log;
        }
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ClientGate, LoginCompletesOnlyAfterTheMapLoginAnswer) {
    ClientSessionManager manager;
    manager.csm_Init(1);
    ClientSession& s = *manager.csm_Session(0);
    platform::net::SocketAddress peer;
    platform::net::MakeAddress("10.1.2.3", 4000, &peer);
    // The manager's only session is taken for this peer, with -1 where a socket would go. That
    // gives it the address which the refusal line must show and under which it is found as
    // pending.
    manager.zsm_Take(-1, peer);
    s.cs_SetOwner(&manager);
    s.cs_SetPlayerHandle(port.handle);
    s.cs_SetSessionAuthMode(ClientSession::kAuthLoginRequested);
    manager.csm_AddPending(&s);
    ASSERT_NE(manager.csm_PendingOf(peer), nullptr);

    auto send = [&](uint32_t d, uint32_t c) { SendTo(s, Index(), d, c); };
    // Refused although 6/3 is registered, because the map-login answer has not been marked as
    // sent. The mode stays, so the same request can succeed later.
    send(6, 3);
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthLoginRequested);
    EXPECT_NE(FilesStartingWith("InvalidSessionCutLog").find("IP_Addr(10.1.2.3)"), std::string::npos);

    // With the flag set, the same packet completes the login. The single recorded call shows that
    // the first attempt never reached the handler, and the session has left the pending list.
    s.cs_SetMapLoginAnswered(true);
    send(6, 3);
    EXPECT_EQ(s.cs_GetSessionAuthMode(), ClientSession::kAuthLoggedIn);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].word, MakeCommandWord(6, 3));
    EXPECT_EQ(manager.csm_PendingOf(peer), nullptr);
}

TEST_F(ClientGate, UnboundSessionsDropEverythingWithALine) {
    session.cs_SetSessionAuthMode(ClientSession::kAuthNotBound);
    session.cs_SetPlayerHandle(ClientSession::kNoPlayer);
    // 6/1 is the request that a connected session would accept, so the refusal comes from the mode
    // alone. SendTo still passes a player to the parser, yet the line shows -1, -1 and 65535
    // instead of 11, 22 and 33: its numbers follow the session's handle, which finds nobody.
    Send(Index(), 6, 1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(FilesStartingWith("InvalidSessionCutLog")
                  .find("Invalid sequence protocol (Dept/Cmd=6/1) SessionAuthMode(-1) IP_Addr(0.0.0.0) "
                        "nUserRegNo(-1) nCharRegNo(-1) nWMSHandle(65535) "),
              std::string::npos);
}

TEST_F(ClientGate, AnUnregisteredCommandAfterLoginDisconnectsWith1670) {
    session.cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
    // 4/92 is registered and 4/93 is not. Before login such a command is merely skipped; after it
    // the player is disconnected and both logs name the pair.
    Send(Index(), 4, 93);
    EXPECT_EQ(port.player.disconnectCode, ClientPackets::kInvalidProtocolCode);
    EXPECT_NE(FilesStartingWith("InvalidProtocolLog").find("4/93\n"), std::string::npos);
    EXPECT_NE(FilesStartingWith("Assert").find("Invalid protocol[4/93]"), std::string::npos);
    // Registered ones are handled.
    Send(Index(), 8, 11);
    // 8/11 was skipped before login and is dispatched now. One call in all shows that 4/93 reached
    // no handler.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ClientGate, ABannedPlayersPacketsAreNeitherDescrambledNorHandled) {
    session.cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
    port.player.banned = true;
    uint16_t before = Index();
    Send(before, 8, 11, "xyz");
    // The ban is checked before the descrambling, so the server's index stays where it was even
    // though the client's has moved on by five bytes.
    EXPECT_EQ(Index(), before);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ClientGate, NoPlayerIsLogged) {
    CPacket& p = session.Packet();
    p.cp_Reset();
    // A length of 2 and then the plain bytes of 6/1, low byte first: 6 * 1024 + 1 is 0x1801.
    // Nothing is scrambled, because without a player there is no index to scramble from.
    memcpy(p.WriteArea(), "\x02\x01\x18", 3);
    p.cp_AddFill(3);
    session.zbs_Parsing(nullptr, 0);
    EXPECT_NE(FilesStartingWith("Assert").find("ClientSession::zbs_Parsing : sp not entry!!![0]"),
              std::string::npos);
}

// The receive step reads a buffer only when bytes came since its last parse
// ended on an incomplete frame; frames left by the round's limit are read on.
TEST_F(ClientGate, TheParserReadsOnlyAfterBytesCameOrFramesWereLeft) {
    session.cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
    CPacket& p = session.Packet();
    p.cp_Reset();
    std::string stream;
    // The frames are all built before anything is parsed, so the client's index has to be carried
    // in a local variable; Index() would still stand at 100 for each of them.
    uint16_t index = Index();
    for (char tag : {'a', 'b', 'c', 'd'}) {
        std::string packet = std::string{char(MakeCommandWord(8, 11) & 0xff), char(MakeCommandWord(8, 11) >> 8), tag};
        index = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), index);
        stream += std::string(1, char(packet.size())) + packet;
    }
    // Three frames and the first two bytes of the fourth.
    const size_t cut = stream.size() - 2;
    // Each frame is a length byte and three packet bytes, 16 bytes in all. The first 14 hold three
    // whole frames plus the length and the low word byte of the fourth.
    memcpy(p.WriteArea(), stream.data(), cut);
    p.cp_AddFill(int32_t(cut));

    // The last argument limits the frames of one round, and the result is the number parsed. Three
    // waiting frames therefore give 2, then 1, then 0.
    EXPECT_EQ(session.cs_ParseReceived(AsPlayer(port.player), 0, 2), 2);
    EXPECT_EQ(session.cs_ParseReceived(AsPlayer(port.player), 0, 2), 1);  // the one the limit left
    EXPECT_EQ(session.cs_ParseReceived(AsPlayer(port.player), 0, 2), 0);
    EXPECT_FALSE(session.zbs_TakeInput()) << "a drained buffer waits for bytes";

    // No reset here: the missing two bytes must follow the piece of the fourth frame still in the
    // buffer.
    memcpy(p.WriteArea(), stream.data() + cut, 2);
    p.cp_AddFill(2);
    EXPECT_EQ(session.cs_ParseReceived(AsPlayer(port.player), 0, 2), 1);
    ASSERT_EQ(g_calls.size(), 4u);
    // The tags arrive in order and readable, so neither the limit nor the incomplete frame moved
    // the index too far.
    for (size_t i = 0; i < g_calls.size(); ++i) EXPECT_EQ(g_calls[i].packet.back(), "abcd"[i]) << i;

    // A new connection's buffer is read at once.
    p.cp_Reset();
    EXPECT_TRUE(session.zbs_TakeInput());
}

TEST(ClientScramble, TheIndexWrapsAt499) {
    uint8_t key[ClientScrambleTable::kSize];
    for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i);
    ClientScrambleTable t;
    t.cst_Set(key);
    char bytes[5] = {};
    // Zero bytes come out as the key bytes themselves: entries 497 and 498, then 0, 1 and 2 after
    // the wrap. The next index is 3.
    EXPECT_EQ(t.cst_Apply(bytes, 5, 497), 3);
    EXPECT_EQ(std::string(bytes, 5), (std::string{char(497 & 0xff), char(498 & 0xff), 0, 1, 2}));
    // Applying twice gives the bytes back.
    EXPECT_EQ(t.cst_Apply(bytes, 5, 497), 3);
    EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));
}

TEST(ClientScramble, SeedsRunFromOneTo498ThenZero) {
    // The seed counter is shared by the whole process, so the test resets it before counting and
    // again at the end.
    ClientScramble_ResetSeeds();
    EXPECT_EQ(ClientScramble_NextSeed(), 1);
    EXPECT_EQ(ClientScramble_NextSeed(), 2);
    // Draws and ignores the seeds 3 to 497, so that the next one is 498, the last before 0.
    for (int i = 3; i < 498; ++i) ClientScramble_NextSeed();
    EXPECT_EQ(ClientScramble_NextSeed(), 498);
    EXPECT_EQ(ClientScramble_NextSeed(), 0);
    EXPECT_EQ(ClientScramble_NextSeed(), 1);
    ClientScramble_ResetSeeds();
}

TEST(ClientScramble, TheKeyFileMustHoldExactly499Bytes) {
    zone_test::ScopedTempDir dir;
    ClientScrambleTable t;
    EXPECT_FALSE(t.cst_Load("missing.bin"));
    zone_test::WriteFile("short.bin", std::string(498, 'k'));
    zone_test::WriteFile("long.bin", std::string(500, 'k'));
    zone_test::WriteFile("key.bin", std::string(499, 'k'));
    EXPECT_FALSE(t.cst_Load("short.bin"));
    EXPECT_FALSE(t.cst_Load("long.bin"));
    // A file one byte short or one byte long is refused and leaves the table unloaded.
    EXPECT_FALSE(t.cst_IsLoaded());
    EXPECT_TRUE(t.cst_Load("key.bin"));
    EXPECT_EQ(t.cst_Data()[498], 'k');
}

TEST(ClientScrambleDeathTest, AMissingKeyStopsTheStart) {
    zone_test::ScopedTempDir dir;
    // In the fast style the child is forked in place, so it keeps this folder and this
    // environment. The Assert file it writes before exiting can then be read here by the parent.
    GTEST_FLAG_SET(death_test_style, "fast");
    setenv(kScrambleKeySetting, "nokey.bin", 1);
    EXPECT_EXIT(ClientScramble_LoadAtStart(), ::testing::ExitedWithCode(kFatalExitStatus),
                "Fail to read the client scramble key nokey.bin");
    unsetenv(kScrambleKeySetting);
    EXPECT_NE(FilesStartingWith("Assert").find("Fail to read the client scramble key nokey.bin (499 bytes expected)"),
              std::string::npos);
}

TEST(ClientCutLimits, SettingsAreSecondsWithinTheTwoHourCut) {
    struct Case {
        const char* frame;
        const char* login;
        uint32_t frameSeconds, loginSeconds;
    } cases[] = {
        {nullptr, nullptr, 30, 300},
        {"5", "60", 5, 60},
        {"0", "99999", 30, 7200},
        {"x", "-4", 30, 300},
    };
    // An unset, zero, negative or non-numeric value gives the default, 30 or 300 seconds. A value
    // that is too large is capped instead: 99999 becomes 7200.
    for (const Case& c : cases) {
        if (c.frame) setenv("ZONE_CLIENT_FRAME_CUT_SEC", c.frame, 1); else unsetenv("ZONE_CLIENT_FRAME_CUT_SEC");
        if (c.login) setenv("ZONE_CLIENT_LOGIN_CUT_SEC", c.login, 1); else unsetenv("ZONE_CLIENT_LOGIN_CUT_SEC");
        ClientCutLimits_Reload();
        EXPECT_EQ(TheClientCutLimits().frameCutSeconds, c.frameSeconds) << (c.frame ? c.frame : "-");
        EXPECT_EQ(TheClientCutLimits().loginCutSeconds, c.loginSeconds) << (c.login ? c.login : "-");
    }
    unsetenv("ZONE_CLIENT_FRAME_CUT_SEC");
    unsetenv("ZONE_CLIENT_LOGIN_CUT_SEC");
    // The limits are kept between reloads, so they are read once more without the variables to
    // give later tests the defaults.
    ClientCutLimits_Reload();
}

} // namespace
