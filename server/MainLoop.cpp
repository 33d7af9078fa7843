// The start thread, the service stages, the main loop and the watchdog.
#include <cstdio>
#include <string>
#include <thread>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/FunctionProfiler.h"
#include "foundation/PerformanceChecker.h"
#include "foundation/RandomCrt.h"
#include "foundation/WellRandom.h"
#include "foundation/TextLog.h"
#include "house/HouseService.h"
#include "mob/MobService.h"
#include "platform/ResourceLimits.h"
#include "platform/Clock.h"
#include "platform/CrashSignals.h"
#include "platform/Process.h"
#include "player/PlayerService.h"
#include "server/EventReserve.h"
#include "server/ZoneNetwork.h"
#include "server/ServerClock.h"
#include "server/SleepManager.h"
#include "server/WorldTime.h"
#include "server/ZoneServer.h"
#include "social/SocialService.h"
#include "world/WorldService.h"

namespace {

// Ticks the main loop keeps for the mob and world subsystems move with the
// server clock's restart, like every other stored tick.
void ShiftLoopTicks(uint32_t shift) {
    MobService::Get().sbbt_BuffTimer() -= shift;
    WorldService::Get().mcm_Schedule().nextRun -= shift;
}
const bool g_loopHooked = ServerClock::sc_AddRestartHook(&ShiftLoopTicks);

template <class Fn>
bool StartThread(Fn fn) {
    try {
        std::thread([fn] {
            platform::EnsureThreadSignalStack();
            fn();
        }).detach();
    } catch (...) {
        return false;
    }
    return true;
}

void WaitFlag(const std::atomic<uint8_t>& flag, uint8_t value) {
    while (flag.load() != value) platform::SleepMs(1);
}

} // namespace

// ---- start thread ----

bool ZoneServer::zs_CreateStartThread() {
    startRunning = 0;
    startStop = 0;
    if (!StartThread([this] { zs_StartThread(*this); })) return false;
    WaitFlag(startRunning, 1);
    return true;
}

int ZoneServer::zs_StartThread(ZoneServer& zs) {
    zs.startRunning = 1;
    zs.zs_LoadStages();
    zs.ZoneServer_zs_service_iocp();
    zs.ZoneServer_zs_service_acceptor();
    zs.ZoneServer_zs_service_mainthread();
    zs.ZoneServer_zs_service_stackchecker();
    while (zs.mainRunning.load()) platform::SleepMs(1000);
    zs.mainStop = 1;
    WaitFlag(zs.mainRunning, 0);
    zs.startRunning = 0;
    return 0;
}

// ---- service stages ----

int ZoneServer::ZoneServer_zs_service_iocp() {
    IOCPWorkerPool& pool = TheZoneNetwork().pool;
    pool.SetReadiness(IOCPWorkerPool::ReadinessSetting());
    if (pool.Start(IOCPWorkerPool::DefaultWorkerCount(), true) <= 0) {
        g_Assert.ac_AssertFail("ZoneServer::zs_servicestart : IOCP fail", 0);
        g_Assert.ac_AssertExit("ZoneServer_zs_service_iocp");
    }
    return 0;
}

int ZoneServer::ZoneServer_zs_service_acceptor() {
    if (!zs_Start_Acceptor()) {
        g_Assert.ac_AssertFail("ZoneServer::zs_servicestart : Acceptor fail", 0);
        g_Assert.ac_AssertExit("ZoneServer_zs_service_acceptor");
    }
    return 0;
}

bool ZoneServer::zs_Start_Acceptor() {
    DefineFile::Entry clients;
    if (!ServerInfo::si_ClientListenEntry(zs_ServerInfoList(), zs_MyServerInfo(), &clients)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_Start_Acceptor : No data for client listen", 0);
        return false;
    }
    // Every session needs a descriptor: without them the pool is served only
    // up to the soft limit and the rest wait unseen in the backlog.
    std::string limitError;
    if (clients.count > 0 && !platform::RaiseDescriptorLimit(platform::DescriptorsFor(uint64_t(clients.count)), &limitError)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_Start_Acceptor : Descriptor limit too low", limitError.c_str());
        fprintf(stderr, "ZoneServer::zs_Start_Acceptor : Descriptor limit too low: %s\n", limitError.c_str());
        return false;
    }
    ZoneNetwork& net = TheZoneNetwork();
    if (clients.count <= 0 || !net.clients.csm_Init(uint32_t(clients.count))) {
        g_Assert.ac_AssertFail("ZoneServer::zs_Start_Acceptor : Init session fail", clients.count);
        return false;
    }
    if (net.acceptor.Start() != 1) {
        g_Assert.ac_AssertFail("ZoneServer::zs_Start_Acceptor : Listen Start fail", 0);
        return false;
    }
    for (const DefineFile::Entry& e : ServerInfo::si_ListenEntries(zs_ServerInfoList(), zs_MyServerInfo())) {
        if (net.acceptor.Listen_Add(e.address ? e.address : "", uint32_t(e.port), uint32_t(e.served),
                                    uint32_t(e.backlog)) != 1) {
            g_Assert.ac_AssertFail("ZoneServer::zs_Start_Acceptor : Listen fail", 0);
            return false;
        }
    }
    return true;
}

int ZoneServer::ZoneServer_zs_service_mainthread() {
    mainRunning = 0;
    mainStop = 0;
    if (!StartThread([this] { zs_mainthreadfunction(*this); })) {
        g_Assert.ac_AssertFail("ZoneServer::zs_servicestart : MainThread fail", 0);
        g_Assert.ac_AssertExit("ZoneServer_zs_service_mainthread");
    }
    WaitFlag(mainRunning, 1);
    return 0;
}

