// Sessions over the real completion layer and loopback connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "server/ClientSessionManager.h"
#include "server/IOBufferContainer.h"
#include "server/IOCPWorkerPool.h"
#include "server/ZoneBaseSession.h"
#include "support/LogFiles.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

namespace {

namespace net = platform::net;

class TestSession : public ZoneBaseSession {
public:
    void zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) override {}
};

std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + size_t(seed) * 7 + i / 256) & 0xff);
    return s;
}

std::string Frame(uint16_t word, const std::string& body) {
    size_t n = body.size() + 2;
    std::string f;
    if (n < 256) {
        f.push_back(char(n));
    } else {
        f.push_back('\0');
        uint16_t n16 = uint16_t(n);
        f.append(reinterpret_cast<const char*>(&n16), 2);
    }
    f.append(reinterpret_cast<const char*>(&word), 2);
    return f + body;
}

struct SessionIO : ::testing::Test {
    zone_test::ScopedTempDir dir;
    IOCPWorkerPool pool;
    zone_test::LoopbackListener listener;

    void SetUp() override { ASSERT_EQ(pool.Start(3, true), 3); }
    void TearDown() override { pool.Stop(); }

    // Connects a client and binds the accepted end to the session; answers
    // the client's socket.
    int Connect(ZoneBaseSession& session, bool registerNow = true) {
        int client = zone_test::ConnectLoopback(listener.port);
        net::SocketAddress peer;
        int accepted = listener.Accept(&peer);
        EXPECT_NE(accepted, -1);
        session.zbs_BindAccepted(accepted, peer);
        session.zbs_SetState(ZoneBaseSession::kAccepted);
        session.zbs_ResetTimes();
        if (registerNow) {
            EXPECT_EQ(session.Socket_Register_To_IOCP(pool), 1);
        }
        return client;
    }
};

TEST_F(SessionIO, TwentyThousandBytesArriveIntactAndInOrder) {
    TestSession s;
    int client = Connect(s);
    std::string data = Pattern(20000, 1);
    ASSERT_EQ(s.zbs_Write(data.data(), uint32_t(data.size())), 1);
    EXPECT_EQ(zone_test::ReceiveExactly(client, data.size()), data);
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.Socket().Pending() == 0; }));
    net::Close(client);
}

// The main loop's form: this thread gathers the receive readiness and
// receives; the workers only send and take the resumes.
struct SessionIOGathered : SessionIO {
    void SetUp() override {
        pool.SetReadiness(platform::CompletionPort::kGathered);
        SessionIO::SetUp();
    }
};

// The receive path: frames parsed in place by this (main) thread while the
// workers (or this thread's gathers) fill the buffer; a full buffer is
// compacted and the read re-armed.
void FramesAcrossAFullBufferArriveWhole(SessionIO& t) {
    TestSession s;
    int client = t.Connect(s);
    std::vector<std::string> sent;
    std::string stream;
    for (int i = 0; i < 40; ++i) {
        sent.push_back(Pattern(1000 + i * 37, i));
        stream += Frame(uint16_t(MakeCommandWord(8, uint32_t(i))), sent.back());
    }
    ASSERT_TRUE(net::SendAll(client, stream.data(), uint32_t(stream.size())));
    std::vector<std::string> got;
    int compactions = 0;
    CPacket& p = s.Packet();
    bool ok = zone_test::WaitFor([&] {
        t.pool.Gather();
        for (;;) {
            int check = p.cp_Check();
            if (check == CPacket::kComplete) {
                EXPECT_EQ(CommandNumber(p.cp_CommandWord()), got.size());
                got.emplace_back(p.cp_Body(), size_t(p.cp_DataLength() - 2));
                p.cp_Consume();
                continue;
            }
            EXPECT_NE(check, CPacket::kBad);
            if (p.cp_Compact() == 1) {
                ++compactions;
                EXPECT_EQ(s.zbs_ReadMore(), 1);
            }
            return got.size() == sent.size();
        }
    });
    ASSERT_TRUE(ok) << got.size();
    EXPECT_EQ(got, sent);
    EXPECT_GT(compactions, 0);
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kAccepted);
    net::Close(client);
}

