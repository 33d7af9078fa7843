#pragma once
// The client table's own handlers: the dummy every unregistered command
// reaches after the login gate, and the no-op of the heartbeat packets.
#include "server/DispatchTables.h"

struct ClientPackets {
    static constexpr int kInvalidProtocolCode = 1670;

    // Logs the command and disconnects the player with 1670.
    static void sp_DummyFunction(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NoOperation(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};
