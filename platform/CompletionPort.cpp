#include "platform/CompletionPort.h"

#include "platform/IoRing.h"
#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

struct CompletionPort::Channel {
    int32_t id = -1;
    std::mutex lock;
    std::condition_variable idle;
    int fd = -1;
    uint32_t sequence = 1;
    bool live = false;
    bool freeWhenIdle = false;
    uint32_t key = 0;
    uint32_t generation = 0;
    uint32_t busy = 0;  // completions handed out and not yet Done

    // Edge-triggered: an edge seen while no read was posted is remembered,
    // so the next posted read receives at once.
    bool readReady = false;
    // The far end's close (or an error) was signalled: one edge brings it
    // with the last bytes, and a receive that takes those bytes leaves the
    // end for the next one, for which no edge comes.
    bool hangup = false;
    bool readPending = false;
    char* readBuffer = nullptr;
    uint32_t readSize = 0;
    void* readContext = nullptr;

    bool writePending = false;
    bool writeDeferred = false;  // posted for the lane to send, not tried yet
    const char* writeData = nullptr;
    uint32_t writeSize = 0;
    uint32_t writeDone = 0;
    void* writeContext = nullptr;
};

struct CompletionPort::Lane {
    int epoll = -1;
    int wake = -1;
    std::mutex lock;
    std::deque<CompletionEvent> queue;
    int sleepers = 0;         // threads inside epoll_wait
    bool wakePosted = false;  // the eventfd holds a token not yet read
    std::vector<ChannelRef> sends;  // deferred writes to start
    // kGathered: reads posted while bytes were known to wait (no edge will
    // come for them); the next Gather receives them.
    std::vector<ChannelRef> readsDue;
    // The batched receives' ring (open only in that form); one waiter at a
    // time uses it, another receives plainly meanwhile.
    IoRing ring;
    std::mutex ringLock;
};

namespace {

constexpr uint64_t kWakeTag = ~uint64_t(0);

// The channel whose completion this thread is handling, so that a handler
// that ends its own registration does not wait for itself.
thread_local const void* t_dispatching = nullptr;
// The last wait of this thread brought socket events (see SetGatherMicros).
thread_local bool t_gather = false;
// The port whose deferred writes from this thread wake no worker until
// ReleaseWakes (HoldWakes).
thread_local const void* t_holdingWakes = nullptr;

uint64_t Pack(int32_t id, uint32_t sequence) { return (uint64_t(sequence) << 32) | uint32_t(id); }

} // namespace

CompletionPort::CompletionPort() = default;

CompletionPort::~CompletionPort() {
    Close();
    for (auto& chunk : chunks_)
        delete[] chunk.load(std::memory_order_relaxed);
}

CompletionPort::Receives CompletionPort::ReceivesSetting() {
    return Setting("ZONE_NET_RECEIVE", "batched") == "plain" ? kPlain : kBatched;
}

bool CompletionPort::Create(int lanes, Receives receives) {
    if (receives == kFromSetting)
        receives = ReceivesSetting();
    if (IsOpen())
        return true;
    if (lanes < 1)
        lanes = 1;
    if (lanes > kMaxLanes)
        lanes = kMaxLanes;
    std::unique_ptr<Lane> made[kMaxLanes];
    for (int i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->epoll = epoll_create1(EPOLL_CLOEXEC);
        lane->wake = lane->epoll < 0 ? -1 : eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeTag;
        bool ok = lane->wake >= 0 && epoll_ctl(lane->epoll, EPOLL_CTL_ADD, lane->wake, &ev) == 0;
        if (!ok) {
            if (lane->wake >= 0)
                ::close(lane->wake);
            if (lane->epoll >= 0)
                ::close(lane->epoll);
            for (int j = 0; j < i; ++j) {
                ::close(made[j]->wake);
                ::close(made[j]->epoll);
            }
            return false;
        }
        made[i] = std::move(lane);
    }
    // Room for one submission per wait: a receive per event.
    bool batched = receives == kBatched;
    for (int i = 0; i < lanes && batched; ++i)
        batched = made[i]->ring.Open(kSubmission);
    for (int i = 0; i < lanes; ++i) {
        if (!batched)
            made[i]->ring.Close();
        lanes_[i] = std::move(made[i]);
    }
    receives_ = batched ? kBatched : kPlain;
    laneCount_ = lanes;
    epoll_.store(lanes_[0]->epoll, std::memory_order_release);
    return true;
}

