/*
 * Packs a player's outgoing packets into one buffer, each behind its length, and hands the buffer
 * to the session in one write. Appending flushes first when the batch would pass the threshold. An
 * attempted write empties the batch even when it fails, so nothing is sent twice. A damaged length
 * or a session other than the stored one discards the batch and disconnects the session passed in.
 */
#include "server/PacketContainer.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "server/ClientSession.h"
#include "server/ProtocolPacket.h"
#include "world/WorldService.h"

namespace {
// Exceptions caught inside flushes, process-wide (main thread only).
int g_flushExceptions = 0;
} // namespace

PacketContainerBase& PacketContainerBase::pcb_Null() {
    static PacketContainerBase sink;
    return sink;
}

void PacketContainer::Disconnect(ClientSession* session) {
    if (session == nullptr)
        return;
    WorldService& world = WorldService::Get();
    if (OrvelObjectClass::OrvelPlayer* player = world.som_GetPlayer(session->cs_GetPlayerHandle()))
        world.so_Disconnect(*player, kDisconnectCode);
    else
        session->zbs_SetState(ZoneBaseSession::kClosing);
}

void PacketContainer::pcb_Append(OrvelObjectClass::OrvelPlayer* player, const ProtocolPacket& packet) {
    if (player == nullptr)
        return;
    int32_t n = packet.pp_Length();
    if (length_ < 0 || length_ >= kCapacity)
        length_ = 0;
    if (n < 2 || n > int32_t(packet.pp_Capacity())) {
        Logs::TooLongPacket << "Invalid packet length " << n << TextLog::endl;
        return;
    }
    // The 3 allows for the longer length prefix, whatever the packet's size. With 5900 bytes held
    // and n = 300, 6203 passes 6143 and the held bytes go out first.
    if (length_ + n + 3 > kFlushAbove)
        pcb_Flush(session_);
    if (length_ + n + 3 > kCapacity) {
        Logs::TooLongPacket << "Too long packet" << length_ << " + " << n << TextLog::endl;
        return;
    }
    char* out = data_ + length_;
    // A zero byte announces a 16-bit length, so on a little-endian machine 300 becomes 00 2C 01.
    // It cannot be mistaken for a short length, since n is at least 2.
    if (n > 255) {
        uint16_t n16 = uint16_t(n);
        out[0] = 0;
        memcpy(out + 1, &n16, 2);
        out += 3;
        length_ += 3;
    } else {
        out[0] = char(n);
        out += 1;
        length_ += 1;
    }
    memcpy(out, packet.pp_Data(), size_t(n));
    length_ += n;
}

bool PacketContainer::FlushBody(ClientSession* session, bool& result) {
    if (length_ == 0)
        return true;
    if (length_ >= kCapacity || length_ < 0) {
        g_Assert.ac_AssertFail("Too long packet", length_);
        length_ = 0;
        Disconnect(session);
        return false;
    }
    if (session != session_) {
        g_Assert.ac_AssertFail("Session wrong", length_);
        length_ = 0;
        Disconnect(session);
        return false;
    }
    // Without a session the bytes stay in the batch.
    if (session_ == nullptr)
        return true;
    result = session_->zbs_Write(data_, uint32_t(length_)) != 0;
    length_ = 0;
    return result;
}

bool PacketContainer::pcb_Flush(ClientSession* session) {
    bool result = true;
    try {
        return FlushBody(session, result);
    } catch (...) {
        ++g_flushExceptions;
        Logs::ExceptionLog << "Exception - PacketContainer::pcb_Flush_Try_Catch Count :" << g_flushExceptions
                           << TextLog::endl;
        // Keeps the next flush from meeting the same bytes again.
        length_ = 0;
        return result;
    }
}
