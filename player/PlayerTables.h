#pragma once
// Player tables the loading stage "sleep" reads itself: emotions and the
// equipment rules of the jobs.
#include "foundation/DataReader.h"
#include "player/PlayerTableRows.h"

extern BinaryDataBox<ActionViewInfo> gActionViewInfo;
extern BinaryDataBox<JobEquipInfo> gJobEquipInfo;
