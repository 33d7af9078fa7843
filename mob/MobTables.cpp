/*
 * Holds the single definitions of the two table boxes declared extern in the header.
 */
#include "mob/MobTables.h"

BinaryDataBox<NpcSchedule> gNpcSchedule;
BinaryDataBox<ReactionType> gReactionType;
