#pragma once
// Writes a packet body field by field into a builder's buffer after
// its command word. Little-endian, packed; the caller sets the length.
#include <cstdint>
#include <cstring>

#include "server/ProtocolPacket.h"

class PacketBuild {
public:
    PacketBuild(ProtocolPacket& packet, uint32_t department, uint32_t command)
        : packet_(packet), data_(packet.pp_SetProtocol(department, command)) {}

    PacketBuild& u8(uint8_t v) { return Put(&v, 1); }
    PacketBuild& u16(uint16_t v) { return Put(&v, 2); }
    PacketBuild& u32(uint32_t v) { return Put(&v, 4); }
    PacketBuild& i32(int32_t v) { return Put(&v, 4); }
    PacketBuild& bytes(const void* p, int32_t n) { return Put(p, n); }
    // A text of at most n bytes, zero-padded to n.
    PacketBuild& text(const char* s, int32_t n) {
        if (at_ + n > int32_t(packet_.pp_Capacity()))
            return *this;
        std::memset(data_ + at_, 0, size_t(n));
        if (s)
            std::memcpy(data_ + at_, s, strnlen(s, size_t(n)));
        at_ += n;
        return *this;
    }

    // Bytes written, command word included.
    int32_t pb_Length() const { return at_; }
    // Sets the packet's length to what was written; false when it does not fit.
    bool pb_Finish() { return packet_.pp_SetPacketLen(at_); }
    ProtocolPacket& pb_Packet() { return packet_; }

private:
    PacketBuild& Put(const void* p, int32_t n) {
        if (at_ + n <= int32_t(packet_.pp_Capacity()))
            std::memcpy(data_ + at_, p, size_t(n));
        at_ += n;
        return *this;
    }

    ProtocolPacket& packet_;
    char* data_;
    int32_t at_ = 2;
};
