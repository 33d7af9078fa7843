// The generated server information as the server reads it, and a burst of
// connections against a listener with its client backlog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "foundation/DefineFile.h"
#include "server/ServerInfo.h"
#include "support/TempDir.h"
#include "tools/worldgen/WorldGen.h"

namespace {

TEST(GeneratedServerFiles, TheClientBacklogHoldsABurstOfTheWholePool) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    options.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::WriteServerFiles(options));
    DefineFile info;
    ASSERT_TRUE(info.df_ReadFile((worldgen::ServerFolder(options) / "ZoneServerInfo" / "ZoneServerInfo.txt").c_str()));
    ServerInfo::MyServerInfo own;
    ASSERT_TRUE(ServerInfo::si_MyServerInfo(info, &own));
    DefineFile::Entry clients;
    ASSERT_TRUE(ServerInfo::si_ClientListenEntry(info, own, &clients));
    ASSERT_GT(clients.count, 0);
    EXPECT_GE(clients.backlog, clients.count);

    // Nobody accepts while the burst connects: every connection must complete
    // into the backlog (one that does not waits for the client's SYN resend,
    // a second and more away, and counts as stranded here).
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, clients.backlog), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);

    constexpr int kBurst = 300;
    std::vector<pollfd> burst;
    for (int i = 0; i < kBurst; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(s, 0);
        connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
        burst.push_back({s, POLLOUT, 0});
    }
    int connected = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (connected < kBurst && std::chrono::steady_clock::now() < end) {
        connected = 0;
        poll(burst.data(), burst.size(), 50);
        for (pollfd& p : burst) {
            int error = -1;
            socklen_t n = sizeof error;
            if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &n) == 0 && error == 0)
                ++connected;
        }
    }
    EXPECT_EQ(connected, kBurst);
    int accepted = 0;
    fcntl(listener, F_SETFL, O_NONBLOCK);
    for (int s; (s = accept(listener, nullptr, nullptr)) >= 0; ++accepted) close(s);
    EXPECT_EQ(accepted, kBurst);
    for (pollfd& p : burst) close(p.fd);
    close(listener);
}

} // namespace
