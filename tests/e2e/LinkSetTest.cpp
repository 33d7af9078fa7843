// The server links in process against the test peers over loopback: the
// handshake from the bind address, rotation over the verified links, a bad
// frame's cut and the reconnect after the delay, a peer that is down, the
// world manager's time and pings, and the client cuts of the disconnect step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "social/SocialServiceImpl.h"
#include "platform/Clock.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "player/PlayerServiceImpl.h"
#include "server/ClientCutLimits.h"
#include "server/ClientSession.h"
#include "server/CurrentServerTime.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/PacketRegistry.h"
#include "server/PingTest.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/SleepManager.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "support/ServerInfoText.h"
#include "support/TempDir.h"
#include "tools/peers/GameClient.h"
#include "tools/peers/ServerPeer.h"
#include "world/ObjectHandle.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldServiceImpl.h"

namespace link_set_test {

namespace {

using peers::Command;
using peers::ServerPeer;

// Joins every file in the current directory, not below it, whose name begins with the prefix;
// rfind from position 0 is the starts-with test. The directory order is unspecified, so callers
// only search the text for a line. ReadInfo has moved the current directory to world/ZoneServer by
// then, so that is where the logs are looked for. With no match the result is empty and a find
// gives npos.
std::string LinkSetFilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// Takes ints so that values above 127, such as 0xFD, can be listed without a narrowing error.
// Appending char by char keeps embedded zeros, which a C string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

// Runs the server's three link sets against three peers in one process. The clock, time record,
// packet registry and links are global, so both SetUp and TearDown reset them to keep one test's
// state out of the next.
class LinkSetTest : public ::testing::Test {
protected:
    struct Peer {
        const char* address;
        uint16_t port;
    };

    void SetUp() override {
        g_ServerClock = ServerClock();
        g_ServerClock.sc_Init();
        g_WorldTimeRecord = WorldTimeRecord();
        // Port 0 lets the system pick free ports, so the peers must be up before ReadInfo writes
        // their Port() into the server information.
        for (ServerPeer* p : {&db_, &log_, &wm_}) ASSERT_TRUE(p->Start("127.0.0.1", 0));
        ASSERT_EQ(TheZoneNetwork().pool.Start(2, true), 2);
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        // The guild list is the guild features' to ask for.
        InstallSocialService();
        ResetLinks();
    }
    void TearDown() override {
        // The links are dropped while the worker pool still runs, and the peers are stopped only
        // after it.
        ResetLinks();
        SocialService::Install(nullptr);
        TheZoneNetwork().pool.Stop();
        PacketRegistry::pr_Reset();
        for (ServerPeer* p : {&db_, &log_, &wm_}) p->Stop();
        g_ServerClock = ServerClock();
        g_WorldTimeRecord = WorldTimeRecord();
    }
    static void ResetLinks() {
        GameDBLinks().sls_Reset();
        GameLogLinks().sls_Reset();
        WorldManagerLinks().sls_Reset();
    }

    // The server information: this zone 7 of world 1 binds its links to
    // 127.0.0.2; the peers where given.
    void ReadInfo(Peer db, Peer log, Peer wm) {
        // These paths are relative and the current directory changes below, so a test calls this
        // once; a second call would build another tree inside the first.
        std::filesystem::create_directories("world/ZoneServer/ZoneServerInfo");
        char text[1024];
        // The arguments follow the order of the text's lines, world manager first, and not the
        // order of the parameters. Swapping two of them would still compile and point a link set
        // at the wrong peer.
        snprintf(text, sizeof text,
                 "SERVER \"Zone07Ring\" 6 1 7 6 \"127.0.0.2\" 0 16 0\n"
                 "SERVER \"WorldManager\" 5 1 0 6 \"%s\" %d 16 0\n"
                 "SERVER \"GameDB\" 2 1 0 6 \"%s\" %d 16 0\n"
                 "SERVER \"GameLog\" 3 1 0 0 \"%s\" %d 16 0\n",
                 wm.address, wm.port, db.address, db.port, log.address, log.port);
        zone_test::WriteFile("world/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt", zone_test::Zone07ServerInfo(text));
        std::filesystem::current_path("world/ZoneServer");
        zs_.zs_ReadServerInformation();
    }
    void ReadInfo() { ReadInfo({"127.0.0.1", db_.Port()}, {"127.0.0.1", log_.Port()}, {"127.0.0.1", wm_.Port()}); }

