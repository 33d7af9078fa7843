// Operator tools against the zone's tool list over loopback: the opening,
// heartbeats, the status answer, the silence cut, one session per tool and
// the address filter. The test thread plays the main loop.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/IOCPWorkerPool.h"
#include "server/OPToolList.h"
#include "server/PacketRegistry.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/SocketAcceptor.h"
#include "server/WorldManagerSession.h"
#include "support/LogFiles.h"
#include "support/Loopback.h"
#include "support/ServerInfoText.h"
#include "support/TempDir.h"
#include "tools/peers/OPToolPeer.h"
#include "world/WorldService.h"

namespace op_tool_link_test {

namespace {

namespace net = platform::net;
using peers::OPToolPeer;

// Supplies a fixed player count for the status answer. Once installed as the world service, its 12
// is what the test expects back under kind 20.
struct TwelvePlayers : WorldService {
    uint32_t som_PlayersInUse() override { return 12; }
};

// Runs a real tool list, worker pool and loopback socket pair, but leaves time and the main loop
// to the test: sessions move on when otl_Routine is called, and silence is measured against
// g_ServerClock.tick, which stands still until a test sets it.
struct OPToolLink : ::testing::Test {
    zone_test::ScopedTempDir dir;
    IOCPWorkerPool pool;
    zone_test::LoopbackListener listener;
    // Declared after the pool, so it is destroyed before it. TearDown keeps the same order by
    // hand: the list lets go of its sessions while the pool they were accepted on still runs.
    std::unique_ptr<OPToolList> list = std::make_unique<OPToolList>();

    void SetUp() override {
        ASSERT_EQ(pool.Start(2, true), 2);
        // The registry is shared by the whole process, so it is emptied before filling, and again
        // in TearDown, to keep one test's handlers out of the next.
        PacketRegistry::pr_Reset();
        PacketRegistry::pr_FillServer();
        // Tools accepted from here on count their silence from tick 1000, which the 1600 and 1601
        // of the silence test rely on.
        g_ServerClock.tick = 1000;
        // A filter left as constructed admits loopback, where these tools connect from.
        OPToolAddressFilter loopback;
        list->otl_SetFilter(loopback);
    }
    void TearDown() override {
        list->otl_Reset();
        pool.Stop();
        PacketRegistry::pr_Reset();
        // The status test installs an object from its own stack, which is gone by the time this
        // runs, so the pointer must not stay behind for a later test.
        WorldService::Install(nullptr);
    }

    // A tool connects from `from`; the zone takes the accepted end as the
    // main loop's intake would. Answers the zone's session (null: refused).
    OPToolSession* Connect(std::unique_ptr<OPToolPeer>& tool, const char* from = nullptr) {
        // Connecting before Accept works on a single thread because the system completes the
        // connection in the listener's backlog.
        int s = zone_test::ConnectLoopback(listener.port, from);
        EXPECT_NE(s, -1);
        tool = std::make_unique<OPToolPeer>(s);
        AcceptedSocket entry;
        entry.socket = listener.Accept(&entry.peer);
        entry.kind = 8;
        EXPECT_NE(entry.socket, -1);
        return list->otl_Accept(pool, entry);
    }

    // Runs tool routines (a round every few milliseconds) until the tool
    // gets a frame or the time is up.
    std::optional<peers::Frame> Serve(OPToolPeer& tool, int timeoutMs = 3000) {
        // The time limit uses the real clock, since the server's tick does not advance by itself
        // and would never end the loop.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            list->otl_Routine();
            if (std::optional<peers::Frame> f = tool.Peer().ReceiveFrame(3)) return f;
            // Checked after the receive, so a frame sent just before the close is still handed
            // out. A closed connection ends the wait early with no frame.
            if (tool.Peer().PeerClosed()) break;
        }
        return std::nullopt;
    }

    // Takes a tool through the whole opening: the zone's request, the tool's handshake, an answer
    // echoing the identifier with result 0, then the acknowledgement. Nothing answers that last
    // step, so later requests simply follow it on the stream. A failed ASSERT here leaves this
    // helper, not the calling test.
    void Open(OPToolPeer& tool, uint8_t identifier) {
        ASSERT_TRUE(tool.ReceiveConnectionRequest());
        ASSERT_TRUE(tool.SendHandshake(identifier));
        std::optional<peers::Frame> f = Serve(tool);
        ASSERT_TRUE(f);
        std::optional<OPToolPeer::HandshakeAnswer> a = OPToolPeer::DecodeHandshakeAnswer(*f);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->identifier, identifier);
        EXPECT_EQ(a->result, 0);
        ASSERT_TRUE(tool.SendHandshakeAck());
    }
};