void CompletionPort::Close() {
    int ep = epoll_.exchange(-1, std::memory_order_acq_rel);
    if (ep < 0)
        return;
    {
        std::lock_guard<std::mutex> g(tableLock_);
        for (int32_t id = 0; id < nextId_; ++id) {
            Channel* ch = Find(id);
            std::lock_guard<std::mutex> l(ch->lock);
            if (ch->live) {
                ch->live = false;
                ch->sequence++;
                ch->readPending = ch->writePending = false;
                ch->fd = -1;
                freeIds_.push_back(id);
            }
        }
    }
    for (int i = 0; i < laneCount_; ++i) {
        Lane& lane = *lanes_[i];
        {
            std::lock_guard<std::mutex> g(lane.lock);
            lane.queue.clear();
            lane.readsDue.clear();
        }
        {
            std::lock_guard<std::mutex> g(lane.ringLock);
            lane.ring.Close();
        }
        ::close(lane.wake);
        ::close(lane.epoll);
        lane.wake = lane.epoll = -1;
    }
}

CompletionPort::Channel* CompletionPort::Find(int32_t id) const {
    if (id < 0 || id >= kChunkSize * kMaxChunks)
        return nullptr;
    Channel* chunk = chunks_[id >> kChunkBits].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk[id & (kChunkSize - 1)];
}

CompletionPort::Channel* CompletionPort::Live(ChannelRef ref) const {
    Channel* ch = Find(ref.id);
    if (ch == nullptr || !ch->live || ch->sequence != ref.sequence)
        return nullptr;
    return ch;
}

ChannelRef CompletionPort::Associate(int socket, uint32_t key, uint32_t generation) {
    if (!IsOpen() || socket < 0) {
        errno = EBADF;
        return {};
    }
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return {};
    int32_t id;
    Channel* ch;
    {
        std::lock_guard<std::mutex> g(tableLock_);
        if (!freeIds_.empty()) {
            id = freeIds_.back();
            freeIds_.pop_back();
        } else {
            if (nextId_ >= kChunkSize * kMaxChunks) {
                errno = ENFILE;
                return {};
            }
            id = nextId_++;
            int chunk = id >> kChunkBits;
            if (chunks_[chunk].load(std::memory_order_relaxed) == nullptr) {
                Channel* fresh = new Channel[kChunkSize];
                for (int i = 0; i < kChunkSize; ++i)
                    fresh[i].id = chunk * kChunkSize + i;
                chunks_[chunk].store(fresh, std::memory_order_release);
            }
        }
        ch = Find(id);
    }
    std::unique_lock<std::mutex> l(ch->lock);
    ch->sequence++;
    ch->fd = socket;
    ch->key = key;
    ch->generation = generation;
    ch->busy = 0;
    ch->freeWhenIdle = false;
    ch->readPending = ch->writePending = false;
    // Bytes may already wait (an accepted socket): the first read tries.
    ch->readReady = true;
    ch->hangup = false;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = Pack(id, ch->sequence);
    if (epoll_ctl(LaneOf(id).epoll, EPOLL_CTL_ADD, socket, &ev) != 0) {
        int e = errno;
        ch->fd = -1;
        l.unlock();
        ReleaseId(id);
        errno = e;
        return {};
    }
    ch->live = true;
    return {id, ch->sequence};
}

void CompletionPort::ReleaseId(int32_t id) {
    std::lock_guard<std::mutex> g(tableLock_);
    freeIds_.push_back(id);
}

