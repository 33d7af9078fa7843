/*
 * Wraps one stream socket and a frame reader that outlives each single read. ReceiveFrame first
 * asks the reader for a complete frame and goes to the socket through PumpSome only when more
 * bytes are needed. The end of the stream is remembered in closed_, apart from socket_, which
 * stays open until Close. PeerListener binds a port and hands each accepted socket to a new
 * TcpPeer that owns it.
 */
#include "tools/peers/TcpPeer.h"

#include <algorithm>
#include <chrono>

#include "platform/NetSocket.h"

namespace peers {

namespace net = platform::net;

bool TcpPeer::Connect(const std::string& host, uint16_t port, int timeoutMs) {
    Close();
    net::SocketAddress to;
    if (!net::MakeAddress(host.c_str(), port, &to))
        return false;
    int s = net::CreateTcpSocket();
    if (s == -1)
        return false;
    if (!net::ConnectTimeout(s, to, timeoutMs)) {
        net::Close(s);
        return false;
    }
    // Turns off the joining of small writes, so a short frame is not held back waiting for more
    // data.
    net::SetNoDelay(s);
    socket_ = s;
    return true;
}

bool TcpPeer::SendRaw(const std::string& bytes) {
    return socket_ != -1 && net::SendAll(socket_, bytes.data(), uint32_t(bytes.size()));
}

bool TcpPeer::SendFrame(uint16_t command, const std::string& body) {
    std::string frame = EncodeFrame(command, body);
    // An empty encoding counts as a failure and nothing goes out.
    return !frame.empty() && SendRaw(frame);
}

int TcpPeer::PumpSome(int timeoutMs) {
    char buffer[16384];
    int got = net::Receive(socket_, buffer, sizeof buffer, timeoutMs);
    // A time-out arrives as -2 and becomes 0, while a received 0 means end of stream and becomes
    // -1 with the other errors.
    if (got == -2)
        return 0;
    if (got <= 0) {
        closed_ = true;
        return -1;
    }
    reader_.Feed(buffer, size_t(got));
    return got;
}

bool TcpPeer::Pump(int timeoutMs) { return PumpSome(timeoutMs) >= 0; }

namespace {

// Milliseconds until the deadline, rounded up: a wait of 1 ms truncated to 0
// would never read at all.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

std::optional<Frame> TcpPeer::ReceiveFrame(int timeoutMs) {
    if (socket_ == -1)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        Frame f;
        // Buffered frames come before the closed_ test, so those received ahead of the end of the
        // stream are still handed out.
        switch (reader_.Next(f)) {
        case FrameReader::kFrame:
            return f;
        case FrameReader::kBad:
            bad_ = true;
            return std::nullopt;
        case FrameReader::kNeedMore:
            break;
        }
        if (closed_)
            return std::nullopt;
        // Past the deadline the socket is still read without waiting while
        // bytes are there: a frame already in the kernel is never left behind.
        const int got = PumpSome(MsLeft(deadline));
        // A read of 0 bytes ends the wait only once the deadline has passed; any bytes read lead
        // back to the reader, even past the deadline.
        if (got < 0 || (got == 0 && MsLeft(deadline) == 0))
            return std::nullopt;
    }
}

bool TcpPeer::WaitClosed(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_ && socket_ != -1) {
        const int left = MsLeft(deadline);
        if (left <= 0)
            return false;
        // Bytes arriving during the wait go into the reader, so a later ReceiveFrame can still
        // return their frames.
        Pump(left);
    }
    return true;
}

void TcpPeer::Close() {
    if (socket_ != -1)
        net::Close(socket_);
    socket_ = -1;
}

PeerListener::~PeerListener() {
    if (socket_ != -1)
        net::Close(socket_);
}

bool PeerListener::Listen(const std::string& host, uint16_t port) {
    net::SocketAddress at;
    if (!net::MakeAddress(host.c_str(), port, &at))
        return false;
    int s = net::CreateTcpSocket();
    if (s == -1)
        return false;
    net::SocketAddress local;
    // The local address is read after the bind because a requested port of 0 becomes a real number
    // only then.
    if (!net::SetReuseAddress(s) || !net::Bind(s, at) || !net::Listen(s, 64) || !net::LocalAddress(s, &local)) {
        net::Close(s);
        return false;
    }
    socket_ = s;
    port_ = local.HostPort();
    return true;
}

std::unique_ptr<TcpPeer> PeerListener::Accept(int timeoutMs) {
    // Polling first keeps the wait within timeoutMs; Accept is called only when a connection is
    // ready.
    if (socket_ == -1 || net::PollReadable(socket_, timeoutMs) != 1)
        return nullptr;
    int s = net::Accept(socket_, nullptr);
    if (s == -1)
        return nullptr;
    net::SetNoDelay(s);
    return std::make_unique<TcpPeer>(s);
}

} // namespace peers
