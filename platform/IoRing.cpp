/*
 * Runs a small io_uring by hand: Open maps the rings shared with the kernel, Prepare fills
 * submission slots, and Enter publishes them and waits for their completions. Prepared entries
 * stay invisible to the kernel until the shared tail is stored, so a batch costs nothing until it
 * is submitted. Open also sends itself a trial batch and keeps the ring only if that finished
 * inside the submitting call. Without suitable kernel headers the stubs at the end take over, and
 * the ring never opens.
 */
#include "platform/IoRing.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/io_uring.h>)
#include <linux/io_uring.h>
#endif

namespace platform {

// Headers older than the socket operations (Linux 5.7) build a ring that
// never opens: the port then works plainly.
#if defined(IORING_FEAT_FAST_POLL) && defined(__NR_io_uring_setup)

namespace {

int Setup(uint32_t entries, io_uring_params* p) { return int(syscall(__NR_io_uring_setup, entries, p)); }

int EnterCall(int fd, uint32_t submit, uint32_t wait, uint32_t flags) {
    return int(syscall(__NR_io_uring_enter, fd, submit, wait, flags, nullptr, 0));
}

} // namespace

// Completions are read through our own Cqe struct, so the kernel's entry must have the same
// 16-byte stride.
static_assert(sizeof(io_uring_cqe) == 16, "plain completion entries");

IoRing::~IoRing() { Close(); }

bool IoRing::Open(uint32_t entries) {
    if (IsOpen()) return true;
    io_uring_params p;
    memset(&p, 0, sizeof p);
    int fd = Setup(entries, &p);
    if (fd < 0) return false;
    fd_ = fd;
    // The kernel writes back the size it granted, which may be larger than asked; Prepare counts
    // against that figure.
    entries_ = p.sq_entries;
    sqMapSize_ = p.sq_off.array + p.sq_entries * sizeof(uint32_t);
    cqMapSize_ = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
    // With a single mapping both rings lie in one area, so it must be as long as the longer of the
    // two.
    if (single && cqMapSize_ > sqMapSize_) sqMapSize_ = cqMapSize_;
    sqMap_ = mmap(nullptr, sqMapSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    if (sqMap_ == MAP_FAILED) {
        // MAP_FAILED is not null, and Close would try to unmap it; hence the reset before Close.
        sqMap_ = nullptr;
        Close();
        return false;
    }
    if (single) {
        cqMap_ = sqMap_;
        cqMapSize_ = 0;
    } else {
        cqMap_ = mmap(nullptr, cqMapSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_CQ_RING);
        if (cqMap_ == MAP_FAILED) {
            cqMap_ = nullptr;
            Close();
            return false;
        }
    }
    sqesSize_ = p.sq_entries * sizeof(io_uring_sqe);
    sqes_ = mmap(nullptr, sqesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
    if (sqes_ == MAP_FAILED) {
        sqes_ = nullptr;
        Close();
        return false;
    }
    char* sq = static_cast<char*>(sqMap_);
    char* cq = static_cast<char*>(cqMap_);
    sqHead_ = reinterpret_cast<uint32_t*>(sq + p.sq_off.head);
    sqTail_ = reinterpret_cast<uint32_t*>(sq + p.sq_off.tail);
    sqMask_ = *reinterpret_cast<uint32_t*>(sq + p.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<uint32_t*>(sq + p.sq_off.array);
    cqHead_ = reinterpret_cast<uint32_t*>(cq + p.cq_off.head);
    cqTail_ = reinterpret_cast<uint32_t*>(cq + p.cq_off.tail);
    cqMask_ = *reinterpret_cast<uint32_t*>(cq + p.cq_off.ring_mask);
    cqes_ = reinterpret_cast<Cqe*>(cq + p.cq_off.cqes);
    // Entries are counted on this private copy of the tail; the shared one moves only at
    // submission.
    sqTailLocal_ = *sqTail_;
    prepared_ = 0;

    // The whole design rests on operations that never wait in the kernel: a
    // send, a receive with a byte waiting and one without must all complete
    // inside the submitting call. A kernel that does otherwise is not used.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        Close();
        return false;
    }
    char byte = 'x', got[2] = {};
    // Tags 0, 1 and 2 index the results below: one byte sent, that byte received, then a receive
    // that finds nothing. A ring of fewer than three entries fails here, because the third Prepare
    // answers false.
    bool fine = PrepareSend(pair[1], &byte, 1, 0) && PrepareRecv(pair[0], got, 2, 1) &&
                PrepareRecv(pair[0], got + 1, 1, 2);
    if (fine) {
        // The release store makes the filled slots visible before the new tail.
        __atomic_store_n(sqTail_, sqTailLocal_, __ATOMIC_RELEASE);
        uint32_t n = prepared_;
        prepared_ = 0;
        // Waiting for zero completions is the point of the trial: all three must already be there
        // when the call returns, the last with -EAGAIN.
        fine = EnterCall(fd_, n, 0, 0) == int(n);
        int32_t results[3] = {};
        uint32_t seen = 0;
        Reap([&](uint64_t tag, int32_t result) {
            ++seen;
            results[tag % 3] = result;
        });
        fine = fine && seen == 3 && results[0] == 1 && results[1] == 1 && got[0] == 'x' && results[2] == -EAGAIN;
    }
    ::close(pair[0]);
    ::close(pair[1]);
    if (!fine) Close();
    return fine;
}

// Works on a ring opened halfway and may be called twice, since each resource is tested first and
// reset afterwards. A shared mapping is unmapped once, through sqMap_.
void IoRing::Close() {
    if (sqes_ != nullptr) munmap(sqes_, sqesSize_);
    if (cqMap_ != nullptr && cqMap_ != sqMap_) munmap(cqMap_, cqMapSize_);
    if (sqMap_ != nullptr) munmap(sqMap_, sqMapSize_);
    sqes_ = sqMap_ = cqMap_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    prepared_ = 0;
}

// MSG_DONTWAIT makes an empty socket complete with -EAGAIN; otherwise Enter could wait on a silent
// peer.
bool IoRing::PrepareRecv(int socket, void* buffer, uint32_t size, uint64_t tag) {
    return Prepare(IORING_OP_RECV, socket, buffer, size, MSG_DONTWAIT, tag);
}

bool IoRing::PrepareSend(int socket, const void* data, uint32_t size, uint64_t tag) {
    return Prepare(IORING_OP_SEND, socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, tag);
}

bool IoRing::Prepare(uint8_t opcode, int socket, const void* buffer, uint32_t size, uint32_t flags, uint64_t tag) {
    if (!IsOpen() || prepared_ >= entries_) return false;
    // The tail runs on without limit and the mask wraps it: with 8 slots the mask is 7, so tail 9
    // uses slot 1.
    uint32_t index = sqTailLocal_ & sqMask_;
    io_uring_sqe* sqe = static_cast<io_uring_sqe*>(sqes_) + index;
    memset(sqe, 0, sizeof *sqe);
    sqe->opcode = opcode;
    sqe->fd = socket;
    sqe->addr = reinterpret_cast<uint64_t>(buffer);
    sqe->len = size;
    sqe->msg_flags = flags;
    sqe->user_data = tag;
    // The kernel finds entries through this index array; slot n always names entry n.
    sqArray_[index] = index;
    ++sqTailLocal_;
    ++prepared_;
    return true;
}

// Submits the prepared entries and waits for as many completions; an
// interrupted call is taken up again from what the kernel consumed.
bool IoRing::Enter() {
    __atomic_store_n(sqTail_, sqTailLocal_, __ATOMIC_RELEASE);
    const uint32_t expected = prepared_;
    prepared_ = 0;
    for (int tries = 0; tries < 100; ++tries) {
        // Both differences are unsigned, so they stay right when the counters wrap past 32 bits.
        uint32_t unsubmitted = sqTailLocal_ - __atomic_load_n(sqHead_, __ATOMIC_ACQUIRE);
        uint32_t ready = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE) - *cqHead_;
        if (unsubmitted == 0 && ready >= expected) return true;
        // If 3 were expected and 1 is ready, the call waits for the other 2.
        uint32_t wait = ready < expected ? expected - ready : 0;
        int rc = EnterCall(fd_, unsubmitted, wait, IORING_ENTER_GETEVENTS);
        // These three errors are passing, so the loop measures again and retries, up to 100
        // rounds. Any other ends it, and SubmitAndReap then closes the ring.
        if (rc < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY) return false;
    }
    return false;
}

#else

// fd_ keeps its -1 here, so IsOpen stays false, and with nothing prepared SubmitAndReap returns
// true at once.
IoRing::~IoRing() {}
bool IoRing::Open(uint32_t) { return false; }
void IoRing::Close() {}
bool IoRing::PrepareRecv(int, void*, uint32_t, uint64_t) { return false; }
bool IoRing::PrepareSend(int, const void*, uint32_t, uint64_t) { return false; }
bool IoRing::Prepare(uint8_t, int, const void*, uint32_t, uint32_t, uint64_t) { return false; }
bool IoRing::Enter() { return false; }

#endif

} // namespace platform