void CompletionPort::Dissociate(ChannelRef ref) {
    Channel* ch = Find(ref.id);
    if (ch == nullptr)
        return;
    std::unique_lock<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != ref.sequence)
        return;
    ch->live = false;
    ch->sequence++;
    if (IsOpen() && ch->fd >= 0)
        epoll_ctl(LaneOf(ref.id).epoll, EPOLL_CTL_DEL, ch->fd, nullptr);
    ch->fd = -1;
    ch->readPending = ch->writePending = ch->writeDeferred = false;
    ch->readBuffer = nullptr;
    ch->writeData = nullptr;
    if (ch->busy == 0) {
        l.unlock();
        ReleaseId(ref.id);
        return;
    }
    if (t_dispatching == ch) {
        ch->freeWhenIdle = true;
        return;
    }
    ch->idle.wait(l, [ch] { return ch->busy == 0; });
    l.unlock();
    ReleaseId(ref.id);
}

void CompletionPort::Fill(Channel& ch, CompletionEvent& ev, uint32_t op) {
    ev.op = op;
    ev.key = ch.key;
    ev.generation = ch.generation;
    ev.channel = {ch.id, ch.sequence};
}

// The caller holds ch.lock and a read is posted.
bool CompletionPort::TryRecv(Channel& ch, CompletionEvent& ev) {
    ssize_t n;
    do {
        n = ::recv(ch.fd, ch.readBuffer, ch.readSize, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return SettleRecv(ch, n < 0 ? -long(errno) : long(n), ev);
}

// The caller holds ch.lock and a read is posted.
bool CompletionPort::SettleRecv(Channel& ch, long n, CompletionEvent& ev) {
    if (n == -EAGAIN || n == -EWOULDBLOCK) {
        ch.readReady = false;
        return false;
    }
    if (n == -EINTR)
        return TryRecv(ch, ev);
    // A full buffer may have left bytes behind; an end or an error stays
    // visible to the next read.
    ch.readReady = n <= 0 || uint32_t(n) == ch.readSize || ch.hangup;
    Fill(ch, ev, CompletionEvent::kRead);
    ev.bytes = n > 0 ? uint32_t(n) : 0;
    ev.error = n < 0 ? int(-n) : 0;
    ev.context = ch.readContext;
    ch.readPending = false;
    ch.readBuffer = nullptr;
    return true;
}

bool CompletionPort::Read(ChannelRef ref, void* buffer, uint32_t size, void* context, int* error) {
    int e = EBADF;
    if (Channel* ch = Find(ref.id)) {
        std::lock_guard<std::mutex> l(ch->lock);
        if (ch->live && ch->sequence == ref.sequence) {
            if (ch->readPending) {
                e = EBUSY;
            } else {
                ch->readPending = true;
                ch->readBuffer = static_cast<char*>(buffer);
                ch->readSize = size;
                ch->readContext = context;
                if (!ch->readReady)
                    return true;
                if (ReadinessOwner() == kGathered) {
                    // The gathering thread receives it: no worker wakes.
                    Lane& lane = LaneOf(ref.id);
                    std::lock_guard<std::mutex> g(lane.lock);
                    lane.readsDue.push_back(ref);
                    return true;
                }
                CompletionEvent ev;
                if (TryRecv(*ch, ev))
                    Enqueue(LaneOf(ref.id), ev);
                return true;
            }
        }
    }
    if (error != nullptr)
        *error = e;
    return false;
}

namespace {

// Sends what is left; true when the write is finished (all sent or failed).
bool ContinueSend(int fd, const char* data, uint32_t size, uint32_t& done, int& error) {
    while (done < size) {
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        error = n < 0 ? errno : EPIPE;
        return true;
    }
    return true;
}

} // namespace

bool CompletionPort::Write(ChannelRef ref, const void* data, uint32_t size, void* context, int* error, bool defer) {
    int e = EBADF;
    if (Channel* ch = Find(ref.id)) {
        std::lock_guard<std::mutex> l(ch->lock);
        if (ch->live && ch->sequence == ref.sequence) {
            if (ch->writePending) {
                e = EBUSY;
            } else {
                ch->writePending = true;
                ch->writeData = static_cast<const char*>(data);
                ch->writeSize = size;
                ch->writeDone = 0;
                ch->writeContext = context;
                ch->writeDeferred = defer;
                if (defer) {
                    Lane& lane = LaneOf(ref.id);
                    bool wake = false;
                    const bool held = t_holdingWakes == this;
                    {
                        std::lock_guard<std::mutex> g(lane.lock);
                        lane.sends.push_back(ref);
                        if (!held && lane.sleepers > 0 && !lane.wakePosted) {
                            lane.wakePosted = true;
                            wake = true;
                        }
                    }
                    if (wake)
                        WakeLane(lane);
                    return true;
                }
                // Try at once: an idle socket takes the bytes without a round
                // through epoll. The completion still goes to a worker. A
                // short send waits for the next writable edge (the system
                // reports one once it has room again).
                CompletionEvent ev;
                if (TrySend(*ch, ev))
                    Enqueue(LaneOf(ref.id), ev);
                return true;
            }
        }
    }
    if (error != nullptr)
        *error = e;
    return false;
}

// The caller holds ch.lock and a write is posted.
bool CompletionPort::TrySend(Channel& ch, CompletionEvent& ev) {
    ch.writeDeferred = false;
    int failure = 0;
    if (!ContinueSend(ch.fd, ch.writeData, ch.writeSize, ch.writeDone, failure))
        return false;
    Fill(ch, ev, CompletionEvent::kWrite);
    ev.bytes = ch.writeDone;
    ev.error = failure;
    ev.context = ch.writeContext;
    ch.writePending = false;
    ch.writeData = nullptr;
    return true;
}

// The caller holds ch.lock and a write is posted: the bytes a send took
// count, and what is left goes on plainly (or waits for the writable edge).
bool CompletionPort::SettleSend(Channel& ch, long n, CompletionEvent& ev) {
    if (n > 0)
        ch.writeDone += uint32_t(n);
    if (n == 0 || (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK && n != -EINTR)) {
        ch.writeDeferred = false;
        Fill(ch, ev, CompletionEvent::kWrite);
        ev.bytes = ch.writeDone;
        ev.error = n < 0 ? int(-n) : EPIPE;
        ev.context = ch.writeContext;
        ch.writePending = false;
        ch.writeData = nullptr;
        return true;
    }
    return TrySend(ch, ev);
}

void CompletionPort::SendDeferred(ChannelRef ref) {
    Channel* ch = Find(ref.id);
    if (ch == nullptr)
        return;
    std::lock_guard<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != ref.sequence || !ch->writePending || !ch->writeDeferred)
        return;
    CompletionEvent ev;
    if (TrySend(*ch, ev))
        Enqueue(LaneOf(ref.id), ev);
}

void CompletionPort::SendDeferredOf(Lane& lane) {
    // Swapped, so both vectors keep their room.
    thread_local std::vector<ChannelRef> sends;
    sends.clear();
    {
        std::lock_guard<std::mutex> g(lane.lock);
        if (lane.sends.empty())
            return;
        sends.swap(lane.sends);
    }
    CompletionEvent done[kBatch];
    size_t next = 0;
    while (next < sends.size()) {
        int count = 0;
        std::unique_lock<std::mutex> ringHold(lane.ringLock, std::try_to_lock);
        if (ringHold.owns_lock() && lane.ring.IsOpen()) {
            next = SendBatch(lane, sends, next, done, &count);
        } else {
            ringHold = {};
            const ChannelRef& ref = sends[next++];
            if (Channel* ch = Find(ref.id)) {
                std::lock_guard<std::mutex> l(ch->lock);
                // Sent meanwhile (a writable edge, a shutdown) or ended: nothing left.
                if (ch->live && ch->sequence == ref.sequence && ch->writePending && ch->writeDeferred &&
                    TrySend(*ch, done[count]))
                    ++count;
            }
        }
        if (count > 0) {
            std::lock_guard<std::mutex> g(lane.lock);
            for (int i = 0; i < count; ++i)
                lane.queue.push_back(done[i]);
        }
    }
}

// Up to kSubmission deferred writes from sends[from] in one submission of the
// lane's ring (the caller holds its lock); answers where the next batch
// starts. Channels stay locked across the submission, as in
// HandleReadyBatch; one whose lock is taken is sent plainly at once.
size_t CompletionPort::SendBatch(Lane& lane, const std::vector<ChannelRef>& sends, size_t from,
                                 CompletionEvent* done, int* count) {
    Channel* held[kSubmission];
    Channel* writes[kSubmission];
    size_t later[kSubmission];
    int heldCount = 0, writeCount = 0, laterCount = 0;
    size_t i = from;
    for (; i < sends.size() && i - from < size_t(kSubmission); ++i) {
        const ChannelRef& ref = sends[i];
        Channel* ch = Find(ref.id);
        if (ch == nullptr)
            continue;
        if (!ch->lock.try_lock()) {
            later[laterCount++] = i;
            continue;
        }
        held[heldCount++] = ch;
        if (ch->live && ch->sequence == ref.sequence && ch->writePending && ch->writeDeferred) {
            if (lane.ring.PrepareSend(ch->fd, ch->writeData + ch->writeDone, ch->writeSize - ch->writeDone,
                                      uint64_t(writeCount)))
                writes[writeCount++] = ch;
            else if (TrySend(*ch, done[*count]))
                ++*count;
        }
    }
    bool settled[kSubmission] = {};
    lane.ring.SubmitAndReap([&](uint64_t tag, int32_t result) {
        if (tag >= uint64_t(writeCount) || settled[tag])
            return;
        settled[tag] = true;
        if (SettleSend(*writes[tag], result, done[*count]))
            ++*count;
    });
    for (int w = 0; w < writeCount; ++w)
        if (!settled[w] && TrySend(*writes[w], done[*count]))
            ++*count;
    for (int h = 0; h < heldCount; ++h)
        held[h]->lock.unlock();
    for (int l = 0; l < laterCount; ++l) {
        const ChannelRef& ref = sends[later[l]];
        Channel* ch = Find(ref.id);
        std::lock_guard<std::mutex> hold(ch->lock);
        if (ch->live && ch->sequence == ref.sequence && ch->writePending && ch->writeDeferred &&
            TrySend(*ch, done[*count]))
            ++*count;
    }
    return i;
}

bool CompletionPort::Post(ChannelRef ref, void* context, uint32_t bytes) {
    if (!IsOpen())
        return false;
    CompletionEvent ev;
    ev.context = context;
    ev.bytes = bytes;
    if (!ref.valid())
        return PostToLane(int(postTurn_.fetch_add(1, std::memory_order_relaxed) % uint32_t(laneCount_)), context,
                          bytes);
    Channel* ch = Find(ref.id);
    if (ch == nullptr)
        return false;
    std::lock_guard<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != ref.sequence)
        return false;
    ev.key = ch->key;
    ev.generation = ch->generation;
    ev.channel = ref;
    Enqueue(LaneOf(ref.id), ev);
    return true;
}