TEST_F(SessionIO, FramesAcrossAFullBufferArriveWhole) { FramesAcrossAFullBufferArriveWhole(*this); }
TEST_F(SessionIOGathered, FramesAcrossAFullBufferArriveWhole) { FramesAcrossAFullBufferArriveWhole(*this); }

// The parser compacting a full buffer at the worst moment: inside the read's
// handler, right after the bytes that filled it were counted (the hook runs
// there), with more bytes already waiting. Only the resume may post the
// next read then; a second read posted beside it would write where the
// first one's bytes lie and put the stream out of step.
struct CompactingParser {
    std::vector<std::string> got;
    std::atomic<size_t> count{0};
    int compactions = 0;
    static void Hook(void* list, ZoneBaseSession& session) {
        auto& self = *static_cast<CompactingParser*>(list);
        session.zbs_Unlist();
        CPacket& p = session.Packet();
        while (p.cp_Check() == CPacket::kComplete) {
            self.got.emplace_back(p.cp_Body(), size_t(p.cp_DataLength() - 2));
            p.cp_Consume();
        }
        if (p.cp_Compact() == 1) {
            ++self.compactions;
            session.zbs_ReadMore();
        }
        self.count.store(self.got.size(), std::memory_order_release);
    }
};

void CompactionInsideTheHandlerKeepsTheStream(SessionIO& t) {
    CompactingParser parser;  // outlives the session, whose handler calls it
    TestSession s;
    s.zbs_SetReadyList(&CompactingParser::Hook, &parser);
    int client = t.Connect(s);
    std::vector<std::string> sent;
    std::string stream;
    for (int i = 0; i < 60; ++i) {
        sent.push_back(Pattern(700 + i * 53, i));
        stream += Frame(uint16_t(MakeCommandWord(8, uint32_t(i))), sent.back());
    }
    ASSERT_TRUE(net::SendAll(client, stream.data(), uint32_t(stream.size())));
    EXPECT_TRUE(zone_test::WaitFor([&] {
        t.pool.Gather();
        return parser.count.load(std::memory_order_acquire) >= sent.size() ||
               s.zbs_GetState() == ZoneBaseSession::kClosing;
    }));
    ASSERT_EQ(parser.count.load(std::memory_order_acquire), sent.size());
    EXPECT_EQ(parser.got, sent);
    EXPECT_GT(parser.compactions, 0);
    net::Close(client);
}

TEST_F(SessionIO, CompactionInsideTheReadHandlerKeepsTheStream) { CompactionInsideTheHandlerKeepsTheStream(*this); }
TEST_F(SessionIOGathered, CompactionInsideTheReadHandlerKeepsTheStream) {
    CompactionInsideTheHandlerKeepsTheStream(*this);
}

// A peer's end reaches the session through the gather too.
TEST_F(SessionIOGathered, PeerCloseMarksTheSessionClosing) {
    TestSession s;
    int client = Connect(s);
    net::Close(client);
    EXPECT_TRUE(zone_test::WaitFor([&] {
        pool.Gather();
        return s.zbs_GetState() == ZoneBaseSession::kClosing;
    }));
}

TEST_F(SessionIO, PeerCloseMarksTheSessionClosing) {
    TestSession s;
    int client = Connect(s);
    net::Close(client);
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.zbs_GetState() == ZoneBaseSession::kClosing; }));
}

