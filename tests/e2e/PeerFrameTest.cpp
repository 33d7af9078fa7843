// The test peers against the server's network layer: acceptor, session pool,
// completion workers, frames and send packets, all over loopback.
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <optional>
#include <string>

#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/ProtocolPacket.h"
#include "server/SocketAcceptor.h"
#include "support/Loopback.h"
#include "support/TempDir.h"
#include "tools/peers/TcpPeer.h"

namespace peer_frame_test {

namespace {

TEST(FrameReader, CutsTheStreamIntoFrames) {
    peers::FrameReader r;
    std::string stream = peers::EncodeFrame(peers::Command(2, 4), "") +
                         peers::EncodeFrame(peers::Command(12, 6), std::string(254, 'a')) +
                         peers::EncodeFrame(peers::Command(7, 1), std::string(300, 'b'));
    EXPECT_EQ(stream.size(), 3u + 259u + 305u);  // n = 256 takes the long form
    peers::Frame f;
    r.Feed(stream.data(), 100);
    ASSERT_EQ(r.Next(f), peers::FrameReader::kFrame);
    EXPECT_EQ(f.command, peers::Command(2, 4));
    EXPECT_EQ(r.Next(f), peers::FrameReader::kNeedMore);
    r.Feed(stream.data() + 100, stream.size() - 100);
    ASSERT_EQ(r.Next(f), peers::FrameReader::kFrame);
    EXPECT_EQ(f.body, std::string(254, 'a'));
    ASSERT_EQ(r.Next(f), peers::FrameReader::kFrame);
    EXPECT_EQ(f.Department(), 7u);
    EXPECT_EQ(f.body.size(), 300u);
    for (std::string bad : {std::string("\x01\x00\x00", 3), std::string("\x00\x01\x00", 3),
                            std::string("\x00\xfe\x1f", 3)}) {
        peers::FrameReader b;
        b.Feed(bad.data(), bad.size());
        EXPECT_EQ(b.Next(f), peers::FrameReader::kBad);
    }
}

// A frame already waiting in the socket is read by the shortest receives:
// a wait of 1 ms once rounded down to none and never read the socket, and a
// client polling with it never saw the frames it was told were there.
TEST(TcpPeer, ShortReceivesReadWhatIsAlreadyThere) {
    peers::PeerListener listener;
    ASSERT_TRUE(listener.Listen());
    peers::TcpPeer client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
    std::unique_ptr<peers::TcpPeer> server = listener.Accept();
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(client.ReceiveFrame(0).has_value());
    // Two frames in one write, the second in the long form.
    ASSERT_TRUE(server->SendRaw(peers::EncodeFrame(peers::Command(9, 14), "abc") +
                                peers::EncodeFrame(peers::Command(7, 9), std::string(2834, 'x'))));
    pollfd readable{client.Socket(), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 5000), 1);
    for (int timeoutMs : {1, 0}) {
        std::optional<peers::Frame> f = client.ReceiveFrame(timeoutMs);
        ASSERT_TRUE(f.has_value()) << timeoutMs;
        EXPECT_EQ(f->command, timeoutMs == 1 ? peers::Command(9, 14) : peers::Command(7, 9));
    }
    EXPECT_FALSE(client.ReceiveFrame(0).has_value());
    EXPECT_FALSE(client.Bad());
    EXPECT_FALSE(client.PeerClosed());
}

struct Network : ::testing::Test {
    zone_test::ScopedTempDir dir;
    IOCPWorkerPool pool;
    SocketAcceptor acceptor;
    ClientSessionManager sessions;
    uint16_t port = 0;

    void SetUp() override {
        ASSERT_EQ(pool.Start(2, true), 2);
        ASSERT_TRUE(sessions.csm_Init(4));
        ASSERT_EQ(acceptor.Start(), 1);
        ASSERT_EQ(acceptor.Listen_Add("127.0.0.1", 0, ClientSession::kClientKind, 16), 1);
        port = uint16_t(acceptor.sa_ListenPort(ClientSession::kClientKind));
    }
    void TearDown() override {
        acceptor.Stop();
        pool.Stop();
    }