bool CompletionPort::PostToLane(int lane, void* context, uint32_t bytes) {
    if (!IsOpen() || lane < 0 || lane >= laneCount_)
        return false;
    CompletionEvent ev;
    ev.context = context;
    ev.bytes = bytes;
    Enqueue(*lanes_[lane], ev);
    return true;
}

// The eventfd is written only when a thread sleeps on the lane and no token
// is outstanding: a completion queued by the lane's own worker costs no
// system call.
void CompletionPort::Enqueue(Lane& lane, const CompletionEvent& event) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(lane.lock);
        lane.queue.push_back(event);
        if (lane.sleepers > 0 && !lane.wakePosted) {
            lane.wakePosted = true;
            wake = true;
        }
    }
    if (wake)
        WakeLane(lane);
}

void CompletionPort::HoldWakes() { t_holdingWakes = this; }

void CompletionPort::ReleaseWakes() {
    if (t_holdingWakes != this)
        return;
    t_holdingWakes = nullptr;
    for (int i = 0; i < laneCount_; ++i) {
        Lane& lane = *lanes_[i];
        bool wake = false;
        {
            std::lock_guard<std::mutex> g(lane.lock);
            if (!lane.sends.empty() && lane.sleepers > 0 && !lane.wakePosted) {
                lane.wakePosted = true;
                wake = true;
            }
        }
        if (wake)
            WakeLane(lane);
    }
}

