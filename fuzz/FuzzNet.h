#pragma once
// What the fuzz targets that drive real connections share: connections are
// socket pairs (the server keeps one end, the fuzzer plays the other), the
// completion port is never given worker threads and is drained on the
// fuzzing thread after every step, and time is a fixed clock. Socket pairs
// deliver at once and the port is drained to empty, so one input always runs
// the same way.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "server/IOBufferContainer.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketRegistry.h"
#include "server/ServerClock.h"
#include "server/SocketIOCP.h"
#include "server/ZoneNetwork.h"
#include "world/OrvelObjectManager.h"

namespace fuzznet {

// Reads an input front to back; past its end every read is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A length byte; 255 takes two more (any length up to 65535).
    size_t Length() {
        size_t n = Byte();
        if (n == 255) n = size_t(Byte()) | size_t(Byte()) << 8;
        return n;
    }
    // Up to n bytes of the input.
    std::string Bytes(size_t n) {
        if (n > size - at) n = size - at;
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

// Hands every queued completion to its handler, as the workers would, until
// none is left. Completions may queue more (a read re-armed, a write
// continued): the bound only stops a handler that loops.
inline int Pump(IOCPWorkerPool& pool) {
    int handled = 0;
    platform::CompletionPort& port = pool.Port();
    for (; handled < 100000; ++handled) {
        platform::CompletionEvent ev;
        if (port.Wait(0, ev, 0) != platform::CompletionPort::kEvent) break;
        IOCPWorkerPool::Dispatch(ev);
        port.Done(ev);
    }
    if (handled == 100000) {
        std::fprintf(stderr, "fuzz net: completions never end\n");
        std::abort();
    }
    return handled;
}

// A connection: [0] for the server, [1] for the fuzzer's peer, both
// non-blocking, with small buffers so that a peer that stops reading fills
// them soon.
inline bool Pair(int ends[2]) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return false;
    int small = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    return true;
}

// Writes what the socket takes now; the rest is lost, as from a peer that
// gave up.
inline void Send(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

// Everything the socket holds now (at most limit bytes), appended to out.
inline void Receive(int fd, std::string& out, size_t limit = 1 << 20) {
    char buffer[16384];
    size_t got = 0;
    while (got < limit) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            out.append(buffer, size_t(n));
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

// The process's open descriptors: the same at the end of an input as at
// its start, or one leaked.
inline int OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
    return count;
}

inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz net: %s\n", what);
    std::abort();
}

// The process's start, once: logs and asserts quiet, the fixed clock, the
// handlers, the objects, a send-buffer budget and the completion port.
inline void StartServer(platform::ManualClock& clock, uint32_t sendBuffers) {
    TextLog::SetAllEnabled(false);
    Logs::Socket_IOCP_Write.SetEnabled(false);
    g_Assert.ac_SetEnabled(false);
    platform::SetClock(&clock);
    ZoneStart_Install();
    PacketRegistry::pr_FillTables();
    g_OrvelObjectManager.som_Initialize();
    IOBufferContainer::Instance().SetBudget(sendBuffers);
    if (!TheZoneNetwork().pool.Port().Create()) Fail("no completion port");
}

// Every input starts at the same time.
inline void StartClock(platform::ManualClock& clock, uint32_t startMs) {
    clock.SetMonotonic(startMs);
    clock.SetWall(1767225600);
    g_ServerClock = ServerClock();
    g_ServerClock.sc_Init();
}

// A packet framed as clients and peers send it: its length in a byte, or a
// 0 byte and two length bytes.
inline void AppendFrame(std::string& stream, const std::string& packet) {
    if (packet.size() < 256) {
        stream.push_back(char(packet.size()));
    } else {
        stream.push_back(0);
        stream.push_back(char(packet.size() & 0xFF));
        stream.push_back(char(packet.size() >> 8));
    }
    stream += packet;
}

// Time steps a byte chooses: within a round, across the sweeps, past the
// frame, heartbeat and login bounds.
inline uint32_t StepMs(uint8_t b) {
    static constexpr uint32_t kSteps[8] = {1, 99, 1000, 10000, 30001, 60000, 180001, 300001};
    return kSteps[b & 7];
}

} // namespace fuzznet
