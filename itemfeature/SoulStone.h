#pragma once
// Soul stones: HP and SP stones bought from the soul-stone merchant through
// the game database (20/1, 20/2 → 13/65 → 13/66 or 13/67 → 12/4) with the
// money and the stones held in the lock list, and used by a key press (20/7,
// 20/9) under a 7-second cool-down; a press in its last 2 seconds is
// reserved and carried out by the player's routine when the cool-down ends.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace soul_stone {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t { kBuyRefused = 1857, kOverLimit = 1858, kNoMoney = 1859, kBought = 513 };
enum Kind : uint8_t { kHP = 0, kSP = 1 };
constexpr uint16_t kModesBuy = 70;   // modes 1, 2, 6
constexpr uint16_t kModesUse = 86;   // modes 1, 2, 4, 6
constexpr uint32_t kNextUseTicks = 70, kWindowTicks = 50;  // tenths of a second
constexpr int64_t kMenuReach = 1000;
constexpr uint16_t kNoStoneState = 326;

// One stone kind's timing, in server ticks.
struct StoneTiming {
    uint32_t nextUse = 0;
    uint32_t window = 0;
    bool reserved = false;
};
struct StoneState {
    uint32_t charNo = 0;
    StoneTiming kinds[2];
};

// The purchase limit check: rate × maximum / 1000 (64 bits) against the
// held, asked and reserved stones; false also when they pass 16 bits.
bool WithinLimit(uint32_t ratePerMille, uint32_t maximum, uint32_t held, uint32_t asked, uint32_t reserved);
// The amount one stone restores: rate × amount / 1000 in 64 bits, held to 32.
uint32_t RestoredAmount(uint32_t ratePerMille, uint32_t amount);
// What a press at tick t does: 0 refused, 1 used now, 2 reserved.
int PressDecision(const StoneTiming& timing, uint32_t t, uint32_t count);

void sp_NC_SOULSTONE_BUY_REQ(Player& p, Kind kind, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(const NETCOMMAND* packet, int n);
void sp_NC_SOULSTONE_USE_REQ(Player& p, Kind kind);
// The reservations, from the player's routine.
void sp_StoneReserv(Player& p);

} // namespace soul_stone