int ZoneServer::ZoneServer_zs_service_stackchecker() {
    watchdogRunning = 0;
    watchdogStop = 0;
    if (!StartThread([this] { zs_StackCheckThread(*this); })) {
        g_Assert.ac_AssertFail("ZoneServer::zs_servicestart : StackCheck fail", 0);
        g_Assert.ac_AssertExit("ZoneServer_zs_service_stackchecker");
    }
    WaitFlag(watchdogRunning, 1);
    return 0;
}

// ---- main thread ----

void ZoneServer::zs_StopMainThread() {
    // A stop during start waits until the start thread has started its last
    // thread, the watchdog (or ended), so that none starts after the stop.
    while (startRunning.load() && !watchdogRunning.load()) platform::SleepMs(5);
    if (mainRunning.load()) {
        mainStop = 1;
        WaitFlag(mainRunning, 0);
    }
    // No thread of ours may run on into the process's exit: the watchdog
    // would report the stopped loop as stalled, the network would read the
    // clock and logs after their end.
    if (watchdogRunning.load()) {
        watchdogStop = 1;
        WaitFlag(watchdogRunning, 0);
    }
    ZoneNetwork_Stop();
}

void ZoneServer::zs_MainLoopBegin() {
    mainStop = 0;
    heartbeat = 1;
    rounds = 0;
    crt::srand(uint32_t(platform::NowSeconds()));
    uint32_t words[16];
    for (uint32_t& w : words) w = uint32_t(crt::rand());
    WellRandomGlobalSeed(words);
    Logs::BalanceLog.SetEnabled(false);
}

int ZoneServer::zs_mainthreadfunction(ZoneServer& zs) {
    FUNCTION_TRACE("ZoneServer::zs_mainthreadfunction");
    (void)g_loopHooked;
    zs.zs_MainLoopBegin();
    // A crash signal sent from outside is reported with this loop's stack.
    platform::ReceiveSentFatalSignals(true);
    zs.mainRunning = 1;
    IOCPWorkerPool& pool = TheZoneNetwork().pool;
    while (!zs.mainStop.load()) {
        const SleepManager::Steady::time_point start = SleepManager::Steady::now();
        // The round's sends wake each network worker once, at its end.
        pool.HoldWakes();
        zs.zs_MainRound();
        pool.ReleaseWakes();
        g_SleepManager.sm_Pace(start);
    }
    platform::ReceiveSentFatalSignals(false);
    zs.mainRunning = 0;
    return 0;
}

void ZoneServer::zs_MainRound() {
    g_FunctionProfiler.fp_Arm();
    g_ServerClock.sc_Advance();
    // The round's received bytes, before the steps that parse them.
    TheZoneNetwork().pool.Gather();
    WorldService& world = WorldService::Get();
    world.ResetEmptyWeaponCharges();
    zs_disconnect();
    zs_connect();
    zs_LinkParse();
    zs_RingParse();
    if (g_WorldTime.wt_MinuteDiffers()) {
        world.som_ClearReleaseFailures();
        g_WorldTime.wt_TakeMinute();
        g_SleepManager.sm_LowerPeak();
        SocialService& social = SocialService::Get();
        social.wms_GuildTournamentCheck();
        social.wms_GuildWarStatusRequest();
        social.wh_Routine();
        world.som_CheckHandleTables();
    }
    PlayerService::Get().wel_Routine();
    zs_LinkReconnect();
    world.som_RoutineAll();
    CombatService::Get().sbec_Routine();
    g_EventReserveContainer.erc_Routine();
    zs_OPToolRoutine();
    SocialService::Get().gse_ReleaseUnusedStorages();
    g_WorldTime.wt_ClearFlags();
    uint32_t tick = g_ServerClock.tick;
    uint32_t& buffTimer = MobService::Get().sbbt_BuffTimer();
    if (!TickReached(buffTimer, tick)) buffTimer = tick + 50;
    g_SleepManager.sm_Routine();
    WorldService::ClusterSchedule& clusters = world.mcm_Schedule();
    if (int32_t(tick - clusters.nextRun) > 0) {
        clusters.nextRun += clusters.interval;
        world.mcm_RoutineAll();
    }
    g_PerformanceChecker.pc_Store(tick);
    HouseService::Get().ghm_Routine();
    heartbeat++;
    g_FunctionProfiler.fp_Tick();
    rounds++;
    if (testStallMs && rounds == 10) {
        FUNCTION_TRACE("ZoneServer::zs_TestStall");
        platform::SleepMs(testStallMs);
    }
}

// ---- watchdog ----

int ZoneServer::zs_StackCheckThread(ZoneServer& zs) {
    zs.watchdogRunning = 1;
    while (!zs.watchdogStop.load()) {
        uint32_t seen = zs.heartbeat.load();
        if (seen == zs.watchdogLastSeen.load()) g_StackStruct.sss_WriteFile("OrvelStackStruct");
        zs.watchdogLastSeen = seen;
        // Sleeps in short steps so that a raised stop flag is seen soon.
        for (uint32_t slept = 0; slept < zs.watchdogPeriodMs && !zs.watchdogStop.load(); slept += 50)
            platform::SleepMs(zs.watchdogPeriodMs - slept < 50 ? zs.watchdogPeriodMs - slept : 50);
    }
    zs.watchdogRunning = 0;
    return 0;
}
