/*
 * Puts the working operator-command service in place of the neutral one. Chat texts go on to the
 * command table and the mode calls to the per-player operator mode, so the class holds no state of
 * its own.
 */
#include "command/OperatorCommands.h"

#include <cstring>

#include "command/AmpersandCommand.h"
#include "command/OperatorMode.h"
#include "foundation/CallTrace.h"

namespace command {

bool OperatorCommands::sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) {
    if (text == nullptr || length == 0 || text[0] != '&') return false;
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_AmpersandCommand");
    // A line longer than 100 bytes is cut to 100 before anything else.
    const size_t n = length > AmpersandCommand::kLineCap ? AmpersandCommand::kLineCap : length;
    // The outcome of the run is not passed on: true tells the caller only that the text was a
    // command.
    TheAmpersandCommand().ac_Run(player, text, n);
    return true;
}

void OperatorCommands::sp_AdminModeRoutine(OrvelObjectClass::OrvelObject& player) { OperatorMode::Run(player); }

bool OperatorCommands::sp_AdminModeBusy(const OrvelObjectClass::OrvelObject& player) {
    return OperatorMode::Current(player) != OperatorMode::Hook::NoAdmin;
}

void OperatorCommands::sp_SetNoAdmin(OrvelObjectClass::OrvelObject& player) {
    OperatorMode::Set(player, OperatorMode::Hook::NoAdmin);
}

} // namespace command

void InstallOperatorCommands() {
    // Static because Install keeps the bare pointer, so the object must outlive this call.
    static command::OperatorCommands commands;
    TheAmpersandCommand();
    command::Install(&commands);
}
