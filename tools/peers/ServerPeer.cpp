/*
 * Plays a server that zones connect to: one thread waits on the listener and the open links,
 * greets new connections, records and answers incoming frames, and then hands each to the test's
 * handler. Run accepts and calls Serve for each connection in turn. Test threads read the records
 * and send through methods that take the same lock, while closing a link is only asked for and
 * done by the serving thread. Connections are not removed from the list, so an index stays valid
 * as a connection's number after it closes.
 */
#include "tools/peers/ServerPeer.h"

#include <chrono>

#include "platform/NetSocket.h"

namespace peers {

namespace {
constexpr uint16_t kReady = Command(2, 1);
constexpr uint16_t kAnswer = Command(2, 2);
constexpr uint16_t kConfirm = Command(2, 3);
constexpr uint16_t kHeartbeatReq = Command(2, 4);
constexpr uint16_t kHeartbeatAck = Command(2, 5);
// How long a quiet peer waits before it looks at close requests again.
constexpr int kIdleWaitMs = 10;
} // namespace

bool ServerPeer::Start(const std::string& host, uint16_t port) {
    listener_ = std::make_unique<PeerListener>();
    if (!listener_->Listen(host, port)) return false;
    // Read back from the listener, so a caller that asked for port 0 learns the real one.
    port_ = listener_->Port();
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ServerPeer::Stop() {
    stop_ = true;
    // The thread has to end before the listener goes, as Run uses it without the lock. The
    // recorded frames stay readable afterwards.
    if (thread_.joinable()) thread_.join();
    listener_.reset();
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& c : connections_) c->peer->Close();
}

void ServerPeer::SetConfirm(std::function<bool(int)> confirm) {
    std::lock_guard<std::mutex> hold(lock_);
    confirm_ = std::move(confirm);
}

void ServerPeer::Run() {
    while (!stop_) {
        // One wait over the listener and every open link: an idle peer sleeps
        // instead of polling each socket a thousand times a second, which
        // starved the servers of machines running many tests at once.
        int sockets[16];
        // The listener takes one of the 16 places, leaving 15 for links. With 20 open links 5 go
        // unwatched, and the wait drops from 10 to 1 so that they are still looked at often.
        int watched = 0;
        bool unwatched = false;
        sockets[watched++] = listener_->Socket();
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const auto& c : connections_) {
                if (!c->open) continue;
                if (watched == 16) unwatched = true;
                else sockets[watched++] = c->peer->Socket();
            }
        }
        // Links past what one wait can watch keep the old short pace.
        platform::net::PollAnyReadable(sockets, watched, unwatched ? 1 : kIdleWaitMs);
        if (auto peer = listener_->Accept(0)) {
            platform::net::SocketAddress a;
            // Stands as the address when the far end cannot be read.
            char text[20] = "?";
            if (platform::net::PeerAddress(peer->Socket(), &a)) platform::net::FormatAddress(a, text, sizeof text);
            auto c = std::make_unique<Connection>();
            c->peer = std::move(peer);
            c->address = text;
            // Sent before the connection joins the list, so no other thread can get a packet out
            // ahead of the 2/1.
            c->peer->SendFrame(kReady, {});
            std::lock_guard<std::mutex> hold(lock_);
            connections_.push_back(std::move(c));
        }
        size_t count;
        {
            std::lock_guard<std::mutex> hold(lock_);
            count = connections_.size();
        }
        for (size_t i = 0; i < count; ++i) {
            Connection* c;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // The list holds pointers, so the Connection itself does not move when the list
                // grows.
                c = connections_[i].get();
            }
            Serve(int(i), *c);
        }
    }
}

