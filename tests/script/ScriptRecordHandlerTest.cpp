// The script subsystem's handlers of the links' records drop a packet shorter
// than their layout, with the failure-log line.
#include <gtest/gtest.h>

#include "script/ScriptPacketHandlers.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

class ScriptRecords : public RecordFixture {};

TEST_F(ScriptRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    const ShortCase<GameDBSession> db[] = {{&ScriptGameDBPackets::gds_NC_CHAR_TUTORIAL_STEP_SAVE_ACK, 11}};
    const ShortCase<WorldManagerSession> wm[] = {{&ScriptWorldManagerPackets::wms_NC_QUEST_RESET_TIME_ZONE_CMD, 6}};
    ExpectDropped(SendShort(db) + SendShort(wm));
}

} // namespace
