#pragma once
// What the game database peer does with the slot machines: it keeps each
// machine's jackpot pool and ranking (answered to 47/213, one 47/214 per
// machine) and each character's gamble coins, which a spin record (47/211)
// changes by its payout less its stake, all or nothing (47/212).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

class SlotPlay {
public:
    static constexpr uint16_t kRankingOk = 10560, kSpinKept = 10456, kFewCoins = 10449;

    struct Spin {
        uint32_t charNo = 0;
        uint16_t stake = 0;     // bet coin x units
        uint32_t payout = 0;    // after the fee
        bool jackpot = false;
        uint32_t pool = 0;
    };

    // Forgets coins and spins and teaches the item play 47/211. Pools and
    // rankings stay: they are set before the zone asks for them.
    void Teach(ItemDBPlay& play);
    void ClearMachines();
    // 47/213: one 47/214 per machine asked.
    std::vector<Frame> FromGameDB(const Frame& request);

    // Where the coins are kept: its own table until these are given (the
    // gamble house's coins kept with the character).
    using CoinsOfFn = std::function<uint64_t(uint32_t charNo)>;
    using SetCoinsFn = std::function<void(uint32_t charNo, uint64_t coins)>;
    void UseCoins(CoinsOfFn get, SetCoinsFn set);

    void SetPool(uint8_t machine, uint32_t pool);
    void AddRanking(uint8_t machine, const std::string& name, uint32_t amount);
    void SetCoins(uint32_t charNo, uint64_t coins);
    uint64_t CoinsOf(uint32_t charNo) const;
    std::vector<Spin> Spins() const;

private:
    struct Machine {
        uint32_t pool = 0;
        std::vector<std::pair<std::string, uint32_t>> ranking;
    };
    mutable std::mutex lock_;
    std::map<uint8_t, Machine> machines_;
    std::map<uint32_t, uint64_t> coins_;
    CoinsOfFn getCoins_;
    SetCoinsFn setCoins_;
    std::vector<Spin> spins_;
};

SlotPlay& TheSlotPlay();

} // namespace peers
