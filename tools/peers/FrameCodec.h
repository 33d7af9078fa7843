#pragma once
// The frame protocol as a peer speaks it, written apart from the server's
// own code so that tests compare two readings of it: [n] then n bytes for n
// below 256, else [0][n as 16 bits] then n bytes; n counts the 16-bit
// command word and the body.
#include <cstddef>
#include <cstdint>
#include <string>

namespace peers {

constexpr uint16_t Command(uint32_t department, uint32_t command) {
    return uint16_t(((department & 0x3f) << 10) | (command & 0x3ff));
}

struct Frame {
    uint16_t command = 0;
    std::string body;
    uint32_t Department() const { return command >> 10; }
    uint32_t Number() const { return command & 0x3ff; }
};

// The frame's bytes; empty when the packet is too long for a frame.
std::string EncodeFrame(uint16_t command, const std::string& body);

// Cuts a received byte stream into frames.
class FrameReader {
public:
    enum Result { kFrame, kNeedMore, kBad };
    // Largest frame a zone server accepts.
    static constexpr size_t kMaxFrame = 8192;

    void Feed(const char* data, size_t size) { buffer_.append(data, size); }
    // kFrame fills out and removes the frame; kBad leaves the stream as it is.
    Result Next(Frame& out);
    size_t Buffered() const { return buffer_.size(); }

private:
    std::string buffer_;
};

} // namespace peers