    // The link steps of a main-loop round.
    void Round() {
        // The clock advances first, so the reconnect step compares its due ticks with the present.
        // The links make progress only in these rounds: a test uses RunUntil when the server still
        // has to act, and ServerPeer::WaitFor when only the peer has yet to receive.
        g_ServerClock.sc_Advance();
        zs_.zs_disconnect();
        zs_.zs_LinkParse();
        zs_.zs_LinkReconnect();
    }
    // Times itself by the steady clock, so SetTick and a fixed platform clock don't change the
    // timeout. The condition is tested after each round and once more at the deadline.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            Round();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void RunFor(int ms) {
        RunUntil([] { return false; }, ms);
    }
    // Moves the server clock to a tick (it counts on from there).
    static void SetTick(uint32_t tick) {
        // Both fields are set together, at 100 ms a tick, so the next advance goes on from the
        // same point: tick 5000 is 500000 ms. The widening comes before the multiplication because
        // ticks above 42949672 would overflow 32 bits.
        g_ServerClock.accumulatedMs = uint64_t(tick) * 100;
        g_ServerClock.tick = tick;
    }
    // A link counts only with both its verified flag set and its session in state 2, so a flag
    // alone on a link that has gone down is not enough.
    static int VerifiedCount(ServerLinkSetBase& set) {
        int n = 0;
        for (int i = 0; i < ServerLinkSetBase::kLinks; ++i)
            n += set.sls_Entry(i).verified != 0 && set.sls_Entry(i).session->zbs_GetState() == 2;
        return n;
    }
    bool AllVerified() {
        return VerifiedCount(GameDBLinks()) == 4 && VerifiedCount(GameLogLinks()) == 4 &&
               VerifiedCount(WorldManagerLinks()) == 4;
    }