TEST_F(SessionIO, ReadOnAClosingSessionIsIgnoredAndNotReArmed) {
    TestSession s;
    int client = Connect(s);
    s.zbs_SetState(ZoneBaseSession::kClosing);
    ASSERT_TRUE(net::SendAll(client, "\x02\x04\x08", 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(net::SendAll(client, "\x02\x04\x08", 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.Packet().Fill(), 0);
    net::Close(client);
}

// A close posted for one connection must not cut the slot's next one.
TEST_F(SessionIO, CompletionOfAnEndedConnectionNeverReachesTheNextOne) {
    pool.Stop();  // nothing is handled while the stale close waits
    TestSession s;
    int first = Connect(s);
    ASSERT_EQ(s.zbs_PostClose(pool), 1);
    s.zbs_Close();
    int second = Connect(s);
    ASSERT_EQ(pool.Start(2, true), 2);
    ASSERT_TRUE(net::SendAll(second, "\x02\x04\x08", 3));
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.Packet().Fill() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kAccepted);
    net::Close(first);
    net::Close(second);
}

TEST_F(SessionIO, ResetConnectionCutsTheSessionAndDropsItsOutput) {
    TestSession s;
    int client = Connect(s);
    // Reset instead of an orderly close.
    ASSERT_TRUE(net::SetAbortiveClose(client));
    std::string block = Pattern(8192, 3);
    net::Close(client);
    for (int i = 0; i < 200 && s.zbs_GetState() != ZoneBaseSession::kClosing; ++i) {
        s.zbs_Write(block.data(), uint32_t(block.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.zbs_GetState() == ZoneBaseSession::kClosing; }));
    s.zbs_Close();
    EXPECT_EQ(s.Socket().Pending(), 0u);
}

TEST_F(SessionIO, PeerThatNeverReadsIsCutAtThePendingLimit) {
    TestSession s;
    int client = Connect(s);
    net::SetReceiveBuffer(client, 4096);
    s.Socket().SetPendingLimit(256 * 1024);
    std::string block = Pattern(8192, 4);
    int refused = 0;
    for (int i = 0; i < 2000 && refused == 0; ++i)
        refused = s.zbs_Write(block.data(), uint32_t(block.size())) == 0;
    EXPECT_EQ(refused, 1);
    EXPECT_LE(s.Socket().Pending(), 256u * 1024);
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.zbs_GetState() == ZoneBaseSession::kClosing; }));
    EXPECT_NE(zone_test::AllLogText().find("PENDING OVER LIMIT"), std::string::npos);
    s.zbs_Close();
    net::Close(client);
}

// A socket's own handler: counts the closes posted to it and keeps the write
// chain moving like a session does.
struct CloseCounter : CIOCP_Process_Interfece {
    std::atomic<int> closes{0};
    std::atomic<int> resumes{0};
    int Completion(IOContext* c, uint32_t bytes, uint32_t) override {
        auto* socket = static_cast<CSocket_IOCP*>(c->owner);
        if (c->kind == IOContext::kWrite)
            socket->WriteCallback(bytes);
        if (c->kind == IOContext::kClose)
            closes++;
        if (c->kind == IOContext::kResume)
            resumes++;
        return 1;
    }
    void Error(IOContext* c, int error, uint32_t) override {
        if (c->kind == IOContext::kWrite)
            static_cast<CSocket_IOCP*>(c->owner)->WriteFailed(error);
    }
};

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Past the limit every further write is refused, but the cut is said once
// and posted once; the slot's next connection starts uncut.
TEST_F(SessionIO, SlowReaderIsCutOnceLoggedOnceAndClosedOnce) {
    CloseCounter counter;
    CSocket_IOCP socket;
    socket.SetHandler(&counter, &socket);
    int client = zone_test::ConnectLoopback(listener.port);
    net::SocketAddress peer;
    socket.Attach(listener.Accept(&peer), peer);
    net::SetReceiveBuffer(client, 4096);
    net::SetSendBuffer(socket.Handle(), 4096);
    ASSERT_TRUE(socket.Register(pool, 1, 1));
    socket.SetPendingLimit(64 * 1024);
    std::string block = Pattern(8192, 11);
    int refused = 0;
    for (int i = 0; i < 300; ++i)
        refused += socket.Write(block.data(), uint32_t(block.size())) == 0;
    EXPECT_GT(refused, 200);
    EXPECT_TRUE(socket.WasCut());
    EXPECT_LE(socket.Pending(), 8192u);  // only the buffer in flight is kept
    // A resume queued behind every close: once it is handled, all are.
    ASSERT_EQ(socket.PostResume(), 1);
    ASSERT_TRUE(zone_test::WaitFor([&] { return counter.resumes.load() == 1; }));
    EXPECT_EQ(counter.closes.load(), 1);
    EXPECT_EQ(Occurrences(zone_test::AllLogText(), "PENDING OVER LIMIT"), 1u);

    socket.Close();
    net::Close(client);
    client = zone_test::ConnectLoopback(listener.port);
    socket.Attach(listener.Accept(&peer), peer);
    ASSERT_TRUE(socket.Register(pool, 1, 2));
    EXPECT_FALSE(socket.WasCut());
    ASSERT_EQ(socket.Write("abc", 3), 1);
    EXPECT_EQ(zone_test::ReceiveExactly(client, 3), "abc");
    socket.Close();
    net::Close(client);
}

