#pragma once
// The local world manager's play of mover link data: a zone hands a rider's
// link data over with its character save (51/11); the zone the character
// enters next gets it back (51/12) beside the character data.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/peers/FrameCodec.h"

namespace peers {

class MoverLinks {
public:
    // True for 51/11 (kept when whole; a short body is dropped).
    bool Keep(const Frame& f);
    // The 51/12 for the character, once; none when nothing is kept.
    std::optional<Frame> TakeFor(uint32_t charNo);

private:
    std::mutex lock_;
    std::map<uint32_t, std::string> kept_;  // body without the command word
};

// The local world's keeper.
MoverLinks& TheMoverLinks();

} // namespace peers
