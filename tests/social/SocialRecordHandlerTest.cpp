// The social subsystem's handlers of the links' records drop a packet shorter
// than their layout, with the failure-log line.
#include <gtest/gtest.h>

#include "social/SocialPacketHandlers.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

class SocialRecords : public RecordFixture {};

TEST_F(SocialRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    const ShortCase<GameDBSession> db[] = {{&SocialGameDBPackets::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK, 17}};
    ExpectDropped(SendShort(db));
}

} // namespace
