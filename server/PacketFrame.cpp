/*
 * Parses length-prefixed frames where they lie in a session's receive buffer. cp_Get checks the
 * frame at the read position and hands out pointers into the buffer, cp_Consume steps past that
 * frame, and cp_Compact moves the unparsed tail to the front once the buffer is full. A body
 * pointer therefore holds only until the next compaction or reset. cp_DataLength, cp_Command and
 * cp_Body read the header unchecked, so cp_Check must have answered kComplete first.
 */
#include "server/PacketFrame.h"

#include <cstring>

CPacket::CPacket() { cp_Reset(); }

CPacket::~CPacket() { delete[] start_; }

int32_t CPacket::Available() const {
    if (read_ == nullptr)
        return 0;
    return int32_t((start_ + Fill()) - read_);
}

int CPacket::cp_HasHeader() const {
    int32_t available = Available();
    if (available <= 0)
        return 0;
    // Both minimums include the 2-byte command word: 1 length byte plus 2 makes 3, and a 3-byte
    // header plus 2 makes 5.
    if (read_[0] != 0)
        return available >= 3 ? 1 : 0;
    return available >= 5 ? 2 : 0;
}

int32_t CPacket::cp_FrameLength(int* status) const {
    int32_t available = Available();
    if (read_ == nullptr || available < 1 || (read_[0] == 0 && available < 3)) {
        if (status != nullptr)
            *status = -1;
        return 0;
    }
    if (status != nullptr)
        *status = 0;
    if (read_[0] != 0)
        return int32_t(uint8_t(read_[0])) + 1;
    // read_ + 1 need not be aligned for a 16-bit load, hence the copy. On a little-endian machine
    // the header bytes 0, 44, 1 give n = 300 and a frame of 303 bytes.
    uint16_t n;
    memcpy(&n, read_ + 1, 2);
    return int32_t(n) + 3;
}

int CPacket::cp_Check() const {
    int form = cp_HasHeader();
    if (form == 0)
        return kMore;
    int status = 0;
    int32_t total = cp_FrameLength(&status);
    int32_t n = total - (form == 1 ? 1 : 3);
    // A packet shorter than its command word is as bad as one longer than
    // the buffer; either way the stream cannot be followed any further.
    if (n < 2 || total < 3 || total > capacity_)
        return kBad;
    return Available() >= total ? kComplete : kMore;
}

int32_t CPacket::cp_DataLength() const {
    if (read_[0] != 0)
        return uint8_t(read_[0]);
    uint16_t n;
    memcpy(&n, read_ + 1, 2);
    return n;
}

char* CPacket::cp_Command() const { return read_ + (read_[0] != 0 ? 1 : 3); }

char* CPacket::cp_Body() const { return read_ + (read_[0] != 0 ? 3 : 5); }

uint16_t CPacket::cp_CommandWord() const {
    uint16_t word;
    memcpy(&word, cp_Command(), 2);
    return word;
}

int CPacket::cp_Get(uint16_t* command, char** body, int32_t* n) const {
    int result = cp_Check();
    if (result == kComplete) {
        if (command != nullptr)
            *command = cp_CommandWord();
        if (body != nullptr)
            *body = cp_Body();
        if (n != nullptr)
            *n = cp_DataLength();
    }
    return result;
}

void CPacket::cp_Consume() {
    int status = 0;
    int32_t total = cp_FrameLength(&status);
    if (status < 0 || total > Available())
        return;
    read_ += total;
}

int CPacket::cp_Compact() {
    int32_t fill = Fill();
    if (fill < capacity_ || read_ == start_)
        return 0;
    // With 8192 bytes filled and the read position at 8000, the last 192 bytes move to the start
    // and the fill becomes 192. Source and target may overlap, which memmove allows.
    int32_t consumed = int32_t(read_ - start_);
    memmove(start_, read_, size_t(fill - consumed));
    read_ = start_;
    fill_.store(fill - consumed, std::memory_order_release);
    return 1;
}

void CPacket::cp_Reset() {
    // A deferred packet gets its buffer and its real capacity here; later resets keep the same
    // buffer.
    if (start_ == nullptr) {
        start_ = new char[kCapacity];
        capacity_ = kCapacity;
    }
    read_ = start_;
    fill_.store(0, std::memory_order_release);
    if (arrival_ != nullptr) arrival_->store(true, std::memory_order_release);
}