TEST_F(OPToolLink, StatusAnswerCountsLinksToolsAndPlayers) {
    TwelvePlayers world;
    WorldService::Install(&world);
    std::unique_ptr<OPToolPeer> tool;
    OPToolSession* session = Connect(tool);
    ASSERT_NE(session, nullptr);
    Open(*tool, 0x5a);

    struct Case {
        bool linksUp;
        uint16_t links;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        // No peer is connected for these three links; their state is written directly, one entry
        // in each set. That makes kinds 2, 3 and 5 expect 0 in the first case and 1 in the second.
        ZoneBaseSession* links[] = {GameDBLinks().sls_Entry(1).session, GameLogLinks().sls_Entry(3).session,
                                    WorldManagerLinks().sls_Entry(0).session};
        for (ZoneBaseSession* l : links)
            l->zbs_SetState(c.linksUp ? ZoneBaseSession::kConnected : ZoneBaseSession::kIdle);
        ASSERT_TRUE(tool->SendStatusRequest(0x33));
        std::optional<peers::Frame> f = Serve(*tool);
        ASSERT_TRUE(f);
        std::optional<OPToolPeer::Status> s = OPToolPeer::DecodeStatus(*f);
        ASSERT_TRUE(s) << "command " << f->command << ", " << f->body.size() + 2 << " bytes";
        EXPECT_EQ(s->length, 172u);
        EXPECT_EQ(s->identifier, 0x33);
        EXPECT_EQ(s->serverKind, 6);
        EXPECT_TRUE(s->paddingZero);
        for (int kind = 0; kind < OPToolPeer::kStatusKinds; ++kind) {
            // Kinds not named below must report zero, so a count written to the wrong place fails
            // too. Kind 8 is 1 because the asking tool counts itself.
            uint16_t want = 0;
            if (kind == 2 || kind == 3 || kind == 5) want = c.links;
            if (kind == 8) want = 1;
            if (kind == 20) want = 12;
            EXPECT_EQ(s->counts[size_t(kind)], want) << "kind " << kind << (c.linksUp ? " (links up)" : "");
        }
        // These sessions live outside the fixture, so they are set back to idle for whatever runs
        // next.
        for (ZoneBaseSession* l : links) l->zbs_SetState(ZoneBaseSession::kIdle);
    }

    ASSERT_TRUE(tool->SendHeartbeat());
    std::optional<peers::Frame> f = Serve(*tool);
    ASSERT_TRUE(f);
    EXPECT_TRUE(OPToolPeer::IsHeartbeatAnswer(*f));
}

TEST_F(OPToolLink, RefusedHandshakeAnswersOneAndStatusGoesUnanswered) {
    struct Case {
        uint8_t asked, own;
    } cases[] = {{5, 8}, {6, 7}, {0, 0}};
    // The zone reports itself as kind 6 and tools are accepted as kind 8. The first pair misses
    // the 6, the second misses the 8 and the last misses both, so each number is shown to be
    // checked.
    for (const Case& c : cases) {
        std::unique_ptr<OPToolPeer> tool;
        ASSERT_NE(Connect(tool), nullptr);
        ASSERT_TRUE(tool->ReceiveConnectionRequest());
        ASSERT_TRUE(tool->SendHandshake(9, c.asked, c.own));
        std::optional<peers::Frame> f = Serve(*tool);
        ASSERT_TRUE(f);
        std::optional<OPToolPeer::HandshakeAnswer> a = OPToolPeer::DecodeHandshakeAnswer(*f);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->identifier, 9);
        EXPECT_EQ(a->result, 1) << int(c.asked) << "/" << int(c.own);
        // The status request is dropped; the heartbeat behind it is answered.
        ASSERT_TRUE(tool->SendStatusRequest(1));
        ASSERT_TRUE(tool->SendHeartbeat());
        f = Serve(*tool);
        ASSERT_TRUE(f);
        EXPECT_TRUE(OPToolPeer::IsHeartbeatAnswer(*f)) << "command " << f->command;
    }
}

