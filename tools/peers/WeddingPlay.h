#pragma once
// The local world's game database for weddings: it keeps each character's
// record and plays the wedding requests (4/128 -> 4/129, 4/130 kept,
// 4/131 ... 4/147 answered by the next command) as the zone reads the
// stages: an engagement makes both engaged (stage 1), the completion (4/145)
// married (stage 2) with the divorce limit already passed, an agreement asked
// marks the asker 1 and the partner 2 (its deadline far off), a divorce
// done leaves both waiting (stage 3) with divorce state 3, which the zone
// clears. A test may have the next answer of a command carry result 0, wait
// until it lets it go (the request applied), or never come: the link is cut
// before the request is applied. 18/37 is only recorded.
// Thread-safe: the database peer's thread and the test call it.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class WeddingPlay {
public:
    // A record as the zone reads it (the 43 bytes of 4/129).
    struct Record {
        uint8_t stage = 0;
        uint8_t divorceState = 0;
        uint32_t limit = 0;  // packed date
        uint32_t partner = 0xFFFFFFFFu;
        uint8_t forcedCount = 0;
    };
    static constexpr uint32_t kPast = 0x00002100u;   // 2000-01-01 00:00
    static constexpr uint32_t kNever = 0x76BBECFFu;  // 2255-12-31 23:59

    std::vector<Frame> FromGameDB(const Frame& f);
    void Set(uint32_t charNo, const Record& r);
    Record Get(uint32_t charNo);
    // The next answer of this command (4/132 ...) carries result 0.
    void RefuseAnswer(uint16_t answer);
    // The next answer of this command waits until ReleaseHeld; the request
    // itself is applied at once.
    void HoldAnswer(uint16_t answer);
    void ReleaseHeld();
    // The request of the next answer of this command is not applied and its
    // link is cut.
    void CutBefore(uint16_t answer);
    void Reset();

    // The local world's road: the answers to send now on the connection;
    // cut set when the link is to be closed instead.
    std::vector<Frame> Play(int connection, const Frame& f, bool* cut);
    // Held answers let go since the last call, with their connections.
    struct Due {
        int connection;
        Frame frame;
    };
    std::vector<Due> TakeReleased();

private:
    std::mutex lock_;
    std::map<uint32_t, Record> records_;
    std::set<uint16_t> refused_;
    std::set<uint16_t> holding_, cutting_;
    std::vector<Due> held_;
    bool released_ = false;
};

WeddingPlay& TheWeddingPlay();

// The world manager's push that cancels the hall a character reserved
// (4/178 {character}): a test sends it as a deleted character would.
Frame WeddingHallCancel(uint32_t charNo);

} // namespace peers
