#pragma once
// The operator commands: a chat text starting with '&' goes through the
// command table (command/AmpersandCommand.h) and never reaches the players
// around as chat, whoever typed it.
#include "command/CommandService.h"

namespace command {

class OperatorCommands : public Service {
public:
    bool sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) override;
    void sp_AdminModeRoutine(OrvelObjectClass::OrvelObject& player) override;
    bool sp_AdminModeBusy(const OrvelObjectClass::OrvelObject& player) override;
    void sp_SetNoAdmin(OrvelObjectClass::OrvelObject& player) override;
};

} // namespace command

void InstallOperatorCommands();
