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
};

} // namespace KingdomQuest
