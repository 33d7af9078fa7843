#pragma once
// What the peers do with the gamble house: the game database keeps each
// character's coins and exchanged coins with his items and applies buying
// (47/17), selling (47/21), a coin item's use (47/25) and a dice table's
// settlement (47/120) all or nothing, answering 47/18, 47/22, 47/26 and
// 47/121; it answers the exchanged-coin query (47/10) and the all-time
// ranking (47/108, empty). The world manager sends the coins (4/221) and
// the previous map (47/1) at login and keeps the zone's saves of both
// (16/44, 47/29).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

class GamblePlay {
public:
    struct Coins {
        uint64_t coins = 0, exchanged = 0;
        std::string previousMap;  // up to 12 bytes
    };
    static constexpr uint16_t kBuyOk = 10248, kSellOk = 10256, kRollOk = 9856, kRankOk = 9872;
    static constexpr uint16_t kNoMoney = 10253, kNoCoins = 10260, kRollRefused = 9857;
    static constexpr uint16_t kCoinItemOk = 1792, kNoCoinItem = 1794;

    // Forgets every character's coins and teaches the item play the requests.
    void Teach(ItemDBPlay& play);
    // The login's 4/221 and, with a previous map kept, 47/1, before the end
    // of a character's records (nothing for a refused request).
    void FillLogin(std::vector<Frame>& answers, uint16_t zoneHandle, uint32_t charNo) const;
    // 16/44 and 47/29 kept; false for any other frame.
    bool Keep(const Frame& f);

    Coins Of(uint32_t charNo) const;
    void Set(uint32_t charNo, Coins coins);

private:
    mutable std::mutex lock_;
    std::map<uint32_t, Coins> coins_;
};

GamblePlay& TheGamblePlay();

} // namespace peers
