/*
 * Answers which records of the server information file concern this server, by matching kind,
 * world, zone and served kind. si_MyServerInfo comes first, since the other lookups take their
 * keys from the identity it fills in.
 */
#include "server/ServerInfo.h"

#include <cstdio>

namespace ServerInfo {

bool si_MyServerInfo(const DefineFile& info, MyServerInfo* out) {
    DefineFile::FirstRecord r;
    if (!info.df_FirstRecord(&r)) return false;
    MyServerInfo own;
    // A missing string becomes empty, because a null pointer must not reach %s. A longer one is
    // cut to the array size with its terminator kept.
    snprintf(own.serviceName, sizeof own.serviceName, "%s", r.field0 ? r.field0 : "");
    snprintf(own.displayName, sizeof own.displayName, "%s", r.field1 ? r.field1 : "");
    own.serverKind = r.field2;
    own.world = r.field3;
    own.zone = r.field4;
    *out = own;
    return true;
}

bool si_BindEntry(const DefineFile& info, const MyServerInfo& own, DefineFile::Entry* out) {
    return info.df_FindRecord(out, kZoneServer, own.world, own.zone, kZoneServer);
}

bool si_ClientListenEntry(const DefineFile& info, const MyServerInfo& own, DefineFile::Entry* out) {
    return info.df_FindRecord(out, own.serverKind, own.world, own.zone, kGameClient);
}

std::vector<DefineFile::Entry> si_ListenEntries(const DefineFile& info, const MyServerInfo& own) {
    std::vector<DefineFile::Entry> out;
    for (int i = 0; i < info.df_RecordCount(); ++i) {
        DefineFile::Entry e;
        if (!info.df_GetEntry(&e, i)) continue;
        // The served kind is not compared, so one server can get several listening entries.
        if (e.kind == own.serverKind && e.world == own.world && e.zone == own.zone) out.push_back(e);
    }
    return out;
}

bool si_LinkPeer(const DefineFile& info, const MyServerInfo& own, int32_t kind, DefineFile::Entry* out) {
    // The most specific record wins, as || stops at the first match. A record for the own zone
    // that serves kind 0 is therefore taken before a zone 0 record naming the own kind.
    return info.df_FindRecord(out, kind, own.world, own.zone, own.serverKind) ||
           info.df_FindRecord(out, kind, own.world, own.zone, 0) ||
           info.df_FindRecord(out, kind, own.world, 0, own.serverKind) ||
           info.df_FindRecord(out, kind, own.world, 0, 0);
}

} // namespace ServerInfo