    // The main loop's intake of one queued connection.
    ClientSession* Intake() {
        AcceptedSocket a;
        if (!zone_test::WaitFor([&] { return acceptor.Pop(&a, true) == 1; }))
            return nullptr;
        ZoneBaseSessionManager::Node* node = sessions.zsm_Take(a.socket, a.peer);
        if (node == nullptr)
            return nullptr;
        auto* s = static_cast<ClientSession*>(node->session);
        s->zbs_SetState(ZoneBaseSession::kAccepted);
        s->zbs_SetKind(a.kind);
        s->zbs_ResetTimes();
        sessions.csm_AddPending(s);
        return s->Socket_Register_To_IOCP(pool) ? s : nullptr;
    }

    // One receive step of the main thread: every complete frame is sent back
    // through the shared send packet. Answers the frames echoed, -1 when bad.
    static int EchoStep(ZoneBaseSession& s) {
        CPacket& p = s.Packet();
        int echoed = 0;
        for (;;) {
            int check = p.cp_Check();
            if (check == CPacket::kBad) {
                s.zbs_SetState(ZoneBaseSession::kClosing);
                return -1;
            }
            if (check == CPacket::kMore) {
                if (p.cp_Compact())
                    s.zbs_ReadMore();
                return echoed;
            }
            PacketBuilder<> pp;
            int32_t n = p.cp_DataLength();
            memcpy(pp.pp_Data(), p.cp_Command(), size_t(n));
            if (pp.pp_SetPacketLen(n))
                pp.pp_SendPacket(&s);
            p.cp_Consume();
            ++echoed;
        }
    }
};

TEST_F(Network, PeerFramesAreEchoedIntactAndABadFrameCutsTheSession) {
    peers::TcpPeer peer;
    ASSERT_TRUE(peer.Connect("127.0.0.1", port));
    ClientSession* s = Intake();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->zbs_GetKind(), ClientSession::kClientKind);

    // n = 2, 255, 256 and 8188, the longest packet a send takes.
    const std::string bodies[] = {"", std::string(253, 'x'), std::string(254, 'y'), std::string(8186, 'z')};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(peer.SendFrame(peers::Command(8, uint32_t(i)), bodies[i]));
    int echoed = 0;
    ASSERT_TRUE(zone_test::WaitFor([&] {
        int r = EchoStep(*s);
        echoed += r > 0 ? r : 0;
        return echoed == 4;
    }));
    for (int i = 0; i < 4; ++i) {
        auto f = peer.ReceiveFrame();
        ASSERT_TRUE(f.has_value()) << i;
        EXPECT_EQ(f->command, peers::Command(8, uint32_t(i)));
        EXPECT_EQ(f->body, bodies[i]);
    }

    // A long frame announcing only one byte cannot hold a command word.
    ASSERT_TRUE(peer.SendRaw(std::string("\x00\x01\x00\x04\x08", 5)));
    ASSERT_TRUE(zone_test::WaitFor([&] { return EchoStep(*s) == -1; }));
    EXPECT_EQ(s->zbs_GetState(), ZoneBaseSession::kClosing);
    s->zbs_Close();
    EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(Network, OutgoingLinkToAFakePeer) {
    peers::PeerListener fake;
    ASSERT_TRUE(fake.Listen());
    ClientSession* link = sessions.csm_Session(3);
    ASSERT_EQ(link->zbs_Connect("127.0.0.1", 0, "127.0.0.1", fake.Port(), &pool), 1);
    link->zbs_SetState(ZoneBaseSession::kConnected);
    auto remote = fake.Accept();
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(remote->SendFrame(peers::Command(2, 1), "hi"));
    ASSERT_TRUE(zone_test::WaitFor([&] { return link->Packet().cp_Check() == CPacket::kComplete; }));
    EXPECT_EQ(link->Packet().cp_CommandWord(), peers::Command(2, 1));
    PacketBuilder<> pp;
    pp.pp_SetProtocol(2, 2);
    memcpy(pp.pp_Data() + 2, "ok", 2);
    ASSERT_TRUE(pp.pp_SetPacketLen(4));
    pp.pp_SendPacket(link);
    auto f = remote->ReceiveFrame();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Number(), 2u);
    EXPECT_EQ(f->body, "ok");
    link->zbs_Close();
    EXPECT_TRUE(remote->WaitClosed());
}

} // namespace

}  // namespace peer_frame_test
