#pragma once
// A player's output batch: the frames of one main-loop pass, written on the
// client's socket in one write at the end of the player's routine (earlier
// when appending would pass 6143 bytes). PacketContainerBase is the shared
// sink that drops everything (non-players, players between maps).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ClientSession;
class ProtocolPacket;

class PacketContainerBase {
public:
    virtual ~PacketContainerBase() = default;
    virtual void pcb_SetSession(ClientSession*) {}
    virtual void pcb_Clear() {}
    virtual bool pcb_Flush(ClientSession*) { return true; }
    virtual void pcb_Append(OrvelObjectClass::OrvelPlayer*, const ProtocolPacket&) {}

    // The one shared dropping sink.
    static PacketContainerBase& pcb_Null();
};

class PacketContainer : public PacketContainerBase {
public:
    static constexpr int32_t kCapacity = 8192;
    static constexpr int32_t kFlushAbove = 6143;
    static constexpr int kDisconnectCode = 1670;

    void pcb_SetSession(ClientSession* session) override { session_ = session; }
    void pcb_Clear() override { length_ = 0; }
    // Never throws: a failure inside is logged and the batch cleared.
    bool pcb_Flush(ClientSession* session) override;
    void pcb_Append(OrvelObjectClass::OrvelPlayer* player, const ProtocolPacket& packet) override;

    ClientSession* pcb_GetSession() const { return session_; }
    int32_t pcb_Length() const { return length_; }
    const char* pcb_Data() const { return data_; }

private:
    bool FlushBody(ClientSession* session, bool& result);
    // A broken batch disconnects the session's player (code 1670); a
    // session without one is cut.
    void Disconnect(ClientSession* session);

    ClientSession* session_ = nullptr;
    char data_[kCapacity];
    int32_t length_ = 0;
};
