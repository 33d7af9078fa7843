#pragma once
// A player's polymorph look: the monster it shows as (the 16-bit look in its
// brief record, 0xFFFF none) and the state that holds the look (792: a
// skill's polymorph, or none). 4/175 tells the look; the client's 4/176 asks
// to end it.
#include <cstdint>

#include "combat/skill/SkillExtras.h"
#include "world/OrvelObject.h"

namespace polymorph {

using OrvelObjectClass::OrvelObject;

constexpr uint16_t kNoLook = 0xFFFF;
constexpr uint16_t kSkillHeld = skill_extras::kNoAbstate;  // 792
constexpr uint16_t kProtected = 291, kPolymorphState = 97;
constexpr uint32_t kSkillPolymorphMs = 1000000000u;
// 9/85's code of a state the player may not cancel.
constexpr uint16_t kEraseRefused = 7282;

uint16_t Look(const OrvelObject& player);
uint16_t HeldBy(const OrvelObject& player);

// Stores look and state (792 with no look) and sends 4/175 to the players in
// sight (broadcast) or the player alone.
void sp_SetPolymorph(OrvelObject& player, uint16_t look, uint16_t abstate, bool broadcast);
// The polymorph state's start (a look) and end (0xFFFF); an end for another
// state than the one holding the look changes nothing and answers 0xFFFF.
uint16_t sp_ChangePolymorph(OrvelObject& player, uint16_t look, uint16_t abstate);
// The skill's polymorph (record) or its end (null).
void smo_ply_Polymorph(OrvelObject& player, const skill_extras::SkillRecord* record);
void sp_EndPolymorph(OrvelObject& player);
// 4/176, no body.
void sp_NC_CHAR_DEPOLYMORPH_CMD(OrvelObject& player);
// A fresh login: no state holds the look yet.
void sp_ForgetPolymorphState(OrvelObject& player);
// Login completion: a look held by a state (not a skill's) is told to the
// player alone; the look of argument 59 is the state's.
void sp_LoginPolymorph(OrvelObject& player, uint16_t look);

// The player's cancel of a held state with the default code (the abstate
// subsystem's erase); installed at start.
extern uint16_t (*g_EraseState)(OrvelObject& player, uint16_t index, uint16_t defaultCode);

} // namespace polymorph
