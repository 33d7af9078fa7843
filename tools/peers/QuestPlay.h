#pragma once
// The local world's quests. The game database peer answers the quest
// writes (17/3 into 17/4, the clear 17/5 into 17/6, the give-up 17/9 into
// 17/10, the read 17/24 into 17/25) with 2881 into the character's stored
// quest lists, and plays the quest reward (17/26) on the item store, all or
// nothing: the items into their cells, the money and fame added, the quest
// record stored, then 17/27. These are item requests of the item play, so
// a test refuses, holds or cuts them as it does item requests. The world
// manager peer keeps the character save's quest lists (16/15, 16/16, 16/41,
// 16/43) for the next login's 4/33, 4/34, 4/205 and 4/214.
#include <cstdint>
#include <functional>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

// Runs the change on the character of that number under the store's lock;
// false when there is none.
using QuestCharacterEdit = std::function<bool(uint32_t charNo, const std::function<void(StoredCharacter&)>& change)>;
void TeachQuestRequests(ItemDBPlay& play, QuestCharacterEdit edit);

// One quest record (32 bytes) put into the lists by its state: 6 to 8
// doing, 2 done (as {quest, end time}), 4 repeatable, 20 read; any other
// state removes it.
void PutQuestRecord(StoredCharacter& c, const std::string& record);
void RemoveQuest(StoredCharacter& c, uint16_t quest);

// A world manager's quest save kept in the store; false for other frames.
bool KeepQuestSave(CharacterStore& store, const Frame& f);

} // namespace peers
