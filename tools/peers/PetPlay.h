#pragma once
// The local world's play of pets. The game database keeps each pet by its
// register number (name, mind, stress) and answers creation (53/13 -> 53/14),
// loading (53/11 -> 53/12) and naming (53/3 -> 53/4); tendency saves (53/1)
// are kept without answer. The world manager keeps a character's pet
// resummon block (16/51) and hands it to the zone the character enters next
// (53/18) beside the character data, once.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/peers/FrameCodec.h"

namespace peers {

struct StoredPet {
    uint32_t charNo = 0;
    std::string name;  // at most 16 bytes
    uint8_t mind = 0, stress = 0;
};

class PetPlay {
public:
    // True for a pet request of the game database; the answer, when it has one.
    bool Handle(const Frame& f, std::optional<Frame>* answer);
    // True for 16/51 (kept when whole and flagged).
    bool KeepResummon(const Frame& f);
    std::optional<Frame> TakeResummonFor(uint32_t charNo);

    // What the database keeps, for tests and for a pet given with an item.
    void Put(int32_t regist, const StoredPet& pet);
    std::optional<StoredPet> Get(int32_t regist) const;
    // Names requested (53/3) so far, in order.
    int NamesSet() const;

private:
    mutable std::mutex lock_;
    std::map<int32_t, StoredPet> pets_;
    std::map<uint32_t, std::string> resummon_;  // body without the command word
    int32_t next_ = 5000;
    int namesSet_ = 0;
};

// The local world's pets.
PetPlay& ThePetPlay();

} // namespace peers
