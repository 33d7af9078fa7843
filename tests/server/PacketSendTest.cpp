#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ClientSession.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

// The batch only tests the player for null; any address stands for one.
int g_playerStandIn = 0;
OrvelObjectClass::OrvelPlayer* const kPlayer = reinterpret_cast<OrvelObjectClass::OrvelPlayer*>(&g_playerStandIn);

// A client session that keeps what is written instead of sending it.
class RecordingSession : public ClientSession {
public:
    int zbs_Write(const void* data, uint32_t length) override {
        if (throwOnWrite)
            throw std::runtime_error("write");
        writes.emplace_back(static_cast<const char*>(data), length);
        return answer;
    }
    std::vector<std::string> writes;
    int answer = 1;
    bool throwOnWrite = false;
};

ProtocolPacket& Packet(uint32_t dept, uint32_t cmd, int32_t n, char fill = 'p') {
    ProtocolPacket& pp = ProtocolPacket::pp_Shared();
    memset(pp.pp_Data() + 2, fill, 8000);
    pp.pp_SetProtocol(dept, cmd);
    EXPECT_TRUE(pp.pp_SetPacketLen(n));
    return pp;
}

TEST(ProtocolPacket, ShortFormUpTo255LongFormFrom256) {
    RecordingSession s;
    Packet(12, 5, 255).pp_SendPacket(&s);
    Packet(12, 5, 256).pp_SendPacket(&s);
    ASSERT_EQ(s.writes.size(), 2u);
    EXPECT_EQ(s.writes[0].size(), 256u);
    EXPECT_EQ(uint8_t(s.writes[0][0]), 255);
    uint16_t word;
    memcpy(&word, s.writes[0].data() + 1, 2);
    EXPECT_EQ(word, (12 << 10) | 5);
    EXPECT_EQ(s.writes[1].size(), 259u);
    EXPECT_EQ(s.writes[1][0], 0);
    uint16_t n;
    memcpy(&n, s.writes[1].data() + 1, 2);
    EXPECT_EQ(n, 256);
    memcpy(&word, s.writes[1].data() + 3, 2);
    EXPECT_EQ(word, (12 << 10) | 5);
}

TEST(ProtocolPacket, LengthBounds) {
    zone_test::ScopedTempDir dir;
    ProtocolPacket& pp = ProtocolPacket::pp_Shared();
    pp.pp_SetPacketLen(10);
    EXPECT_FALSE(pp.pp_SetPacketLen(8192));
    EXPECT_FALSE(pp.pp_SetPacketLen(-1));
    EXPECT_FALSE(pp.pp_SetPacketLen(1));  // no room for the command word
    EXPECT_EQ(pp.pp_Length(), 10);
    // Accepted by the buffer, refused by the sender.
    ASSERT_TRUE(pp.pp_SetPacketLen(8191));
    RecordingSession s;
    pp.pp_SendPacket(&s);
    EXPECT_TRUE(s.writes.empty());
    EXPECT_NE(zone_test::AllLogText().find("ProtocolPacket::pp_SendPacket : Too long buffer"), std::string::npos);
    ASSERT_TRUE(pp.pp_SetPacketLen(8188));
    pp.pp_SendPacket(&s);
    ASSERT_EQ(s.writes.size(), 1u);
    EXPECT_EQ(s.writes[0].size(), 8191u);
}

struct Batch : ::testing::Test {
    zone_test::ScopedTempDir dir;
    OrvelObjectClass::OrvelPlayer* player = kPlayer;
    RecordingSession session;
    PacketContainer batch;
    void SetUp() override { batch.pcb_SetSession(&session); }
};

