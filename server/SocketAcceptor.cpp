/*
 * Runs a thread that opens listening sockets on request, accepts their connections and queues them
 * for another thread to take with Pop. A request travels through an entry's state: Listen_Add sets
 * it to asked and waits, and the thread answers with listening or failed, so Start has to come
 * before Listen_Add. listenLock_ guards the entries and ringLock_ the ring; where both are held,
 * listenLock_ is taken first.
 */
#include "server/SocketAcceptor.h"

#include <chrono>
#include <cstring>

#include "foundation/DebugMessage.h"
#include "platform/Clock.h"

namespace {
void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
constexpr uint32_t kBackoffFirstMs = 10;
constexpr uint32_t kBackoffMaxMs = 1000;
} // namespace

SocketAcceptor::SocketAcceptor() : wake_(platform::net::MakeWakeSignal()) {}

// The thread is stopped first, so nothing else works on the entries while their sockets are
// closed. Connections still in the ring belong to the acceptor and are closed here too.
SocketAcceptor::~SocketAcceptor() {
    Stop();
    for (ListenEntry& e : entries_)
        if (e.socket != -1) {
            platform::net::Close(e.socket);
            e.socket = -1;
        }
    AcceptedSocket a;
    while (Pop(&a, true))
        platform::net::Close(a.socket);
    if (wake_ != -1)
        platform::net::Close(wake_);
}

int SocketAcceptor::Start() {
    if (running_.load(std::memory_order_acquire))
        return 1;
    for (ListenEntry& e : entries_)
        e.state.store(ListenEntry::kFree, std::memory_order_release);
    // Cleared before the thread exists; a leftover stop would end Run at once.
    stop_.store(false, std::memory_order_release);
    // Assigning to a std::thread that is still joinable terminates the process, so a finished
    // thread is joined before it is replaced.
    if (thread_.joinable())
        thread_.join();
    thread_ = std::thread(&SocketAcceptor::Run, this);
    // The start waits on this: a short step keeps it off the first seed's path.
    while (!running_.load(std::memory_order_acquire))
        Sleep(1);
    return 1;
}

void SocketAcceptor::Stop() {
    if (socket_ != -1) {
        platform::net::ShutdownBoth(socket_);
        platform::net::Close(socket_);
        socket_ = -1;
    }
    if (thread_.joinable()) {
        stop_.store(true, std::memory_order_release);
        // Ends an idle poll early. A back-off sleep is not interrupted, so stopping can take up to
        // about a second during a descriptor shortage.
        platform::net::SignalWake(wake_);
        while (running_.load(std::memory_order_acquire))
            Sleep(5);
        thread_.join();
    }
}

// Blocks the caller until the thread has answered. Returns 1 once the entry listens, and 0 when no
// entry is free or the socket could not be opened.
int SocketAcceptor::Listen_Add(const char* address, uint32_t port, uint32_t kind, uint32_t backlog) {
    ListenEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> hold(listenLock_);
        if (entriesUsed_ < kListenEntries) {
            for (ListenEntry& e : entries_)
                if (e.state.load(std::memory_order_acquire) == ListenEntry::kFree) {
                    entry = &e;
                    break;
                }
        }
        if (entry != nullptr) {
            ++entriesUsed_;
            snprintf(entry->address, sizeof entry->address, "%s", address != nullptr ? address : "");
            entry->port = port;
            entry->kind = kind;
            entry->backlog = backlog;
            // Stored last, with release order, so whoever sees the request also sees its address,
            // port, kind and backlog.
            entry->state.store(ListenEntry::kAsked, std::memory_order_release);
        }
    }
    if (entry != nullptr)
        platform::net::SignalWake(wake_);
    if (entry == nullptr) {
        DebugMessage("*FAILED Listen_Add - LISTEN ARRAY BUFFER FULL, need more buffer define*");
        return 0;
    }
    // Without the thread nobody would ever answer.
    while (entry->state.load(std::memory_order_acquire) == ListenEntry::kAsked) {
        if (!running_.load(std::memory_order_acquire)) {
            uint32_t asked = ListenEntry::kAsked;
            // Changes the state only if it is still asked: an answer the thread gave just before
            // it ended is kept.
            entry->state.compare_exchange_strong(asked, ListenEntry::kFailed);
            break;
        }
        Sleep(1);
    }
    if (entry->state.load(std::memory_order_acquire) == ListenEntry::kFailed) {
        // Logged before the entry is freed, because another caller may then overwrite its address
        // and port.
        PrintDebugMessage(1, "", "*FAILED Listen_Add - IP = %s:%d", entry->address, int(entry->port));
        std::lock_guard<std::mutex> hold(listenLock_);
        entry->state.store(ListenEntry::kFree, std::memory_order_release);
        --entriesUsed_;
        return 0;
    }
    return 1;
}