    // Declared first, so the directory is made before the peers and removed after them.
    zone_test::ScopedTempDir dir_;
    ServerPeer db_, log_, wm_;
    // The one zone server of the process, not a fresh one for each test.
    ZoneServer& zs_ = TheZoneServer();
};

TEST_F(LinkSetTest, FourLinksEachFromTheBindAddressAndSendsRotateOverTheConfirmedOnes) {
    // Set before the first round, so no handshake escapes it. The number is the peer's connection
    // number, which need not be the server's link index; that is why the link indexes are looked
    // up from the entries further down.
    db_.SetConfirm([](int connection) { return connection == 0 || connection == 2; });
    ReadInfo();
    ASSERT_TRUE(RunUntil([&] {
        return VerifiedCount(GameDBLinks()) == 2 && VerifiedCount(GameLogLinks()) == 4 &&
               VerifiedCount(WorldManagerLinks()) == 4;
    }));
    // The two unconfirmed links stay connected; they are just not verified.
    ASSERT_EQ(db_.Connections(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(db_.PeerAddress(i), "127.0.0.2");
    // 2/2: byte 2 zero, peer kind, own kind 6, world 1, zone 7, check sum.
    auto answers = db_.FramesOf(Command(2, 2));
    ASSERT_EQ(answers.size(), 4u);
    // In these three frames the check sum equals peer kind plus own kind, low byte first: 2 + 6 =
    // 8 for the database, 3 + 6 = 9 for the game log and 5 + 6 = 11 for the world manager.
    for (const auto& a : answers) EXPECT_EQ(a.frame.body, Bytes({0, 2, 6, 1, 7, 8, 0}));
    EXPECT_EQ(log_.FramesOf(Command(2, 2)).at(0).frame.body, Bytes({0, 3, 6, 1, 7, 9, 0}));
    EXPECT_EQ(wm_.FramesOf(Command(2, 2)).at(0).frame.body, Bytes({0, 5, 6, 1, 7, 11, 0}));
    // After each 2/3 the world manager gets the map list; the guild zone
    // list is asked for once.
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return wm_.FramesOf(Command(6, 15)).size() == 4; }));
    // (Whatever maps earlier tests of this process loaded are listed: a count
    // and 14 bytes a map.)
    const std::string maps = wm_.FramesOf(Command(6, 15)).at(0).frame.body;
    // Guards the reads of the two count bytes below.
    ASSERT_GE(maps.size(), 2u);
    // The count is stored low byte first, and the casts stop a byte above 127 from turning
    // negative. Three maps would give 2 + 14 * 3 = 44 bytes.
    EXPECT_EQ(maps.size(), 2u + 14u * (uint8_t(maps[0]) | uint8_t(maps[1]) << 8));
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return wm_.FramesOf(Command(29, 70)).size() == 1; }));

    PacketBuilder<16> out;
    // Each packet is a two-byte command and one letter, length 3. The letter records the order of
    // sending, since arrival order across different connections says nothing about it.
    for (int i = 0; i < 4; ++i) {
        char* p = out.pp_SetProtocol(2, 9);
        p[2] = char('a' + i);
        out.pp_SetPacketLen(3);
        ASSERT_TRUE(GameDBLinks().sls_SendPacket(out));
    }
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return db_.FramesOf(Command(2, 9)).size() == 4; }));
    auto sent = db_.FramesOf(Command(2, 9));
    std::vector<int> on(4);
    // Sorts the connections by letter: on[0] is the one that carried 'a', the first packet sent.
    for (const auto& r : sent) on[size_t(r.frame.body[0] - 'a')] = r.connection;
    EXPECT_TRUE(on[0] == 0 || on[0] == 2);
    // With two confirmed links the turn alternates, for example 0, 2, 0, 2; the test leaves open
    // which of them starts.
    EXPECT_NE(on[0], on[1]);
    EXPECT_EQ(on[0], on[2]);
    EXPECT_EQ(on[1], on[3]);

    // A key keeps to its own link while that one is confirmed; a key whose
    // link is not goes round the confirmed ones.
    int own = -1, unconfirmed = -1;
    // Keeps the last index of each sort. Two links are confirmed and two are not, so neither
    // variable stays at -1.
    for (int i = 0; i < 4; ++i) (GameDBLinks().sls_Entry(i).verified != 0 ? own : unconfirmed) = i;
    // A key and the key plus four belong to the same one of the four links: with own at 2, keys 2
    // and 6 both mean link 2.
    const uint32_t keys[4] = {uint32_t(own), uint32_t(own + 4), uint32_t(unconfirmed), uint32_t(unconfirmed + 4)};
    for (int i = 0; i < 4; ++i) {
        char* p = out.pp_SetProtocol(2, 10);
        p[2] = char('a' + i);
        out.pp_SetPacketLen(3);
        ASSERT_TRUE(GameDBLinks().sls_SendPacketFor(keys[i], out));
    }
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return db_.FramesOf(Command(2, 10)).size() == 4; }));
    for (const auto& r : db_.FramesOf(Command(2, 10))) on[size_t(r.frame.body[0] - 'a')] = r.connection;
    // Both keys of the confirmed link share one connection, while the two keys of the unconfirmed
    // link take turns over the confirmed ones and so land on different connections.
    EXPECT_EQ(on[0], on[1]);
    EXPECT_NE(on[2], on[3]);
    for (int c : on) EXPECT_TRUE(c == 0 || c == 2) << c;
}

TEST_F(LinkSetTest, ABadFrameCutsThatLinkWhichReconnectsAfterItsDelay) {
    ReadInfo();
    ASSERT_TRUE(RunUntil([&] { return AllVerified(); }));
    // A known tick makes the reconnect time checkable. It is set after the handshakes, since they
    // advance the clock as well.
    SetTick(5000);
    ASSERT_TRUE(db_.SendRaw(1, std::string("\x01\x09\x09", 3)));  // a frame shorter than a command word
    ASSERT_TRUE(RunUntil([&] { return VerifiedCount(GameDBLinks()) == 3; }));
    int cut = -1;
    // Connection 1 at the peer may be any link here, so the cut one is found by its session state
    // 0.
    for (int i = 0; i < 4; ++i)
        if (GameDBLinks().sls_Session(i).zbs_GetState() == 0) cut = i;
    ASSERT_NE(cut, -1);
    uint32_t due = GameDBLinks().sls_Entry(cut).reconnectTick;
    // The delay is 200 to just under 300 ticks, which is 20 to 30 seconds.
    EXPECT_GE(due, 5200u);
    EXPECT_LT(due, 5300u);
    EXPECT_NE(LinkSetFilesStartingWith("SocketMultiplicateLog").find("DB Cut by invalid packet 1/" + std::to_string(cut)),
              std::string::npos);
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return !db_.IsOpen(1); }));
    // Not before its delay...
    RunFor(300);
    // 300 ms is about three ticks, far short of the delay. Connections() counts every connection
    // taken so far, including the closed one, so a reconnect would show as 5.
    EXPECT_EQ(db_.Connections(), 4);
    // ...then once, with a new handshake.
    SetTick(due);
    // Jumping the clock to the due tick replaces a real wait of 20 seconds or more.
    ASSERT_TRUE(RunUntil([&] { return VerifiedCount(GameDBLinks()) == 4; }));
    EXPECT_EQ(db_.Connections(), 5);
    EXPECT_EQ(db_.FramesOf(Command(2, 2)).size(), 5u);
    EXPECT_NE(LinkSetFilesStartingWith("SocketMultiplicateLog")
                  .find("DB Socket cut - try reconnect " + std::to_string(cut) + " : reconnect success"),
              std::string::npos);
}

