#pragma once
// The zone server process: its identity from the server information file, the
// service callbacks, the start, main and watchdog threads, and the main loop.
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/DefineFile.h"
#include "server/ServerInfo.h"

class ZoneBaseSession;
namespace platform::net {
class PendingConnect;
}

class ZoneServer {
public:
    static constexpr int kServerGroupSize = 32;
    static constexpr int kWorldNameSize = 16;
    static constexpr int kBindAddressSize = 16;

    // ---- process entry ----
    // Reads the server group and the server information, then installs or
    // removes the service, or runs as the service. 0, or -2 after a service
    // command; fatal problems end the process.
    int zs_start(const char* commandLine);
    // True when the process is to run as the service.
    bool zs_ParseCommandLine(const char* commandLine);

    const char* zs_GetServerGroupName() const { return serverGroup_; }
    const ServerInfo::MyServerInfo& zs_MyServerInfo() const { return own_; }
    DefineFile& zs_ServerInfoList() { return serverInfo_; }
    const char* zs_GetWorldName() const { return worldName_; }
    const char* zs_GetBindAddress() const { return bindAddress_; }

    // Reads "../ServerInfo/ServerGroup.txt"; false with the failure text.
    bool zs_ReadServerGroup(const char** failure);
    // Reads the server information (own folder first, then the data folder)
    // and takes the own entry; fatal when either is missing.
    void zs_ReadServerInformation();

    // ---- service callbacks ----
    bool zs_CreateStartThread();
    void zs_StopMainThread();

    // ---- start thread and loading ----
    static int zs_StartThread(ZoneServer& zs);
    // The start thread's loading: the server information again, the object
    // pools, the script search path, the emptied progress files, then the
    // stages from "black" to "open". Fatal on failure.
    void zs_LoadStages();
    // Appends the Lua script folder to LUA_PATH and answers the new value.
    static std::string zs_SetLuaPath();

    // The stages call the loaders of every subsystem, so their bodies live at
    // the top of the program (command/ZoneServerStages*.cpp); the process
    // installs the sequence before it starts (docs/loading.md).
    using StageSequence = void (*)(ZoneServer& zs);
    static void zs_SetStageSequence(StageSequence sequence);
    // The sixteen stages, in their order. Each answers 0 or ends the process.
    int ZoneServer_zs_start_black();
    int ZoneServer_zs_start_earth();
    int ZoneServer_zs_start_yellow();
    int ZoneServer_zs_start_sky();
    int ZoneServer_zs_start_home();
    int ZoneServer_zs_start_wide();
    int ZoneServer_zs_start_sun();
    int ZoneServer_zs_start_star();
    int ZoneServer_zs_start_moon();
    int ZoneServer_zs_start_full();
    int ZoneServer_zs_start_sink();
    int ZoneServer_zs_start_house();
    int ZoneServer_zs_start_sleep();
    int ZoneServer_zs_start_tough();
    int ZoneServer_zs_start_long();
    int ZoneServer_zs_start_open();
    // Stage "open" itself: the last tables, the timed events, the NPCs and
    // the map scenarios, then "Load end".
    void zs_Init();

    // ---- service stages, in this order ----
    int ZoneServer_zs_service_iocp();
    int ZoneServer_zs_service_acceptor();
    int ZoneServer_zs_service_mainthread();
    int ZoneServer_zs_service_stackchecker();
    bool zs_Start_Acceptor();

    // ---- main loop ----
    static int zs_mainthreadfunction(ZoneServer& zs);
    // Sets up the main thread's state as before its first round.
    void zs_MainLoopBegin();
    // One round of the main loop.
    void zs_MainRound();
    static int zs_StackCheckThread(ZoneServer& zs);

    // ---- round steps that the network issues fill in ----
    void zs_disconnect();
    void zs_connect();
    // sls_Parse of the "DB", "Log" and "WMS" link sets.
    void zs_LinkParse();
    // zs_SessionParse of "ZoneCon" and "ZoneLis".
    void zs_RingParse();
    // sls_Reconnect of the three link sets (kinds 2, 3, 5).
    void zs_LinkReconnect();
    // The operator tools' routines.
    void zs_OPToolRoutine();

    // ---- links ----
    // One receive step of a link or ring session: 0 nothing to report, 1
    // the frame was bad (state 3), 2 the session is not connected.
    int zs_SessionParse(const char* name, ZoneBaseSession& session);
    // Starts one connection attempt of a link session to its peer of kind
    // (never waits): a PendingConnect result. A connected session has state
    // 2 and a heartbeat counted as outstanding from now.
    int zs_serverconnect(ZoneBaseSession& session, int32_t kind, platform::net::PendingConnect& connect);
    // Asks how a started attempt went, and takes the connection when made.
    int zs_serverconnect_check(ZoneBaseSession& session, platform::net::PendingConnect& connect);

    // Thread state, read across threads.
    std::atomic<uint8_t> mainRunning{0};
    std::atomic<uint8_t> mainStop{0};
    std::atomic<uint32_t> heartbeat{0};
    std::atomic<uint8_t> watchdogRunning{0};
    std::atomic<uint8_t> watchdogStop{0};
    std::atomic<uint32_t> watchdogLastSeen{0};
    std::atomic<uint8_t> startRunning{0};
    std::atomic<uint8_t> startStop{0};

    // Watchdog period in milliseconds (setting ZONE_WATCHDOG_MS, default 10000).
    uint32_t watchdogPeriodMs = 10000;
    // Test hook (setting ZONE_TEST_MAIN_STALL_MS): the main loop stalls once
    // for this long in its tenth round.
    uint32_t testStallMs = 0;
    uint64_t rounds = 0;

private:
    DefineFile serverInfo_;
    ServerInfo::MyServerInfo own_;
    char worldName_[kWorldNameSize + 1] = {};
    char serverGroup_[kServerGroupSize] = {};
    char bindAddress_[kBindAddressSize] = {};
};

// The one server object (never destroyed: its threads may outlive main).
ZoneServer& TheZoneServer();

// The process entry: self-update, "Size.txt", crash handler, zs_start.
int ZoneMain(int argc, char** argv);
