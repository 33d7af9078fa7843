/*
 * Checks how the receive buffer splits a byte stream into frames. A frame opens with a one-byte
 * length, or with a zero byte and a 16-bit length, and the length counts the command word and the
 * body. Bytes are appended behind the fill mark, checked or read at the read position, and passed
 * over by consuming. Consumed bytes stay in the buffer until a compaction or a reset, so a long
 * stream depends on compacting once the buffer is full.
 */
#include "server/PacketFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts bytes into the receive buffer the way a read completion does.
void PacketFrameReceive(CPacket& p, const std::string& bytes) {
    // Stops the copy when the bytes would run past the buffer. The assertion leaves only this
    // helper, so the calling test goes on.
    ASSERT_LE(int32_t(bytes.size()), p.FreeSpace());
    memcpy(p.WriteArea(), bytes.data(), bytes.size());
    p.cp_AddFill(int32_t(bytes.size()));
}

// The length byte counts the two bytes of the command word, so a body may have at most 253 bytes.
std::string ShortFrame(uint16_t word, const std::string& body) {
    std::string f(1, char(body.size() + 2));
    f.append(reinterpret_cast<const char*>(&word), 2);
    return f + body;
}

// Takes the length apart from the content, so that a test can announce more or less than it
// delivers.
std::string LongFrame(uint16_t n, const std::string& rest) {
    std::string f(1, '\0');
    f.append(reinterpret_cast<const char*>(&n), 2);
    return f + rest;
}

TEST(CPacket, FrameChecks) {
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    const uint16_t word = MakeCommandWord(6, 1);
    std::string w(reinterpret_cast<const char*>(&word), 2);
    // A length below 2 cannot hold a command word and is bad. The upper limit comes from the
    // buffer: 3 header bytes + 8189 = 8192, so 8190 could never arrive whole. Texts with zero
    // bytes need an explicit length.
    const std::vector<Case> cases = {
        {"nothing", "", CPacket::kMore},
        {"short header incomplete", std::string("\x05", 1) + w.substr(0, 1), CPacket::kMore},
        {"short frame n=1", std::string("\x01", 1) + w, CPacket::kBad},
        {"short frame n=2 complete", std::string("\x02", 1) + w, CPacket::kComplete},
        {"short frame body missing", std::string("\x04", 1) + w + "a", CPacket::kMore},
        {"long header incomplete", LongFrame(8, "").substr(0, 3) + w.substr(0, 1), CPacket::kMore},
        {"long frame n=0", LongFrame(0, w), CPacket::kBad},
        {"long frame n=1", LongFrame(1, w), CPacket::kBad},
        {"long frame n=2 complete", LongFrame(2, w), CPacket::kComplete},
        {"long frame n=8190", LongFrame(8190, w), CPacket::kBad},
        {"long frame n=8189 partly there", LongFrame(8189, w + std::string(100, 'x')), CPacket::kMore},
    };
    for (const Case& c : cases) {
        CPacket p;
        PacketFrameReceive(p, c.bytes);
        EXPECT_EQ(p.cp_Check(), c.expected) << c.name;
    }
}

TEST(CPacket, LongestFrameIsCompleteOnlyWhenTheWholeBufferHasArrived) {
    CPacket p;
    const uint16_t word = MakeCommandWord(12, 6);
    // 3 + 2 + 8187 = 8192 bytes, which fills the buffer to its last byte.
    std::string frame = LongFrame(8189, std::string(reinterpret_cast<const char*>(&word), 2) + std::string(8187, 'b'));
    ASSERT_EQ(frame.size(), 8192u);
    PacketFrameReceive(p, frame.substr(0, 8191));
    EXPECT_EQ(p.cp_Check(), CPacket::kMore);
    PacketFrameReceive(p, frame.substr(8191));
    ASSERT_EQ(p.cp_Check(), CPacket::kComplete);
    EXPECT_EQ(p.cp_DataLength(), 8189);
    EXPECT_EQ(p.cp_CommandWord(), word);
    EXPECT_EQ(p.cp_Body(), p.cp_Command() + 2);
    EXPECT_EQ(p.FreeSpace(), 0);
    p.cp_Consume();
    EXPECT_EQ(p.cp_Check(), CPacket::kMore);
}

