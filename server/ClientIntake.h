#pragma once
// The main loop's intake of one accepted game-client connection: a free
// client session, a new player object bound to it, and the scramble seed
// sent to the client (5 bytes: [04][2/7][seed]) before anything else.
#include <cstdint>

#include "server/SocketAcceptor.h"

class ClientSession;
class ClientSessionManager;
class IOCPWorkerPool;

// Answers the session (state 1, or 3 when no player was free or the
// registration or the seed failed: the next disconnect step releases it),
// or null when every client session was in use (the socket is then shut
// down and closed).
ClientSession* ClientIntake_Bind(ClientSessionManager& sessions, IOCPWorkerPool& pool, const AcceptedSocket& entry,
                                 uint32_t tick);
