#pragma once
// A player's betting record at a mini house's dice table, kept in his
// housing state. Reachable through the table's operations only while he is
// seated.
#include <cstdint>

#include "foundation/Names.h"

namespace house {

struct DiceBetRecord {
    static constexpr int kKinds = 52;
    static constexpr uint32_t kLogoutHoldTicks = 50;

    int32_t seated = 0;
    uint16_t house = 0xFFFF;  // the house whose table he sits at
    uint32_t logoutDeadline = 0;  // 0: none
    Name3 moveOutMap;
    int32_t moveOutX = 0, moveOutY = 0;
    uint8_t leaveReserved = 0;
    uint8_t moveOutPending = 0;
    uint32_t stakes[kKinds] = {};
    uint32_t total = 0;
    int64_t winnings = 0;    // of the last settled game, never below 0
    uint32_t gameWins = 0;   // winning bets of the game being logged

    void dbr_ResetBets() {
        for (uint32_t& s : stakes) s = 0;
        total = 0;
        winnings = 0;
        gameWins = 0;
    }
    // Seated at the table of the house he is in: a record left behind when
    // he went out of that house counts for nothing.
    bool dbr_SeatedIn(uint16_t inHouse) const { return seated == 1 && house == inHouse && inHouse != 0xFFFF; }
    // May the logout go on? Not while the table waits for the database
    // (state 2): from the first ask, 50 ticks; the deadline is kept.
    bool dbr_CanLogout(bool tableRolled, uint32_t now) {
        if (seated != 1 || !tableRolled) return true;
        if (logoutDeadline == 0) {
            logoutDeadline = now + kLogoutHoldTicks;
            if (logoutDeadline == 0) logoutDeadline = 1;
            return false;
        }
        return int32_t(now - logoutDeadline) >= 0;
    }
};

} // namespace house
