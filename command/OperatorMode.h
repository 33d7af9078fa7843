#pragma once
// The operator mode hook of a player: nothing, immortality or the death
// aura, run once a round after the player's packets.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace OperatorMode {

enum class Hook : uint8_t { NoAdmin, Immortal, DeathAura };

Hook Current(const OrvelObjectClass::OrvelObject& player);
void Set(OrvelObjectClass::OrvelObject& player, Hook hook);

// The round's call: HP, SP and LP to their maxima, or one aura scan.
void Run(OrvelObjectClass::OrvelObject& player);

// The aura's kill of every monster within the radius (0: sight), or of the
// whole map (sp_KillAllMob). Answers how many died.
uint32_t sp_DeathAura(OrvelObjectClass::OrvelObject& player);
uint32_t sp_KillAllMob(OrvelObjectClass::OrvelObject& player);

} // namespace OperatorMode
