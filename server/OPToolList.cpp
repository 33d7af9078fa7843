/*
 * Admits operator tool connections into a fixed set of slots and serves them from the main loop. A
 * connection passes the address filter, takes a free slot and gets the session with the same
 * index, which is registered with the worker pool and sent the opening request. Each round then
 * checks the slot's session and either parses a complete packet or measures the silence. An ending
 * takes two rounds: one drops the session, the next frees the slot.
 */
#include "server/OPToolList.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/TextLog.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketFrame.h"
#include "server/ServerClock.h"
#include "server/ServerInfo.h"
#include "server/SleepManager.h"
#include "server/SocketAcceptor.h"
#include "server/ZoneServer.h"

namespace {

// [02][command 2/1]: the connection request a new tool gets first.
constexpr uint8_t kConnectionRequest[3] = {0x02, 0x01, 0x08};

void ShiftProcessTicks(uint32_t shift) { TheOPToolList().otl_ShiftTicks(shift); }
const bool g_ticksHooked = ServerClock::sc_AddRestartHook(&ShiftProcessTicks);

void CloseAccepted(int socket) {
    platform::net::ShutdownBoth(socket);
    platform::net::Close(socket);
}

} // namespace

// ---- OPToolObject ----

void OPToolObject::opto_Bind(OPToolSession* s) {
    session = s;
    // Starting from the current tick gives a new tool the full silence allowance, whatever the
    // slot's last user left here.
    lastHeard = g_ServerClock.tick;
}

void OPToolObject::opto_Drop() {
    // A second call finds no session and does nothing, so a slot already dropped can be dropped
    // again.
    if (session == nullptr) return;
    session->zbs_Close();
    session->opts_SetAccepted(false);
    session->zbs_SetState(ZoneBaseSession::kIdle);
    session = nullptr;
}

bool OPToolObject::opto_Routine(List<OPToolObject>* list, ListHandle hnd) {
    if (session == nullptr) {
        list->l_Free(hnd);
        return true;
    }
    // A connection that ended (peer gone, failed read or write, refused
    // registration) is never taken over again: the slot goes.
    int32_t state = session->zbs_GetState();
    if (state != ZoneBaseSession::kAccepted && state != ZoneBaseSession::kConnected) {
        opto_Drop();
        return true;
    }
    uint32_t tick = g_ServerClock.tick;
    CPacket& frame = session->Packet();
    switch (frame.cp_Check()) {
    case CPacket::kMore:
        // A full buffer cannot take the rest of the frame, so it is compacted first and read again
        // only if that answered 1.
        if (frame.FreeSpace() == 0 && frame.cp_Compact() == 1) session->zbs_ReadMore();
        // Only a complete packet renews lastHeard, so a frame that trickles in is no sign of life.
        // 600 silent ticks are still allowed, 601 drop the tool.
        if (TicksSince(tick, lastHeard) > OPToolList::kSilentTicks) opto_Drop();
        break;
    case CPacket::kComplete:
        // Parsing takes the packet from the session's own buffer, so consuming it has to wait
        // until this call is done.
        session->zbs_Parsing(nullptr, hnd);
        frame.cp_Consume();
        lastHeard = tick;
        g_SleepManager.sm_CountRationedPacket();
        break;
    default:
        session->zbs_SetState(ZoneBaseSession::kClosing);
        opto_Drop();
        break;
    }
    (void)g_ticksHooked;
    return true;
}

// ---- OPToolAddressFilter ----

void OPToolAddressFilter::oaf_FromServerInfo(const DefineFile& info) {
    addresses_.clear();
    for (int i = 0; i < info.df_RecordCount(); ++i) {
        DefineFile::Entry e;
        if (!info.df_GetEntry(&e, i) || e.kind != ServerInfo::kOperatorTool || e.address == nullptr) continue;
        platform::net::SocketAddress a;
        // Port 0 will do, since only the address is kept and compared. An address that cannot be
        // converted is left out.
        if (platform::net::MakeAddress(e.address, 0, &a)) addresses_.push_back(a.address);
    }
}

