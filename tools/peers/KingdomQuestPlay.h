#pragma once
// What the world manager sends a zone about kingdom quests: make (22/13),
// start (22/15), destroy (22/17), send a player away (22/51) and drop a
// player (22/59); and the entry answer a client gives (22/26).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

// The 377-byte kingdom-quest record.
struct KQRecord {
    int32_t handle = 0;
    uint16_t number = 0;
    std::string title = "Sample hunt";
    uint16_t minutes = 10;
    uint8_t reviveMode = 1, reviveCount = 0;
    uint16_t questId = 0, rewardId = 0, requiredKills = 0;
    std::string indexMap, fieldMap;  // the first submap
    std::string scenario, argument;
    int32_t side0X = 0, side0Y = 0, side1X = 0, side1Y = 0;

    std::string Bytes() const;
};

Frame KQMake(const KQRecord& r);
// The record, a 16-bit count and {character, side} per player.
Frame KQStart(const KQRecord& r, const std::vector<std::pair<uint32_t, uint8_t>>& players);
Frame KQDestroy(int32_t handle);
Frame KQBan(uint32_t charNo, const std::vector<std::string>& maps);
Frame KQDrop(int32_t handle, uint32_t charNo);
// 22/26 body: accept flag, key (the handle XOR the player's world-manager handle).
std::string KQEntryAnswer(bool accept, uint32_t key);

// The generated world's sample hunt on "KQField" under this handle: ten
// minutes, one kill asked, the time limit of the argument's seconds.
KQRecord SampleHunt(int32_t handle, uint32_t seconds);
// The start of a quest listing every character, sides 0 and 1 in turn.
Frame KQStartAll(const KQRecord& r, const std::vector<uint32_t>& charNos);

// The world manager's part in a quest's end: a zone's 22/16 {handle} is
// answered with the destroy of that quest (22/17); nothing for other frames
// or a short body.
std::vector<Frame> KingdomQuestFromWorldManager(const Frame& f);

} // namespace peers
