/*
 * Defines constant map names and the equipment table indexed by position: position 1 gives slot 5.
 */
#include "server/StaticSetUp.h"

const Name3 g_DefaultMapName("VesN");
const Name3 g_KingdomQuestMapName("KDBrakmoor00");

const int32_t g_EquipPositionMap[kEquipPositionCount] = {
    -1, 5,  -1, -1, -1, -1, 4,  8,  16, 22, 9,  20, 7,  21, 28,
    10, 12, 23, 24, 11, 15, 13, 14, 6,  17, 25, 18, 19, 26, 27,
};
