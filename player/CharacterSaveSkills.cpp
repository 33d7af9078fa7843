/*
 * Wraps the learned-skill list's save-form filler: both fills hand over a caller's buffer and then
 * read the entry count back out of it.
 */
#include "player/CharacterSaveSkills.h"

#include <cstring>

#include "combat/CombatService.h"
#include "world/OrvelPlayer.h"

namespace CharacterSaveSkills {

namespace {
// The database record stops once 16 per entry and 24 pass 8000 bytes.
constexpr int kDatabaseMax = 499;

int CountIn(const uint8_t* buffer) {
    // Copied bytewise because callers may place the form at an odd address, as the 15-byte chunk
    // head does.
    uint16_t n;
    memcpy(&n, buffer + kCountAt, 2);
    return n;
}
} // namespace

int FillDatabase(Player& player, uint8_t* buffer) {
    combat::ObjectOps::Of(player).csl_FillSaveBuffer(player, buffer, 0, 1, kDatabaseMax);
    return CountIn(buffer);
}

int FillAll(Player& player, uint8_t* buffer, int* position, int max) {
    *position = combat::ObjectOps::Of(player).csl_FillSaveBuffer(player, buffer, *position, 0, max);
    return CountIn(buffer);
}

int Count(Player& player) { return combat::ObjectOps::Of(player).csl_Count(player); }

} // namespace CharacterSaveSkills
