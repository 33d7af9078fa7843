/*
 * Builds game-log records and hands them to the game log links. The four public senders differ
 * only in buffer, command number and value count, and SendRecord does the work. It answers 1 on
 * both of its paths, so the result does not tell a caller whether the record went out.
 */
#include "server/GameLogRecords.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "server/GameLogSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"

namespace {

constexpr uint32_t kBufferBytes = 1024;

template <size_t N>
int SendRecord(char* buffer, uint32_t command, const std::array<uint32_t, N>& values, const char* tooLong) {
    ProtocolPacket out(buffer, kBufferBytes);
    char* data = out.pp_SetProtocol(1, command);
    memcpy(data + 2, values.data(), N * 4);
    // 2 bytes of command word plus 4 per value: 11 values give 46, and 16, the most used here,
    // give 66.
    constexpr int32_t n = int32_t(2 + N * 4);
    if (!out.pp_SetPacketLen(n)) {
        g_Assert.ac_AssertFail(tooLong, n);
        return 1;
    }
    GameLogLinks().sls_SendPacket(out);
    return 1;
}

// A call rewrites its type's buffer from the start, so two calls for the same type must not
// overlap.
char g_buffer4[kBufferBytes];
char g_buffer5[kBufferBytes];
char g_bufferF[kBufferBytes];
char g_bufferG[kBufferBytes];

} // namespace

int Send_NC_LOG_GAME_DATA_TYPE_4(const std::array<uint32_t, 11>& values) {
    return SendRecord(g_buffer4, 1004, values, "Send_NC_LOG_GAME_DATA_TYPE_4 : Packet Too Long");
}

int Send_NC_LOG_GAME_DATA_TYPE_5(const std::array<uint32_t, 4>& values) {
    return SendRecord(g_buffer5, 1005, values, "Send_NC_LOG_GAME_DATA_TYPE_5 : Packet Too Long");
}

int Send_NC_LOG_GAME_DATA_TYPE_F(const std::array<uint32_t, 16>& values) {
    return SendRecord(g_bufferF, 1015, values, "Send_NC_LOG_GAME_DATA_TYPE_F : Packet Too Long");
}

int Send_NC_LOG_GAME_DATA_TYPE_G(const std::array<uint32_t, 15>& values) {
    return SendRecord(g_bufferG, 1016, values, "Send_NC_LOG_GAME_DATA_TYPE_G : Packet Too Long");
}
