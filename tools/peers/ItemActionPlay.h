#pragma once
// The local world's play of item-action cool times. The game database keeps
// a character's cool times from the zone's save (16/35), the world manager
// those of a zone change (16/52); either list goes back to the zone in the
// character's 4/208 at the next login.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class ItemActionPlay {
public:
    struct CoolTime {
        uint16_t actionID = 0;
        uint64_t end = 0;  // wall seconds
    };
    // True for 16/35 and 16/52 (kept when whole; a short body is dropped).
    bool Keep(const Frame& f);
    // Fills the 4/208 among a login's answers with the character's list.
    void FillLogin(std::vector<Frame>& answers, uint32_t charNo);
    std::vector<CoolTime> CoolTimesOf(uint32_t charNo);
    void Clear();

private:
    std::mutex lock_;
    std::map<uint32_t, std::vector<CoolTime>> kept_;
};

// The local world's keeper.
ItemActionPlay& TheItemActionPlay();

} // namespace peers
