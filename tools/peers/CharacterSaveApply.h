#pragma once
// The local world's game database keeping what a zone saves: the records of
// a character save applied to the stored character they name, so that the
// world manager serves them at the next login.
#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"

namespace peers {

// 16/1 (level, experience, fame, the save location, HP, SP and stones),
// 16/5 (the quests in progress), 16/7 (the states), 16/9 (the skills' cool times, empowerment and mastery)
// and 16/11 (title counters). False for any other frame, a short one or a
// character the store does not hold.
bool ApplyCharacterSave(CharacterStore& store, const Frame& f);

} // namespace peers