TEST_F(LinkSetTest, APeerThatIsDownCostsTheMainLoopNoWait) {
    // The world manager refuses (nothing listens); the database's address
    // never answers.
    uint16_t closed = wm_.Port();
    // The port was read before the stop, so the server is pointed at a port that has just been
    // closed.
    wm_.Stop();
    ReadInfo({"10.255.255.1", 9}, {"127.0.0.1", log_.Port()}, {"127.0.0.1", closed});
    g_SleepManager.Reset();
    auto start = std::chrono::steady_clock::now();
    uint64_t rounds = 0;
    // Uses the whole main round and not Round(), because what is measured is whether a connection
    // attempt holds up the loop.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000)) {
        zs_.zs_MainRound();
        ++rounds;
    }
    // A loose floor: the round sleeps at most 1 ms when idle.
    EXPECT_GT(rounds, 100u);
    // The game log's links come up although the other two sets cannot connect: one set's failure
    // does not hold back another.
    EXPECT_EQ(VerifiedCount(GameLogLinks()), 4);
    EXPECT_EQ(VerifiedCount(WorldManagerLinks()), 0);
    EXPECT_EQ(VerifiedCount(GameDBLinks()), 0);
    EXPECT_NE(LinkSetFilesStartingWith("SocketMultiplicateLog").find("WMS Socket cut - try reconnect 0 : reconnect fail"),
              std::string::npos);
    PacketBuilder<16> out;
    out.pp_SetProtocol(2, 9);
    out.pp_SetPacketLen(2);
    // With no verified link the send reports failure to its caller. Length 2 is a bare command
    // without a body.
    EXPECT_FALSE(WorldManagerLinks().sls_SendPacket(out));
    EXPECT_FALSE(GameDBLinks().sls_SendPacket(out));
}

