#include "server/SocketAcceptor.h"

#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <cerrno>

#include "support/LogFiles.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

namespace {

namespace net = platform::net;

struct Acceptor : ::testing::Test {
    zone_test::ScopedTempDir dir;
    SocketAcceptor acceptor;
    void SetUp() override { ASSERT_EQ(acceptor.Start(), 1); }
    void TearDown() override {
        acceptor.Stop();
        AcceptedSocket a;
        while (acceptor.Pop(&a, true))
            net::Close(a.socket);
    }
    uint16_t Listen(uint32_t kind) {
        EXPECT_EQ(acceptor.Listen_Add("127.0.0.1", 0, kind, 64), 1);
        return uint16_t(acceptor.sa_ListenPort(kind));
    }
};

TEST_F(Acceptor, QueuesConnectionsWithTheirKindAndRefusesASecondFromAWaitingAddress) {
    uint16_t port = Listen(20);
    ASSERT_NE(port, 0);
    int first = zone_test::ConnectLoopback(port);
    ASSERT_TRUE(zone_test::WaitFor([&] { return acceptor.sa_Count() == 1; }));
    int second = zone_test::ConnectLoopback(port);
    EXPECT_TRUE(zone_test::PeerClosed(second));
    EXPECT_EQ(acceptor.sa_Count(), 1u);

    AcceptedSocket a;
    ASSERT_EQ(acceptor.Pop(&a, false), 1);  // a look without removing
    ASSERT_EQ(acceptor.Pop(&a, true), 1);
    EXPECT_EQ(a.kind, 20u);
    EXPECT_EQ(a.peer.Byte(0), 127);
    EXPECT_EQ(acceptor.Pop(&a, true), 0);
    // Once taken, the address may wait again.
    int third = zone_test::ConnectLoopback(port);
    EXPECT_TRUE(zone_test::WaitFor([&] { return acceptor.sa_Count() == 1; }));
    net::Close(a.socket);
    for (int s : {first, second, third})
        net::Close(s);
}

TEST_F(Acceptor, ListenFailureAndFullListenArray) {
    // Not an address of this machine.
    EXPECT_EQ(acceptor.Listen_Add("192.0.2.1", 0, 20, 5), 0);
    EXPECT_EQ(acceptor.Listen_Add("not-an-address", 0, 20, 5), 0);
    EXPECT_NE(zone_test::AllLogText().find("*FAILED Listen_Add - IP = 192.0.2.1:0"), std::string::npos);
    for (int i = 0; i < SocketAcceptor::kListenEntries; ++i)
        ASSERT_EQ(acceptor.Listen_Add("127.0.0.1", 0, 20, 5), 1) << i;
    EXPECT_EQ(acceptor.Listen_Add("127.0.0.1", 0, 20, 5), 0);
    EXPECT_NE(zone_test::AllLogText().find("*FAILED Listen_Add - LISTEN ARRAY BUFFER FULL, need more buffer define*"),
              std::string::npos);
}

net::SocketAddress Fake(uint32_t i) {
    net::SocketAddress a;
    std::string ip = "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
                     std::to_string(i & 255);
    net::MakeAddress(ip.c_str(), 1000, &a);
    return a;
}

TEST(AcceptorRing, HoldsAtMost1299AndOneEntryPerAddress) {
    SocketAcceptor acceptor;  // no thread: the ring alone
    for (uint32_t i = 0; i < 1299; ++i)
        ASSERT_TRUE(acceptor.sa_Queue(-1, Fake(i), 20)) << i;
    EXPECT_FALSE(acceptor.sa_Queue(-1, Fake(5000), 20));
    EXPECT_EQ(acceptor.sa_Count(), 1299u);
    AcceptedSocket a;
    ASSERT_EQ(acceptor.Pop(&a, true), 1);
    EXPECT_TRUE(a.peer.SameHost(Fake(0)));
    EXPECT_FALSE(acceptor.sa_Queue(-1, Fake(700), 20));  // still waiting
    EXPECT_TRUE(acceptor.sa_Queue(-1, Fake(0), 20));     // left the ring: may wait again
    // Wrapped around: order and duplicates still hold.
    for (uint32_t i = 1; i < 1299; ++i) {
        ASSERT_EQ(acceptor.Pop(&a, true), 1);
        EXPECT_TRUE(a.peer.SameHost(Fake(i)));
    }
    ASSERT_EQ(acceptor.Pop(&a, true), 1);
    EXPECT_TRUE(a.peer.SameHost(Fake(0)));
    EXPECT_EQ(acceptor.Pop(&a, true), 0);
}

TEST_F(Acceptor, FullRingLeavesConnectionsInTheBacklog) {
    uint16_t port = Listen(20);
    for (uint32_t i = 0; i < 1299; ++i)
        ASSERT_TRUE(acceptor.sa_Queue(-1, Fake(i), 99));
    int client = zone_test::ConnectLoopback(port);
    ASSERT_NE(client, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(acceptor.sa_Count(), 1299u);
    AcceptedSocket a;
    ASSERT_EQ(acceptor.Pop(&a, true), 1);
    EXPECT_EQ(a.kind, 99u);
    ASSERT_TRUE(zone_test::WaitFor([&] { return acceptor.sa_Count() == 1299; }));
    for (uint32_t i = 1; i < 1299; ++i)
        acceptor.Pop(&a, true);
    ASSERT_EQ(acceptor.Pop(&a, true), 1);
    EXPECT_EQ(a.kind, 20u);
    net::Close(a.socket);
    net::Close(client);
}

// Clients come from distinct loopback source addresses (127.0.0.x) so that
// the one-per-address rule does not hide the order of service.
TEST_F(Acceptor, AFloodOnOneListenerDoesNotStarveTheOthers) {
    uint16_t clientPort = Listen(20);
    uint16_t toolPort = Listen(8);
    for (uint32_t i = 0; i < 1299; ++i)
        ASSERT_TRUE(acceptor.sa_Queue(-1, Fake(i), 99));
    // The tool connects first so that its handshake is surely complete in
    // the backlog when room is made; the flood follows it.
    int tool = zone_test::ConnectLoopback(toolPort, "127.0.0.40");
    ASSERT_NE(tool, -1);
    std::vector<int> clients;
    for (int i = 0; i < 20; ++i) {
        std::string from = "127.0.0." + std::to_string(2 + i);
        int s = zone_test::ConnectLoopback(clientPort, from.c_str());
        if (s == -1) {
            for (int c : clients)
                net::Close(c);
            net::Close(tool);
            GTEST_SKIP() << "no loopback source address " << from;
        }
        clients.push_back(s);
    }
    // Make room for one connection at a time and see whom the acceptor serves.
    AcceptedSocket a;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(acceptor.Pop(&a, true), 1);
        ASSERT_TRUE(zone_test::WaitFor([&] { return acceptor.sa_Count() == 1299; }));
    }
    acceptor.Stop();  // nothing more is queued while the ring drains
    std::vector<uint32_t> served;
    while (acceptor.Pop(&a, true))
        if (a.kind != 99) {
            served.push_back(a.kind);
            net::Close(a.socket);
        }
    ASSERT_EQ(served.size(), 3u);
    EXPECT_TRUE(served[0] == 8 || served[1] == 8) << served[0] << " " << served[1] << " " << served[2];
    for (int c : clients)
        net::Close(c);
    net::Close(tool);
}

std::atomic<bool> g_outOfDescriptors{false};
std::atomic<int> g_acceptCalls{0};

int AcceptOutOfDescriptors(int listenSocket, net::SocketAddress* peer) {
    if (g_outOfDescriptors.load()) {
        g_acceptCalls.fetch_add(1);
        errno = EMFILE;
        return -1;
    }
    return net::Accept(listenSocket, peer);
}

// Out of descriptors, the listening socket stays readable while every
// accept fails: the acceptor backs off instead of retrying each millisecond.
TEST_F(Acceptor, BacksOffWhileOutOfDescriptors) {
    g_outOfDescriptors = true;
    acceptor.sa_SetAcceptCall(&AcceptOutOfDescriptors);
    uint16_t port = Listen(20);
    int client = zone_test::ConnectLoopback(port);
    ASSERT_NE(client, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int calls = g_acceptCalls.load();
    g_outOfDescriptors = false;
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 10);  // about 300 without the back-off
    EXPECT_EQ(acceptor.sa_ResourceFailures(), uint32_t(calls));
    EXPECT_NE(zone_test::AllLogText().find("ERROR - ACCEPT FAILED"), std::string::npos);
    // Descriptors back: the waiting connection is taken.
    EXPECT_TRUE(zone_test::WaitFor([&] { return acceptor.sa_Count() == 1; }));
    net::Close(client);
}

} // namespace