void CompletionPort::WakeLane(Lane& lane) {
    wakesPosted_.fetch_add(1, std::memory_order_relaxed);
    uint64_t one = 1;
    ssize_t rc;
    do {
        rc = ::write(lane.wake, &one, sizeof one);
    } while (rc < 0 && errno == EINTR);
}

// Marks a queued completion as being handled; false when its registration ended.
bool CompletionPort::Claim(const CompletionEvent& event) {
    if (!event.channel.valid())
        return true;
    Channel* ch = Find(event.channel.id);
    if (ch == nullptr)
        return false;
    std::lock_guard<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != event.channel.sequence)
        return false;
    ch->busy++;
    t_dispatching = ch;
    return true;
}

int CompletionPort::HandleReady(uint64_t data, uint32_t events, CompletionEvent* done) {
    int32_t id = int32_t(uint32_t(data));
    uint32_t sequence = uint32_t(data >> 32);
    Channel* ch = Find(id);
    if (ch == nullptr)
        return 0;
    std::lock_guard<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != sequence)
        return 0;
    int count = 0;
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) {
        ch->readReady = true;
        if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
            ch->hangup = true;
        if (ch->readPending && TryRecv(*ch, done[count]))
            ++count;
    }
    if (ch->writePending && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
        if (ReadinessOwner() == kGathered)
            HandWriteToLane(*ch);
        else if (TrySend(*ch, done[count]))
            ++count;
    }
    return count;
}

