// Process entry and start: self-update, the server group and server
// information files, the command line and the service.
#include "server/ZoneServer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/CrashHandler.h"
#include "foundation/DebugMessage.h"
#include "foundation/String.h"
#include "platform/Clock.h"
#include "platform/CrashSignals.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"
#include "server/SelfUpdate.h"
#include "server/WinService.h"
#include "world/WorldService.h"

namespace {
constexpr const char* kServerGroupFile = "../ServerInfo/ServerGroup.txt";
constexpr const char* kServerInfoOwn = "ZoneServerInfo/ZoneServerInfo.txt";
constexpr const char* kServerInfoData = "../9Data/ServerInfo/ZoneServerInfo.txt";

// ws_Run is given plain function pointers, so these two forward to the one server object.
bool StartCallback() { return TheZoneServer().zs_CreateStartThread(); }
void StopCallback() { TheZoneServer().zs_StopMainThread(); }
} // namespace

ZoneServer& TheZoneServer() {
    static ZoneServer* zs = new ZoneServer();
    return *zs;
}

int ZoneMain(int argc, char** argv) {
    // Before any thread starts, so that only the listener takes stop signals.
    platform::BlockStopSignals();
    // The path is read once and serves both the update names and the folder below.
    std::string exe(platform::ExecutablePath());
    struct tm now = platform::LocalTime();
    SelfUpdate::Names names = SelfUpdate::su_MakeNames(exe, now);
    // After an update this process ends with 0 before a crash handler, a file or the service is
    // touched; any other result goes on with the normal start.
    if (SelfUpdate::su_Run(names) == SelfUpdate::Result::kUpdated) return 0;
    std::string folder = std::filesystem::path(exe).parent_path().string();
    // The server files are named by relative paths such as "../ServerInfo/ServerGroup.txt", so the
    // current folder must be the executable's, wherever the process was launched from.
    platform::SetCurrentFolder(folder);
    SelfUpdate::su_WriteSizeFile();
    InstallCrashHandler();
    SetCrashCallback(&WriteCrashCallTrace);
    std::string commandLine;
    // Joins the arguments with blanks and leaves out argv[0]. zs_ParseCommandLine splits the text
    // again, so an argument that holds a blank becomes two words there.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return TheZoneServer().zs_start(commandLine.c_str());
}

// Sets failure only when it answers false; the caller reports that text and ends the process.
bool ZoneServer::zs_ReadServerGroup(const char** failure) {
    FILE* f = fopen(kServerGroupFile, "r");
    if (!f) {
        *failure = "ZoneServer::zs_start : Fail to read ServerGroup.txt";
        return false;
    }
    char word[256] = {};
    // The width 255 leaves room for the closing zero in word. An empty file gives n other than 1
    // and is refused below like a word that is too long.
    int n = fscanf(f, "%255s", word);
    fclose(f);
    // A word that does not fit the 32-byte field is refused, not cut.
    if (n != 1 || strlen(word) >= sizeof serverGroup_) {
        *failure = "ZoneServer::zs_start : Fail to read ServerGroup";
        return false;
    }
    // The field is cleared first and the word has at most 31 characters, so at least one zero
    // always closes the name.
    memset(serverGroup_, 0, sizeof serverGroup_);
    memcpy(serverGroup_, word, strlen(word));
    return true;
}

// A first file that does not load is reported and the data folder's copy is tried; the exit is
// reached only when both fail. This must run before the bind entry, the command line and the world
// name are handled, since all three use own_ or serverInfo_.
void ZoneServer::zs_ReadServerInformation() {
    serverInfo_.df_AllowWrite(false);
    if (!serverInfo_.df_ReadFile(kServerInfoOwn)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_start : Fail to read ZoneServerInfo.txt", 0);
        if (!serverInfo_.df_ReadFile(kServerInfoData)) {
            g_Assert.ac_AssertFail("ZoneServer::zs_start : Fail to read ZoneServerInfo.txt", 0);
            g_Assert.ac_AssertExit("ZoneServer::zs_start");
        }
    }
    if (!ServerInfo::si_MyServerInfo(serverInfo_, &own_)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_start : Fail Serverinfo", 0);
        g_Assert.ac_AssertExit("ZoneServer::zs_start");
    }
}

