#pragma once
// How the entries of the server information file are used: this server's own
// entry, the bind entry, the client-listen entry, the listening sockets and a
// link's peer.
#include <cstdint>
#include <vector>

#include "foundation/DefineFile.h"

namespace ServerInfo {

// Server kinds.
enum : int32_t {
    kGameDatabase = 2,
    kGameLog = 3,
    kWorldManager = 5,
    kZoneServer = 6,
    kOperatorTool = 8,
    kGameClient = 20,
};

// The own entry (format 0), copied out of the reader.
struct MyServerInfo {
    char serviceName[DefineFile::kStringSize] = {};
    char displayName[DefineFile::kStringSize] = {};
    int32_t serverKind = 0;
    int32_t world = 0;
    int32_t zone = 0;
};

bool si_MyServerInfo(const DefineFile& info, MyServerInfo* out);
// (6, own world, own zone, 6): its address binds every outgoing connection.
bool si_BindEntry(const DefineFile& info, const MyServerInfo& own, DefineFile::Entry* out);
// (own kind, own world, own zone, 20).
bool si_ClientListenEntry(const DefineFile& info, const MyServerInfo& own, DefineFile::Entry* out);
// Every entry of (own kind, own world, own zone, any served kind), in file order.
std::vector<DefineFile::Entry> si_ListenEntries(const DefineFile& info, const MyServerInfo& own);
// The peer of kind K for a link: (K, world, zone, own kind), (K, world, zone, 0),
// (K, world, 0, own kind), (K, world, 0, 0).
bool si_LinkPeer(const DefineFile& info, const MyServerInfo& own, int32_t kind, DefineFile::Entry* out);

} // namespace ServerInfo
