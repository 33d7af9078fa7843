/*
 * Defines one global dispatch table per kind of peer, each constructed with a dummy handler whose
 * signature is part of the table's type, so a handler written for one peer does not fit another's
 * table.
 */
#include "server/DispatchTables.h"

#include "server/ClientPackets.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"

PROTOCOLFUNCTIONTEMPLETE<GameDBHandler> g_GameDBProtocol(&GameDBSession::gds_DummyFunction);
// Client handlers take the player and an extra value in place of a session.
PROTOCOLFUNCTIONTEMPLETE<ClientHandler> g_ClientProtocol(&ClientPackets::sp_DummyFunction);
PROTOCOLFUNCTIONTEMPLETE<GameLogHandler> g_GameLogProtocol(&GameLogSession::gls_DummyFunction);
PROTOCOLFUNCTIONTEMPLETE<OPToolHandler> g_OPToolProtocol(&OPToolSession::opts_DummyFunction);
PROTOCOLFUNCTIONTEMPLETE<WorldManagerHandler> g_WorldManagerProtocol(&WorldManagerSession::wms_DummyFunction);
PROTOCOLFUNCTIONTEMPLETE<ZoneListenHandler> g_ZoneListenProtocol(&ZoneListenSession::zls_DummyFunction);