TEST_F(LinkSetTest, WorldTimeSetsTheOffsetAndToolPingsComeBackStamped) {
    ReadInfo();
    ASSERT_TRUE(RunUntil([&] { return AllVerified(); }));
    SetTick(777);
    time_t before = time(nullptr);
    // A day ahead of the machine.
    time_t ahead = before + 86400;
    struct tm t;
    localtime_r(&ahead, &t);
    // The nine fields go out as 32-bit integers in the order of struct tm, 36 bytes in all, as
    // local time and with its daylight-saving flag.
    int32_t f[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
    ASSERT_TRUE(wm_.Send(0, Command(2, 33), std::string(reinterpret_cast<char*>(f), sizeof f)));
    ASSERT_TRUE(RunUntil([] { return g_WorldTimeRecord.received != 0; }));
    // The offset is the world manager's time less the machine's, here one day or 86400 s; the
    // tolerance covers the seconds that pass while the test runs.
    EXPECT_NEAR(g_WorldTimeRecord.offset, 86400, 5);
    EXPECT_NEAR(double(CurrentServerTime()), double(time(nullptr) + 86400), 5);
    EXPECT_LT(std::llabs(time(nullptr) - before), 30);  // the host clock stays
    EXPECT_EQ(g_ServerClock.restarted, 1);

    // 2/22: 36 bytes back to the world manager, stamped at 28 and 32.
    std::string body(34, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(0x40 + i);
    ASSERT_TRUE(wm_.Send(1, Command(2, 22), body));
    ASSERT_TRUE(RunUntil([&] { return wm_.FramesOf(Command(2, 22)).size() == 1; }));
    std::string back = wm_.FramesOf(Command(2, 22))[0].frame.body;
    ASSERT_EQ(back.size(), 34u);
    // Packet offsets count the two command bytes and body offsets don't: the first stamp at 28 is
    // body offset 26, so only the bytes before it must be unchanged.
    EXPECT_EQ(back.substr(0, 26), body.substr(0, 26));  // the stamps are at 28 and 32

    // 2/21: through the database and back, the whole packet and nothing more.
    std::string tool(68, '\0');
    for (size_t i = 0; i < tool.size(); ++i) tool[i] = char(i);
    ASSERT_TRUE(wm_.Send(2, Command(2, 21), tool));
    ASSERT_TRUE(RunUntil([&] { return db_.FramesOf(Command(2, 21)).size() == 1; }));
    auto atDb = db_.FramesOf(Command(2, 21))[0];
    ASSERT_EQ(atDb.frame.body.size(), 68u);
    EXPECT_EQ(atDb.frame.body.substr(0, 26), tool.substr(0, 26));
    // Body bytes 26 to 41 are left out of both comparisons; all the others must arrive as sent.
    EXPECT_EQ(atDb.frame.body.substr(42), tool.substr(42));
    // The answer goes back over the connection that brought the request, which the rotation may
    // have chosen freely.
    ASSERT_TRUE(db_.Send(atDb.connection, Command(2, 21), atDb.frame.body));
    ASSERT_TRUE(RunUntil([&] { return wm_.FramesOf(Command(2, 21)).size() == 1; }));
    EXPECT_EQ(wm_.FramesOf(Command(2, 21))[0].frame.body.size(), 68u);
}

// The ping's test item (or another) in inventory cell 0 of every player.
struct PingItems : item::ObjectOps {
    // Changed by the test between two pings, to show that the item id decides whether anything is
    // sent.
    uint16_t itemId = 2505;
    bool sp_PingItem(const OrvelObjectClass::OrvelObject&, item::PingItem* out) override {
        out->id = itemId;
        out->word0 = 0x11111111;
        out->word1 = 0x22222222;
        return true;
    }
    int sp_PingItemData(const OrvelObjectClass::OrvelObject&, uint8_t* out, int room) override {
        // Returns the number of bytes written, or -1 without touching the buffer when fewer than
        // four are free. The four letters go in without a closing zero.
        if (room < 4) return -1;
        memcpy(out, "CNT2", 4);  // the copy's counter, one up
        return 4;
    }
};
struct PingCharacter : player::ObjectOps {
    // Four different bytes, so the packet shows the byte order: 0D 0C 0B 0A, lowest first.
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject&) override { return 0x0A0B0C0D; }
};

TEST_F(LinkSetTest, AClientPingGoesToTheDatabaseWithTheTestItemOnly) {
    ReadInfo();
    ASSERT_TRUE(RunUntil([&] { return AllVerified(); }));
    // The object manager is global and may already have been set up by an earlier test of the
    // process.
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    InstallWorldService();
    PingItems items;
    PingCharacter character;
    // The tables get the addresses of these locals, so they are cleared again before the test
    // returns.
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &character);
    ObjectHandle h = kNoObject;
    auto* player = static_cast<OrvelObjectClass::OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    ASSERT_NE(player, nullptr);
    const std::string handle{char(h & 0xFF), char(h >> 8)};
    std::string packet(92, '\0');
    packet[0] = char(Command(2, 18) & 0xFF);
    packet[1] = char(Command(2, 18) >> 8);
    // Every byte after the command holds its own offset, which tells copied bytes from overwritten
    // ones.
    for (int i = 2; i < 92; ++i) packet[size_t(i)] = char(i);
    // The wrong item goes first; the single frame expected below then has to come from the second
    // call, as its item id shows.
    items.itemId = 2504;
    ItemClientPackets::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(*player, packet.data(), 92, 0);
    items.itemId = 2505;
    ItemClientPackets::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(*player, packet.data(), 92, 0);
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
    WorldService::Install(nullptr);
    ASSERT_TRUE(ServerPeer::WaitFor([&] { return db_.FramesOf(Command(2, 18)).size() == 1; }));
    // Gives a wrongly sent second frame time to arrive before the count is taken again.
    RunFor(50);
    ASSERT_EQ(db_.FramesOf(Command(2, 18)).size(), 1u);  // the other item sent nothing
    std::string b = db_.FramesOf(Command(2, 18))[0].frame.body;  // offsets below are packet offsets - 2
    // The 92-byte packet less its command, plus the four bytes of item data added at the end.
    ASSERT_EQ(b.size(), 92u - 2 + 4);
    EXPECT_EQ(b.substr(12, 2), handle);  // handle at 14
    EXPECT_EQ(b.substr(46, 6), handle + std::string("\x0d\x0c\x0b\x0a", 4));  // handle and character at 48
    // The two item words stand here after two zero bytes, and the last two bytes are the item id,
    // low byte first: 0x09C9 is 2505.
    EXPECT_EQ(b.substr(52, 16), std::string("\x00\x00\x11\x11\x11\x11\x22\x22\x22\x22\x5a\x00\x00\x24\xc9\x09", 16));
    EXPECT_EQ(b.substr(68, 16), std::string(16, '\0'));
    EXPECT_EQ(b.substr(84, 6), packet.substr(86, 6));  // copied as received
    EXPECT_EQ(b.substr(90), "CNT2");
}

