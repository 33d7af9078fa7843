/*
 * Holds one process-wide port pointer, never null; the installed object must outlive its use.
 */
#include "server/ClientPlayerPort.h"

namespace {
ClientPlayerPort g_neutralPort;
ClientPlayerPort* g_port = &g_neutralPort;
} // namespace

ClientPlayerPort& TheClientPlayerPort() { return *g_port; }

void ClientPlayerPort_Install(ClientPlayerPort* port) { g_port = port ? port : &g_neutralPort; }
