#pragma once
// The learned skills as the character save writes them: 16-byte skill save
// entries through the player's learned-skill list.
#include "player/CharacterSavePackets.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace CharacterSaveSkills {
using Player = OrvelObjectClass::OrvelPlayer;
// The database fill: the skills whose cool time runs or has ended since the
// last save (at most 499); the count.
int FillDatabase(Player& player, layout::SkillSaveEntry* out);
// The hand-over fill: every learned skill from start on, at most max; the count.
int FillAll(Player& player, layout::SkillSaveEntry* out, int start, int max);
// The number of learned skills.
int Count(Player& player);
} // namespace CharacterSaveSkills
