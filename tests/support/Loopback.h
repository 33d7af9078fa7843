#pragma once
// Loopback connections for network tests: 127.0.0.1 only, ports chosen by
// the system, so tests run in parallel without clashing.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/NetSocket.h"

namespace zone_test {

// A listening socket on 127.0.0.1 with a system-chosen port.
struct LoopbackListener {
    int socket = -1;
    uint16_t port = 0;

    LoopbackListener() {
        namespace net = platform::net;
        net::SocketAddress a;
        net::MakeAddress("127.0.0.1", 0, &a);
        socket = net::CreateTcpSocket();
        if (socket == -1 || !net::SetReuseAddress(socket) || !net::Bind(socket, a) || !net::Listen(socket, 64))
            return;
        net::SocketAddress local;
        net::LocalAddress(socket, &local);
        port = local.HostPort();
    }
    ~LoopbackListener() {
        if (socket != -1)
            platform::net::Close(socket);
    }
    int Accept(platform::net::SocketAddress* peer = nullptr) const {
        if (platform::net::PollReadable(socket, 5000) != 1)
            return -1;
        return platform::net::Accept(socket, peer);
    }
};

// A blocking client connected to 127.0.0.1:port (optionally from another
// loopback source address), -1 on failure.
inline int ConnectLoopback(uint16_t port, const char* from = nullptr) {
    namespace net = platform::net;
    net::SocketAddress to;
    net::MakeAddress("127.0.0.1", port, &to);
    int s = net::CreateTcpSocket();
    if (s == -1)
        return -1;
    if (from != nullptr) {
        net::SocketAddress local;
        net::MakeAddress(from, 0, &local);
        if (!net::Bind(s, local)) {
            net::Close(s);
            return -1;
        }
    }
    if (!net::ConnectTimeout(s, to, 5000)) {
        net::Close(s);
        return -1;
    }
    return s;
}

// Reads exactly n bytes (or until the time-out or the end of the stream).
inline std::string ReceiveExactly(int s, size_t n, int timeoutMs = 5000) {
    std::string out;
    char buffer[16384];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        size_t want = n - out.size() < sizeof buffer ? n - out.size() : sizeof buffer;
        int got = platform::net::Receive(s, buffer, uint32_t(want), int(left.count()));
        if (got <= 0 && got != -2)
            break;
        if (got > 0)
            out.append(buffer, size_t(got));
    }
    return out;
}

// True when the peer closed the connection (end of stream or reset) within the time-out.
inline bool PeerClosed(int s, int timeoutMs = 5000) {
    char b[256];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        int got = platform::net::Receive(s, b, sizeof b, int(left.count()));
        if (got == 0 || got == -1)
            return true;
    }
}

// Polls cond every millisecond until it holds or timeoutMs passes.
template <class Cond>
bool WaitFor(Cond cond, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zone_test
