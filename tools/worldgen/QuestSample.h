#pragma once
// The sample quest: its NPC (role "QuestNpc", on Rou and beside the drop
// slime in the arena, so one map plays the whole quest) gives quest 1. The
// start script says a line and accepts; the quest asks for one drop slime
// killed and one quest claw held (the claw drops on the kill, DropTables.h);
// the end script says a line, completes with experience, money and one of
// two items to choose, then takes the claw.
#include <cstdint>
#include <string>

#include "script/CQuestData.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DropTables.h"

namespace worldgen::questsample {

constexpr uint16_t kQuest = 1;
constexpr uint16_t kQuestGiverId = 139;
constexpr const char* kQuestGiver = "QuestGiver";
// Where it stands in the arena: beside the slime's spawn point.
constexpr int32_t kGiverX = drops::kSlimeX - 200, kGiverY = drops::kSlimeY;
// On Rou.
constexpr int32_t kRouX = 1400, kRouY = 1400;
constexpr uint32_t kRewardExp = 100, kRewardMoney = 500;
// The two rewards to choose from (entries 2 and 3): 2 herbs, or the blade.
constexpr int kHerbReward = 2, kBladeReward = 3;
constexpr uint16_t kHerbRewardLot = 2;

inline void AddQuestGiver(DataBoxWorld& w) { w.AddMob({kQuestGiverId, kQuestGiver, 0, 2, "ResNormal", {"Human"}, {"Human"}}); }

inline void MakeSampleQuest(CQuestData::Quest& q) {
    QUEST_DATA& d = q.data;
    d.StartNPCCheck = 1;
    d.StartNPC = kQuestGiverId;
    d.Action[0] = {1, 0, drops::kDropSlime, 1, 1, 0, 0};  // one slime killed
    d.Action[1] = {1, 0, kQuestGiverId, 0, 0, 0, 0};      // ends at the giver
    d.Reward[0] = {1, 0, {}, kRewardExp, {}};
    d.Reward[1] = {1, 1, {}, kRewardMoney, {}};
    d.Reward[kHerbReward] = {2, 2, {}, uint32_t(drops::kHerb) | uint32_t(kHerbRewardLot) << 16, {}};
    d.Reward[kBladeReward] = {2, 2, {}, uint32_t(drops::kBlade) | 1u << 16, {}};
    q.start = std::string("; the giver asks\nSAY 1 NPC\nACCEPT\nEND\n") + '\0';
    q.doing = std::string("; not yet\nSAY 2 NPC\nEND\n") + '\0';
    q.end = std::string("; thanks\nSAY 3 NPC\nDONE\nDELETE_ITEM ") + std::to_string(drops::kQuestClaw) + " 1\nEND\n" + '\0';
}

} // namespace worldgen::questsample
