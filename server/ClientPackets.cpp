/*
 * Splits an unexpected command word into department and command (0x1805 gives 6/5), asserts and
 * logs the pair, then disconnects the player; the no-op handler leaves player and packet
 * untouched.
 */
#include "server/ClientPackets.h"

#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "world/WorldService.h"

void ClientPackets::sp_DummyFunction(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int, uint16_t) {
    uint16_t word = PacketCommandWord(packet);
    int department = word >> 10, command = word & 0x3ff;
    g_Assert.ac_AssertFail("Invalid protocol", department, command);
    Logs::InvalidProtocolLog << department << "/" << command << TextLog::endl;
    WorldService::Get().so_Disconnect(player, kInvalidProtocolCode);
}

void ClientPackets::sp_NoOperation(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