// Many peers that never read against a small send-buffer budget: the pool
// never passes it, each of them is cut, and a session whose peer reads gets
// every byte and stays up.
TEST_F(SessionIO, SendBudgetHoldsAgainstManyPeersThatNeverRead) {
    IOBufferContainer& buffers = IOBufferContainer::Instance();
    const uint32_t saved = buffers.Budget();
    // Pressure from 120 buffers (about 10 per slow peer, each past its
    // 64 KiB share then): they are cut well below the budget.
    const uint32_t budget = buffers.InUse() + 160;
    buffers.SetBudget(budget);
    struct Restore {
        IOBufferContainer& b;
        uint32_t v;
        ~Restore() { b.SetBudget(v); }
    } restore{buffers, saved};

    constexpr int kSlow = 12;
    std::vector<std::unique_ptr<TestSession>> slow;
    std::vector<int> slowClients;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<TestSession>());
        int c = Connect(*slow.back());
        net::SetReceiveBuffer(c, 4096);
        net::SetSendBuffer(slow.back()->Socket().Handle(), 4096);
        slow.back()->Socket().SetPendingLimit(CSocket_IOCP::kClientPendingLimit, CSocket_IOCP::kClientPressureShare);
        slowClients.push_back(c);
    }
    TestSession healthy;
    int reader = Connect(healthy);
    healthy.Socket().SetPendingLimit(CSocket_IOCP::kClientPendingLimit, CSocket_IOCP::kClientPressureShare);

    std::string block = Pattern(8192, 12);
    std::string frame = Frame(MakeCommandWord(2, 9), Pattern(98, 13));
    constexpr int kRounds = 150;
    std::string received;
    std::thread drain([&] { received = zone_test::ReceiveExactly(reader, frame.size() * kRounds, 20000); });
    uint32_t peak = 0;
    int healthyRefused = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (auto& s : slow) {
            // The main loop's part: a session marked closing is closed,
            // which gives its buffers back.
            if (s->zbs_GetState() == ZoneBaseSession::kClosing)
                s->zbs_Close();
            else
                s->zbs_Write(block.data(), uint32_t(block.size()));
            peak = std::max(peak, buffers.InUse());
        }
        healthyRefused += healthy.zbs_Write(frame.data(), uint32_t(frame.size())) == 0;
    }
    drain.join();
    EXPECT_LE(peak, budget);
    EXPECT_EQ(healthyRefused, 0);
    EXPECT_EQ(received.size(), frame.size() * kRounds);
    EXPECT_EQ(healthy.zbs_GetState(), ZoneBaseSession::kAccepted);
    for (auto& s : slow)
        EXPECT_TRUE(s->Socket().WasCut());
    for (int c : slowClients)
        net::Close(c);
    net::Close(reader);
}