uint32_t SocketAcceptor::sa_ListenPort(uint32_t kind) {
    std::lock_guard<std::mutex> hold(listenLock_);
    for (ListenEntry& e : entries_)
        if (e.state.load(std::memory_order_acquire) == ListenEntry::kListening && e.kind == kind) {
            platform::net::SocketAddress local;
            if (platform::net::LocalAddress(e.socket, &local))
                return local.HostPort();
        }
    return 0;
}

// Without remove this is a peek: the entry stays in the ring, which goes on owning the socket.
// With remove the caller takes the socket over and has to close it.
int SocketAcceptor::Pop(AcceptedSocket* out, bool remove) {
    std::lock_guard<std::mutex> hold(ringLock_);
    if (tail_ == head_)
        return 0;
    *out = ring_[tail_];
    if (remove) {
        --count_;
        tail_ = (tail_ + 1) % kRingSize;
    }
    return 1;
}

uint32_t SocketAcceptor::sa_Count() {
    std::lock_guard<std::mutex> hold(ringLock_);
    return count_;
}

bool SocketAcceptor::sa_Queue(int socket, const platform::net::SocketAddress& peer, uint32_t kind) {
    std::lock_guard<std::mutex> hold(ringLock_);
    // One slot stays empty so that head_ == tail_ can mean an empty ring; 1300 slots therefore
    // hold at most 1299 connections.
    if ((head_ + 1) % kRingSize == tail_)
        return false;
    // Compares addresses without ports, so a second connection from the same host is refused until
    // the first has been popped.
    for (uint32_t i = 0, at = tail_; i < count_; ++i, at = (at + 1) % kRingSize)
        if (ring_[at].peer.address == peer.address)
            return false;
    AcceptedSocket& a = ring_[head_];
    a.socket = socket;
    a.peer = peer;
    a.kind = kind;
    a.time = platform::NowMs();
    ++count_;
    head_ = (head_ + 1) % kRingSize;
    return true;
}

// Runs on the acceptor thread with listenLock_ held by Pass. The first step that fails skips the
// rest, and a socket already made is closed before the failure is published.
void SocketAcceptor::OpenListen(ListenEntry& e) {
    platform::net::SocketAddress address;
    int s = -1;
    bool ok = platform::net::MakeAddress(e.address, e.port, &address);
    if (ok) {
        s = platform::net::CreateTcpSocket();
        // Address reuse has to be set before the bind to have an effect on it. Non-blocking mode
        // keeps accept from hanging when a connection vanishes between the poll and the accept.
        ok = s != -1 && platform::net::SetReuseAddress(s) && platform::net::SetNonBlocking(s) &&
             platform::net::SetSendBuffer(s, int(kSendBufferBytes)) && platform::net::Bind(s, address) &&
             platform::net::Listen(s, int(e.backlog));
    }
    if (!ok) {
        if (s != -1)
            platform::net::Close(s);
        e.state.store(ListenEntry::kFailed, std::memory_order_release);
        return;
    }
    e.socket = s;
    e.bound = address;
    e.state.store(ListenEntry::kListening, std::memory_order_release);
}

