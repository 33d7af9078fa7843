#include "player/CharacterSaveSkills.h"

#include "combat/CombatService.h"
#include "world/OrvelPlayer.h"

namespace CharacterSaveSkills {

int FillDatabase(Player& player, layout::SkillSaveEntry* out) {
    (void)player, (void)out;
    return 0;
}

int FillAll(Player& player, layout::SkillSaveEntry* out, int start, int max) {
    (void)player, (void)out, (void)start, (void)max;
    return 0;
}

int Count(Player& player) { return combat::ObjectOps::Of(player).csl_Count(player); }

} // namespace CharacterSaveSkills
