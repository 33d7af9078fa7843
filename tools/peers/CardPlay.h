#pragma once
// What the game database peer does with card collections: it keeps each
// character's album, bookmarks and taken rewards, and applies a card's
// registration (49/9, the opened card leaves the inventory), a bookmark
// (49/13) and a reward (49/17, the item goes to the reward box) with the
// item store, all or nothing. 49/2 is answered with the named character's
// album (49/3) and bookmarks (49/4). The world manager sends the stored
// collection at login (4/227, 4/230, 4/233).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

class CardPlay {
public:
    // One character's collection as the zone's records carry it: 11-byte
    // album entries, 4-byte bookmarks, 2-byte reward ids.
    struct Cards {
        std::string album, bookmarks, rewards;
    };
    static constexpr uint16_t kRegistered = 11152, kBookmarkSet = 11168, kRewardGranted = 11176,
                              kRewardAlready = 11177, kNoCard = 11153;

    // Forgets every collection and teaches the item play the three requests.
    void Teach(ItemDBPlay& play);
    // 49/2: the two answers for the character found by name (none: no answers).
    using CharNoOf = std::function<bool(const std::string& name, uint32_t* charNo)>;
    bool Peeping(const Frame& request, const CharNoOf& charNoOf, std::vector<Frame>* answers);

    Cards Of(uint32_t charNo) const;
    void Keep(uint32_t charNo, Cards cards);

private:
    mutable std::mutex lock_;
    std::map<uint32_t, Cards> cards_;
};

CardPlay& TheCardPlay();

} // namespace peers
