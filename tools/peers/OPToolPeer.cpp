/*
 * Plays the tool's side of the connection over one TcpPeer: the static functions judge a single
 * frame, and the Receive functions read one frame and pass it to them. Open runs the whole
 * introduction and must come first on a fresh connection, because it expects the connection
 * request as the next frame. A frame of another kind is consumed and reported as a failure, not
 * kept for a later call.
 */
#include "tools/peers/OPToolPeer.h"

namespace peers {

namespace {
// Reads a little-endian word. The uint8_t casts keep bytes from 0x80 up from being sign-extended;
// the caller checks that at + 1 is inside the string.
uint16_t OPToolWord(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint16_t(uint8_t(s[at + 1])) << 8);
}
} // namespace

bool OPToolPeer::IsConnectionRequest(const Frame& frame) {
    return frame.command == Command(2, 1) && frame.body.empty();
}

bool OPToolPeer::IsHeartbeatAnswer(const Frame& frame) { return frame.command == Command(2, 5) && frame.body.empty(); }

std::optional<OPToolPeer::HandshakeAnswer> OPToolPeer::DecodeHandshakeAnswer(const Frame& frame) {
    if (frame.command != Command(2, 3) || frame.body.size() != 3) return std::nullopt;
    HandshakeAnswer a;
    a.identifier = uint8_t(frame.body[0]);
    a.result = OPToolWord(frame.body, 1);
    return a;
}

bool OPToolPeer::ReceiveConnectionRequest(int timeoutMs) {
    std::optional<Frame> f = peer_.ReceiveFrame(timeoutMs);
    return f && IsConnectionRequest(*f);
}

bool OPToolPeer::SendHandshake(uint8_t identifier, uint8_t askedKind, uint8_t ownKind) {
    std::string body = {char(identifier), char(askedKind), char(ownKind)};
    return peer_.SendFrame(Command(2, 2), body);
}

std::optional<OPToolPeer::HandshakeAnswer> OPToolPeer::ReceiveHandshakeAnswer(int timeoutMs) {
    std::optional<Frame> f = peer_.ReceiveFrame(timeoutMs);
    if (!f) return std::nullopt;
    return DecodeHandshakeAnswer(*f);
}

bool OPToolPeer::Open(uint8_t identifier, int timeoutMs) {
    if (!ReceiveConnectionRequest(timeoutMs) || !SendHandshake(identifier)) return false;
    std::optional<HandshakeAnswer> a = ReceiveHandshakeAnswer(timeoutMs);
    // The confirmation goes out only after the answer repeats our identifier with result 0; a
    // refusal ends the exchange without it.
    return a && a->identifier == identifier && a->result == 0 && SendHandshakeAck();
}

bool OPToolPeer::ReceiveHeartbeatAnswer(int timeoutMs) {
    std::optional<Frame> f = peer_.ReceiveFrame(timeoutMs);
    return f && IsHeartbeatAnswer(*f);
}

std::optional<OPToolPeer::Status> OPToolPeer::DecodeStatus(const Frame& frame) {
    // The body is 170 bytes: 2 of head and 21 entries of 8; the command word makes it 172.
    if (frame.command != Command(10, 8) || frame.body.size() + 2 != kStatusBytes) return std::nullopt;
    Status s;
    s.length = frame.body.size() + 2;
    s.identifier = uint8_t(frame.body[0]);
    s.serverKind = uint8_t(frame.body[1]);
    for (int i = 0; i < kStatusKinds; ++i) {
        // Kind 3 starts at 2 + 3 * 8 = 26: its count is bytes 26 and 27, its padding 28 to 33.
        size_t at = 2 + size_t(i) * 8;
        s.counts[size_t(i)] = OPToolWord(frame.body, at);
        for (size_t k = 2; k < 8; ++k)
            if (frame.body[at + k] != 0) s.paddingZero = false;
    }
    return s;
}

std::optional<OPToolPeer::Status> OPToolPeer::ReceiveStatus(int timeoutMs) {
    std::optional<Frame> f = peer_.ReceiveFrame(timeoutMs);
    if (!f) return std::nullopt;
    return DecodeStatus(*f);
}

} // namespace peers