// With the system's buffers full the first write stays in flight and later
// ones wait in the chain, small ones coalesced.
TEST_F(SessionIO, QueuedWritesChainAndCoalesce) {
    TestSession s;
    int client = Connect(s, false);
    net::SetReceiveBuffer(client, 4096);
    int fd = s.Socket().Handle();
    net::SetSendBuffer(fd, 4096);
    std::string filler;
    std::string chunk = Pattern(4096, 5);
    for (;;) {
        int n = net::SendSome(fd, chunk.data(), uint32_t(chunk.size()));
        if (n <= 0)
            break;
        filler.append(chunk, 0, size_t(n));
    }
    ASSERT_EQ(s.Socket_Register_To_IOCP(pool), 1);
    IOBufferContainer& buffers = IOBufferContainer::Instance();
    uint32_t before = buffers.InUse();

    std::string big = Pattern(20000, 6);
    ASSERT_EQ(s.zbs_Write(big.data(), uint32_t(big.size())), 1);
    // 8192 in flight, 8192 and 3616 waiting: the last does not fit after the second.
    EXPECT_EQ(buffers.InUse(), before + 3);
    std::string small[3] = {Pattern(100, 7), Pattern(100, 8), Pattern(100, 9)};
    for (const std::string& x : small)
        ASSERT_EQ(s.zbs_Write(x.data(), 100), 1);
    // All three joined the 3616-byte buffer.
    EXPECT_EQ(buffers.InUse(), before + 3);
    EXPECT_EQ(s.Socket().Pending(), 20300u);

    std::string expected = filler + big + small[0] + small[1] + small[2];
    EXPECT_EQ(zone_test::ReceiveExactly(client, expected.size(), 10000), expected);
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.Socket().Pending() == 0 && buffers.InUse() == before; }));
    net::Close(client);
}

TEST_F(SessionIO, WriteOnAClosedSocketFailsAndKeepsNoBuffer) {
    TestSession s;
    IOBufferContainer& buffers = IOBufferContainer::Instance();
    uint32_t before = buffers.InUse();
    EXPECT_EQ(s.zbs_Write("abc", 3), 0);
    EXPECT_EQ(buffers.InUse(), before);
    EXPECT_NE(zone_test::AllLogText().find("CSocket_IOCP::Write, INVALID m_Socket=-1"), std::string::npos);
}

struct Heartbeat : SessionIO {
    platform::ManualClock clock;
    void SetUp() override {
        platform::SetClock(&clock);
        SessionIO::SetUp();
    }
    void TearDown() override {
        SessionIO::TearDown();
        platform::SetClock(nullptr);
    }
};

TEST_F(Heartbeat, SilentPeerIsAskedAfter30sAndCut180sLater) {
    ClientSessionManager sessions;
    ASSERT_TRUE(sessions.csm_Init(2));
    int client = zone_test::ConnectLoopback(listener.port);
    net::SocketAddress peer;
    int accepted = listener.Accept(&peer);
    ZoneBaseSessionManager::Node* node = sessions.zsm_Take(accepted, peer);
    ASSERT_NE(node, nullptr);
    ZoneBaseSession& s = *node->session;
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kConnected);
    s.zbs_ResetTimes();
    ASSERT_EQ(s.Socket_Register_To_IOCP(pool), 1);

    clock.AdvanceMs(29999);
    sessions.zsm_HeartbeatSweep(pool);
    EXPECT_EQ(s.zbs_GetHeartbeatSent(), 0u);
    clock.AdvanceMs(1);
    sessions.zsm_HeartbeatSweep(pool);
    EXPECT_EQ(zone_test::ReceiveExactly(client, 3), std::string("\x02\x04\x08", 3));
    ASSERT_TRUE(zone_test::WaitFor([&] { return s.Socket().Pending() == 0; }));
    clock.AdvanceMs(179999);
    sessions.zsm_HeartbeatSweep(pool);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kConnected);
    clock.AdvanceMs(1);
    sessions.zsm_HeartbeatSweep(pool);
    EXPECT_TRUE(zone_test::WaitFor([&] { return s.zbs_GetState() == ZoneBaseSession::kClosing; }));
    s.zbs_Close();
    net::Close(client);
}

} // namespace