// Each channel stays locked from the look at its state to the end of the
// submission: no other thread reads into its buffer, ends it or sees a
// stale readiness meanwhile. A channel whose lock is taken (another waiter
// of the lane has it) is handled plainly afterwards, so no two waiters can
// hold each other's channels.
int CompletionPort::HandleReadyBatch(Lane& lane, const epoll_event* ready, int n, CompletionEvent* done) {
    int count = 0;
    if (receives_ != kBatched) {
        for (int i = 0; i < n; ++i)
            count += HandleReady(ready[i].data.u64, ready[i].events, done + count);
        return count;
    }
    for (int at = 0; at < n; at += kSubmission)
        count += HandleReadySubmission(lane, ready + at, n - at < kSubmission ? n - at : kSubmission, done + count);
    return count;
}

int CompletionPort::HandleReadySubmission(Lane& lane, const epoll_event* ready, int n, CompletionEvent* done) {
    std::unique_lock<std::mutex> ringHold(lane.ringLock, std::try_to_lock);
    if (!ringHold.owns_lock() || !lane.ring.IsOpen()) {
        int count = 0;
        for (int i = 0; i < n; ++i)
            count += HandleReady(ready[i].data.u64, ready[i].events, done + count);
        return count;
    }
    Channel* held[kSubmission];
    Channel* reads[kSubmission];
    int later[kSubmission];
    int heldCount = 0, readCount = 0, laterCount = 0, count = 0;
    for (int i = 0; i < n && i < kSubmission; ++i) {
        uint64_t data = ready[i].data.u64;
        uint32_t events = ready[i].events;
        Channel* ch = Find(int32_t(uint32_t(data)));
        if (ch == nullptr)
            continue;
        if (!ch->lock.try_lock()) {
            later[laterCount++] = i;
            continue;
        }
        if (!ch->live || ch->sequence != uint32_t(data >> 32)) {
            ch->lock.unlock();
            continue;
        }
        held[heldCount++] = ch;
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) {
            ch->readReady = true;
            if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
                ch->hangup = true;
            if (ch->readPending) {
                if (lane.ring.PrepareRecv(ch->fd, ch->readBuffer, ch->readSize, uint64_t(readCount)))
                    reads[readCount++] = ch;
                else if (TryRecv(*ch, done[count]))
                    ++count;
            }
        }
        if (ch->writePending && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
            if (ReadinessOwner() == kGathered)
                HandWriteToLane(*ch);
            else if (TrySend(*ch, done[count]))
                ++count;
        }
    }
    bool settled[kSubmission] = {};
    lane.ring.SubmitAndReap([&](uint64_t tag, int32_t result) {
        if (tag >= uint64_t(readCount) || settled[tag])
            return;
        settled[tag] = true;
        if (SettleRecv(*reads[tag], result, done[count]))
            ++count;
    });
    // A ring that failed leaves its receives to the plain call.
    for (int r = 0; r < readCount; ++r)
        if (!settled[r] && TryRecv(*reads[r], done[count]))
            ++count;
    for (int h = 0; h < heldCount; ++h)
        held[h]->lock.unlock();
    ringHold.unlock();
    for (int l = 0; l < laterCount; ++l)
        count += HandleReady(ready[later[l]].data.u64, ready[later[l]].events, done + count);
    return count;
}

