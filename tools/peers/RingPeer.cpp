/*
 * Plays one zone of a ring: a single thread accepts the previous zone, connects to the next, and
 * turns frames read from the one into answers, recorded events or frames sent to the other. Run
 * feeds Handle, Handle passes frames on through Forward, and FlushOutbox does the sending. The
 * players, queue and records are shared with the test's threads under one non-recursive lock,
 * which Handle, Forward, FlushOutbox and InGame expect their caller to hold already. Start opens
 * the listening port; SetNext may follow once the next zone's port is known.
 */
#include "tools/peers/RingPeer.h"

#include <chrono>
#include <cstring>

namespace peers {

namespace {

// A name fills a 20-byte field and ends at its first zero; one that uses all 20 bytes has no zero
// and is kept whole. A body too short for the field gives an empty name.
std::string NameAt(const std::string& body, size_t offset) {
    if (body.size() < offset + 20) return {};
    std::string s = body.substr(offset, 20);
    return s.substr(0, s.find('\0'));
}

// Cuts or zero-pads to exactly width bytes: a 5-letter name in a 20-byte field gets 15 zeros,
// while a longer text is cut and has no closing zero.
std::string Fixed(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

// Copies the value's bytes as they lie in memory, so the field is little-endian on a little-endian
// host.
template <class T>
std::string Le(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

bool RingPeer::Start(uint8_t machine, const std::string& nextIp) {
    machine_ = machine;
    nextIp_ = nextIp;
    listener_ = std::make_unique<PeerListener>();
    // Port 0 lets the system pick a free port, which Port() then reports.
    if (!listener_->Listen("127.0.0.1", 0)) return false;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RingPeer::SetNext(const std::string& host, uint16_t port) {
    std::lock_guard<std::mutex> hold(lock_);
    // An open link is left alone; the new address is used at the next connect.
    nextHost_ = host;
    nextPort_ = port;
}

void RingPeer::Stop() {
    stop_ = true;
    // The join comes before the resets because the serving thread uses the listener and links,
    // partly outside the lock.
    if (thread_.joinable()) thread_.join();
    previous_.reset();
    next_.reset();
    listener_.reset();
}

void RingPeer::AddPlayer(const std::string& name, const Player& player) {
    std::lock_guard<std::mutex> hold(lock_);
    players_[name] = player;
}

bool RingPeer::HasPrevious() {
    std::lock_guard<std::mutex> hold(lock_);
    return previous_ != nullptr;
}

bool RingPeer::HasNext() {
    std::lock_guard<std::mutex> hold(lock_);
    return next_ != nullptr;
}

std::vector<Frame> RingPeer::Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

std::vector<RingPeer::Event> RingPeer::Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

bool RingPeer::SendToNext(uint16_t command, const std::string& body) {
    // Goes straight to the link, past the outbox: without a next zone it returns false and nothing
    // is queued.
    std::lock_guard<std::mutex> hold(lock_);
    return next_ && next_->SendFrame(command, body);
}

// Frames to pass on wait until the next link is up, then go in order: a
// frame that arrives before the ring is closed is not lost.
void RingPeer::Forward(uint16_t command, const std::string& body) {
    outbox_.push_back({command, body});
    FlushOutbox();
}

void RingPeer::FlushOutbox() {
    while (next_ && !outbox_.empty()) {
        if (!next_->SendFrame(outbox_.front().command, outbox_.front().body)) {
            next_.reset();  // reconnected by the serving thread; the frame stays queued
            return;
        }
        outbox_.pop_front();
    }
}

const RingPeer::Player* RingPeer::InGame(const std::string& name) {
    auto it = players_.find(name);
    return it != players_.end() && it->second.inGame ? &it->second : nullptr;
}

void RingPeer::Run() {
    while (!stop_) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Port 0 means that no next zone has been set yet.
            if (!next_ && nextPort_ != 0) {
                auto peer = std::make_unique<TcpPeer>();
                if (peer->Connect(nextHost_, nextPort_, 200)) next_ = std::move(peer);
            }
            FlushOutbox();
        }
        if (auto accepted = listener_->Accept(10)) {
            std::lock_guard<std::mutex> hold(lock_);
            previous_ = std::move(accepted);  // a new connection replaces the old one
        }
        TcpPeer* previous = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock_);
            previous = previous_.get();
        }
        if (previous == nullptr) continue;
        // The raw pointer stays good through this loop because previous_ is replaced only by this
        // same thread, or reset by Stop after the join.
        while (auto f = previous->ReceiveFrame(10)) {
            std::lock_guard<std::mutex> hold(lock_);
            received_.push_back(*f);
            Handle(*f);
        }
        // Heartbeats the next zone sends back are ignored.
        std::lock_guard<std::mutex> hold(lock_);
        if (next_) next_->ReceiveFrame(0);
    }
}

// The ring's rule: a packet back at its origin (or from 10 and above) stops
// here; otherwise it is served or passed on.
void RingPeer::Handle(const Frame& f) {
    const std::string& b = f.body;
    if (b.size() < 7) return;
    uint8_t origin = uint8_t(b[0]);
    bool atOrigin = origin >= 10 || origin == machine_;
    uint16_t c = f.command;
    // Tested before the origin rule, so a heartbeat is answered whatever its origin byte says, and
    // goes back to the previous zone instead of round the ring.
    if (c == Command(2, 4)) {
        previous_->SendFrame(Command(2, 5), {});
        return;
    }
    if (atOrigin) return;
    std::string head = b.substr(0, 7);
    if (c == Command(2, 17) && b.size() >= 8) {
        // Byte 7 counts the addresses appended so far: an 8-byte body with count 0 leaves here
        // with 24 bytes and count 1, and a second such zone would make it 40 bytes and count 2.
        std::string grown = b;
        grown += Fixed(nextIp_, 16);
        grown[7] = char(uint8_t(grown[7]) + 1);
        Forward(c, grown);
    } else if (c == Command(4, 104) || c == Command(4, 173)) {
        std::string name = NameAt(b, 7);
        if (const Player* p = InGame(name)) {
            // The copied head keeps the asker's origin byte, so the answer travels on and stops
            // there. It is 7 + 12 + 4 + 4 + 20 = 47 bytes, and 48 with the search flag of 4/174.
            std::string found = head + Fixed(p->map, 12) + Le<int32_t>(p->x) + Le<int32_t>(p->y) + Fixed(name, 20);
            if (c == Command(4, 173)) found += char(p->searchAllowed ? 1 : 0);
            Forward(c == Command(4, 104) ? Command(4, 105) : Command(4, 174), found);
        } else {
            Forward(c, b);
        }
    } else if (c == Command(4, 106)) {
        std::string name = NameAt(b, 7);
        if (InGame(name))
            events_.push_back({"summon", name, 0});
        else
            Forward(c, b);
    } else if (c == Command(4, 107) && b.size() >= 28) {
        // The name starts at byte 8 here, one later than in the other kinds, hence the least size
        // of 28.
        std::string name = NameAt(b, 8);
        if (InGame(name)) {
            players_.erase(name);
            events_.push_back({"kick", name, 1675});
            Forward(Command(4, 108), head + Fixed(name, 20));
        } else {
            Forward(c, b);
        }
    } else if ((c == Command(6, 16) || c == Command(6, 17)) && b.size() >= 9) {
        // Passed on before it is applied, since a bonus is meant for each zone and not just the
        // first to know it.
        Forward(c, b);
        uint16_t rate;
        memcpy(&rate, b.data() + 7, 2);
        events_.push_back({c == Command(6, 16) ? "expbonus" : "itembonus", {}, rate});
    } else {
        Forward(c, b);
    }
}

} // namespace peers