TEST_F(OPToolLink, ShortHandshakeIsLoggedAndNotAnswered) {
    std::unique_ptr<OPToolPeer> tool;
    ASSERT_NE(Connect(tool), nullptr);
    ASSERT_TRUE(tool->ReceiveConnectionRequest());
    ASSERT_TRUE(tool->Peer().SendFrame(peers::Command(2, 2), std::string(1, '\x01')));
    // Sent behind the short frame on the same connection. If its answer is the first frame back,
    // the handshake got no reply and the tool was not dropped, without waiting out a timeout.
    ASSERT_TRUE(tool->SendHeartbeat());
    std::optional<peers::Frame> f = Serve(*tool);
    ASSERT_TRUE(f);
    EXPECT_TRUE(OPToolPeer::IsHeartbeatAnswer(*f));
    EXPECT_NE(zone_test::AllLogText().find("opts_NC_MISC_S2SCONNECTION_REQ : Short packet"), std::string::npos);
}

TEST_F(OPToolLink, SilentToolIsDroppedAfter600TicksAndItsSocketClosed) {
    std::unique_ptr<OPToolPeer> quiet, talking;
    // The order of connecting fixes the slots: the quiet tool is object 0 and the talking one
    // object 1.
    OPToolSession* q = Connect(quiet);
    OPToolSession* t = Connect(talking);
    ASSERT_TRUE(q && t);
    ASSERT_TRUE(quiet->ReceiveConnectionRequest());
    ASSERT_TRUE(talking->ReceiveConnectionRequest());
    // The talking tool is heard at tick 1500.
    g_ServerClock.tick = 1500;
    ASSERT_TRUE(talking->SendHeartbeat());
    // Sending alone does not count as being heard; the routine has to take the heartbeat in while
    // the tick is still 1500. That moves this tool's limit to 1500 + 600 = 2100.
    std::optional<peers::Frame> f = Serve(*talking);
    ASSERT_TRUE(f && OPToolPeer::IsHeartbeatAnswer(*f));

    g_ServerClock.tick = 1600;
    list->otl_Routine();
    EXPECT_EQ(list->otl_Object(0).session, q) << "600 ticks of silence are allowed";
    // 1601 - 1000 = 601, one tick past the limit. This round clears the session and closes the
    // socket, but the entry stays in the list until the round after.
    g_ServerClock.tick = 1601;
    list->otl_Routine();
    EXPECT_EQ(list->otl_Object(0).session, nullptr);
    EXPECT_EQ(list->l_Count(), 2) << "the slot is freed in the next round";
    EXPECT_EQ(q->Socket().Handle(), -1);
    EXPECT_TRUE(quiet->Peer().WaitClosed());
    list->otl_Routine();
    EXPECT_EQ(list->l_Count(), 1);

    g_ServerClock.tick = 2100;
    list->otl_Routine();
    // The talking tool is still found at index 1 after slot 0 was freed: the index names a slot,
    // not a position among the remaining tools.
    EXPECT_EQ(list->otl_Object(1).session, t);
    g_ServerClock.tick = 2101;
    // The first round cuts the tool at 601 ticks of silence, the second frees its slot.
    list->otl_Routine();
    list->otl_Routine();
    EXPECT_EQ(list->l_Count(), 0);
    EXPECT_TRUE(talking->Peer().WaitClosed());
}

