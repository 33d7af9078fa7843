/*
 * Keeps server time as an offset from the machine's clock. A time message is converted once, and
 * later reads add the stored difference: with the clock at 1000 and a message worth 1600 the
 * offset is 600, so a read at 1010 gives 1610. A refused message leaves the old offset in force.
 */
#include "server/CurrentServerTime.h"

#include <cstring>
#include <ctime>

#include "mob/MobService.h"
#include "platform/Clock.h"
#include "platform/LocalClock.h"
#include "server/ServerClock.h"
#include "server/WorldTime.h"

WorldTimeRecord g_WorldTimeRecord;

int32_t CurrentServerTime(int32_t* out) {
    int32_t t = int32_t(int64_t(platform::NowSeconds()) + g_WorldTimeRecord.offset);
    if (out != nullptr) *out = t;
    return t;
}

bool WorldTime_TakeMessage(const char* structure36) {
    int32_t f[9];
    memcpy(f, structure36, sizeof f);
    struct tm t {};
    t.tm_sec = f[0];
    t.tm_min = f[1];
    t.tm_hour = f[2];
    t.tm_mday = f[3];
    t.tm_mon = f[4];
    t.tm_year = f[5];
    t.tm_wday = f[6];
    t.tm_yday = f[7];
    t.tm_isdst = f[8];
    // mktime normalizes its argument in place, so it gets a copy and t keeps the fields as
    // received for SetLocalClock.
    struct tm converted = t;
    time_t world = mktime(&converted);
    time_t now = platform::NowSeconds();
    int64_t offset = int64_t(world) - int64_t(now);
    if (world == time_t(-1) || offset < INT32_MIN || offset > INT32_MAX) return false;
    memcpy(g_WorldTimeRecord.fields, f, sizeof f);
    // The host clock is not ours: the setter refuses, the offset carries it.
    (void)platform::SetLocalClock(t);
    g_WorldTimeRecord.offset = int32_t(offset);
    g_WorldTimeRecord.received = 1;
    g_WorldTime.wt_SetLatest(converted);
    g_ServerClock.sc_RestartOnce();
    // BossFieldContent::ServentBuffBossTable::sbbt_TimerReset: the next check fires.
    MobService::Get().sbbt_BuffTimer() = 0;
    return true;
}
