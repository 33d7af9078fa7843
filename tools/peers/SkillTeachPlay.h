#pragma once
// The game database's play of a skill scroll's learning: 18/1 {handle,
// charNo, charNo, skill, passive flag, 0xFFFF} adds the skill to the stored
// character and answers 18/2 {handle, charNo, skill, passive flag}; an
// unknown character, a short request or a skill already learned gets 18/3
// {handle, charNo}. The stored character keeps active skills only (his
// passives are not saved here): a passive is answered and not kept.
#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"

namespace peers {

bool IsSkillTeachRequest(const Frame& f);
Frame SkillTeachAnswer(const Frame& request, CharacterStore& store);

} // namespace peers