void ServerPeer::Serve(int index, Connection& c) {
    if (!c.open) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Closing happens here, on the thread that reads the socket, so a link is not closed by
        // another thread in the middle of a read.
        if (c.closeAsked) {
            c.open = false;
            c.peer->Close();
            return;
        }
    }
    // Frames already read come first; the socket is read only when it has
    // something, so an idle connection costs the loop nothing.
    bool readable = platform::net::PollReadable(c.peer->Socket(), 0) == 1;
    for (auto f = c.peer->ReceiveFrame(readable ? 2 : 0); f; f = c.peer->ReceiveFrame(0)) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            frames_.push_back({index, *f});
            // With no confirm function set, each 2/2 is confirmed. The function runs with lock_
            // held, so it must not call methods of this peer that take the lock.
            if (f->command == kAnswer && (!confirm_ || confirm_(index))) {
                c.peer->SendFrame(kConfirm, {});
                c.confirmed = true;
            } else if (f->command == kHeartbeatReq) {
                c.peer->SendFrame(kHeartbeatAck, {});
            }
        }
        // Called without the lock, because a handler may call Send, which takes it; the mutex is
        // not recursive and would block the thread on itself.
        if (handler_) handler_(index, *f);
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Counted only after the handler returns: with 3 frames recorded and 2 handled,
            // WaitHandled knows that one is still being played.
            ++handled_;
        }
        handledChanged_.notify_all();
    }
    // Looked at after the loop, so frames that came in before the far end closed are recorded
    // first.
    if (c.peer->PeerClosed() || c.peer->Bad()) {
        std::lock_guard<std::mutex> hold(lock_);
        c.open = false;
        c.peer->Close();
    }
}

int ServerPeer::Connections() {
    std::lock_guard<std::mutex> hold(lock_);
    return int(connections_.size());
}

bool ServerPeer::IsOpen(int connection) {
    std::lock_guard<std::mutex> hold(lock_);
    // A requested close already counts as closed here, though the socket may stay open until the
    // serving thread's next pass.
    return connection >= 0 && size_t(connection) < connections_.size() && connections_[connection]->open &&
           !connections_[connection]->closeAsked;
}

std::string ServerPeer::PeerAddress(int connection) {
    std::lock_guard<std::mutex> hold(lock_);
    if (connection < 0 || size_t(connection) >= connections_.size()) return {};
    return connections_[connection]->address;
}

void ServerPeer::WaitHandled(std::unique_lock<std::mutex>& hold) {
    // A handler that calls Frames runs on this very thread; waiting would hold it for the full
    // time-out, since its own frame is counted only once it returns.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    // The wait releases the lock, letting the serving thread record and count. After 5 seconds the
    // caller goes on with whatever is recorded.
    handledChanged_.wait_for(hold, std::chrono::seconds(5), [this] { return handled_ >= frames_.size(); });
}

std::vector<ServerPeer::Received> ServerPeer::Frames() {
    std::unique_lock<std::mutex> hold(lock_);
    WaitHandled(hold);
    return frames_;
}

std::vector<ServerPeer::Received> ServerPeer::FramesOf(uint16_t command) {
    std::vector<Received> out;
    std::unique_lock<std::mutex> hold(lock_);
    WaitHandled(hold);
    for (const auto& r : frames_)
        if (r.frame.command == command) out.push_back(r);
    return out;
}

std::vector<int> ServerPeer::Confirmed() {
    std::vector<int> out;
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < connections_.size(); ++i)
        if (connections_[i]->open && connections_[i]->confirmed) out.push_back(int(i));
    return out;
}

bool ServerPeer::Send(int connection, uint16_t command, const std::string& body) {
    std::string frame = EncodeFrame(command, body);
    // An empty encoding counts as a failure, and nothing is sent.
    return !frame.empty() && SendRaw(connection, frame);
}

bool ServerPeer::SendRaw(int connection, const std::string& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (connection < 0 || size_t(connection) >= connections_.size() || !connections_[connection]->open) return false;
    return connections_[connection]->peer->SendRaw(bytes);
}

void ServerPeer::Close(int connection) {
    std::lock_guard<std::mutex> hold(lock_);
    if (connection < 0 || size_t(connection) >= connections_.size()) return;
    connections_[connection]->closeAsked = true;
}

bool ServerPeer::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the deadline catches a result that came during the final sleep, and
    // means done runs at least once even with a time-out of 0. No lock is held, so done may call
    // the peer's own methods.
    return done();
}

} // namespace peers
