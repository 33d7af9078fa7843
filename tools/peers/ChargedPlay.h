#pragma once
// The local world's play of charged effects. The world manager keeps each
// character's effects from the zones' 36/1 (started) and 36/2 (ended) and
// sends them in the character's 4/50 at the next login. The world's time
// message (2/33) for a chosen local time lets tests move the zone's clock.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class ChargedPlay {
public:
    struct Effect {
        uint32_t slot = 0;
        uint16_t effectID = 0;
        uint32_t start = 0, end = 0;  // packed dates
    };
    // True for 36/1 and 36/2 (kept when whole; a short body is dropped).
    bool Keep(const Frame& f);
    // Fills the 4/50 among a login's answers with the character's effects.
    void FillLogin(std::vector<Frame>& answers, uint32_t charNo);
    std::vector<Effect> EffectsOf(uint32_t charNo);
    void Clear();

private:
    std::mutex lock_;
    std::map<uint32_t, std::map<uint32_t, Effect>> kept_;  // by character, by slot
};

// The local world's keeper.
ChargedPlay& TheChargedPlay();

// 2/33 for the local calendar time t.
Frame WorldTimeAt(const struct tm& t);

} // namespace peers
