#pragma once
// The top of the program: what the process installs before it starts, so
// that the lower libraries reach the subsystems above them (the world's
// service, the loading stages).
void ZoneStart_Install();
// The stage sequence alone (command/ZoneServerStages.cpp).
void ZoneStart_InstallStages();
