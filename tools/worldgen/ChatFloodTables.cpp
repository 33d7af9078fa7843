/*
 * Writes one flood rule and three penalty steps, whose two times both grow with the step: 30 and
 * 300 up to 1800 and 3600.
 */
#include "tools/worldgen/ChatFloodTables.h"

#include "player/PlayerTableRows.h"

namespace worldgen {

void WriteChatFloodTables(TableOut& out) {
    Write<SpamerPenaltyRule>(out, {SpamerPenaltyRule{3000, 5}});
    Write<SpamerPenalty>(out, {
                                  SpamerPenalty{1, 30, 300},
                                  SpamerPenalty{2, 300, 1800},
                                  SpamerPenalty{3, 1800, 3600},
                              });
}

} // namespace worldgen