bool OPToolAddressFilter::oaf_Allows(const platform::net::SocketAddress& peer) const {
    // With no usable entry the whole 127.x.x.x range is let in and nothing else. A list whose
    // addresses all failed to convert ends here too.
    if (addresses_.empty()) return peer.Byte(0) == 127;
    for (uint32_t a : addresses_)
        if (a == peer.address) return true;
    return false;
}

// ---- OPToolList ----

OPToolList::OPToolList() : List<OPToolObject>(kTools) {
    l_BindElements(objects_);
    for (uint16_t i = 0; i < kTools; ++i) {
        // Slot, session and key share one index, so a handle from the list leads straight to its
        // session.
        sessions_[i].zbs_SetKey(i);
        sessions_[i].opts_SetOwner(this);
    }
}

OPToolList::~OPToolList() = default;

OPToolSession* OPToolList::otl_Accept(IOCPWorkerPool& pool, const AcceptedSocket& entry) {
    FUNCTION_TRACE("ZoneServer::zs_connect");
    if (!filterSet_) {
        filter_.oaf_FromServerInfo(TheZoneServer().zs_ServerInfoList());
        filterSet_ = true;
    }
    const platform::net::SocketAddress& a = entry.peer;
    // Checked before a slot is taken, so a refused peer cannot use up one of the 50.
    if (!filter_.oaf_Allows(a)) {
        Logs::InvalidSessionCutLog << "OPToolList::otl_Accept - Not an operator tool address IP_Addr(" << int(a.Byte(0))
                                   << "." << int(a.Byte(1)) << "." << int(a.Byte(2)) << "." << int(a.Byte(3)) << ")"
                                   << TextLog::endl;
        CloseAccepted(entry.socket);
        return nullptr;
    }
    ListHandle hnd = kListHandleNone;
    OPToolObject* object = AllocNode(&hnd);
    if (object == nullptr || hnd >= kTools) {
        CloseAccepted(entry.socket);
        return nullptr;
    }
    OPToolSession& s = sessions_[hnd];
    s.zbs_BindAccepted(entry.socket, entry.peer);
    s.zbs_SetState(ZoneBaseSession::kAccepted);
    s.zbs_SetKind(OPToolSession::kKind);
    s.zbs_ResetTimes();
    s.opts_SetAccepted(false);
    object->opto_Bind(&s);
    // On failure the session is still returned, marked as closing: the next routine drops it and
    // the one after frees the slot.
    if (!s.Socket_Register_To_IOCP(pool) || !s.zbs_Write(kConnectionRequest, sizeof kConnectionRequest)) {
        DebugMessage("!pSession->Socket_Register_To_IOCP(&zs_IOCP)");
        s.zbs_SetState(ZoneBaseSession::kClosing);
    }
    return &s;
}

void OPToolList::otl_Routine() { l_ForEach(&OPToolObject::opto_Routine); }

void OPToolList::otl_Reset() {
    for (uint16_t i = 0; i < kTools; ++i) {
        bool inUse = false;
        OPToolObject* o = l_GetByHandle(i, &inUse);
        if (o == nullptr || !inUse) continue;
        // The slot is freed right after the drop here, without waiting for another round.
        o->opto_Drop();
        l_Free(i);
    }
}

void OPToolList::otl_ShiftTicks(uint32_t shift) {
    // The measured silence stays the same: with a shift of 1000, tick 1500 and lastHeard 1400
    // become 500 and 400, still 100 apart. Free slots may be shifted too, because binding
    // overwrites the value.
    for (OPToolObject& o : objects_) o.lastHeard -= shift;
}

OPToolList& TheOPToolList() {
    static OPToolList* list = new OPToolList();
    return *list;
}
