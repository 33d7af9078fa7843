/*
 * Runs one TCP connect without blocking: Start opens, binds and launches it, Check polls it once
 * per call, and TakeSocket hands over the finished descriptor. Failures in both steps go through
 * Fail, which keeps the errno and closes the socket. The state is socket_ plus connected_: -1
 * means idle or failed, and a socket without the flag is still pending.
 */
#include "platform/PendingConnect.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

PendingConnect::Result PendingConnect::Fail(int error) {
    error_ = error;
    Abandon();
    return kFailed;
}

PendingConnect::Result PendingConnect::Start(const SocketAddress& local, const SocketAddress& remote) {
    // Drops an earlier attempt first, since overwriting socket_ would leak its descriptor.
    Abandon();
    error_ = 0;
    remote_ = remote;
    socket_ = CreateTcpSocket();
    if (socket_ == -1)
        return Fail(errno);
    if (!SetNonBlocking(socket_, true) || !Bind(socket_, local))
        return Fail(errno);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = remote.port;
    sa.sin_addr.s_addr = remote.address;
    int rc;
    do {
        rc = ::connect(socket_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        connected_ = true;
        return kConnected;
    }
    if (errno != EINPROGRESS)
        return Fail(errno);
    return kPending;
}

PendingConnect::Result PendingConnect::Check() {
    if (socket_ == -1)
        return kFailed;
    if (connected_)
        return kConnected;
    pollfd p{socket_, POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc == 0)
        return kPending;
    if (rc < 0)
        return errno == EINTR ? kPending : Fail(errno);
    int err = 0;
    socklen_t len = sizeof err;
    // A refused connect also makes the socket writable, so only SO_ERROR tells success from
    // failure.
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return Fail(errno);
    if (err != 0)
        return Fail(err);
    connected_ = true;
    return kConnected;
}

int PendingConnect::TakeSocket() {
    if (!connected_)
        return -1;
    int s = socket_;
    // Ownership passes to the caller: with -1 here, Abandon in the destructor no longer closes the
    // descriptor.
    socket_ = -1;
    connected_ = false;
    return s;
}

void PendingConnect::Abandon() {
    if (socket_ != -1)
        ::close(socket_);
    socket_ = -1;
    connected_ = false;
}

} // namespace platform::net
