/*
 * Turns a built packet into a length-prefixed frame in one shared static buffer and hands it to
 * the session. The command word and length have to be set before pp_SendPacket, which reads both
 * as they stand.
 */
#include "server/ProtocolPacket.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "server/PacketFrame.h"
#include "server/ZoneBaseSession.h"

namespace {
// The frame of the packet being sent (main thread only).
char g_frameBuffer[8192];
} // namespace

char* ProtocolPacket::pp_SetProtocol(uint32_t department, uint32_t command) {
    uint16_t word = MakeCommandWord(department, command);
    memcpy(data_, &word, 2);
    return data_;
}

bool ProtocolPacket::pp_SetPacketLen(int32_t n) {
    if (n >= int32_t(capacity_) || n < 2)
        return false;
    length_ = n;
    return true;
}

void ProtocolPacket::pp_SendPacket(ZoneBaseSession* session) {
    int32_t n = length_;
    if (n >= kMaxSendLength) {
        g_Assert.ac_AssertFail("ProtocolPacket::pp_SendPacket : Too long buffer", n);
        return;
    }
    // Without a command word the frame would read as a long-form header.
    if (n < 2 || n > int32_t(capacity_)) {
        g_Assert.ac_AssertFail("ProtocolPacket::pp_SendPacket : Invalid length", n);
        return;
    }
    if (session == nullptr)
        return;
    uint32_t header;
    // Up to 255 the length is a single byte; above that a 0 byte marks the long form and two bytes
    // follow, so 300 becomes 0, 44, 1 on a little-endian host. The largest length let through,
    // 8188, makes an 8191-byte frame.
    if (n < 256) {
        g_frameBuffer[0] = char(n);
        header = 1;
    } else {
        uint16_t n16 = uint16_t(n);
        g_frameBuffer[0] = 0;
        memcpy(g_frameBuffer + 1, &n16, 2);
        header = 3;
    }
    memcpy(g_frameBuffer + header, data_, size_t(n));
    session->zbs_Write(g_frameBuffer, header + uint32_t(n));
}
