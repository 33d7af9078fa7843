/*
 * Holds the single definitions of the global emotion and job-equipment tables.
 */
#include "player/PlayerTables.h"

BinaryDataBox<ActionViewInfo> gActionViewInfo;
BinaryDataBox<JobEquipInfo> gJobEquipInfo;
