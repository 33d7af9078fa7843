/*
 * Caches the two time limits in one process-wide object, filled on first use and replaced whole by
 * a reload.
 */
#include "server/ClientCutLimits.h"

#include "platform/Process.h"

namespace {
ClientCutLimits g_limits;
bool g_read = false;

uint32_t SecondsSetting(const char* name, uint32_t fallback, uint32_t most) {
    // A value below 1 gives the default, while one too large is capped: a login limit of 9000
    // becomes 7200.
    long value = platform::SettingNumber(name, long(fallback));
    if (value < 1) return fallback;
    return value > long(most) ? most : uint32_t(value);
}
} // namespace

void ClientCutLimits_Reload() {
    // Starts from the built-in defaults, not from the limits now in force.
    ClientCutLimits fresh;
    fresh.frameCutSeconds = SecondsSetting("ZONE_CLIENT_FRAME_CUT_SEC", fresh.frameCutSeconds, 86400);
    fresh.loginCutSeconds =
        SecondsSetting("ZONE_CLIENT_LOGIN_CUT_SEC", fresh.loginCutSeconds, ClientCutLimits::kLoginCutMaxSeconds);
    g_limits = fresh;
    g_read = true;
}

const ClientCutLimits& TheClientCutLimits() {
    if (!g_read) ClientCutLimits_Reload();
    return g_limits;
}
