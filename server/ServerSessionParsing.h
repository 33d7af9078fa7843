#pragma once
// The parser shared by the sessions of the server links: one complete
// frame of the receive buffer is looked up in the class's table and handed
// to its handler with n. Server sessions are parsed without a player.
#include <cstdio>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/DispatchTables.h"
#include "server/LineBudget.h"
#include "server/ZoneBaseSession.h"

template <class Session, class Handler>
void ParseServerSessionPacket(Session& session, const char* parserName, OrvelObjectClass::OrvelPlayer* player,
                              const PROTOCOLFUNCTIONTEMPLETE<Handler>& table) {
    FunctionTraceGuard trace(parserName);
    if (player != nullptr) {
        char text[128];
        snprintf(text, sizeof text, "%s : sp entry!!!", parserName);
        g_Assert.ac_AssertFail(text, 0);
    }
    CPacket& frame = session.Packet();
    NETCOMMAND* packet = frame.cp_Command();
    int n = frame.cp_DataLength();
    // The frame check refuses packets shorter than a command word; this
    // keeps a parser safe on its own.
    if (n < 2) return;
    uint16_t word = PacketCommandWord(packet);
    g_StackStruct.sss_PushProtocol(word);
    // The lines a peer's packets cause draw on that session's budget.
    PacketLineScope lines(session.zbs_Lines());
    table.pft_Lookup(word)(session, packet, n);
}

// The detail of a dummy handler's failure line: "%d/%d:%d".
inline void FormatDummyDetail(char* out, size_t size, const NETCOMMAND* packet, int n) {
    uint16_t word = n >= 2 ? PacketCommandWord(packet) : 0;
    snprintf(out, size, "%d/%d:%d", word >> 10, word & 0x3ff, n);
}

// Answers a link's heartbeat request with the 2-byte 2/5.
void SendHeartbeatAnswer(ZoneBaseSession& session, const char* handlerName);