CompletionPort::WaitResult CompletionPort::Wait(int laneIndex, CompletionEvent& out, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (!IsOpen())
        return kClosed;
    if (laneIndex < 0 || laneIndex >= laneCount_)
        laneIndex = 0;
    Lane& lane = *lanes_[laneIndex];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    epoll_event ready[kBatch];
    CompletionEvent found[2 * kBatch];
    for (;;) {
        if (!IsOpen())
            return kClosed;
        SendDeferredOf(lane);
        CompletionEvent item;
        bool have = false;
        {
            std::lock_guard<std::mutex> g(lane.lock);
            if (!lane.queue.empty()) {
                item = lane.queue.front();
                lane.queue.pop_front();
                have = true;
            } else if (!lane.sends.empty()) {
                // Deferred after the sends above, while no one slept: no
                // wake was posted for it, so it is taken before sleeping.
                continue;
            } else {
                lane.sleepers++;
            }
        }
        if (have) {
            if (Claim(item)) {
                out = item;
                return kEvent;
            }
            continue;
        }
        uint32_t gather = gatherUs_.load(std::memory_order_relaxed);
        if (t_gather && gather != 0) {
            // The pause counts as sleeping: a queued completion (a finished
            // write, a post) ends it at once; socket events wait for it.
            t_gather = false;
            pollfd wake{lane.wake, POLLIN, 0};
            timespec pause{0, long(gather) * 1000};
            ppoll(&wake, 1, &pause, nullptr);
            std::lock_guard<std::mutex> g(lane.lock);
            lane.sleepers--;
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        if (ReadinessOwner() == kGathered) {
            // The sockets' readiness is another thread's: only a queued
            // completion or a deferred write wakes this one.
            pollfd wake{lane.wake, POLLIN, 0};
            timespec pause{time_t(left / 1000), long(left % 1000) * 1000000};
            int r = ppoll(&wake, 1, &pause, nullptr);
            bool token = r > 0 && (wake.revents & POLLIN) != 0;
            if (token) {
                uint64_t value = 0;
                ssize_t rc = ::read(lane.wake, &value, sizeof value);
                (void)rc;
            }
            {
                std::lock_guard<std::mutex> g(lane.lock);
                lane.sleepers--;
                if (token)
                    lane.wakePosted = false;
            }
            if (r == 0 && Clock::now() >= deadline)
                return kTimeout;
            continue;
        }
        int n = epoll_wait(lane.epoll, ready, kBatch, int(left));
        int failure = n < 0 ? errno : 0;
        {
            std::lock_guard<std::mutex> g(lane.lock);
            lane.sleepers--;
        }
        if (n < 0) {
            if (failure == EINTR)
                continue;
            return kClosed;
        }
        if (n == 0) {
            if (Clock::now() >= deadline)
                return kTimeout;
            continue;
        }
        // The wake token out of the way, the socket events go together.
        int sockets = 0;
        for (int i = 0; i < n; ++i) {
            if (ready[i].data.u64 == kWakeTag) {
                uint64_t token = 0;
                ssize_t rc = ::read(lane.wake, &token, sizeof token);
                (void)rc;
                std::lock_guard<std::mutex> g(lane.lock);
                lane.wakePosted = false;
                continue;
            }
            ready[sockets++] = ready[i];
        }
        if (sockets > 0)
            t_gather = true;
        const int count = HandleReadyBatch(lane, ready, sockets, found);
        if (count > 0) {
            std::lock_guard<std::mutex> g(lane.lock);
            for (int i = 0; i < count; ++i)
                lane.queue.push_back(found[i]);
        }
    }
}

// The caller holds ch.lock and a write is posted: the lane's worker sends
// it (or what is left of it) with its deferred writes.
void CompletionPort::HandWriteToLane(Channel& ch) {
    if (ch.writeDeferred)
        return;
    ch.writeDeferred = true;
    Lane& lane = LaneOf(ch.id);
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(lane.lock);
        lane.sends.push_back({ch.id, ch.sequence});
        if (lane.sleepers > 0 && !lane.wakePosted) {
            lane.wakePosted = true;
            wake = true;
        }
    }
    if (wake)
        WakeLane(lane);
}

