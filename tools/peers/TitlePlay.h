#pragma once
// The local world's play of character titles. The game database keeps the
// title levels a zone grants (24/5) and the current title a player chooses
// (24/8), beside the counters of 16/11 (CharacterSaveApply); the world
// manager keeps the whole block a zone hands over at a zone change (16/22).
// The title block of the next login (4/49) carries them all.
#include <cstdint>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"

namespace peers {

// True for 24/5, 24/8 and 16/22.
bool IsTitleRecord(const Frame& f);
// The record's character number (each carries it at body offset 2); false
// for a frame too short to name one.
bool TitleRecordCharNo(const Frame& f, uint32_t* charNo);
// Applies the record to the character; false for a short or bad one (a
// title of 128 or more, a level above 3, a count past the body).
bool ApplyTitleRecord(StoredCharacter& c, const Frame& f);
// The 4/49 for the character on the zone handle: every counter (the
// all-counters flag set), the current title and the stored title levels.
Frame TitleBlock(const StoredCharacter& c, uint16_t zoneHandle);

} // namespace peers
