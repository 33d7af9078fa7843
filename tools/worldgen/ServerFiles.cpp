// The server group file and the server information file of a sample world.
// Ports from the base: +0 game clients, +1 zone ring (this entry's address is
// also the bind address of outgoing links), +2 operator tool; the peers listen
// at +10 world manager, +11 game database, +12 game log.
#include <cstdio>
#include <string>

#include "tools/worldgen/WorldGen.h"

namespace worldgen {
namespace {

constexpr int kWorldNumber = 1;
// Serves as both the backlog and the count of the client entry.
constexpr int kClientSessions = 1500;

// Creates the missing parent folders first; a failure there shows up when fopen fails, and is
// reported then.
bool WriteServerText(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes before the test of ok, so the file is closed even after a short write, and
    // data lost at the final flush is reported too.
    ok = fclose(f) == 0 && ok;
    if (!ok) fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

std::string Entry(const std::string& name, int kind, int world, int zone, int served, int port, int backlog,
                  int count) {
    // A line longer than the buffer would lose its end, newline included, so names have to stay
    // short.
    char line[256];
    snprintf(line, sizeof line, "SERVER \"%s\" %d %d %d %d \"127.0.0.1\" %d %d %d\n", name.c_str(), kind, world, zone,
             served, port, backlog, count);
    return line;
}

std::string ServerInformationText(const GenOptions& o) {
    char zoneName[32];
    // Padded to two digits: zone 3 gives "Zone03", the service name and the prefix of this zone's
    // three entries.
    snprintf(zoneName, sizeof zoneName, "Zone%02d", o.zoneNumber);
    const int base = o.portBase;
    std::string t;
    t += "; Server information of a generated sample world.\n";
    t += "; Kinds: 2 game database, 3 game log, 5 world manager, 6 zone server, 8 operator tool, 20 game clients.\n";
    // These declarations fix the number and type of the fields below; change a line's fields and
    // its declaration together.
    t += "#DEFINE MYSERVER <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n";
    t += "#DEFINE SERVERGROUP <STRING> #ENDDEFINE\n";
    t += "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n";
    t += "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> <INTEGER> "
         "#ENDDEFINE\n";
    t += "\n; service name, display name, own kind, world, zone\n";
    t += "MYSERVER \"" + std::string(zoneName) + "\" \"Sample " + zoneName + "\" 6 " + std::to_string(kWorldNumber) +
         " " + std::to_string(o.zoneNumber) + "\n";
    t += "SERVERGROUP \"" + o.serverGroup + "\"\n";
    t += "WORLD " + std::to_string(kWorldNumber) + " \"W" + std::to_string(kWorldNumber) + "\" \"" + o.worldName +
         "\"\n";
    t += "\n; name, kind, world, zone, served kind, address, port, backlog, count\n";
    t += "; this zone's listeners (the zone-ring entry is also the bind entry)\n";
    // The backlog holds a whole pool's reconnect storm: clients that wait
    // beyond it are never seeded.
    t += Entry(std::string(zoneName) + "Client", 6, kWorldNumber, o.zoneNumber, 20, base, kClientSessions,
               kClientSessions);
    // Zones serve one another here, hence kind 6 on both sides. SampleZoneEnvironment answers with
    // the same port, base + 1.
    t += Entry(std::string(zoneName) + "Ring", 6, kWorldNumber, o.zoneNumber, 6, base + 1, 16, 0);
    t += Entry(std::string(zoneName) + "OPTool", 6, kWorldNumber, o.zoneNumber, 8, base + 2, 4, 0);
    t += "; the peers: one entry for every zone of the world\n";
    // The peers carry zone 0 because they belong to the world and not to one zone.
    t += Entry("WorldManager", 5, kWorldNumber, 0, 6, base + 10, 16, 0);
    t += Entry("GameDB", 2, kWorldNumber, 0, 6, base + 11, 16, 0);
    t += Entry("GameLog", 3, kWorldNumber, 0, 0, base + 12, 16, 0);
    t += "#END\n";
    return t;
}

} // namespace

// Writes the group name file, then the same information text to two places. The first failure
// stops the rest and leaves the files already written.
bool WriteServerFiles(const GenOptions& o) {
    std::string info = ServerInformationText(o);
    return WriteServerText(o.out / "ServerInfo" / "ServerGroup.txt", o.serverGroup + "\n") &&
           WriteServerText(ServerFolder(o) / "ZoneServerInfo" / "ZoneServerInfo.txt", info) &&
           WriteServerText(o.out / "9Data" / "ServerInfo" / "ZoneServerInfo.txt", info);
}

} // namespace worldgen
