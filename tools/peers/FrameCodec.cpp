/*
 * Writes length-prefixed frames and cuts them out of a byte stream. A first byte of 0 can only
 * mean the three-byte header, because n includes the command word and is at least 2.
 */
#include "tools/peers/FrameCodec.h"

#include <cstring>

namespace peers {

std::string EncodeFrame(uint16_t command, const std::string& body) {
    size_t n = body.size() + 2;
    if (n > 0xFFFF)
        return {};
    std::string out;
    if (n < 256) {
        out.push_back(char(n));
    } else {
        out.push_back('\0');
        out.push_back(char(n & 0xff));
        out.push_back(char(n >> 8));
    }
    out.push_back(char(command & 0xff));
    out.push_back(char(command >> 8));
    return out + body;
}

FrameReader::Result FrameReader::Next(Frame& out) {
    if (buffer_.empty())
        return kNeedMore;
    size_t header = buffer_[0] != 0 ? 1 : 3;
    if (buffer_.size() < header)
        return kNeedMore;
    size_t n = header == 1 ? uint8_t(buffer_[0]) : size_t(uint8_t(buffer_[1])) | size_t(uint8_t(buffer_[2])) << 8;
    // The limit includes the header, so the longest body accepted is 8192 - 3 - 2 = 8187 bytes,
    // although EncodeFrame can write longer ones.
    if (n < 2 || header + n > kMaxFrame)
        return kBad;
    if (buffer_.size() < header + n)
        return kNeedMore;
    out.command = uint16_t(uint8_t(buffer_[header]) | uint8_t(buffer_[header + 1]) << 8);
    out.body.assign(buffer_, header + 2, n - 2);
    buffer_.erase(0, header + n);
    return kFrame;
}

} // namespace peers
