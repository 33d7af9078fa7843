#pragma once
// The player's side of a pitched tent: folding it when something else ends
// the rest (a link, a script, fear), the leave hook, and the equipment look
// kept behind the tent while it stands.
#include "player/PlayerHooks.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace player_tent {

using Player = OrvelObjectClass::OrvelPlayer;

// In mode 4: 8/61 to the player, mode 1, the kept look back in the brief
// record, the leave hook cleared, 8/44 to the players around. Otherwise
// nothing.
void sp_FoldTent(Player& player);
// The leave hook (armed while a tent stands): folds the tent.
void sp_SetTentLeaveHook(Player& player, bool armed);
void sp_TentLeave(Player& player);
// The equipment look written into the kept look block, so the tent still
// shows and the new equipment appears when it is folded.
void so_BriefEquipSetBackup(Player& player, const PlayerHooks::EquipLook& look);

} // namespace player_tent
