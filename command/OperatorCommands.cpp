#include "command/OperatorCommands.h"

#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "mob/MobHatchery.h"
#include "player/PlayerService.h"
#include "world/OrvelObject.h"

namespace command {

bool OperatorCommands::sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) {
    if (text == nullptr || length == 0 || text[0] != '&') return false;
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_AmpersandCommand");
    const size_t n = strnlen(text, length > 100 ? 100 : length);
    std::string line(text, n);
    const std::string word = line.substr(0, line.find_first_of(" \t"));
    if (player::ObjectOps::Of(player).sp_GetAdminLevel(player) == 0) return true;
    if (word == "&mobhatchery") {
        if (g_pMobHatchery) g_pMobHatchery->mh_View(player);
    }
    return true;
}

} // namespace command

void InstallOperatorCommands() {
    static command::OperatorCommands commands;
    command::Install(&commands);
}