int CompletionPort::Deliver(Lane& lane, const CompletionEvent* done, int count, Handler handle) {
    int handled = 0;
    for (int i = 0; i < count; ++i) {
        if (done[i].op != CompletionEvent::kRead) {
            Enqueue(lane, done[i]);
            continue;
        }
        if (!Claim(done[i]))
            continue;
        handle(done[i]);
        Done(done[i]);
        ++handled;
    }
    return handled;
}

int CompletionPort::Gather(Handler handle) {
    if (!IsOpen() || ReadinessOwner() != kGathered || handle == nullptr)
        return 0;
    // Swapped with the lane's, so both keep their room.
    thread_local std::vector<ChannelRef> due;
    epoll_event ready[kBatch];
    CompletionEvent found[2 * kBatch];
    int handled = 0;
    for (int li = 0; li < laneCount_; ++li) {
        Lane& lane = *lanes_[li];
        due.clear();
        {
            std::lock_guard<std::mutex> g(lane.lock);
            due.swap(lane.readsDue);
        }
        for (const ChannelRef& ref : due) {
            Channel* ch = Find(ref.id);
            if (ch == nullptr)
                continue;
            CompletionEvent ev;
            bool done;
            {
                std::lock_guard<std::mutex> l(ch->lock);
                done = ch->live && ch->sequence == ref.sequence && ch->readPending && ch->readReady &&
                       TryRecv(*ch, ev);
            }
            if (done)
                handled += Deliver(lane, &ev, 1, handle);
        }
        // A full batch may leave more: a few more, bounded so that one call
        // cannot hold its thread for long.
        for (int pass = 0; pass < 16; ++pass) {
            int n = epoll_wait(lane.epoll, ready, kBatch, 0);
            if (n <= 0)
                break;
            int sockets = 0;
            for (int i = 0; i < n; ++i)
                if (ready[i].data.u64 != kWakeTag)
                    ready[sockets++] = ready[i];
            const int count = HandleReadyBatch(lane, ready, sockets, found);
            handled += Deliver(lane, found, count, handle);
            if (n < kBatch)
                break;
        }
    }
    return handled;
}

void CompletionPort::Done(const CompletionEvent& event) {
    if (!event.channel.valid())
        return;
    Channel* ch = Find(event.channel.id);
    if (ch == nullptr)
        return;
    bool release = false;
    {
        std::lock_guard<std::mutex> l(ch->lock);
        if (t_dispatching == ch)
            t_dispatching = nullptr;
        if (ch->busy > 0 && --ch->busy == 0) {
            if (ch->freeWhenIdle) {
                ch->freeWhenIdle = false;
                release = true;
            }
            ch->idle.notify_all();
        }
    }
    if (release)
        ReleaseId(ch->id);
}

} // namespace platform
