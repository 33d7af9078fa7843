#pragma once
// The client sessions and, per client address, the list of sessions that
// have not finished their login. A tenth such session from one address marks
// all ten for a number cut. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "server/ClientSession.h"
#include "server/ZoneBaseSessionManager.h"

class ClientSessionManager : public ZoneBaseSessionManager {
public:
    static constexpr int kPendingPerAddress = 10;
    using PendingArray = std::array<ClientSession*, kPendingPerAddress>;

    // Makes count client sessions, session i on node i with index i.
    bool csm_Init(uint32_t count);
    void csm_AddPending(ClientSession* session);
    // 1 when the session was listed and is now removed.
    int csm_RemovePending(ClientSession* session);

    ClientSession* csm_Session(uint32_t index) {
        return index < sessions_.size() ? sessions_[index].get() : nullptr;
    }
    uint32_t csm_PendingListCount() const { return uint32_t(pending_.size()); }
    // The pending array of an address (null when none), for tests and logs.
    const PendingArray* csm_PendingOf(const platform::net::SocketAddress& address) const;

    // The ready list: a worker that appended bytes to a session lists it
    // once (until the main thread takes the list), so the main thread
    // visits only the sessions that received something.
    void csm_NoteReceived(ClientSession* session);
    // Main thread: moves the listed sessions into out (cleared first) and
    // unlists them.
    void csm_TakeReady(std::vector<ClientSession*>& out);

private:
    static void NoteReceivedHook(void* list, ZoneBaseSession& session);
    size_t FindArray(uint32_t address) const;

    std::vector<std::unique_ptr<ClientSession>> sessions_;
    std::vector<std::unique_ptr<PendingArray>> pending_;
    std::mutex readyLock_;
    std::vector<ClientSession*> ready_;
};
