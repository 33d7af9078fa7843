#include "player/CharacterSaver.h"

#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace CharacterSaver {

void ws_save2DB(OrvelObjectClass::OrvelPlayer& player, bool full, int reason) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    ++s->saves.count;
    s->saves.full = full;
    s->saves.reason = reason;
}

} // namespace CharacterSaver
