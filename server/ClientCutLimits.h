#pragma once
// The bounds on a game client that has not logged in yet, so slow or idle
// connections cannot hold the client pool: a frame must complete within
// ZONE_CLIENT_FRAME_CUT_SEC seconds (default 30) and the login within
// ZONE_CLIENT_LOGIN_CUT_SEC seconds (default 300, at most the 7200 of the
// two-hour cut). Read from the environment on first use.
#include <cstdint>

struct ClientCutLimits {
    static constexpr uint32_t kLoginCutMaxSeconds = 7200;
    uint32_t frameCutSeconds = 30;
    uint32_t loginCutSeconds = 300;
};

const ClientCutLimits& TheClientCutLimits();
// Reads the settings again (start of the server, tests).
void ClientCutLimits_Reload();
