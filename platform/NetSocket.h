#pragma once
// Plain TCP/IPv4 socket calls for the layers above. Handles are file
// descriptors (-1 none); failures answer -1 or false and leave the error
// number in LastError().
#include <cstdint>

namespace platform::net {

// The 16-byte IPv4 socket address: family, port and address in network order.
struct SocketAddress {
    uint16_t family = 0;
    uint16_t port = 0;      // network order
    uint32_t address = 0;   // network order: the bytes in memory are a.b.c.d
    uint8_t zero[8] = {};

    uint16_t HostPort() const;
    // Byte i of a.b.c.d (i = 0..3).
    uint8_t Byte(int i) const { return reinterpret_cast<const uint8_t*>(&address)[i]; }
    bool SameHost(const SocketAddress& other) const { return address == other.address; }
};
static_assert(sizeof(SocketAddress) == 16);

// Builds an IPv4 address from dotted text and a host-order port; false when
// the text is not a dotted IPv4 address.
bool MakeAddress(const char* dotted, uint32_t port, SocketAddress* out);
// "a.b.c.d" into a buffer of at least 16 bytes.
const char* FormatAddress(const SocketAddress& address, char* buffer, int size);

int LastError();
// Error classes the callers act on.
bool IsWouldBlock(int error);
bool IsTooManyFiles(int error);
// The peer went away (reset, aborted, not connected, broken pipe).
bool IsConnectionGone(int error);
// Errors of a write that only mean the connection is already gone or closed.
bool IsQuietWriteError(int error);

int CreateTcpSocket();
bool SetReuseAddress(int socket);
bool SetNonBlocking(int socket, bool on = true);
bool SetSendBuffer(int socket, int bytes);
bool SetNoDelay(int socket);
// Close sends a reset instead of an orderly end.
bool SetAbortiveClose(int socket);
bool Bind(int socket, const SocketAddress& address);
bool Listen(int socket, int backlog);
// Blocking connect.
bool Connect(int socket, const SocketAddress& address);
// Connect that gives up after timeoutMs; the socket is blocking afterwards.
bool ConnectTimeout(int socket, const SocketAddress& address, int timeoutMs);
// One accepted connection or -1 (LastError() tells why).
int Accept(int listenSocket, SocketAddress* peer);
// 1 readable (or hung up), 0 not within the time-out, -1 poll failed.
int PollReadable(int socket, int timeoutMs);
// Waits until one of count sockets is readable or the time-out passes;
// answers how many are readable (0 on time-out), -1 when poll failed.
int PollAnyReadable(const int* sockets, int count, int timeoutMs);
// A descriptor that polls readable once signalled, until drained: it wakes a
// thread asleep on its sockets. -1 when none could be made; Close ends it.
int MakeWakeSignal();
void SignalWake(int wake);
void DrainWake(int wake);
bool LocalAddress(int socket, SocketAddress* out);
bool PeerAddress(int socket, SocketAddress* out);

// 0 or -1, as the system call.
int ShutdownSend(int socket);
int ShutdownBoth(int socket);
int Close(int socket);

// Blocking helpers for tools and tests: whole sends, receives with a time-out.
// SendAll answers false on any failure. Receive answers the byte count, 0 when
// the peer closed, -1 on failure and -2 when nothing came within timeoutMs.
bool SendAll(int socket, const void* data, uint32_t length);
// One non-blocking send: bytes sent, -2 when the socket would block, -1 failed.
int SendSome(int socket, const void* data, uint32_t length);
// Makes the system buffers of a connection small (tests that fill them).
bool SetReceiveBuffer(int socket, int bytes);
int Receive(int socket, void* buffer, uint32_t size, int timeoutMs);

} // namespace platform::net