// Three frames arrive in one read. Getting a frame does not move the read position, so each must
// be consumed before the next shows.
TEST(CPacket, ParsesFramesInPlaceAndConsumesThem) {
    CPacket p;
    std::string stream = ShortFrame(MakeCommandWord(2, 5), "") + ShortFrame(MakeCommandWord(8, 11), "abc") +
                         LongFrame(300, std::string(2, '\x07') + std::string(298, 'L'));
    PacketFrameReceive(p, stream);
    uint16_t word = 0;
    char* body = nullptr;
    int32_t n = 0;
    ASSERT_EQ(p.cp_Get(&word, &body, &n), CPacket::kComplete);
    EXPECT_EQ(CommandDepartment(word), 2u);
    EXPECT_EQ(CommandNumber(word), 5u);
    // The length includes the command word: 2 means no body, and 5 means three bytes of body.
    EXPECT_EQ(n, 2);
    p.cp_Consume();
    ASSERT_EQ(p.cp_Get(&word, &body, &n), CPacket::kComplete);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(body, 3), "abc");
    p.cp_Consume();
    ASSERT_EQ(p.cp_Get(&word, &body, &n), CPacket::kComplete);
    EXPECT_EQ(n, 300);
    EXPECT_EQ(std::string(body, 298), std::string(298, 'L'));
    p.cp_Consume();
    EXPECT_EQ(p.cp_Check(), CPacket::kMore);
    // Consuming moves only the read position; the buffer does not start over when it runs empty.
    EXPECT_EQ(p.ReadPosition(), p.Start() + stream.size());
    // Consuming an incomplete frame moves nothing.
    PacketFrameReceive(p, std::string("\x09", 1));
    p.cp_Consume();
    EXPECT_EQ(p.ReadPosition(), p.Start() + stream.size());
}

TEST(CPacket, CompactsOnlyAFullBuffer) {
    CPacket p;
    // 8000 bytes of frames, read position at 5000: nothing moves.
    std::string frames;
    // Each frame is 1 + 2 + 197 = 200 bytes, so 40 frames make 8000 bytes and 25 consumed frames
    // put the read position at 5000.
    while (frames.size() < 8000)
        frames += ShortFrame(MakeCommandWord(7, 1), std::string(197, 'f'));
    frames.resize(8000);
    PacketFrameReceive(p, frames);
    while (p.ReadPosition() - p.Start() < 5000 && p.cp_Check() == CPacket::kComplete)
        p.cp_Consume();
    ASSERT_EQ(p.ReadPosition() - p.Start(), 5000);
    EXPECT_EQ(p.cp_Compact(), 0);
    EXPECT_EQ(p.Fill(), 8000);

    PacketFrameReceive(p, std::string(192, 'f'));
    ASSERT_EQ(p.Fill(), 8192);
    EXPECT_EQ(p.cp_Compact(), 1);
    EXPECT_EQ(p.ReadPosition(), p.Start());
    // The 3192 unread bytes now lie at the start, and the frame that was next is still whole.
    EXPECT_EQ(p.Fill(), 8192 - 5000);
    EXPECT_EQ(p.cp_Check(), CPacket::kComplete);
    // A full buffer whose first frame starts at the start has nothing to move.
    CPacket q;
    PacketFrameReceive(q, LongFrame(8189, std::string(8189, 'z')));
    EXPECT_EQ(q.cp_Compact(), 0);
    q.cp_Reset();
    EXPECT_EQ(q.Fill(), 0);
    EXPECT_EQ(q.ReadPosition(), q.Start());
}

} // namespace
