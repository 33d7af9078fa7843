#pragma once
// A character's titles (CCharacterTitleZone): the two-bit state of each of
// the 128 x 4 title levels, the listed levels the saves write, the current
// title, the 128 progress counters and the counting rules that feed them.
// The state lives in PlayerState::titles; this is its behaviour, made for
// one player where it is needed.
#include <cstdint>

#include "player/PlayerState.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class CCharacterTitleZone {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    using TitleState = PlayerState::TitleState;
    static constexpr int kTitles = 128;
    static constexpr int kLevels = 4;
    enum : uint8_t { kNever = 0, kLost = 1, kOwned = 2, kCurrent = 3 };
    // The weapon title, and the plain title everybody holds.
    static constexpr uint8_t kWeaponTitle = 10;
    static constexpr uint8_t kPlainTitle = 0;
    // Result codes of 24/2.
    enum Result : uint16_t { Accepted = 2561, NotOwned = 2562, BadMode = 2563, CoolDown = 2564 };
    // Ticks between two choices of the current title.
    static constexpr uint32_t kCoolDownTicks = 100;

    CCharacterTitleZone(Player& player, PlayerState& state) : player_(player), s_(state), t_(state.titles) {}

    // Before the world manager's block is stored.
    void ClearState();

    uint8_t GetTitleState(uint32_t title, uint32_t level) const;
    bool IsHeld(uint32_t title, uint32_t level) const;   // state above 0
    bool IsOwned(uint32_t title, uint32_t level) const;  // state above 1
    bool NeverHeld(uint32_t title, uint32_t level) const;
    bool SetTitleLevelState(uint32_t title, uint32_t level, uint8_t state);
    // Writes and lists the level; when the state changed, 24/4 to the
    // player, 24/5 to the database and the announcement.
    bool SetTitleState(uint32_t title, uint32_t level, uint8_t state);
    void GrantTitleLevel(uint32_t title, uint32_t level);
    bool CheckTitle(uint32_t title);
    // Unless the title is 0 or 10, false for a level not owned. A null
    // display takes the table's text.
    bool SetCurrentTitle(uint8_t title, uint8_t level, uint16_t value, const char* display);
    void ListPair(uint8_t title, uint8_t level);

    // --- counting (each ends with the check of the counter it changed) ---
    void SetCounter(uint32_t title, uint64_t value);
    // Adds with saturation at the 64-bit maximum; a negative amount stops at 0.
    void AddCounter(uint32_t title, int64_t amount);
    void CountPlayMinutes();
    void CountTradeFirst(uint64_t amount, uint32_t partner) { CountTrade(0, 6, amount, partner); }
    void CountTradeSecond(uint64_t amount, uint32_t partner) { CountTrade(1, 7, amount, partner); }
    void CountDeath(uint16_t killer);
    // monsterLevel: the level of the killed monster's row.
    void CountMobKill(uint32_t monsterLevel);
    void CountPartyJoin(uint16_t party, uint32_t members);
    void CountKQEntry() { Plus(20); }
    // A kingdom quest's end reaching the player: counted on a map of map
    // kind 1 only (21 for result 18, 22 for any other).
    void CountKQEnd(bool won18);
    void CountSell() { Plus(23); }
    void CountBuy() { Plus(24); }
    void CountUpgradeSuccess(uint64_t itemKey, uint8_t level);
    void CountUpgradeFail(uint64_t itemKey, uint8_t level);
    void CountUpgradeBreak(uint64_t itemKey);
    void SetFriendCount(uint16_t count) { SetCounter(34, count); }
    void CountQuestDone() { Plus(40); }
    void ResetCounter41();
    void CountShout() { Plus(42); }
    void CountLevel(uint8_t level);
    void CountDiceWin(uint16_t amount);
    void CountFurnitureStart() { Plus(59); }

    // The levels held at all, title 10 counting 4.
    uint32_t CountOwnedLevels() const;
    // For 16/11: false for a counter that is never saved.
    bool CounterChanged(uint32_t title) const;

    // 24/1: the client chooses its current title.
    uint16_t SetCurrentRequest(uint8_t title, uint8_t level, uint16_t value);
    // The current title level's states set on the player (login, revive).
    void ApplyCurrentStates();

private:
    void Plus(uint32_t title) { AddCounter(title, 1); }
    void CountTrade(int side, uint32_t title, uint64_t amount, uint32_t partner);
    void Mark(uint32_t title) { t_.changed[title] = true; }
    void EndStates(uint8_t title, uint8_t level);
    void SendSet(uint8_t title, uint8_t level, uint8_t state);

    Player& player_;
    PlayerState& s_;
    TitleState& t_;
};

// The player's titles, or nothing for a player without its state.
template <class F>
void WithTitles(OrvelObjectClass::OrvelPlayer& player, F&& f) {
    if (PlayerState* s = PlayerState::Of(player)) {
        CCharacterTitleZone titles(player, *s);
        f(titles);
    }
}
