// A reconnect storm: a whole client pool connects in one burst, every
// connection from its own loopback address, before the server takes any of
// them in. Every client gets its seed, and no connection had to
// resend its opening (none was dropped for want of room in the backlog).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ResourceLimits.h"
#include "player/PlayerServiceImpl.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/ProtocolCommands.h"
#include "server/ServerInfo.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "support/LogFiles.h"
#include "support/ServerInfoText.h"
#include "support/TempDir.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldServiceImpl.h"

namespace seeded_burst_test {

namespace {

struct BurstClient {
    int fd = -1;
    std::string received;
};

// The sample world's client pool, with its backlog as the generator writes it.
constexpr int kPool = 1500;

class SeededBurst : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        InstallWorldService();
        InstallPlayerService();
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ClientScramble_ResetSeeds();
    }
    void TearDown() override {
        for (BurstClient& c : clients_)
            if (c.fd != -1) close(c.fd);
        ZoneNetwork& net = TheZoneNetwork();
        net.acceptor.Stop();
        net.pool.Stop();
        for (uint32_t i = 0; i < net.clients.zsm_Capacity(); ++i)
            if (ClientSession* s = net.clients.csm_Session(i); s && s->cs_GetPlayerHandle() != ClientSession::kNoPlayer)
                g_OrvelObjectManager.som_FreeObject(s->cs_GetPlayerHandle(), 0, 0);
        net.clients.csm_Init(0);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        platform::SetClock(nullptr);
    }

    zone_test::ScopedTempDir dir_;
    platform::ManualClock clock_;
    std::vector<BurstClient> clients_;
};

TEST_F(SeededBurst, TheWholePoolConnectingFromManyAddressesIsSeeded) {
    char text[1024];
    snprintf(text, sizeof text,
             "SERVER \"Zone07Client\" 6 1 7 20 \"127.0.0.1\" 0 %d %d\n",
             kPool, kPool);
    zone_test::WriteFile("ZoneServerInfo/ZoneServerInfo.txt", zone_test::Zone07ServerInfo(text));
    ZoneServer& zs = TheZoneServer();
    zs.zs_ReadServerInformation();

    // The system caps every backlog; the operator raises the cap with the pool.
    const std::string cap = zone_test::ReadFile("/proc/sys/net/core/somaxconn");
    if (!cap.empty() && std::atoi(cap.c_str()) < kPool) GTEST_SKIP() << "net.core.somaxconn " << cap;
    // Both ends of every connection live in this process.
    std::string limitError;
    if (!platform::RaiseDescriptorLimit(platform::DescriptorsFor(2 * kPool), &limitError))
        GTEST_SKIP() << "descriptor limit: " << limitError;
    ZoneNetwork& net = TheZoneNetwork();
    ASSERT_EQ(net.pool.Start(2, true), 2);
    // The server's own start of its listeners: the pool and the file's backlog.
    ASSERT_TRUE(zs.zs_Start_Acceptor()) << zone_test::AllLogText();
    ASSERT_EQ(net.clients.zsm_Capacity(), uint32_t(kPool));
    // Less the players that earlier tests of this process still hold (none
    // when it runs alone): every client needs one.
    const int burst = kPool - int(WorldService::Get().som_PlayersInUse());
    ASSERT_GT(burst, kPool / 2);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(net.acceptor.sa_ListenPort(ServerInfo::kGameClient)));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_NE(server.sin_port, 0);

    // Every client from an address of its own (127.0.x.y): the acceptor
    // keeps one waiting connection per address, the pending lists ten.
    std::vector<BurstClient>& clients = clients_;
    clients.resize(static_cast<size_t>(burst));
    for (int i = 0; i < burst; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(s, 0);
        clients[size_t(i)].fd = s;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | uint32_t(1 + i / 250) << 8 | uint32_t(1 + i % 250));
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << i;
        const int rc = connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << i;
    }

    // Only now does the server take them in, as the main loop would.
    const uint16_t seedWord = proto::NC_MISC_SEED_ACK.Word();
    int seeded = 0;
    std::vector<pollfd> waiting;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seeded < burst && std::chrono::steady_clock::now() < end) {
        zs.zs_connect();
        waiting.clear();
        for (BurstClient& c : clients)
            if (c.received.size() < 5) waiting.push_back({c.fd, POLLIN, 0});
        if (poll(waiting.data(), waiting.size(), 10) <= 0) continue;
        for (size_t k = 0, i = 0; k < waiting.size(); ++k) {
            if (!(waiting[k].revents & POLLIN)) continue;
            while (clients[i].fd != waiting[k].fd) ++i;
            char bytes[16];
            const ssize_t n = recv(clients[i].fd, bytes, sizeof bytes, 0);
            if (n <= 0) continue;
            clients[i].received.append(bytes, size_t(n));
            if (clients[i].received.size() >= 5) ++seeded;
        }
    }
    EXPECT_EQ(seeded, burst);
    EXPECT_EQ(net.clients.zsm_UsedCount(), uint32_t(burst));
    int resent = 0, wrongSeeds = 0;
    for (BurstClient& c : clients) {
        const std::string& r = c.received;
        if (r.size() != 5 || uint8_t(r[0]) != 4 || (uint8_t(r[1]) | uint8_t(r[2]) << 8) != seedWord) ++wrongSeeds;
        tcp_info tcp{};
        socklen_t length = sizeof tcp;
        if (getsockopt(c.fd, IPPROTO_TCP, TCP_INFO, &tcp, &length) == 0 && tcp.tcpi_total_retrans != 0) ++resent;
    }
    EXPECT_EQ(wrongSeeds, 0);
    // A connection the backlog had no room for is dropped and only comes
    // back when its opening is resent, a second or more later.
    EXPECT_EQ(resent, 0);
}

} // namespace

}  // namespace seeded_burst_test
