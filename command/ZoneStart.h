#pragma once
// The top of the program: what the process installs before it starts, so
// that the lower libraries reach the subsystems above them (the world's
// service, the loading stages).
#include <span>

#include "foundation/InstallCheck.h"

// Installs everything, then stops the process naming what a built subsystem
// failed to install.
void ZoneStart_Install();
// What the installs must have given (checked at the end of ZoneStart_Install).
std::span<const InstallExpectation> ZoneStart_Expectations();
// The stage sequence alone (command/ZoneServerStages.cpp).
void ZoneStart_InstallStages();
