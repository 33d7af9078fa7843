/*
 * Wraps the IPv4 socket calls so that the layers above see plain descriptors, SocketAddress and
 * simple answers. ToSystem and FromSystem convert addresses at the boundary, leaving port and
 * address in network order both ways. Errors travel through errno, which LastError reads, so it
 * must be asked before another call overwrites it. The sending and receiving helpers fold
 * interruptions and full or empty buffers into retries or the answer -2.
 */
#include "platform/NetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {
namespace {

sockaddr_in ToSystem(const SocketAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = a.port;
    s.sin_addr.s_addr = a.address;
    return s;
}

SocketAddress FromSystem(const sockaddr_in& s) {
    SocketAddress a;
    a.family = AF_INET;
    a.port = s.sin_port;
    a.address = s.sin_addr.s_addr;
    return a;
}

} // namespace

uint16_t SocketAddress::HostPort() const { return ntohs(port); }

// The port arrives as 32 bits so that 65536 is refused instead of being cut to 0. On failure out
// is left untouched.
bool MakeAddress(const char* dotted, uint32_t port, SocketAddress* out) {
    in_addr addr{};
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &addr) != 1 || port > 65535)
        return false;
    *out = SocketAddress{};
    out->family = AF_INET;
    out->port = htons(uint16_t(port));
    out->address = addr.s_addr;
    return true;
}

const char* FormatAddress(const SocketAddress& a, char* buffer, int size) {
    snprintf(buffer, size_t(size), "%d.%d.%d.%d", a.Byte(0), a.Byte(1), a.Byte(2), a.Byte(3));
    return buffer;
}

int LastError() { return errno; }

// EINPROGRESS is the answer of a non-blocking connect that is still under way.
bool IsWouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS; }
// Besides the descriptor limits of the process and the system, this takes in a shortage of buffers
// or memory.
bool IsTooManyFiles(int e) { return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM; }
bool IsConnectionGone(int e) {
    return e == ECONNRESET || e == ECONNABORTED || e == ENOTCONN || e == EPIPE || e == ESHUTDOWN;
}
bool IsQuietWriteError(int e) {
    return IsConnectionGone(e) || e == EINVAL || e == ENOTSOCK || e == EBADF || e == ENETRESET;
}

int CreateTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

bool SetReuseAddress(int s) {
    int on = 1;
    return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool SetNonBlocking(int s, bool on) {
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    // Only the one flag changes; the descriptor's other status flags are written back as read.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0;
}

bool SetSendBuffer(int s, int bytes) { return setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0; }

bool SetNoDelay(int s) {
    int on = 1;
    return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool SetAbortiveClose(int s) {
    // Lingering switched on with a time of zero is what makes close drop unsent data and reset the
    // connection.
    linger l{1, 0};
    return setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
}

bool Bind(int s, const SocketAddress& a) {
    sockaddr_in sa = ToSystem(a);
    return ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool Listen(int s, int backlog) { return ::listen(s, backlog) == 0; }

bool Connect(int s, const SocketAddress& a) {
    sockaddr_in sa = ToSystem(a);
    for (;;) {
        if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Starts the connect in non-blocking mode and lets poll do the waiting, since a blocking connect
// has no time limit of its own here.
bool ConnectTimeout(int s, const SocketAddress& a, int timeoutMs) {
    if (!SetNonBlocking(s, true))
        return false;
    sockaddr_in sa = ToSystem(a);
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // An interrupted connect goes on in the background, so EINTR is awaited just like EINPROGRESS.
    if (rc != 0 && errno != EINPROGRESS && errno != EINTR)
        return false;
    if (rc != 0) {
        pollfd p{s, POLLOUT, 0};
        rc = ::poll(&p, 1, timeoutMs);
        if (rc <= 0) {
            // A poll that times out sets no errno, so one is supplied for LastError; a failed poll
            // keeps its own.
            errno = rc == 0 ? ETIMEDOUT : errno;
            return false;
        }
        // Writable means only that the attempt has ended. SO_ERROR tells how, and a refused
        // connection shows up here.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return false;
        if (err != 0) {
            errno = err;
            return false;
        }
    }
    // Reached after an immediate connect as well as after the wait.
    return SetNonBlocking(s, false);
}

int Accept(int ls, SocketAddress* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int s;
    do {
        s = ::accept4(ls, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s >= 0 && peer != nullptr)
        *peer = FromSystem(sa);
    return s;
}

int PollReadable(int s, int timeoutMs) {
    pollfd p{s, POLLIN, 0};
    int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    if (rc == 0)
        return 0;
    // poll reports a descriptor that is not open as an event, not as a failure; here it becomes
    // EBADF. Hang-ups and errors still answer 1, and the next read reveals them.
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    return 1;
}

int PollAnyReadable(const int* sockets, int count, int timeoutMs) {
    pollfd p[16];
    // The array holds 16 entries, so sockets beyond the sixteenth are not watched.
    if (count > 16)
        count = 16;
    for (int i = 0; i < count; ++i)
        p[i] = {sockets[i], POLLIN, 0};
    int rc = ::poll(p, nfds_t(count < 0 ? 0 : count), timeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    return rc;
}

// Non-blocking, so that draining a signal that was never raised returns at once.
int MakeWakeSignal() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void SignalWake(int wake) {
    if (wake < 0)
        return;
    // An eventfd takes exactly 8 bytes per write and adds them to its counter.
    uint64_t one = 1;
    // A full counter already wakes the reader.
    ssize_t n = ::write(wake, &one, sizeof one);
    (void)n;
}

void DrainWake(int wake) {
    if (wake < 0)
        return;
    uint64_t count = 0;
    // One read takes the whole counter and resets it to zero: after three signals a single drain
    // is enough.
    ssize_t n = ::read(wake, &count, sizeof count);
    (void)n;
}

bool LocalAddress(int s, SocketAddress* out) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return false;
    *out = FromSystem(sa);
    return true;
}

bool PeerAddress(int s, SocketAddress* out) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return false;
    *out = FromSystem(sa);
    return true;
}

int ShutdownSend(int s) { return ::shutdown(s, SHUT_WR); }
int ShutdownBoth(int s) { return ::shutdown(s, SHUT_RDWR); }
int Close(int s) { return ::close(s); }

// Sends piece by piece: if 600 of 1000 bytes are taken, the pointer moves on by 600 and 400
// remain. A false answer may come after part of the data has gone out.
bool SendAll(int s, const void* data, uint32_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::send(s, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // On a non-blocking socket a full buffer would make the loop spin; this sleeps
                // until there is room, at most 100 ms a round, with no limit on the rounds.
                pollfd pf{s, POLLOUT, 0};
                ::poll(&pf, 1, 100);
                continue;
            }
            return false;
        }
        p += n;
        length -= uint32_t(n);
    }
    return true;
}

// May send less than length; the caller keeps the rest.
int SendSome(int s, const void* data, uint32_t length) {
    ssize_t n;
    do {
        n = ::send(s, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
    return int(n);
}

bool SetReceiveBuffer(int s, int bytes) { return setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0; }

// Takes what one recv delivers, which may be less than size. An interrupted poll starts again with
// the full timeoutMs.
int Receive(int s, void* buffer, uint32_t size, int timeoutMs) {
    pollfd p{s, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    if (rc == 0)
        return -2;
    ssize_t n;
    do {
        // MSG_DONTWAIT keeps this from blocking if the data poll announced is gone by now; that
        // case answers -2 like a time-out.
        n = ::recv(s, buffer, size, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
    return int(n);
}

} // namespace platform::net
