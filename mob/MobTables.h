#pragma once
// Monster and NPC tables the loading stage "sleep" reads itself: the event
// NPC schedule and the NPC reactions of players.
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

extern BinaryDataBox<NpcSchedule> gNpcSchedule;
extern BinaryDataBox<ReactionType> gReactionType;

// Reads a table of the data root; false after "Fail to read <file>" (and the
// reader's lines). The pet, minimon and mover loaders answer this way.
template <class Row>
bool ReadOrReport(BinaryDataBox<Row>& box) {
    if (box.bdb_TryReadData((std::string(DataRoot()) + Row::kFile).c_str())) return true;
    g_Assert.ac_AssertFail((std::string("Fail to read ") + Row::kFile).c_str(), 0);
    return false;
}
