#pragma once
// An operator tool for tests: it takes the zone's connection request (2/1),
// introduces itself (2/2), confirms (2/3), sends heartbeats (2/4) and asks
// for the zone's status (10/7 → 10/8). Written apart from the server's
// operator-tool code, so tests compare two readings of the protocol.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/peers/TcpPeer.h"

namespace peers {

class OPToolPeer {
public:
    static constexpr uint8_t kZoneKind = 6;
    static constexpr uint8_t kToolKind = 8;
    static constexpr int kStatusKinds = 21;
    static constexpr size_t kStatusBytes = 172;

    struct HandshakeAnswer {
        uint8_t identifier = 0;
        uint16_t result = 0xFFFF;
    };
    struct Status {
        uint8_t identifier = 0;
        uint8_t serverKind = 0;
        // The 16-bit count of each server kind 0-20.
        std::array<uint16_t, kStatusKinds> counts{};
        // The 6 bytes after each count were all zero.
        bool paddingZero = true;
        // The packet's length, command word included.
        size_t length = 0;
    };

    OPToolPeer() = default;
    // Over a connected socket (a test that binds its own source address).
    explicit OPToolPeer(int socket) : peer_(socket) {}

    bool Connect(const std::string& host, uint16_t port, int timeoutMs = 5000) {
        return peer_.Connect(host, port, timeoutMs);
    }
    // True when the zone's first frame is the 3-byte connection request 2/1.
    bool ReceiveConnectionRequest(int timeoutMs = 5000);
    // 2/2 {identifier, the kind asked for, own kind}.
    bool SendHandshake(uint8_t identifier, uint8_t askedKind = kZoneKind, uint8_t ownKind = kToolKind);
    std::optional<HandshakeAnswer> ReceiveHandshakeAnswer(int timeoutMs = 5000);
    // 2/3, which the zone does not read.
    bool SendHandshakeAck() { return peer_.SendFrame(Command(2, 3), std::string(3, '\0')); }
    // The whole opening: 2/1 in, 2/2 out, 2/3 in (result 0), 2/3 out.
    bool Open(uint8_t identifier = 1, int timeoutMs = 5000);

    bool SendHeartbeat() { return peer_.SendFrame(Command(2, 4), {}); }
    // True when the next frame is the bare 2/5.
    bool ReceiveHeartbeatAnswer(int timeoutMs = 5000);

    bool SendStatusRequest(uint8_t identifier) { return peer_.SendFrame(Command(10, 7), std::string(1, char(identifier))); }
    std::optional<Status> ReceiveStatus(int timeoutMs = 5000);
    // Readings of single frames (for callers that receive frames themselves).
    static bool IsConnectionRequest(const Frame& frame);
    static bool IsHeartbeatAnswer(const Frame& frame);
    static std::optional<HandshakeAnswer> DecodeHandshakeAnswer(const Frame& frame);
    // A 10/8 frame; none when it is not one or has the wrong size.
    static std::optional<Status> DecodeStatus(const Frame& frame);

    TcpPeer& Peer() { return peer_; }

private:
    TcpPeer peer_;
};

} // namespace peers
