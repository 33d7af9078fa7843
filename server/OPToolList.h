#pragma once
// The connected operator tools: a pooled list of 50 slots, each with its
// tool object and a session of its own. The main loop takes accepted tool
// connections into free slots (otl_Accept) and runs every tool's routine
// once a round (otl_Routine): at most one packet per tool, and a tool that
// stays silent for 600 ticks is dropped and its socket closed.
#include <cstdint>
#include <vector>

#include "foundation/DefineFile.h"
#include "foundation/PooledList.h"
#include "platform/NetSocket.h"
#include "server/OPToolSession.h"

class IOCPWorkerPool;
struct AcceptedSocket;

struct OPToolObject {
    // Null once the tool is dropped (the slot is freed in the next round).
    OPToolSession* session = nullptr;
    uint32_t lastHeard = 0;

    // The per-element operation of the main loop's walk; always true.
    bool opto_Routine(List<OPToolObject>* list, ListHandle hnd);
    // Keeps the session and takes the current tick as the last-heard tick.
    void opto_Bind(OPToolSession* s);
    // Closes the session's connection and forgets the session.
    void opto_Drop();
};

// Which peers may connect as operator tools: the addresses of the server
// information file's entries of kind 8, or loopback when it names none.
class OPToolAddressFilter {
public:
    void oaf_FromServerInfo(const DefineFile& info);
    // Addresses in network order, as SocketAddress keeps them.
    void oaf_Set(std::vector<uint32_t> addresses) { addresses_ = std::move(addresses); }
    bool oaf_Allows(const platform::net::SocketAddress& peer) const;

private:
    std::vector<uint32_t> addresses_;
};

class OPToolList : public List<OPToolObject> {
public:
    static constexpr uint16_t kTools = 50;
    static constexpr uint32_t kSilentTicks = 600;

    OPToolList();
    ~OPToolList() override;

    // Takes one accepted connection: the address must be allowed (else it is
    // logged and closed), a slot must be free (else it is closed); the slot's
    // session is registered with the pool and the tool gets 2/1. Answers the
    // session, or null when the connection was refused.
    OPToolSession* otl_Accept(IOCPWorkerPool& pool, const AcceptedSocket& entry);
    // Every tool's routine (the main loop's operator-tool step).
    void otl_Routine();
    // Drops every tool and frees every slot.
    void otl_Reset();

    OPToolSession& otl_Session(ListHandle hnd) { return sessions_[hnd < kTools ? hnd : 0]; }
    OPToolObject& otl_Object(ListHandle hnd) { return objects_[hnd < kTools ? hnd : 0]; }
    // The filter is read from the server information file at the first
    // connection unless set before.
    OPToolAddressFilter& otl_Filter() { return filter_; }
    void otl_SetFilter(const OPToolAddressFilter& filter) {
        filter_ = filter;
        filterSet_ = true;
    }

    // Moves the last-heard ticks with the server clock's restart.
    void otl_ShiftTicks(uint32_t shift);

private:
    OPToolObject objects_[kTools];
    OPToolSession sessions_[kTools];
    OPToolAddressFilter filter_;
    bool filterSet_ = false;
};

// The process's list (never destroyed: completion workers may outlive main).
OPToolList& TheOPToolList();
