#pragma once
// The outgoing link to the next zone of the ring. It has no table: every
// packet the next zone sends back is answered with a 2/5. It connects on
// demand without waiting: packets sent while the connect is under way wait
// in a small queue and go out once it is made (or are dropped if it fails).
#include <memory>
#include <string>

#include "server/ZoneBaseSession.h"

class ProtocolPacket;
namespace platform::net {
class PendingConnect;
}

class ZoneConnectSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 3;
    // Bytes of frames that may wait for a connect under way.
    static constexpr size_t kQueueLimit = 64 * 1024;
    // A connect still under way after this long is given up.
    static constexpr uint32_t kConnectLimitMs = 5000;

    enum SendResult {
        kSent,        // written, or waiting for the connect
        kDropped,     // the next zone cannot be reached (or too long)
        kNoNextZone,  // this zone is alone in its ring
    };

    ZoneConnectSession();
    ~ZoneConnectSession() override;

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;

    // Sends the packet (length n) on the ring link, connecting it first.
    SendResult zcs_Send(ProtocolPacket& packet, int32_t n);
    // Once per main-loop round: finishes a connect under way and sends what
    // waited for it.
    void zcs_Upkeep();
    bool zcs_Connecting() const;
    // Forgets a connect under way and what waited for it.
    void zcs_Reset();

private:
    bool zcs_StartConnect();

    std::unique_ptr<platform::net::PendingConnect> connect_;
    uint32_t connectStartMs_ = 0;
    std::string queue_;
};
