#pragma once
// A player's entry in its kingdom quest's player list, as the kills,
// revives and battle statistics below ask for it. The player's quest
// operations derive from this.
#include "script/ScriptService.h"

namespace KingdomQuest {

class KQPlayerOps : public script::ObjectOps {
public:
    BattleStatRecord* kqpil_BattleStat(OrvelObjectClass::OrvelObject& self) override;
    void kqpil_KnockDownPlus(OrvelObjectClass::OrvelObject& self) override;
    uint32_t kqpil_KnockDownCount(const OrvelObjectClass::OrvelObject& self) override;
    void kqpil_KnockDownMinus(OrvelObjectClass::OrvelObject& self) override;
    int kqpil_Team(const OrvelObjectClass::OrvelObject& self) override;
    // Kills, the reward, the scene's erase and the login's team and items
    // (KQPlayerItems.cpp).
    uint32_t sp_KQKillCount(const OrvelObjectClass::OrvelObject& self, int32_t quest) override;
    void so_ply_KQRewardStruct(OrvelObjectClass::OrvelObject& self, int32_t quest) override;
    void so_scene_EraseItem(OrvelObjectClass::OrvelObject& self, uint16_t itemIndex, int32_t count) override;
    void sp_GetJoinKQTeamType(OrvelObjectClass::OrvelObject& self) override;
    void sp_RemoveKQItem(OrvelObjectClass::OrvelObject& self, int box) override;
    void sp_KQItemDrop(OrvelObjectClass::OrvelObject& self) override;
};

} // namespace KingdomQuest