// The disconnect step's client cuts, with the session pool, the acceptor and
// the player objects.
class ClientCutTest : public LinkSetTest {
protected:
    void SetUp() override {
        // FixedClock is virtual and is asked here, after construction, so a derived fixture's
        // answer counts. The clock goes in before the base SetUp starts anything.
        if (FixedClock()) platform::SetClock(&clock_);
        // The two-hour cut, unless a test sets its own bound.
        setenv("ZONE_CLIENT_LOGIN_CUT_SEC", "7200", 1);
        // A changed environment variable takes effect only with a reload, so each setenv in these
        // tests is followed by one.
        ClientCutLimits_Reload();
        LinkSetTest::SetUp();
        InstallWorldService();
        InstallPlayerService();
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ZoneNetwork& net = TheZoneNetwork();
        // Sixteen sessions leave room for the ten that the number cut needs at once.
        ASSERT_TRUE(net.clients.csm_Init(16));
        ASSERT_EQ(net.acceptor.Start(), 1);
        ASSERT_EQ(net.acceptor.Listen_Add("127.0.0.1", 0, ClientSession::kClientKind, 32), 1);
        // The listener was opened on port 0, so the real port has to be asked for.
        port_ = uint16_t(net.acceptor.sa_ListenPort(ClientSession::kClientKind));
        ReadInfo();
    }
    void TearDown() override {
        ZoneNetwork& net = TheZoneNetwork();
        // The acceptor stops before the session pool is emptied, so no new connection comes in
        // meanwhile.
        net.acceptor.Stop();
        net.clients.csm_Init(0);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        LinkSetTest::TearDown();
        unsetenv("ZONE_CLIENT_LOGIN_CUT_SEC");
        unsetenv("ZONE_CLIENT_FRAME_CUT_SEC");
        ClientCutLimits_Reload();
        if (FixedClock()) platform::SetClock(nullptr);
    }
    virtual bool FixedClock() const { return false; }
    static ClientSession& Newest() {
        // The head of the used list is the session taken in last, so call this right after Connect
        // and before the next one. The list must not be empty.
        return *static_cast<ClientSession*>(TheZoneNetwork().clients.zsm_UsedHead()->session);
    }
    // Waits until the session's buffer has received fill bytes in all.
    static bool Received(ClientSession& s, int32_t fill) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s.Packet().Fill() < fill && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Compares for equality, so bytes beyond the expected number fail as well as a timeout.
        return s.Packet().Fill() == fill;
    }
    platform::ManualClock clock_;
    // Connects a client and takes it in; the seed has arrived.
    std::unique_ptr<peers::TcpPeer> Connect() {
        auto c = std::make_unique<peers::TcpPeer>();
        if (!c->Connect("127.0.0.1", port_)) return nullptr;
        uint32_t used = TheZoneNetwork().clients.zsm_UsedCount();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Runs only the connect step and never the disconnect step, so a test can gather several
        // sessions before the first check for cuts.
        while (TheZoneNetwork().clients.zsm_UsedCount() == used && std::chrono::steady_clock::now() < end) {
            zs_.zs_connect();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto seed = c->ReceiveFrame();
        if (!seed || seed->command != Command(2, 7)) return nullptr;
        return c;
    }
    uint16_t port_ = 0;
};