bool SocketAcceptor::AcceptOne(ListenEntry& e) {
    {
        std::lock_guard<std::mutex> hold(ringLock_);
        if (count_ >= kRingSize - 1)
            return false;  // stays in the system's backlog until the ring drains
    }
    // A zero timeout, because listenLock_ is held here and a wait would hold up Listen_Add and
    // sa_ListenPort.
    int ready = platform::net::PollReadable(e.socket, 0);
    if (ready < 0) {
        DebugMessage("ERROR - LISTEN SOCKET ACTIVE (%s) %s:%d ServerFromID=%d",
                     FormatErrorText(platform::net::LastError(), false), e.address, int(e.port), int(e.kind));
        return false;
    }
    if (ready == 0)
        return false;
    platform::net::SocketAddress peer;
    int s = accept_.load()(e.socket, &peer);
    if (s == -1) {
        int error = platform::net::LastError();
        if (platform::net::IsTooManyFiles(error)) {
            // The connection stays readable; retrying every pass would spin.
            if (backoffMs_ == 0)
                DebugMessage("ERROR - ACCEPT FAILED (%s) %s:%d ServerFromID=%d", FormatErrorText(error, false),
                             e.address, int(e.port), int(e.kind));
            resourceFailures_.fetch_add(1, std::memory_order_relaxed);
            // The pause doubles up to its ceiling: 10, 20, 40, 80, 160, 320, 640, then 1000 ms.
            // Run sleeps it out after the pass.
            backoffMs_ = backoffMs_ == 0 ? kBackoffFirstMs
                                         : (backoffMs_ * 2 > kBackoffMaxMs ? kBackoffMaxMs : backoffMs_ * 2);
        }
        return false;
    }
    // The first accept that works ends the back-off, so the next shortage is logged again and
    // starts at 10 ms.
    backoffMs_ = 0;
    platform::net::SetNonBlocking(s);
    platform::net::SetSendBuffer(s, int(kSendBufferBytes));
    if (!sa_Queue(s, peer, e.kind)) {
        platform::net::ShutdownBoth(s);
        platform::net::Close(s);
        return false;
    }
    return true;
}

// Stops at the first connection queued. If entry 3 queued it, the next pass starts at entry 4 and
// reaches 3 last.
bool SocketAcceptor::Pass() {
    for (int k = 0; k < kListenEntries; ++k) {
        int i = (nextEntry_ + k) % kListenEntries;
        ListenEntry& e = entries_[i];
        bool queued = false;
        {
            // Taken anew for every entry, so a caller of Listen_Add can get in between two of
            // them.
            std::lock_guard<std::mutex> hold(listenLock_);
            switch (e.state.load(std::memory_order_acquire)) {
            case ListenEntry::kAsked:
                OpenListen(e);
                break;
            case ListenEntry::kListening:
                queued = AcceptOne(e);
                break;
            case ListenEntry::kClosing:
                if (e.socket != -1)
                    platform::net::Close(e.socket);
                e.socket = -1;
                e.state.store(ListenEntry::kFree, std::memory_order_release);
                break;
            default:
                break;
            }
        }
        if (queued) {
            nextEntry_ = (i + 1) % kListenEntries;
            return true;
        }
    }
    return false;
}

// Idle, the thread sleeps in poll on its listening sockets and its wake
// signal (a listen request, the stop), and every kIdleWaitMs in any case.
void SocketAcceptor::WaitForWork() {
    int sockets[kListenEntries + 1];  // and the wake signal
    int count = 0;
    bool asked = false;
    {
        std::lock_guard<std::mutex> hold(listenLock_);
        for (ListenEntry& e : entries_) {
            uint32_t state = e.state.load(std::memory_order_acquire);
            if (state == ListenEntry::kListening && e.socket != -1)
                sockets[count++] = e.socket;
            asked |= state == ListenEntry::kAsked || state == ListenEntry::kClosing;
        }
    }
    // A request made after this check is not missed: its wake signal makes the poll below return.
    if (asked)
        return;
    bool full;
    {
        std::lock_guard<std::mutex> hold(ringLock_);
        full = count_ >= kRingSize - 1;
    }
    // A full ring leaves connections in the backlog, so the listeners stay
    // readable: poll would not wait. Look again soon instead.
    if (full) {
        Sleep(1);
        return;
    }
    if (wake_ != -1)
        sockets[count++] = wake_;
    if (count == 0) {
        Sleep(1);  // no wake signal, no listener yet
        return;
    }
    // The signal is drained before the next pass. Listen_Add stores its request before signalling,
    // so that pass finds it.
    const int ready = platform::net::PollAnyReadable(sockets, count, int(kIdleWaitMs));
    if (ready < 0)
        Sleep(1);
    else if (ready > 0)
        platform::net::DrainWake(wake_);
}

void SocketAcceptor::Run() {
    running_.store(true, std::memory_order_release);
    while (!stop_.load(std::memory_order_acquire)) {
        if (Pass())
            continue;
        // In a descriptor shortage the listener stays readable and a poll would return at once, so
        // the thread sleeps for the back-off instead.
        if (backoffMs_ != 0)
            Sleep(backoffMs_);
        else
            WaitForWork();
    }
    running_.store(false, std::memory_order_release);
}
