#pragma once
// Installs the gamble house's answers in the house service slot (after the
// loot dice registered theirs, which it keeps).
void InstallGambleService();
// Points the slot machines at the gamble house's player state.
void InstallGambleSlotPort();
