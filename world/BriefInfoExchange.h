#pragma once
// When clients are told about the objects around them: the per-candidate
// exchange step the scans apply, and every occasion an exchange runs (map
// login and teleport, layer change, camera move, objects entering a map,
// each step of a movement). The batches are BriefInfoExchanger's.
#include <cstdint>

#include "world/OrvelObject.h"

namespace OrvelObjectClass {

// The scan callbacks are members of the world object: so_ExchageBriefInfo,
// so_HideExceptMeOff_BriefInfo, so_BroadcastBriefInfo, so_drpitm_BriefInfo.

// --- entry points ---
// Everything on the player's map within its sight (after a map login or a
// teleport), then the met objects' movements and its own states.
void so_BriefExchangeAll(OrvelObject* player);
// The same, limited to the player's view range (after a layer change).
void sp_BriefExchangeInView(OrvelObject* player);
// Every player of the map is shown what lies within range of the camera
// point (x, y).
void so_CameraMoveBriefExchange(OrvelObject* object, int32_t x, int32_t y, uint32_t range);
// A monster that shows itself at once, after a teleport.
void sm_TeleportBriefExchange(OrvelObject* monster);
// A mover just placed: its record's handle and empty seats, then shown.
void smv_BriefExchangeAround(OrvelObject* mover);
// Objects entering a map after they were created: shown to the players
// around them (a door and an effect to the whole map).
void so_door_BuildComplete(OrvelObject* door);
void so_effect_BlastComplete(OrvelObject* effect);
void so_mob_RegenComplete(OrvelObject* monster);
void spt_RegenComplete(OrvelObject* pet);
// A step of a movement: before it, objects newly in sight around the new
// point are exchanged both ways; after it, objects around the old point
// now out of sight are deleted both ways (7/14).
void smo_NewObjBriefInfoChange(OrvelObject* object, const LocationRecord& newPoint);
void smo_OldObjectDelete(OrvelObject* object, const LocationRecord& oldPoint);
// Both around `move(context)`, visiting only the objects entering or leaving
// sight, from one read of the map's grid; with `inView`, that visitor then
// meets the players in view of the moved object (a broadcast visitor).
void smo_StepBriefInfo(OrvelObject* object, const LocationRecord& newPoint, const LocationRecord& oldPoint,
                       void (*move)(void*), void* context, AxialListIterator* inView = nullptr);

} // namespace OrvelObjectClass
