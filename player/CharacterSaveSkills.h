#pragma once
// The learned skills as the character save writes them, through the
// player's learned-skill list: a buffer in the list's save form (the 16-bit
// count at offset 6, 16-byte skill save entries from offset 8).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace CharacterSaveSkills {
using Player = OrvelObjectClass::OrvelPlayer;
constexpr int kCountAt = 6, kEntriesAt = 8;
// The database fill: the skills whose cool time runs or has ended since the
// last save, at most 499; the count.
int FillDatabase(Player& player, uint8_t* buffer);
// The hand-over fill: every learned skill from *position on, at most max;
// the count, *position moved past the skills it went over.
int FillAll(Player& player, uint8_t* buffer, int* position, int max);
// The number of learned skills.
int Count(Player& player);
} // namespace CharacterSaveSkills
