#pragma once
// The player's quest state told of a new level (CQuest::CheckLevelUp): the
// quests in progress whose data asks for an end level now reached. Their
// notification does nothing yet; the answer says whether any was found.
#include <cstdint>

class CQuest;
class CQuestData;

namespace QuestLevelHook {

constexpr uint8_t kStateDoing = 6;
// Offsets in a quest's fixed part.
constexpr uint32_t kEndLevelCheck = 89;
constexpr uint32_t kEndLevel = 90;

bool CheckLevelUp(const CQuest& quests, const CQuestData& data, uint8_t level);

} // namespace QuestLevelHook
