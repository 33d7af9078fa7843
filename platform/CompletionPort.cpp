#include "platform/CompletionPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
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

    bool readPending = false;
    char* readBuffer = nullptr;
    uint32_t readSize = 0;
    void* readContext = nullptr;

    bool writePending = false;
    const char* writeData = nullptr;
    uint32_t writeSize = 0;
    uint32_t writeDone = 0;
    void* writeContext = nullptr;
};

namespace {

constexpr uint64_t kWakeTag = ~uint64_t(0);

// The channel whose completion this thread is handling, so that a handler
// that ends its own registration does not wait for itself.
thread_local const void* t_dispatching = nullptr;

uint64_t Pack(int32_t id, uint32_t sequence) { return (uint64_t(sequence) << 32) | uint32_t(id); }

} // namespace

CompletionPort::CompletionPort() = default;

CompletionPort::~CompletionPort() {
    Close();
    for (auto& chunk : chunks_)
        delete[] chunk.load(std::memory_order_relaxed);
}

bool CompletionPort::Create() {
    if (IsOpen())
        return true;
    int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return false;
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    if (wake < 0) {
        ::close(ep);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = kWakeTag;
    if (epoll_ctl(ep, EPOLL_CTL_ADD, wake, &ev) != 0) {
        ::close(wake);
        ::close(ep);
        return false;
    }
    wake_ = wake;
    epoll_.store(ep, std::memory_order_release);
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
    {
        std::lock_guard<std::mutex> g(queueLock_);
        queue_.clear();
    }
    ::close(wake_);
    wake_ = -1;
    ::close(ep);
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
    int ep = epoll_.load(std::memory_order_acquire);
    if (ep < 0 || socket < 0) {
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
    epoll_event ev{};
    ev.events = EPOLLONESHOT;  // armed by the first operation
    ev.data.u64 = Pack(id, ch->sequence);
    if (epoll_ctl(ep, EPOLL_CTL_ADD, socket, &ev) != 0) {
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
    int ep = epoll_.load(std::memory_order_acquire);
    if (ep >= 0 && ch->fd >= 0)
        epoll_ctl(ep, EPOLL_CTL_DEL, ch->fd, nullptr);
    ch->fd = -1;
    ch->readPending = ch->writePending = false;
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

// Arms the socket for what is outstanding; the caller holds ch.lock.
bool CompletionPort::Arm(Channel& ch) {
    uint32_t mask = (ch.readPending ? uint32_t(EPOLLIN) : 0u) | (ch.writePending ? uint32_t(EPOLLOUT) : 0u);
    if (mask == 0)
        return true;
    int ep = epoll_.load(std::memory_order_acquire);
    epoll_event ev{};
    ev.events = mask | EPOLLONESHOT;
    ev.data.u64 = Pack(ch.id, ch.sequence);
    return ep >= 0 && epoll_ctl(ep, EPOLL_CTL_MOD, ch.fd, &ev) == 0;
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
                if (Arm(*ch))
                    return true;
                e = errno;
                ch->readPending = false;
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

bool CompletionPort::Write(ChannelRef ref, const void* data, uint32_t size, void* context, int* error) {
    int e = EBADF;
    if (Channel* ch = Find(ref.id)) {
        std::lock_guard<std::mutex> l(ch->lock);
        if (ch->live && ch->sequence == ref.sequence) {
            if (ch->writePending) {
                e = EBUSY;
            } else {
                // Try at once: an idle socket takes the bytes without a round
                // through epoll. The completion still goes to a worker.
                uint32_t done = 0;
                int failure = 0;
                if (ContinueSend(ch->fd, static_cast<const char*>(data), size, done, failure)) {
                    CompletionEvent ev;
                    ev.op = CompletionEvent::kWrite;
                    ev.key = ch->key;
                    ev.generation = ch->generation;
                    ev.bytes = done;
                    ev.error = failure;
                    ev.context = context;
                    ev.channel = ref;
                    Enqueue(ev);
                    return true;
                }
                ch->writePending = true;
                ch->writeData = static_cast<const char*>(data);
                ch->writeSize = size;
                ch->writeDone = done;
                ch->writeContext = context;
                if (Arm(*ch))
                    return true;
                e = errno;
                ch->writePending = false;
            }
        }
    }
    if (error != nullptr)
        *error = e;
    return false;
}

bool CompletionPort::Post(ChannelRef ref, void* context, uint32_t bytes) {
    if (!IsOpen())
        return false;
    CompletionEvent ev;
    ev.context = context;
    ev.bytes = bytes;
    if (ref.valid()) {
        Channel* ch = Find(ref.id);
        if (ch == nullptr)
            return false;
        std::lock_guard<std::mutex> l(ch->lock);
        if (!ch->live || ch->sequence != ref.sequence)
            return false;
        ev.key = ch->key;
        ev.generation = ch->generation;
        ev.channel = ref;
    }
    Enqueue(ev);
    return true;
}

void CompletionPort::Enqueue(const CompletionEvent& event) {
    {
        std::lock_guard<std::mutex> g(queueLock_);
        queue_.push_back(event);
    }
    uint64_t one = 1;
    ssize_t rc;
    do {
        rc = ::write(wake_, &one, sizeof one);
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

// Does the I/O a socket is ready for. Answers true with one completion in
// out; a second one (read and write finishing together) is queued.
bool CompletionPort::HandleReady(uint64_t data, uint32_t events, CompletionEvent& out) {
    int32_t id = int32_t(uint32_t(data));
    uint32_t sequence = uint32_t(data >> 32);
    Channel* ch = Find(id);
    if (ch == nullptr)
        return false;
    std::lock_guard<std::mutex> l(ch->lock);
    if (!ch->live || ch->sequence != sequence)
        return false;
    CompletionEvent done[2];
    int count = 0;
    if (ch->readPending && (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))) {
        ssize_t n;
        do {
            n = ::recv(ch->fd, ch->readBuffer, ch->readSize, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            CompletionEvent& ev = done[count++];
            ev.op = CompletionEvent::kRead;
            ev.bytes = n > 0 ? uint32_t(n) : 0;
            ev.error = n < 0 ? errno : 0;
            ev.context = ch->readContext;
            ch->readPending = false;
            ch->readBuffer = nullptr;
        }
    }
    if (ch->writePending && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
        int failure = 0;
        if (ContinueSend(ch->fd, ch->writeData, ch->writeSize, ch->writeDone, failure)) {
            CompletionEvent& ev = done[count++];
            ev.op = CompletionEvent::kWrite;
            ev.bytes = ch->writeDone;
            ev.error = failure;
            ev.context = ch->writeContext;
            ch->writePending = false;
            ch->writeData = nullptr;
        }
    }
    if (!Arm(*ch)) {
        // The socket cannot be watched any more: fail what is outstanding
        // rather than leave it waiting for ever.
        int failure = errno ? errno : EBADF;
        if (ch->readPending && count < 2) {
            CompletionEvent& ev = done[count++];
            ev.op = CompletionEvent::kRead;
            ev.error = failure;
            ev.context = ch->readContext;
            ch->readPending = false;
        }
        if (ch->writePending && count < 2) {
            CompletionEvent& ev = done[count++];
            ev.op = CompletionEvent::kWrite;
            ev.bytes = ch->writeDone;
            ev.error = failure;
            ev.context = ch->writeContext;
            ch->writePending = false;
        }
    }
    for (int i = 0; i < count; ++i) {
        done[i].key = ch->key;
        done[i].generation = ch->generation;
        done[i].channel = {id, sequence};
    }
    if (count == 0)
        return false;
    if (count == 2)
        Enqueue(done[1]);
    ch->busy++;
    t_dispatching = ch;
    out = done[0];
    return true;
}

CompletionPort::WaitResult CompletionPort::Wait(CompletionEvent& out, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int ep = epoll_.load(std::memory_order_acquire);
        if (ep < 0)
            return kClosed;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        epoll_event ev{};
        int n = epoll_wait(ep, &ev, 1, int(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return kClosed;
        }
        if (n == 0) {
            if (Clock::now() >= deadline)
                return kTimeout;
            continue;
        }
        if (ev.data.u64 == kWakeTag) {
            uint64_t token = 0;
            ssize_t rc = ::read(wake_, &token, sizeof token);
            epoll_event again{};
            again.events = EPOLLIN | EPOLLONESHOT;
            again.data.u64 = kWakeTag;
            epoll_ctl(ep, EPOLL_CTL_MOD, wake_, &again);
            if (rc != ssize_t(sizeof token))
                continue;
            CompletionEvent item;
            {
                std::lock_guard<std::mutex> g(queueLock_);
                if (queue_.empty())
                    continue;
                item = queue_.front();
                queue_.pop_front();
            }
            if (Claim(item)) {
                out = item;
                return kEvent;
            }
            continue;
        }
        if (HandleReady(ev.data.u64, ev.events, out))
            return kEvent;
    }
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
