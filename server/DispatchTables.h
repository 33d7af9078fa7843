#pragma once
// The six dispatch tables, one per kind of peer, and the handler types they
// hold. A handler is a plain function with its receiver first, so that each
// subsystem can define the handlers of its own packets in its own folder and
// store them here (docs/dispatch.md). Every handler gets n, the packet
// length counting the command word, and checks it against its layout before
// it reads (PacketReader.h).
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/ProtocolFunctionTemplete.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class GameDBSession;
class GameLogSession;
class OPToolSession;
class WorldManagerSession;
class ZoneListenSession;

using GameDBHandler = void (*)(GameDBSession& session, NETCOMMAND* packet, int n);
// extra: the value the client parser's caller passes through.
using ClientHandler = void (*)(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
using GameLogHandler = void (*)(GameLogSession& session, NETCOMMAND* packet, int n);
using OPToolHandler = void (*)(OPToolSession& session, NETCOMMAND* packet, int n);
using WorldManagerHandler = void (*)(WorldManagerSession& session, NETCOMMAND* packet, int n);
using ZoneListenHandler = void (*)(ZoneListenSession& session, NETCOMMAND* packet, int n);

extern PROTOCOLFUNCTIONTEMPLETE<GameDBHandler> g_GameDBProtocol;
extern PROTOCOLFUNCTIONTEMPLETE<ClientHandler> g_ClientProtocol;
extern PROTOCOLFUNCTIONTEMPLETE<GameLogHandler> g_GameLogProtocol;
extern PROTOCOLFUNCTIONTEMPLETE<OPToolHandler> g_OPToolProtocol;
extern PROTOCOLFUNCTIONTEMPLETE<WorldManagerHandler> g_WorldManagerProtocol;
extern PROTOCOLFUNCTIONTEMPLETE<ZoneListenHandler> g_ZoneListenProtocol;

// The command word at the start of a packet (packets sit unaligned in the
// receive buffer).
inline uint16_t PacketCommandWord(const NETCOMMAND* packet) {
    return uint16_t(uint8_t(packet[0]) | uint16_t(uint8_t(packet[1])) << 8);
}
