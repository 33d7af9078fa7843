/*
 * Plays the client's side of the scrambled link: ScrambleKey holds the XOR key, and GameClient
 * frames, scrambles and sends packets over a TcpPeer. Load the key, connect and take the seed
 * before sending, since the running index starts from it.
 */
#include "tools/peers/GameClient.h"

#include <fstream>
#include <iterator>

namespace peers {

bool ScrambleKey::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked before key_ is assigned, so a failed load keeps the earlier key.
    if (bytes.size() != size_t(kSize)) return false;
    key_ = std::move(bytes);
    return true;
}

// Needs a loaded key, as key_[i] is not range-checked. Two bytes from index 498 use key bytes 498
// and 0 and answer 1.
uint16_t ScrambleKey::Apply(std::string& bytes, uint16_t index) const {
    size_t i = index % kSize;
    for (char& c : bytes) {
        c = char(uint8_t(c) ^ uint8_t(key_[i]));
        i = (i + 1) % kSize;
    }
    return uint16_t(i);
}

bool GameClient::Connect(const std::string& host, uint16_t port, int timeoutMs) {
    return peer_.Connect(host, port, timeoutMs);
}

std::optional<uint16_t> GameClient::ReceiveSeed(int timeoutMs) {
    std::optional<Frame> f = peer_.ReceiveFrame(timeoutMs);
    if (!f || f->command != Command(2, 7) || f->body.size() != 2) return std::nullopt;
    index_ = uint16_t(uint8_t(f->body[0]) | uint8_t(f->body[1]) << 8);
    return index_;
}

std::string GameClient::Encode(uint16_t index, uint16_t command, const std::string& body) const {
    std::string frame = EncodeFrame(command, body);
    if (frame.empty() || !key_.Loaded()) return {};
    // The frame header stays clear; the packet after it is scrambled.
    size_t header = uint8_t(frame[0]) != 0 ? 1 : 3;
    std::string packet = frame.substr(header);
    key_.Apply(packet, index);
    return frame.substr(0, header) + packet;
}

bool GameClient::SendScrambled(uint16_t command, const std::string& body) {
    std::string wire = Encode(index_, command, body);
    if (wire.empty()) return false;
    // The 2 is the command word: index 490 with a 10-byte body gives 502 % 499 = 3.
    index_ = uint16_t((index_ + body.size() + 2) % ScrambleKey::kSize);
    return peer_.SendRaw(wire);
}

bool GameClient::SendScrambledAt(uint16_t index, uint16_t command, const std::string& body) {
    std::string wire = Encode(index, command, body);
    return !wire.empty() && peer_.SendRaw(wire);
}

} // namespace peers
