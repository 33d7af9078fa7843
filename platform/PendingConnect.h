#pragma once
// An outgoing TCP connection that never blocks its caller: the connect is
// started without waiting and asked about later (a zero-time poll), so a
// peer that is down or unreachable costs the main loop nothing.
#include <cstdint>

#include "platform/NetSocket.h"

namespace platform::net {

class PendingConnect {
public:
    enum Result { kConnected, kFailed, kPending };

    PendingConnect() = default;
    ~PendingConnect() { Abandon(); }
    PendingConnect(const PendingConnect&) = delete;
    PendingConnect& operator=(const PendingConnect&) = delete;

    // Binds to local (port 0: any) and starts the connect to remote.
    Result Start(const SocketAddress& local, const SocketAddress& remote);
    // Asks once, without waiting, how the started connect went.
    Result Check();
    // The connected socket, handed over (the connector forgets it).
    int TakeSocket();
    // Closes a connect still in progress.
    void Abandon();

    bool Pending() const { return socket_ != -1 && !connected_; }
    const SocketAddress& Remote() const { return remote_; }
    // The errno of the last failure (0 none).
    int Error() const { return error_; }

private:
    Result Fail(int error);

    int socket_ = -1;
    bool connected_ = false;
    int error_ = 0;
    SocketAddress remote_;
};

} // namespace platform::net
