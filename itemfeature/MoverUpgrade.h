#pragma once
// Mount merges (12/81): the main mount gains upgrade grades from a second
// mount, which is spent; at the top grade the merge counts toward a rare
// mount instead, and may turn the main mount into one drawn from the rare
// list. The outcome goes to the game database (13/172 or 13/174) with the
// cells locked; the player waits for its answer before merging again.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
struct ItemRecord;

namespace mover_upgrade {

using Player = OrvelObjectClass::OrvelPlayer;

// 12/82 refusal codes.
enum : uint16_t {
    kMergeRefused = 12841,
    kMergeBadItems = 12842,
    kMergeNoFreeCell = 12843,
    kMergeSameSlot = 12845,
    kMergeRareMain = 12846,
};

// The outcome of a merge on the main mount's grade G, rare counter R and
// the second mount's grade S, with the top grade M.
struct MergeOutcome {
    bool rare = false;       // a rare mount replaces the main one
    uint16_t rareID = 0xFFFF;
    bool graded = false;     // the grade rose (else the rare counter)
    uint8_t grade = 0;
    uint16_t counter = 0;
};
// rareDraw: the rare check and the rare item's draw (0xFFFF: none).
MergeOutcome Decide(uint8_t G, uint16_t R, uint8_t S, int32_t M, bool rareCheck, uint16_t rareID);

// Whether the mount's feed is "LifeDust" with its blocking field 0.
bool IsUpgradableMount(uint16_t itemID);

bool sp_IsMoverUpgradeWaiting(Player& p);
void sp_NC_ITEM_MOVER_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n);

} // namespace mover_upgrade