// The order matters: the server information yields own_, which gives the service names for the
// command line and the world to look up. The service runs only after all of these have succeeded.
int ZoneServer::zs_start(const char* commandLine) {
    FUNCTION_TRACE("ZoneServer::zs_start");
    std::string exe(platform::ExecutablePath());
    platform::SetCurrentFolder(std::filesystem::path(exe).parent_path().string());
    WorldService::Get().InitObjectDefaults();

    const char* failure = nullptr;
    if (!zs_ReadServerGroup(&failure)) {
        g_Assert.ac_AssertFail(failure, 0);
        g_Assert.ac_AssertExit("ZoneServer::zs_start");
    }
    zs_ReadServerInformation();

    DefineFile::Entry bind;
    if (!ServerInfo::si_BindEntry(serverInfo_, own_, &bind)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_start : Get BindServerInfo Fail", 0);
        g_Assert.ac_AssertExit("ZoneServer::zs_start - BindIP");
    }
    memset(bindAddress_, 0, sizeof bindAddress_);
    strncpy(bindAddress_, bind.address ? bind.address : "", sizeof bindAddress_ - 1);

    if (!zs_ParseCommandLine(commandLine)) return -2;

    DefineFile::World world;
    if (!serverInfo_.df_FindWorld(own_.world, &world)) {
        g_Assert.ac_AssertFail("ZoneServer::zs_start : Cannot found WorldName", own_.world);
        return 0;
    }
    memset(worldName_, 0, sizeof worldName_);
    // worldName_ has one byte more than kWorldNameSize, so a full 16-character name still ends in
    // a zero.
    strncpy(worldName_, world.field2 ? world.field2 : "", kWorldNameSize);

    // Both settings are stored before ws_Run, because its start callback creates the threads.
    watchdogPeriodMs = uint32_t(platform::SettingNumber("ZONE_WATCHDOG_MS", 10000));
    testStallMs = uint32_t(platform::SettingNumber("ZONE_TEST_MAIN_STALL_MS", 0));
    Singleton<WinService>::GetInstance().ws_Run("ZoneServer", &StartCallback, &StopCallback);
    return 0;
}

// Turns the first word into a code: 0 runs the service, 1 to 5 end the start. Without words, a
// service already registered under own_.serviceName gives 0, and an unregistered one is installed
// as if "UPLOAD" had been typed. So the first plain launch installs and a later one runs, while a
// launch with a word never runs the server.
bool ZoneServer::zs_ParseCommandLine(const char* commandLine) {
    FUNCTION_TRACE("ZoneServer::zs_ParseCommandLine");
    const char* serviceName = own_.serviceName;
    const char* displayName = own_.displayName;
    // At most five words, split at blank, tab, comma and double quote.
    std::string words[5];
    int count = 0;
    DefineFile splitter;
    splitter.df_SetSeparators(" \t,\"");
    if (commandLine && *commandLine && splitter.df_LoadText(commandLine)) {
        while (count < 5) {
            char* w = splitter.df_NextWord();
            if (!w) break;
            // An empty word does not use up one of the five places.
            if (*w) words[count++] = w;
        }
    }
    WinService& service = Singleton<WinService>::GetInstance();
    int code = 5;
    if (count == 0) {
        uint32_t state = 0;
        if (service.ws_QueryStatus(&state, nullptr, serviceName))
            code = 0;
        else
            words[0] = "UPLOAD";
    }
    if (code != 0) {
        // Upper case makes "upload" and "UPLOAD" the same command. Words after the first have no
        // effect.
        String upper(words[0].c_str());
        upper.str_MakeUpper();
        std::string first = upper.str_Text();
        std::string exe(platform::ExecutablePath());
        if (first == "UPLOAD")
            code = service.ws_Install(exe.c_str(), displayName, serviceName) ? 1 : 2;
        else if (first == "REMOVE")
            code = service.ws_Remove(serviceName) ? 3 : 4;
        else
            code = 5;
    }
    // The code is the index into this table, so the texts must stay in the order of the codes: 1
    // and 2 for install, 3 and 4 for remove, 5 for unknown.
    static const char* const kTexts[] = {"<SERVICE START>",       "<SERVICE UPLOAD ONLY OK>", "<SERVICE UPLOAD FAILED>",
                                         "<SERVICE REMOVE OK>",   "<SERVICE REMOVE FAILED>",  "<SERVICE UNKNOWN COMMAND>"};
    if (code == 0) {
        PrintDebugMessage(1, "Msg", "%s", kTexts[0]);
        return true;
    }
    PrintDebugMessage(1, "Msg", "%s", kTexts[code]);
    ShowMessageBox(displayName, kTexts[code]);
    return false;
}
