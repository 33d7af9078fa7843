#pragma once
// One TCP connection of a test peer: connect (or take an accepted socket),
// send frames or raw bytes, receive frames with a time-out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/peers/FrameCodec.h"

namespace peers {

class TcpPeer {
public:
    TcpPeer() = default;
    explicit TcpPeer(int socket) : socket_(socket) {}
    ~TcpPeer() { Close(); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    bool Connect(const std::string& host, uint16_t port, int timeoutMs = 5000);
    bool SendRaw(const std::string& bytes);
    bool SendFrame(uint16_t command, const std::string& body);
    // The next frame, or none on time-out, end of stream or a bad frame
    // (Bad() tells which). Bytes already received are always read, even with
    // a time-out of 0.
    std::optional<Frame> ReceiveFrame(int timeoutMs = 5000);
    // True once the other side closed the connection within the time-out.
    bool WaitClosed(int timeoutMs = 5000);
    void Close();

    bool Connected() const { return socket_ != -1; }
    bool Bad() const { return bad_; }
    bool PeerClosed() const { return closed_; }
    int Socket() const { return socket_; }

private:
    // Reads what arrives within timeoutMs; false on end of stream or error.
    bool Pump(int timeoutMs);
    // The same, answering the bytes read (0 on time-out, -1 on end or error).
    int PumpSome(int timeoutMs);

    int socket_ = -1;
    FrameReader reader_;
    bool bad_ = false;
    bool closed_ = false;
};

// A fake peer listening on 127.0.0.1 (port 0: the system picks one).
class PeerListener {
public:
    ~PeerListener();
    bool Listen(const std::string& host = "127.0.0.1", uint16_t port = 0);
    uint16_t Port() const { return port_; }
    std::unique_ptr<TcpPeer> Accept(int timeoutMs = 5000);
    int Socket() const { return socket_; }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

} // namespace peers
