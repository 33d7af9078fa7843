#include "mob/ServerMenuFuncter.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "mob/MobPlayerState.h"
#include "world/InstanceDungeonRing.h"

void ServerMenuFuncter::smfm_Cancel(OrvelObjectClass::OrvelObject& player, uint8_t*) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_Cancel");
    if (MobPlayerState* state = MobPlayerState::Of(player)) {
        state->serverMenu.sma_Reset();
        state->menuWithoutRange = false;
    }
}

void ServerMenuFuncter::smfm_DeleteInstanceDungeon(OrvelObjectClass::OrvelObject&, uint8_t* data) {
    FUNCTION_TRACE("ServerMenuFuncter::smfm_DeleteInstanceDungeon");
    int32_t kind, regnum;
    std::memcpy(&kind, data, 4);
    std::memcpy(&regnum, data + 4, 4);
    InstanceDungeonRing::EmptyRequest(regnum, kind);
}
