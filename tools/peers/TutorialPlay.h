#pragma once
// The game database's play of a tutorial step's save (4/280 {character
// number, user number, state, step}): the stored character keeps the state
// and the zone gets 4/281 {character number, 4 bytes 0, step}. Nothing for
// a short request.
#include <cstdint>

#include "tools/peers/FrameCodec.h"

namespace peers {

class CharacterStore;

bool IsTutorialStepSave(const Frame& f);
bool TutorialStepSaveAnswer(const Frame& request, CharacterStore& store, Frame* answer);

} // namespace peers
