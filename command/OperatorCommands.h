#pragma once
// The operator commands built so far, typed in chat with '&' by a player of
// admin level 1 or more. Any other '&' text is still taken as a command and
// runs nothing, so it never reaches the players around as chat.
#include "command/CommandService.h"

namespace command {

class OperatorCommands : public Service {
public:
    bool sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) override;
};

} // namespace command

void InstallOperatorCommands();
