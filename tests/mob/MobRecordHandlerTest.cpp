// The mob subsystem's handlers of the links' records drop a packet shorter
// than their layout, with the failure-log line.
#include <gtest/gtest.h>

#include "mob/MobPacketHandlers.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

class MobRecords : public RecordFixture {};

TEST_F(MobRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    const ShortCase<WorldManagerSession> wm[] = {{&MobWorldManagerPackets::wms_Packet_2_106, 34}, {&MobWorldManagerPackets::wms_Packet_2_107, 34}};
    ExpectDropped(SendShort(wm));
}

} // namespace
