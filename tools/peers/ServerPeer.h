#pragma once
// A sibling server played in tests: the game database, game log or world
// manager. It listens where the server information file says, greets each
// connection with 2/1, confirms the zone's 2/2 with 2/3 (unless told not
// to), answers 2/4 with 2/5, records every frame it receives and sends
// scripted packets on any of its connections. One thread serves it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/peers/TcpPeer.h"

namespace peers {

class ServerPeer {
public:
    struct Received {
        int connection = 0;
        Frame frame;
    };

    ServerPeer() = default;
    ~ServerPeer() { Stop(); }
    ServerPeer(const ServerPeer&) = delete;
    ServerPeer& operator=(const ServerPeer&) = delete;

    // Listens and starts serving; false when the address cannot be bound.
    bool Start(const std::string& host, uint16_t port);
    // Stops serving, listening and every connection.
    void Stop();
    uint16_t Port() const { return port_; }

    // Which connections get a 2/3 after their 2/2 (all by default).
    void SetConfirm(std::function<bool(int connection)> confirm);
    // Called on the peer's thread with every frame once it is recorded; it
    // may Send. Set it before Start.
    void SetHandler(std::function<void(int connection, const Frame& frame)> handler) { handler_ = std::move(handler); }

    // Connections accepted so far (numbered from 0 in order of arrival).
    int Connections();
    bool IsOpen(int connection);
    // "a.b.c.d" of the connection's far end.
    std::string PeerAddress(int connection);
    // Copy of every frame received so far. Called from another thread, it
    // waits (a few seconds at most) until the handler has run on each: a
    // frame counted is then a frame played.
    std::vector<Received> Frames();
    std::vector<Received> FramesOf(uint16_t command);
    // The connections that are open and confirmed.
    std::vector<int> Confirmed();

    bool Send(int connection, uint16_t command, const std::string& body = {});
    bool SendRaw(int connection, const std::string& bytes);
    // Closes the connection (done by the peer's thread, soon).
    void Close(int connection);

    // Polls until done answers true or the time-out passes. The default is
    // long: a sanitized zone on a machine running many tests at once can take
    // seconds to send what it surely sends, and a waiting test costs nothing
    // once the answer is there.
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);

private:
    struct Connection {
        std::unique_ptr<TcpPeer> peer;
        std::string address;
        bool open = true;
        bool confirmed = false;
        bool closeAsked = false;
    };

    void Run();
    void Serve(int index, Connection& c);
    // Under lock_: until every recorded frame is handled (not on the peer's thread).
    void WaitHandled(std::unique_lock<std::mutex>& hold);

    std::unique_ptr<PeerListener> listener_;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Received> frames_;
    size_t handled_ = 0;  // frames whose handler has returned
    std::condition_variable handledChanged_;
    std::function<bool(int)> confirm_;
    std::function<void(int, const Frame&)> handler_;
};

} // namespace peers
