#pragma once
// The outgoing link to the next zone of the ring. It has no table: every
// packet the next zone sends back is answered with a 2/5.
#include "server/ZoneBaseSession.h"

class ZoneConnectSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kKind = 3;

    ZoneConnectSession() { zbs_SetKind(kKind); }

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;
};
