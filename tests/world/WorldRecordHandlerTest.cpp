// The world subsystem's handlers of the links' records drop a packet shorter
// than their layout, with the failure-log line.
#include <gtest/gtest.h>

#include "world/WorldPacketHandlers.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

class WorldRecords : public RecordFixture {};

TEST_F(WorldRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    const ShortCase<WorldManagerSession> wm[] = {{&WorldWorldManagerPackets::wms_NC_MOVER_LINKDATA_ZONE_CMD, 34}};
    ExpectDropped(SendShort(wm));
}

} // namespace