TEST_F(ClientCutTest, OverdueLoginsAreCutWithTimeCutAndTenPendingWithNumberCut) {
    ClientSessionManager& clients = TheZoneNetwork().clients;
    g_ServerClock.tick = 1000;
    auto late = Connect();
    ASSERT_TRUE(late);
    // 7200 s are 72000 ticks. A login exactly that old is kept; one tick more cuts it.
    g_ServerClock.tick = 1000 + 72000;
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 1u);
    g_ServerClock.tick = 1000 + 72001;
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 0u);
    EXPECT_NE(LinkSetFilesStartingWith("InvalidSessionCutLog")
                  .find("ZoneServer::zs_disconnect - TimeCut(7200 sec) IP_Addr(127.0.0.1), nUserRegNo(-1), "
                        "nCharRegNo(-1), nWMSHandle(65535) "),
              std::string::npos);
    EXPECT_TRUE(late->WaitClosed());

    std::vector<std::unique_ptr<peers::TcpPeer>> ten;
    // Connect moves neither the tick nor the disconnect step, so all ten are still pending, and
    // none is overdue, when the next check runs.
    for (int i = 0; i < 10; ++i) {
        ten.push_back(Connect());
        ASSERT_TRUE(ten.back()) << i;
    }
    EXPECT_EQ(clients.zsm_UsedCount(), 10u);
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 0u);
    std::string log = LinkSetFilesStartingWith("InvalidSessionCutLog");
    size_t lines = 0;
    // Counts the matching log entries; there must be one for each connection cut.
    for (size_t at = log.find("NumberCut(10) IP_Addr(127.0.0.1)"); at != std::string::npos;
         at = log.find("NumberCut(10) IP_Addr(127.0.0.1)", at + 1))
        ++lines;
    EXPECT_EQ(lines, 10u);
    for (auto& c : ten) EXPECT_TRUE(c->WaitClosed());
}

// Under a fixed clock: the bounds before login.
class ClientDripTest : public ClientCutTest {
protected:
    // The frame bound follows this platform clock and the login bound follows the server tick, so
    // a test can move one without the other.
    bool FixedClock() const override { return true; }
};

TEST_F(ClientDripTest, AFrameTricklingPastTheBoundIsCutAndAProgressingOneIsNot) {
    setenv("ZONE_CLIENT_FRAME_CUT_SEC", "30", 1);
    ClientCutLimits_Reload();
    ClientSessionManager& clients = TheZoneNetwork().clients;
    auto drip = Connect();
    ASSERT_TRUE(drip);
    ClientSession& dripping = Newest();
    auto slow = Connect();
    ASSERT_TRUE(slow);
    ClientSession& progressing = Newest();
    auto* player = WorldService::Get().som_GetPlayer(progressing.cs_GetPlayerHandle());
    ASSERT_NE(player, nullptr);

    // The drip announces an 8189-byte frame and sends one byte of it every
    // 20 s; the slow client completes a 3-byte frame every 20 s and starts
    // the next, so it always has part of one waiting.
    ASSERT_TRUE(drip->SendRaw(Bytes({0, 0xFD, 0x1F, 1})));
    ASSERT_TRUE(slow->SendRaw(Bytes({2})));
    // A zero first byte is followed by a 16-bit length, low byte first: 0x1FFD is 8189. With one
    // byte of content that makes four.
    ASSERT_TRUE(Received(dripping, 4));
    ASSERT_TRUE(Received(progressing, 1));
    zs_.zs_disconnect();
    for (int step = 1; step <= 4; ++step) {
        clock_.AdvanceMs(20000);
        // Only the first step feeds the drip, because the second step's check already cuts it.
        if (step == 1) {
            ASSERT_TRUE(drip->SendRaw(Bytes({1})));
            ASSERT_TRUE(Received(dripping, 5));
        }
        // 5 and 8 complete the frame whose length byte 2 is waiting, and the last 2 opens the next
        // one. The fill counts parsed bytes too, so it reads 4, 7, 10 and 13.
        ASSERT_TRUE(slow->SendRaw(Bytes({5, 8, 2})));
        ASSERT_TRUE(Received(progressing, 1 + 3 * step));
        EXPECT_EQ(progressing.cs_ParseReceived(player, 0xFFFF, 10), 1);
        zs_.zs_disconnect();
        // 20 s into the frame: kept; 40 s: cut.
        EXPECT_EQ(clients.zsm_UsedCount(), step == 1 ? 2u : 1u) << step;
    }
    EXPECT_EQ(progressing.zbs_GetState(), ZoneBaseSession::kAccepted);
    EXPECT_TRUE(drip->WaitClosed());
    EXPECT_NE(LinkSetFilesStartingWith("InvalidSessionCutLog")
                  .find("ZoneServer::zs_disconnect - FrameCut(30 sec) IP_Addr(127.0.0.1), nUserRegNo(-1), "),
              std::string::npos);
}

