#pragma once
// A zone of the ring played in tests: it listens for its previous zone,
// connects to its next zone, and follows the ring's forwarding rule for the
// kinds it knows (link test, find, summon, kick, bonus, search by a normal
// user) with a list of players of its own. Everything else travels on
// unchanged. It records what it received, summoned, kicked and applied.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/peers/TcpPeer.h"

namespace peers {

class RingPeer {
public:
    struct Player {
        bool inGame = true;
        std::string map;
        int32_t x = 0, y = 0;
        bool searchAllowed = true;
    };
    struct Event {
        std::string what;  // "summon", "kick", "expbonus", "itembonus"
        std::string name;
        int value = 0;
    };

    RingPeer() = default;
    ~RingPeer() { Stop(); }
    RingPeer(const RingPeer&) = delete;
    RingPeer& operator=(const RingPeer&) = delete;

    // machine: this zone's number; nextIp: the IP text it reports in a link test.
    bool Start(uint8_t machine, const std::string& nextIp);
    uint16_t Port() const { return listener_ ? listener_->Port() : 0; }
    // Connects to the next zone (retried by the serving thread until it holds).
    void SetNext(const std::string& host, uint16_t port);
    void Stop();

    void AddPlayer(const std::string& name, const Player& player);
    bool HasPrevious();
    bool HasNext();
    std::vector<Frame> Received();
    std::vector<Event> Events();
    // Sends a packet it starts itself (command word and body) to the next zone.
    bool SendToNext(uint16_t command, const std::string& body);

private:
    void Run();
    void Handle(const Frame& f);
    void Forward(uint16_t command, const std::string& body);
    void FlushOutbox();
    const Player* InGame(const std::string& name);

    uint8_t machine_ = 0;
    std::string nextIp_;
    std::string nextHost_;
    uint16_t nextPort_ = 0;
    std::unique_ptr<PeerListener> listener_;
    std::unique_ptr<TcpPeer> previous_;
    std::unique_ptr<TcpPeer> next_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, Player> players_;
    std::vector<Frame> received_;
    std::deque<Frame> outbox_;
    std::vector<Event> events_;
};

} // namespace peers
