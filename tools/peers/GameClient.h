#pragma once
// A game client for tests and benchmarks: it reads the world's 499-byte
// scramble key file, takes the seed the zone sends first (2/7), and
// scrambles every packet it sends with the running index, as the game
// client does. Written apart from the server's descrambler on purpose.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/peers/TcpPeer.h"

namespace peers {

class ScrambleKey {
public:
    static constexpr int kSize = 499;

    // False when the file is missing or not exactly 499 bytes.
    bool Load(const std::string& path);
    void Set(const std::string& bytes) { key_ = bytes; }
    bool Loaded() const { return key_.size() == size_t(kSize); }
    // XORs the bytes from index on; answers the index after them.
    uint16_t Apply(std::string& bytes, uint16_t index) const;

private:
    std::string key_;
};

class GameClient {
public:
    explicit GameClient(const ScrambleKey& key) : key_(key) {}

    bool Connect(const std::string& host, uint16_t port, int timeoutMs = 5000);
    // Waits for the zone's 2/7 and takes its seed as the running index.
    std::optional<uint16_t> ReceiveSeed(int timeoutMs = 5000);

    // The packet (command word and body) scrambled from the running index,
    // which advances by its length.
    bool SendScrambled(uint16_t command, const std::string& body = {});
    // A packet scrambled from a given index, the running index left as is
    // (a client that lost step).
    bool SendScrambledAt(uint16_t index, uint16_t command, const std::string& body = {});
    // Bytes exactly as given, not scrambled and not framed.
    bool SendRaw(const std::string& bytes) { return peer_.SendRaw(bytes); }
    // The packet as it would go on the wire: framed, scrambled from index.
    std::string Encode(uint16_t index, uint16_t command, const std::string& body) const;

    uint16_t Index() const { return index_; }
    void SetIndex(uint16_t index) { index_ = index; }
    TcpPeer& Peer() { return peer_; }

private:
    const ScrambleKey& key_;
    TcpPeer peer_;
    uint16_t index_ = 0;
};

} // namespace peers
