#pragma once
// An outgoing packet under construction: the command word and the body in
// a buffer, and n, their length. A builder owns its packet: PacketBuilder
// keeps the buffer on the builder's stack, so a nested builder never writes
// over a packet its caller is still building, and building allocates nothing.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "server/ProtocolCommand.h"

class ZoneBaseSession;

class ProtocolPacket {
public:
    // A builder's buffer unless it asks for less.
    static constexpr int32_t kDefaultCapacity = 8192;
    // Longest packet pp_SendPacket frames (the frame stays within 8192 bytes).
    static constexpr int32_t kMaxSendLength = 8189;

    ProtocolPacket(char* data, uint32_t capacity) : data_(data), capacity_(capacity) {}

    // Writes department << 10 | command at the start of the data.
    char* pp_SetProtocol(uint32_t department, uint32_t command);
    char* pp_SetProtocol(ProtocolCommand word) { return pp_SetProtocol(word.department, word.command); }
    // A fixed layout (a packed struct starting with the command word, see
    // ZONE_PACKET_LAYOUT): zeroed, the command word written, the length set
    // to its size. Null when it does not fit the buffer.
    template <class T>
    T* pp_Layout(ProtocolCommand word) {
        static_assert(alignof(T) == 1 && std::is_trivially_copyable_v<T>, "packet layouts are packed");
        if (sizeof(T) > capacity_) return nullptr;
        std::memset(data_, 0, sizeof(T));
        pp_SetProtocol(word);
        length_ = int32_t(sizeof(T));
        return reinterpret_cast<T*>(data_);
    }
    // false (length unchanged) when n does not fit the buffer or cannot hold
    // a command word.
    bool pp_SetPacketLen(int32_t n);
    // Frames the packet and writes it on the session's socket.
    void pp_SendPacket(ZoneBaseSession* session);

    char* pp_Data() const { return data_; }
    uint32_t pp_Capacity() const { return capacity_; }
    int32_t pp_Length() const { return length_; }
    // For packets whose length is fixed when they are made.
    void pp_SetLengthDirect(int32_t n) { length_ = n; }

private:
    char* data_;
    uint32_t capacity_;
    int32_t length_ = 0;
};

// A packet with its buffer inside the builder (on the stack for a local).
template <uint32_t Capacity = ProtocolPacket::kDefaultCapacity>
class PacketBuilder : public ProtocolPacket {
public:
    PacketBuilder() : ProtocolPacket(buffer_, Capacity) {}
    PacketBuilder(const PacketBuilder&) = delete;
    PacketBuilder& operator=(const PacketBuilder&) = delete;

private:
    alignas(8) char buffer_[Capacity];
};
