#include "server/ClientSession.h"

ClientSession::ClientSession() = default;

void ClientSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer*, uint16_t) {}
