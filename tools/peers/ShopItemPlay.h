#pragma once
// What the game database peer does with the merchant trades: sales (13/34,
// 13/37), purchases (13/10, 13/13), repurchases (13/185, 13/187) and
// item-money purchases (13/176, 13/177, answered 13/178), each applied to
// the character's stored items and money all or nothing. And the world
// manager's keeping of the repurchase lists between zones: 16/55 in, 4/304
// out after the character's data.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachShopRequests(ItemDBPlay& play);

class RepurchaseLists {
public:
    // A 16/55: the list of its character (count byte and records) kept.
    void Keep(const Frame& frame);
    // The 4/304 for a character arriving with that zone handle; none when
    // no list is kept.
    std::optional<Frame> ListFor(uint16_t zoneHandle, uint32_t charNo) const;
    // A test's list: the block after the head of 4/304.
    void Put(uint32_t charNo, std::string block);

private:
    mutable std::mutex lock_;
    std::map<uint32_t, std::string> lists_;
};

} // namespace peers
