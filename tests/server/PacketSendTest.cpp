/*
 * Checks how outgoing packets are built, framed and gathered into a batch for a client session. A
 * builder holds the command word and body; the length prefix is added when the packet is sent or
 * appended to a batch. The batch is written out on a flush or when the next packet would make it
 * too long, and it accepts only the session it was given. A recording session keeps the written
 * bytes, so the tests compare exact frames. Fixed layouts are checked in both directions, filling
 * a packet and reading one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ClientSession.h"
#include "server/PacketReader.h"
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
    // Copies the bytes, because the caller may reuse its buffer. A throw comes before the copy, so
    // a failed write leaves no record.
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

// The packet the tests build in, 8192 bytes as a default builder has.
ProtocolPacket& Builder() {
    // One builder serves the tests that use it, so a reference from an earlier call shows the
    // packet built last.
    static PacketBuilder<> builder;
    return builder;
}

// The length n counts the command word. The body is filled from offset 2 before the command word
// is set, so old bytes of the shared builder do not show.
ProtocolPacket& PacketSendPacket(uint32_t dept, uint32_t cmd, int32_t n, char fill = 'p') {
    ProtocolPacket& pp = Builder();
    memset(pp.pp_Data() + 2, fill, 8000);
    pp.pp_SetProtocol(dept, cmd);
    EXPECT_TRUE(pp.pp_SetPacketLen(n));
    return pp;
}

TEST(ProtocolPacket, ShortFormUpTo255LongFormFrom256) {
    RecordingSession s;
    PacketSendPacket(12, 5, 255).pp_SendPacket(&s);
    PacketSendPacket(12, 5, 256).pp_SendPacket(&s);
    ASSERT_EQ(s.writes.size(), 2u);
    // One length byte + 255. The next size up costs three header bytes, 3 + 256 = 259, and opens
    // with the zero that marks the long form.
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
    ProtocolPacket& pp = Builder();
    // A known length, to show that the refused calls below leave it unchanged.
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
    // 3 header bytes + 8188.
    EXPECT_EQ(s.writes[0].size(), 8191u);
}

// The session is declared before the batch and so outlives it, which matters because the batch is
// given its address.
struct Batch : ::testing::Test {
    zone_test::ScopedTempDir dir;
    OrvelObjectClass::OrvelPlayer* player = kPlayer;
    RecordingSession session;
    PacketContainer batch;
    void SetUp() override { batch.pcb_SetSession(&session); }
};

// 6000 bytes waiting and a frame of 1 + 200 make 6201, more than 6143, so the waiting bytes are
// written first and the new frame starts the next batch.
TEST_F(Batch, AppendingPast6143FlushesTheBatchFirst) {
    // 6000 bytes of frames: 30 frames of 1 + 199 bytes.
    for (int i = 0; i < 30; ++i)
        batch.pcb_Append(player, PacketSendPacket(7, 1, 199));
    ASSERT_EQ(batch.pcb_Length(), 6000);
    EXPECT_TRUE(session.writes.empty());
    batch.pcb_Append(player, PacketSendPacket(7, 2, 200));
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
    batch.pcb_Append(nullptr, PacketSendPacket(7, 1, 20));
    EXPECT_EQ(batch.pcb_Length(), 0);
    // A packet that cannot fit even an empty batch is dropped with a line.
    ProtocolPacket& big = PacketSendPacket(7, 1, 8190);
    batch.pcb_Append(player, big);
    EXPECT_EQ(batch.pcb_Length(), 0);
    EXPECT_NE(zone_test::AllLogText().find("Too long packet0 + 8190"), std::string::npos);
    // A length below a command word is dropped too.
    ProtocolPacket& pp = Builder();
    // Sets the length without the check of pp_SetPacketLen, which would refuse a negative value.
    pp.pp_SetLengthDirect(-5);
    batch.pcb_Append(player, pp);
    EXPECT_EQ(batch.pcb_Length(), 0);
    // Long form in the batch.
    batch.pcb_Append(player, PacketSendPacket(7, 1, 300));
    // 3 header bytes + 300, with the zero of the long form in front.
    EXPECT_EQ(batch.pcb_Length(), 303);
    EXPECT_EQ(batch.pcb_Data()[0], 0);
}

// The batch holds bytes meant for its own session. When another is passed, the bytes are thrown
// away, neither session gets them, and the one passed in is set to closing.
TEST_F(Batch, FlushForAnotherSessionIsRefusedAndDisconnects) {
    batch.pcb_Append(player, PacketSendPacket(7, 1, 20));
    RecordingSession other;
    // An open state, so that the change to closing can be seen.
    other.zbs_SetState(ZoneBaseSession::kAccepted);
    EXPECT_FALSE(batch.pcb_Flush(&other));
    EXPECT_EQ(batch.pcb_Length(), 0);
    EXPECT_TRUE(session.writes.empty());
    EXPECT_EQ(other.zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_NE(zone_test::AllLogText().find("Session wrong"), std::string::npos);
    // A batch without a session keeps its bytes.
    PacketContainer loose;
    loose.pcb_Append(player, PacketSendPacket(7, 1, 20));
    EXPECT_TRUE(loose.pcb_Flush(nullptr));
    // One length byte + 20.
    EXPECT_EQ(loose.pcb_Length(), 21);
}

// A throwing write is caught and logged. The flush still answers true and the batch is emptied, so
// the loop can repeat it without growth.
TEST_F(Batch, FlushNeverThrows) {
    session.throwOnWrite = true;
    for (int i = 0; i < 12; ++i) {
        batch.pcb_Append(player, PacketSendPacket(7, 1, 20));
        EXPECT_NO_THROW(EXPECT_TRUE(batch.pcb_Flush(&session)));
        EXPECT_EQ(batch.pcb_Length(), 0);
    }
    EXPECT_NE(zone_test::AllLogText().find("Exception - PacketContainer::pcb_Flush_Try_Catch Count :"),
              std::string::npos);
    session.throwOnWrite = false;
    // A write that answers 0 without throwing does make the flush report false.
    session.answer = 0;
    batch.pcb_Append(player, PacketSendPacket(7, 1, 20));
    EXPECT_FALSE(batch.pcb_Flush(&session));
}

// The shared sink takes a packet and a flush with a null session and reports success, so callers
// need no special case.
TEST(PacketContainerBase, SharedSinkDropsEverything) {
    OrvelObjectClass::OrvelPlayer* player = kPlayer;
    PacketContainerBase& sink = PacketContainerBase::pcb_Null();
    sink.pcb_Append(player, PacketSendPacket(7, 1, 20));
    EXPECT_TRUE(sink.pcb_Flush(nullptr));
}

#pragma pack(push, 1)
// Packed to match the bytes on the wire: 2 + 1 + 4 = 7. With normal alignment value would move
// from offset 3 to 4 and the size would be 8.
struct Sample {
    uint16_t command;
    uint8_t kind;
    uint32_t value;
};
ZONE_PACKET_LAYOUT(Sample, 7);
#pragma pack(pop)

TEST(PacketLayout, AnEmptyLayoutHasOnlyItsCommandWordAndItsLength) {
    PacketBuilder<16> out;
    // Fills the buffer with a mark first, so that the zeroed fields and the untouched byte behind
    // them both show.
    std::memset(out.pp_Data(), 0x5A, 16);
    Sample* s = out.pp_Layout<Sample>({12, 5});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(out.pp_Length(), 7);
    // (12 << 10) | 5 is 0x3005, stored low byte first as 05 30; the other five bytes are zero.
    EXPECT_EQ(std::string(out.pp_Data(), 7), std::string("\x05\x30\0\0\0\0\0", 7));
    EXPECT_EQ(out.pp_Data()[7], 0x5A);  // nothing written past the layout
    // Four bytes cannot hold the seven of the layout, so the result is null.
    PacketBuilder<4> tooSmall;
    EXPECT_EQ(tooSmall.pp_Layout<Sample>({12, 5}), nullptr);
}

TEST(PacketLayout, AShortBodyReadsAsNullWithTheHandlersLine) {
    zone_test::ScopedTempDir dir;
    // Command word 0x3005, kind 9 and value 1 with its low byte first; the 'x' lies beyond the
    // layout.
    const char bytes[8] = {5, 0x30, 9, 1, 0, 0, 0, 'x'};
    EXPECT_EQ(PacketLayout<Sample>("Reader::rd_Sample", bytes, 6), nullptr);
    EXPECT_NE(zone_test::AllLogText().find("Reader::rd_Sample : Short packet[6]"), std::string::npos);
    EXPECT_EQ(PacketLayout<Sample>(nullptr, 7), nullptr);
    const Sample* s = PacketLayout<Sample>("Reader::rd_Sample", bytes, 7);
    ASSERT_NE(s, nullptr);
    // EXPECT_EQ takes references, and value sits at the unaligned offset 3, so the fields are
    // copied to locals first.
    const uint8_t kind = s->kind;
    const uint32_t value = s->value;
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(value, 1u);
}

TEST(PacketBuilder, ANestedBuildLeavesTheOuterPacketWhole) {
    // The outer caller builds, something it calls builds and sends a packet
    // of its own, then the outer packet goes out as it was built.
    RecordingSession s;
    PacketBuilder<64> outer;
    Sample* o = outer.pp_Layout<Sample>({12, 5});
    o->kind = 1;
    o->value = 0x01020304;
    {
        // Has a buffer of its own, so building and sending here cannot touch the outer packet,
        // whose pointer o stays valid.
        PacketBuilder<64> inner;
        Sample* i = inner.pp_Layout<Sample>({7, 1});
        i->kind = 2;
        i->value = 0xFFFFFFFF;
        inner.pp_SendPacket(&s);
    }
    outer.pp_SendPacket(&s);
    ASSERT_EQ(s.writes.size(), 2u);
    // The inner packet goes out first: length 7, command word (7 << 10) | 1 = 0x1C01 low byte
    // first, kind 2, then the value.
    EXPECT_EQ(s.writes[0], std::string("\x07\x01\x1C\x02\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(s.writes[1], std::string("\x07\x05\x30\x01\x04\x03\x02\x01", 8));
}

} // namespace