TEST_F(Batch, AppendingPast6143FlushesTheBatchFirst) {
    // 6000 bytes of frames: 30 frames of 1 + 199 bytes.
    for (int i = 0; i < 30; ++i)
        batch.pcb_Append(player, Packet(7, 1, 199));
    ASSERT_EQ(batch.pcb_Length(), 6000);
    EXPECT_TRUE(session.writes.empty());
    batch.pcb_Append(player, Packet(7, 2, 200));
    ASSERT_EQ(session.writes.size(), 1u);
    EXPECT_EQ(session.writes[0].size(), 6000u);
    EXPECT_EQ(batch.pcb_Length(), 201);
    EXPECT_TRUE(batch.pcb_Flush(&session));
    ASSERT_EQ(session.writes.size(), 2u);
    EXPECT_EQ(uint8_t(session.writes[1][0]), 200);
    EXPECT_EQ(batch.pcb_Length(), 0);
    // Nothing to send: no write.
    EXPECT_TRUE(batch.pcb_Flush(&session));
    EXPECT_EQ(session.writes.size(), 2u);
}

TEST_F(Batch, RefusalsAndDrops) {
    // No player: nothing appended.
    batch.pcb_Append(nullptr, Packet(7, 1, 20));
    EXPECT_EQ(batch.pcb_Length(), 0);
    // A packet that cannot fit even an empty batch is dropped with a line.
    ProtocolPacket& big = Packet(7, 1, 8190);
    batch.pcb_Append(player, big);
    EXPECT_EQ(batch.pcb_Length(), 0);
    EXPECT_NE(zone_test::AllLogText().find("Too long packet0 + 8190"), std::string::npos);
    // A length below a command word is dropped too.
    ProtocolPacket& pp = ProtocolPacket::pp_Shared();
    pp.pp_SetLengthDirect(-5);
    batch.pcb_Append(player, pp);
    EXPECT_EQ(batch.pcb_Length(), 0);
    // Long form in the batch.
    batch.pcb_Append(player, Packet(7, 1, 300));
    EXPECT_EQ(batch.pcb_Length(), 303);
    EXPECT_EQ(batch.pcb_Data()[0], 0);
}

TEST_F(Batch, FlushForAnotherSessionIsRefusedAndDisconnects) {
    batch.pcb_Append(player, Packet(7, 1, 20));
    RecordingSession other;
    other.zbs_SetState(ZoneBaseSession::kAccepted);
    EXPECT_FALSE(batch.pcb_Flush(&other));
    EXPECT_EQ(batch.pcb_Length(), 0);
    EXPECT_TRUE(session.writes.empty());
    EXPECT_EQ(other.zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_NE(zone_test::AllLogText().find("Session wrong"), std::string::npos);
    // A batch without a session keeps its bytes.
    PacketContainer loose;
    loose.pcb_Append(player, Packet(7, 1, 20));
    EXPECT_TRUE(loose.pcb_Flush(nullptr));
    EXPECT_EQ(loose.pcb_Length(), 21);
}

TEST_F(Batch, FlushNeverThrows) {
    session.throwOnWrite = true;
    for (int i = 0; i < 12; ++i) {
        batch.pcb_Append(player, Packet(7, 1, 20));
        EXPECT_NO_THROW(EXPECT_TRUE(batch.pcb_Flush(&session)));
        EXPECT_EQ(batch.pcb_Length(), 0);
    }
    EXPECT_NE(zone_test::AllLogText().find("Exception - PacketContainer::pcb_Flush_Try_Catch Count :"),
              std::string::npos);
    session.throwOnWrite = false;
    session.answer = 0;
    batch.pcb_Append(player, Packet(7, 1, 20));
    EXPECT_FALSE(batch.pcb_Flush(&session));
}

TEST(PacketContainerBase, SharedSinkDropsEverything) {
    OrvelObjectClass::OrvelPlayer* player = kPlayer;
    PacketContainerBase& sink = PacketContainerBase::pcb_Null();
    sink.pcb_Append(player, Packet(7, 1, 20));
    EXPECT_TRUE(sink.pcb_Flush(nullptr));
}

} // namespace
