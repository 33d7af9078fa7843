#pragma once
// Chat flood rules and penalties ("SpamerPenaltyRule.orv",
// "SpamerPenalty.orv"). Until flood control is built, loading reads and
// checks both tables.
#include "foundation/DataReader.h"
#include "player/PlayerTableRows.h"

// A table that does not load stops the server.
void SpamerPenalty_Load();

extern BinaryDataBox<SpamerPenaltyRule> g_SpamerPenaltyRule;
extern BinaryDataBox<SpamerPenalty> g_SpamerPenalty;
