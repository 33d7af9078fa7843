#pragma once
// The acceptor thread: makes the listening sockets, waits in poll on them,
// and queues accepted connections in a ring of 1300 entries for
// the main thread. An address already waiting in the ring gets no second
// place: the new connection is closed.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/NetSocket.h"

struct ListenEntry {
    enum State : uint32_t { kFree = 0, kAsked = 1, kFailed = 2, kListening = 3, kClosing = 4 };
    std::atomic<uint32_t> state{kFree};
    int socket = -1;
    platform::net::SocketAddress bound;
    char address[64] = {};
    uint32_t port = 0;
    uint32_t backlog = 0;
    uint32_t kind = 0;
};

struct AcceptedSocket {
    int socket = -1;
    platform::net::SocketAddress peer;
    uint32_t kind = 0;
    uint32_t time = 0;
};

class CSocket_Acceptor_Process_Interface {
public:
    virtual ~CSocket_Acceptor_Process_Interface() = default;
    virtual int Process() { return 1; }
};

class SocketAcceptor {
public:
    static constexpr int kListenEntries = 10;
    static constexpr uint32_t kRingSize = 1300;
    static constexpr uint32_t kSendBufferBytes = 32768;

    SocketAcceptor();
    ~SocketAcceptor();
    SocketAcceptor(const SocketAcceptor&) = delete;
    SocketAcceptor& operator=(const SocketAcceptor&) = delete;

    int Start();
    int Listen_Add(const char* address, uint32_t port, uint32_t kind, uint32_t backlog);
    // Takes the oldest queued connection (removing it when remove is set).
    int Pop(AcceptedSocket* out, bool remove);
    void Stop();

    // Queues one connection under the ring lock: false (the caller closes
    // it) when the ring is full or the address already waits there.
    bool sa_Queue(int socket, const platform::net::SocketAddress& peer, uint32_t kind);
    uint32_t sa_Count();
    // The port a listen entry bound (useful with port 0), 0 when none.
    uint32_t sa_ListenPort(uint32_t kind);
    // The accept call (tests put in one that fails like the system would).
    using AcceptCall = int (*)(int listenSocket, platform::net::SocketAddress* peer);
    void sa_SetAcceptCall(AcceptCall call) { accept_.store(call != nullptr ? call : &platform::net::Accept); }
    // Accept calls that failed for want of descriptors (they back off).
    uint32_t sa_ResourceFailures() const { return resourceFailures_.load(std::memory_order_relaxed); }

private:
    static constexpr uint32_t kIdleWaitMs = 10;

    void Run();
    void WaitForWork();
    // One pass over the entries; true when a connection was queued.
    bool Pass();
    void OpenListen(ListenEntry& e);
    // Accepts at most one connection of a listening entry.
    bool AcceptOne(ListenEntry& e);

    int socket_ = -1;
    platform::net::SocketAddress address_;
    ListenEntry entries_[kListenEntries];
    int entriesUsed_ = 0;
    std::mutex listenLock_;
    AcceptedSocket ring_[kRingSize];
    uint32_t count_ = 0;
    uint32_t head_ = 0;
    uint32_t tail_ = 0;
    std::mutex ringLock_;
    CSocket_Acceptor_Process_Interface process_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;

    // Where the next pass starts: after the entry that last queued, so a
    // flood on one listening socket cannot starve the others.
    int nextEntry_ = 0;
    // Back-off while the process is out of descriptors (ms, 0 none).
    uint32_t backoffMs_ = 0;
    // Signalled by a listen request and by Stop, so the idle poll need not
    // run out first.
    int wake_ = -1;
    std::atomic<uint32_t> resourceFailures_{0};
    std::atomic<AcceptCall> accept_{&platform::net::Accept};
};
