#pragma once
// A minimal io_uring (raw system calls, no library) that hands a batch of
// socket receives to the kernel in one call. Every operation is
// non-blocking (MSG_DONTWAIT) and the call waits for all of them, so nothing
// stays in flight between calls: no buffer is touched after SubmitAndReap
// returns, and a socket may be closed at any time afterwards.
// One thread at a time (the caller serialises).
#include <cstddef>
#include <cstdint>

namespace platform {

class IoRing {
public:
    IoRing() = default;
    ~IoRing();
    IoRing(const IoRing&) = delete;
    IoRing& operator=(const IoRing&) = delete;

    // False when the system refuses (io_uring disabled or filtered, an old
    // kernel, no memory); the ring then stays closed.
    bool Open(uint32_t entries);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Queues a receive of at most size bytes; false when the batch is full.
    bool PrepareRecv(int socket, void* buffer, uint32_t size, uint64_t tag);
    // Queues a send (no signal on a closed peer); false when full.
    bool PrepareSend(int socket, const void* data, uint32_t size, uint64_t tag);

    // Submits what was prepared and waits until each operation completed;
    // sink(tag, result) per completion, result as recv or send answer
    // (bytes, 0 at the end of the stream) or -errno. Answers false when the system call
    // failed: the ring is then closed, and operations that did not complete
    // got no call (the caller does them another way).
    template <class Sink>
    bool SubmitAndReap(Sink&& sink) {
        if (prepared_ == 0) return true;
        bool ok = Enter();
        Reap([&](uint64_t tag, int32_t result) { sink(tag, result); });
        if (!ok) Close();
        return ok;
    }

private:
    bool Prepare(uint8_t opcode, int socket, const void* buffer, uint32_t size, uint32_t flags, uint64_t tag);
    struct Cqe {
        uint64_t user_data;
        int32_t res;
        uint32_t flags;
    };
    bool Enter();
    template <class Sink>
    void Reap(Sink&& sink) {
        uint32_t head = *cqHead_;
        uint32_t tail = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
        while (head != tail) {
            const Cqe& c = cqes_[head & cqMask_];
            sink(c.user_data, c.res);
            ++head;
        }
        __atomic_store_n(cqHead_, head, __ATOMIC_RELEASE);
    }

    int fd_ = -1;
    uint32_t prepared_ = 0;  // queued since the last submit
    uint32_t sqTailLocal_ = 0;
    uint32_t entries_ = 0;
    void* sqMap_ = nullptr;
    size_t sqMapSize_ = 0;
    void* cqMap_ = nullptr;
    size_t cqMapSize_ = 0;
    void* sqes_ = nullptr;
    size_t sqesSize_ = 0;
    uint32_t* sqHead_ = nullptr;
    uint32_t* sqTail_ = nullptr;
    uint32_t sqMask_ = 0;
    uint32_t* sqArray_ = nullptr;
    uint32_t* cqHead_ = nullptr;
    uint32_t* cqTail_ = nullptr;
    uint32_t cqMask_ = 0;
    Cqe* cqes_ = nullptr;
};

} // namespace platform
