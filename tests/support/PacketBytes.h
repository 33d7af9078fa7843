#pragma once
// Packets as the tests handle them: a received packet of exactly its
// length, and the frames a player's output batch holds.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/PacketContainer.h"

namespace zone_test {

// Little-endian fields of a frame kept as a string.
inline uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
inline uint32_t U32(const std::string& s, size_t at) { return uint32_t(U16(s, at)) | uint32_t(U16(s, at + 2)) << 16; }
inline uint64_t U64(const std::string& s, size_t at) { return uint64_t(U32(s, at)) | uint64_t(U32(s, at + 4)) << 32; }
inline uint16_t Command(const std::string& frame) { return U16(frame, 0); }

// A packet of exactly n bytes (command word first), so that a read past it
// is caught by the address sanitizer.
struct ExactPacket {
    std::unique_ptr<char[]> bytes;
    int n;
    explicit ExactPacket(int length) : bytes(new char[size_t(length)]()), n(length) {}
    template <class T>
    void Put(int at, T v) {
        memcpy(bytes.get() + at, &v, sizeof v);
    }
    char* data() { return bytes.get(); }
};

// The frames of a batch in order, each from its command word.
inline std::vector<std::string> BatchFrames(const PacketContainer& batch) {
    std::vector<std::string> out;
    const char* d = batch.pcb_Data();
    int32_t at = 0, end = batch.pcb_Length();
    while (at < end) {
        int32_t n = uint8_t(d[at]), head = 1;
        if (n == 0) {
            n = uint8_t(d[at + 1]) | uint8_t(d[at + 2]) << 8;
            head = 3;
        }
        out.emplace_back(d + at + head, size_t(n));
        at += head + n;
    }
    return out;
}

// The command word of a frame.
inline uint16_t FrameCommand(const std::string& frame) {
    return uint16_t(uint8_t(frame[0]) | uint8_t(frame[1]) << 8);
}

} // namespace zone_test