TEST_F(OPToolLink, EachToolKeepsItsOwnSession) {
    std::unique_ptr<OPToolPeer> first, second;
    OPToolSession* a = Connect(first);
    ASSERT_NE(a, nullptr);
    Open(*first, 1);
    OPToolSession* b = Connect(second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Open(*second, 2);
    // The first tool's connection was not taken over: it is still served.
    ASSERT_TRUE(first->SendStatusRequest(11));
    std::optional<peers::Frame> f = Serve(*first);
    ASSERT_TRUE(f);
    std::optional<OPToolPeer::Status> s = OPToolPeer::DecodeStatus(*f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->identifier, 11);
    EXPECT_EQ(s->counts[8], 2);

    // A tool that hangs up is dropped and its slot freed; the other stays.
    first->Peer().Close();
    // The hang-up reaches the zone through the worker threads, so the number of rounds needed is
    // not fixed and the test polls.
    ASSERT_TRUE(zone_test::WaitFor([&] {
        list->otl_Routine();
        return list->l_Count() == 1;
    }));
    EXPECT_EQ(a->Socket().Handle(), -1);
    ASSERT_TRUE(second->SendStatusRequest(12));
    f = Serve(*second);
    ASSERT_TRUE(f);
    s = OPToolPeer::DecodeStatus(*f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->counts[8], 1);
}

TEST_F(OPToolLink, BadFrameDropsTheTool) {
    std::unique_ptr<OPToolPeer> tool;
    OPToolSession* s = Connect(tool);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(tool->ReceiveConnectionRequest());
    // The explicit length 3 keeps the two zero bytes, at which a plain C string would end.
    ASSERT_TRUE(tool->Peer().SendRaw(std::string("\x01\x00\x00", 3)));
    ASSERT_TRUE(zone_test::WaitFor([&] {
        list->otl_Routine();
        return list->l_Count() == 0;
    }));
    EXPECT_TRUE(tool->Peer().WaitClosed());
}

TEST_F(OPToolLink, TheFiftyFirstToolIsRefused) {
    std::vector<std::unique_ptr<OPToolPeer>> tools;
    // None of these tools performs a handshake: being accepted is enough to hold a slot.
    for (int i = 0; i < 50; ++i) {
        tools.emplace_back();
        ASSERT_NE(Connect(tools.back()), nullptr) << i;
    }
    std::unique_ptr<OPToolPeer> extra;
    EXPECT_EQ(Connect(extra), nullptr);
    // The connection itself succeeds before the zone decides, so the tool learns of the refusal by
    // being closed.
    EXPECT_TRUE(extra->Peer().WaitClosed());
    EXPECT_EQ(list->l_Count(), 50);
    for (auto& t : tools) EXPECT_TRUE(t->ReceiveConnectionRequest());
}

TEST_F(OPToolLink, OnlyNamedAddressesMayConnect) {
    OPToolAddressFilter filter;
    net::SocketAddress allowed;
    ASSERT_TRUE(net::MakeAddress("127.0.0.2", 0, &allowed));
    filter.oaf_Set({allowed.address});
    list->otl_SetFilter(filter);

    std::unique_ptr<OPToolPeer> stranger, named;
    EXPECT_EQ(Connect(stranger, "127.0.0.1"), nullptr);
    EXPECT_TRUE(stranger->Peer().WaitClosed());
    EXPECT_NE(zone_test::AllLogText().find("Not an operator tool address IP_Addr(127.0.0.1)"), std::string::npos);
    ASSERT_NE(Connect(named, "127.0.0.2"), nullptr);
    EXPECT_TRUE(named->ReceiveConnectionRequest());
    EXPECT_EQ(list->l_Count(), 1);
}

TEST(OPToolAddressFilter, ReadsKindEightEntriesElseLoopbackOnly) {
    // The head's SERVER line carries an 8 too, but as its fourth number after the 6 that comes
    // first. It must not be read as a tool's entry, although it holds an address.
    const std::string head = std::string(zone_test::kServerInfoDefines) +
        "MYSERVER \"Zone01\" \"Zone 01\" 6 1 1\n"
        "SERVER \"Zone01OPTool\" 6 1 1 8 \"127.0.0.1\" 9002 4 0\n";
    auto at = [](const char* dotted) {
        net::SocketAddress a;
        net::MakeAddress(dotted, 0, &a);
        return a;
    };
    zone_test::ScopedTempDir dir;
    {
        DefineFile info;
        ASSERT_TRUE(info.df_ReadText((std::string(head) + "#END\n").c_str()));
        OPToolAddressFilter f;
        f.oaf_FromServerInfo(info);
        EXPECT_TRUE(f.oaf_Allows(at("127.0.0.1")));
        // The fallback covers the 127.x.x.x range, not just the one address in the head.
        EXPECT_TRUE(f.oaf_Allows(at("127.3.2.1")));
        EXPECT_FALSE(f.oaf_Allows(at("10.0.0.5")));
    }
    {
        DefineFile info;
        ASSERT_TRUE(info.df_ReadText((std::string(head) + "SERVER \"OPTool\" 8 1 0 6 \"10.0.0.5\" 0 0 0\n"
                                                          "SERVER \"OPTool2\" 8 1 0 6 \"10.0.0.9\" 0 0 0\n#END\n")
                                         .c_str()));
        OPToolAddressFilter f;
        f.oaf_FromServerInfo(info);
        EXPECT_TRUE(f.oaf_Allows(at("10.0.0.5")));
        EXPECT_TRUE(f.oaf_Allows(at("10.0.0.9")));
        EXPECT_FALSE(f.oaf_Allows(at("127.0.0.1")));
    }
}

} // namespace

}  // namespace op_tool_link_test