// The disconnect step walks the sessions only when something asks for it;
// under a clock and tick that stand still, a connection the peer ended (its
// worker marks it) and a session a handler marked are still released at once.
TEST_F(ClientDripTest, SessionsMarkedClosingAreReleasedWithoutTheClockMoving) {
    ClientSessionManager& clients = TheZoneNetwork().clients;
    auto ended = Connect();
    ASSERT_TRUE(ended);
    ClientSession& endedSession = Newest();
    auto marked = Connect();
    ASSERT_TRUE(marked);
    ClientSession& markedSession = Newest();
    auto kept = Connect();
    ASSERT_TRUE(kept);
    // Unmarked sessions survive repeated checks, and nothing from the connecting is left to prompt
    // the next walk.
    zs_.zs_disconnect();
    zs_.zs_disconnect();
    ASSERT_EQ(clients.zsm_UsedCount(), 3u);

    ended->Close();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The worker notices the closed connection in its own time, so the test waits for the mark
    // before it runs the disconnect step.
    while (endedSession.zbs_GetState() != ZoneBaseSession::kClosing && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 2u);

    markedSession.zbs_SetState(ZoneBaseSession::kClosing);
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 1u);
    EXPECT_TRUE(marked->WaitClosed());
    // The unmarked session's connection must still be open after the other two have gone.
    EXPECT_FALSE(kept->WaitClosed(50));
}

TEST_F(ClientDripTest, AnUnfinishedLoginIsCutAtItsBoundAndAPlayerKeepsTheRules) {
    setenv("ZONE_CLIENT_LOGIN_CUT_SEC", "120", 1);
    setenv("ZONE_CLIENT_FRAME_CUT_SEC", "10", 1);
    ClientCutLimits_Reload();
    ClientSessionManager& clients = TheZoneNetwork().clients;
    g_ServerClock.tick = 1000;
    auto late = Connect();
    ASSERT_TRUE(late);
    // A logged-in player, in the middle of a frame.
    auto player = Connect();
    ASSERT_TRUE(player);
    ClientSession& playing = Newest();
    // Set directly in place of a real login, which takes the session out of the login bound.
    playing.cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
    // The length byte announces nine bytes and only one follows, so the frame stays unfinished.
    ASSERT_TRUE(player->SendRaw(Bytes({9, 1})));
    ASSERT_TRUE(Received(playing, 2));
    zs_.zs_disconnect();

    g_ServerClock.tick = 1000 + 1200;
    // 60 s is well past the 10 s frame bound, yet the player's unfinished frame does not get him
    // cut. The 1200 ticks are exactly the 120 s login bound, so the late client is kept too, until
    // one tick later.
    clock_.AdvanceMs(60000);
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 2u);
    g_ServerClock.tick = 1000 + 1201;
    zs_.zs_disconnect();
    EXPECT_EQ(clients.zsm_UsedCount(), 1u);
    EXPECT_NE(LinkSetFilesStartingWith("InvalidSessionCutLog")
                  .find("ZoneServer::zs_disconnect - TimeCut(120 sec) IP_Addr(127.0.0.1), nUserRegNo(-1), "),
              std::string::npos);
    EXPECT_TRUE(late->WaitClosed());
    EXPECT_EQ(playing.zbs_GetState(), ZoneBaseSession::kAccepted);
}

} // namespace

}  // namespace link_set_test
