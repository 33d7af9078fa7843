#pragma once
// A player's quest lists as the character save writes them.
#include <cstdint>

class CQuest;

namespace CQuestSave {

// Each list is chosen from the one record list by state.
// The doing records in states 6 to 8, in list order (32 bytes each, at most
// room); the count.
int FillDoing(const CQuest& quests, uint8_t* out, int room);
// The ids of the read quests (state 20, at most room); the count.
int FillRead(const CQuest& quests, uint16_t* out, int room);
// The repeatable records (state 4, at most room); the count.
int FillRepeat(const CQuest& quests, uint8_t* out, int room);
// The done quests (state 2) as 10-byte {quest id, end time} entries.
int FillDone(const CQuest& quests, uint8_t* out, int room);
// The done list to the world manager goes in parts from CQuestZone.

} // namespace CQuestSave
