#pragma once
// An outgoing packet under construction: the command word and the body in
// a buffer, and n, their length. Nearly every builder uses the one shared
// 8192-byte instance (main thread only, one packet at a time).
#include <cstdint>

class ZoneBaseSession;

class ProtocolPacket {
public:
    static constexpr int32_t kSharedCapacity = 8192;
    // Longest packet pp_SendPacket frames (the frame stays within 8192 bytes).
    static constexpr int32_t kMaxSendLength = 8189;

    ProtocolPacket(char* data, uint32_t capacity) : data_(data), capacity_(capacity) {}

    // The shared instance over its own static 8192-byte buffer.
    static ProtocolPacket& pp_Shared();

    // Writes department << 10 | command at the start of the data.
    char* pp_SetProtocol(uint32_t department, uint32_t command);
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
