// What the local world's world manager answers, read at the protocol's
// offsets (command word at 0) rather than through the layouts it was built
// with.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "tools/peers/LocalWorldRecords.h"
#include "tools/peers/PacketNames.h"

namespace {

using peers::Command;
using peers::Frame;

// Puts the command word, low byte first, in front of the body. Offsets in this file therefore
// count from the command, and a body's first byte is at 2.
std::string Bytes(const Frame& f) {
    std::string p{char(f.command & 0xff), char(f.command >> 8)};
    return p + f.body;
}
// Builds the number from its last byte down to its first, so the bytes 34 12 give 0x1234. The at()
// call throws when a packet is too short, which fails the test instead of reading past the end.
uint64_t LocalWorldRecordsLe(const std::string& p, size_t at, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(p.at(at + size_t(i)));
    return v;
}
// Cuts a fixed field at its first null byte. A field without one is returned whole, because find
// then gives npos.
std::string Text(const std::string& p, size_t at, size_t size) {
    std::string t = p.substr(at, size);
    return t.substr(0, t.find('\0'));
}

// Aldric sets every value that the data test reads back. Brina's line leaves most fields out,
// which the parser must accept.
class LocalWorldRecords : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store_.Parse("character user=501 char=9001 id=Aldric class=11 level=37 exp=123456789012 hp=640 "
                                 "sp=210 money=77000 fame=12 map=RouN x=1500 y=2600 dir=90 hpstones=3 spstones=4 "
                                 "admin=0 tutorial=1\n"
                                 "character user=502 char=9002 id=Brina class=6 level=1 map=Rou x=1 y=1\n",
                                 &error))
            << error;
    }
    // The request starts zeroed, so an ID shorter than its field is followed by null bytes.
    layout::NC_CHAR_ZONE_CHARDATA_REQ DataRequest(uint16_t handle, uint32_t charNo, const char* id) {
        layout::NC_CHAR_ZONE_CHARDATA_REQ r{};
        r.zoneHandle = handle;
        r.nCharRegNo = charNo;
        r.nWMSHandle = 44;
        strncpy(r.charID, id, sizeof r.charID);
        return r;
    }
    peers::CharacterStore store_;
};

TEST_F(LocalWorldRecords, RegistrationAnswersTheStoredNumbersOrNoneForAnUnknownID) {
    layout::NC_CHAR_REGISTNUMBER_REQ r{};
    r.zoneHandle = 0x1234;
    r.unused = 0xFFFFFFFF;
    r.nWMSHandle = 0x0707;
    strncpy(r.charID, "Aldric", sizeof r.charID);
    std::string p = Bytes(peers::RegistNumberAnswer(store_, r));
    // The ID is the last field: 18 + 20 = 38.
    ASSERT_EQ(p.size(), 38u);
    EXPECT_EQ(LocalWorldRecordsLe(p, 0, 2), Command(4, 76));
    EXPECT_EQ(LocalWorldRecordsLe(p, 2, 2), 0x1234u);
    EXPECT_EQ(LocalWorldRecordsLe(p, 8, 4), 501u);
    EXPECT_EQ(LocalWorldRecordsLe(p, 12, 4), 9001u);
    EXPECT_EQ(LocalWorldRecordsLe(p, 16, 2), 0x0707u);
    EXPECT_EQ(Text(p, 18, 20), "Aldric");

    // An ID of 20 bytes without a terminator is not read past its field.
    memset(r.charID, 'A', sizeof r.charID);
    p = Bytes(peers::RegistNumberAnswer(store_, r));
    // An ID that matches nobody gets all ones for both numbers, and the ID itself still comes back
    // in full.
    EXPECT_EQ(LocalWorldRecordsLe(p, 8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(LocalWorldRecordsLe(p, 12, 4), 0xFFFFFFFFu);
    EXPECT_EQ(p.substr(18, 20), std::string(20, 'A'));
}

// Checks the answer as a whole first, then the values in single records. The order matters at both
// ends: base and shape open the answer and 4/29 closes it.
TEST_F(LocalWorldRecords, DataAnswerIsTheCharactersRecordsThenTheEnd) {
    std::vector<Frame> answer = peers::CharacterDataAnswer(store_, DataRequest(0x0102, 9001, "Aldric"));
    ASSERT_GE(answer.size(), 3u);

    // Every record carries the zone's handle and the character number, and
    // has its length.
    const std::map<uint16_t, size_t> lengths = {
        {Command(4, 31), 113}, {Command(4, 32), 12},  {Command(4, 33), 14}, {Command(4, 34), 20},
        {Command(4, 205), 14}, {Command(4, 214), 14}, {Command(4, 35), 14}, {Command(4, 36), 17},
        {Command(4, 37), 10},  {Command(4, 41), 12},  {Command(4, 152), 12}, {Command(4, 46), 11},
        {Command(4, 47), 10},  {Command(4, 48), 13},  {Command(4, 50), 10}, {Command(4, 203), 16},
        {Command(4, 208), 10}, {Command(4, 227), 14}, {Command(4, 230), 14}, {Command(4, 233), 14},
        {Command(4, 277), 13}, {Command(4, 287), 10}, {Command(4, 49), 1039}};
    // Counts how often each command appears. The lengths above include the two command bytes and
    // hold for a character whose lists are empty; the chest test below shows 4/47 growing from 10
    // to 14 bytes with two entries.
    std::map<uint16_t, int> seen;
    // Stops before the last frame, because the closing record has no character number and is
    // checked on its own below.
    for (size_t i = 0; i + 1 < answer.size(); ++i) {
        std::string p = Bytes(answer[i]);
        std::string label = peers::PacketLabel(answer[i].command);
        // Fatal, since lengths.at() on the next line would throw for a command that is not in the
        // table.
        ASSERT_EQ(lengths.count(answer[i].command), 1u) << label;
        EXPECT_EQ(p.size(), lengths.at(answer[i].command)) << label;
        EXPECT_EQ(LocalWorldRecordsLe(p, 2, 2), 0x0102u) << label;
        EXPECT_EQ(LocalWorldRecordsLe(p, 4, 4), 9001u) << label;
        ++seen[answer[i].command];
    }
    // Each command seen was found in the table, so equal sizes mean that no listed record is
    // absent.
    EXPECT_EQ(seen.size(), lengths.size());
    EXPECT_EQ(seen[Command(4, 46)], 4);  // inventory, equipment, mini house, action items

    // Base and shape come first: the skill and passive stores read them.
    std::string base = Bytes(answer[0]), shape = Bytes(answer[1]);
    ASSERT_EQ(answer[0].command, Command(4, 31));
    ASSERT_EQ(answer[1].command, Command(4, 32));
    EXPECT_EQ(LocalWorldRecordsLe(base, 8, 4), 9001u);
    EXPECT_EQ(Text(base, 12, 20), "Aldric");
    // The 8 is the command word, the handle and the character number (2 + 2 + 4). The second
    // figure is the offset inside the character's own data, so the level is at byte 33 of the
    // packet.
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 25, 1), 37u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 26, 8), 123456789012u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 38, 2), 3u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 40, 2), 4u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 42, 4), 640u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 46, 4), 210u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 54, 4), 12u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 58, 8), 77000u);
    EXPECT_EQ(Text(base, 8 + 66, 12), "RouN");
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 78, 4), 1500u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 82, 4), 2600u);
    EXPECT_EQ(LocalWorldRecordsLe(base, 8 + 86, 1), 90u);
    // The class takes five bits above the two lowest. Class 11 shows there as 11 << 2 = 44, and
    // the shift and mask bring it back.
    EXPECT_EQ((LocalWorldRecordsLe(shape, 8, 1) >> 2) & 0x1F, 11u);

    // A finished tutorial: the zone keeps the stored position.
    for (const Frame& f : answer) {
        if (f.command == Command(4, 277)) {
            // The stored line has tutorial=1, so this value must not be zero.
            EXPECT_NE(LocalWorldRecordsLe(Bytes(f), 8, 4), 0u);
        }
    }
    // No party and no raid.
    for (const Frame& f : answer) {
        if (f.command != Command(4, 48)) continue;
        EXPECT_EQ(LocalWorldRecordsLe(Bytes(f), 9, 2), 0xFFFFu);
        EXPECT_EQ(LocalWorldRecordsLe(Bytes(f), 11, 2), 0xFFFFu);
    }

    std::string end = Bytes(answer.back());
    ASSERT_EQ(end.size(), 4u);
    EXPECT_EQ(LocalWorldRecordsLe(end, 0, 2), Command(4, 29));
    EXPECT_EQ(LocalWorldRecordsLe(end, 2, 2), 0x0102u);
}

// The number and the ID must belong to the same character. 9003 is not stored, 9001 is Aldric's
// and not Brina's, and all ones is what registration returns for an unknown ID. Each gets a single
// 4/30 and no records before it.
TEST_F(LocalWorldRecords, DataRequestForAnotherCharacterGetsOnlyTheFailure) {
    struct Case {
        uint32_t charNo;
        const char* id;
    } cases[] = {{9003, "Aldric"}, {9001, "Brina"}, {0xFFFFFFFF, "Aldric"}};
    for (const Case& c : cases) {
        std::vector<Frame> answer = peers::CharacterDataAnswer(store_, DataRequest(77, c.charNo, c.id));
        ASSERT_EQ(answer.size(), 1u) << c.charNo << " " << c.id;
        EXPECT_EQ(answer[0].command, Command(4, 30));
        EXPECT_EQ(LocalWorldRecordsLe(Bytes(answer[0]), 2, 2), 77u);
    }
}

TEST(PacketNames, NamesTheProtocolsWordsAndNumbersTheRest) {
    EXPECT_EQ(peers::PacketLabel(Command(6, 1)), "6/1 NC_MAP_LOGIN_REQ");
    EXPECT_EQ(peers::PacketLabel(Command(4, 29)), "4/29 NC_CHAR_ZONE_CHARDATA_ACK");
    EXPECT_EQ(peers::PacketLabel(Command(2, 1)), "2/1 NC_MISC_S2SCONNECTION_RDY");
    // 63 and 1023 are the largest values of the six-bit and ten-bit parts, together 0xFFFF. A word
    // without a name gets its numbers alone.
    EXPECT_EQ(peers::PacketLabel(Command(63, 1023)), "63/1023");
}

TEST_F(LocalWorldRecords, OpenedChestsAndReadQuestsTravelAsTheirCountedRecords) {
    std::string error;
    ASSERT_TRUE(store_.Parse("character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1 chests=5,900 read=101\n",
                             &error))
        << error;
    // Goes through the text form once, so the lists must be written as well as read.
    peers::CharacterStore again;
    ASSERT_TRUE(again.Parse(store_.Text(), &error)) << error;
    // Cara is at index 0, so the earlier Parse replaced the characters from SetUp and did not add
    // to them.
    EXPECT_EQ(again.Characters()[0].chests, (std::vector<uint16_t>{5, 900}));
    // 70000 does not fit the 16-bit chest number, whose largest value is 65535.
    EXPECT_FALSE(store_.Parse("character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1 chests=70000\n", &error));

    // Loads the good text again, so the rest does not depend on what the refused line left in the
    // store.
    ASSERT_TRUE(store_.Parse(again.Text(), &error)) << error;
    // Without this count, an answer that lacked both records would pass the loop unchecked.
    int checked = 0;
    for (const Frame& f : peers::CharacterDataAnswer(store_, DataRequest(3, 7, "Cara"))) {
        const std::string p = Bytes(f);
        if (f.command == Command(4, 47)) {
            // Two chests of two bytes each follow the ten-byte head, so the second one, 900, is at
            // 10 + 2 = 12.
            ASSERT_EQ(p.size(), 10u + 4);
            EXPECT_EQ(LocalWorldRecordsLe(p, 8, 2), 2u);
            EXPECT_EQ(LocalWorldRecordsLe(p, 12, 2), 900u);
            ++checked;
        }
        if (f.command == Command(4, 205)) {
            // One quest follows the count at offset 12, adding two bytes to the empty record's 14.
            ASSERT_EQ(p.size(), 14u + 2);
            EXPECT_EQ(LocalWorldRecordsLe(p, 12, 2), 1u);
            EXPECT_EQ(LocalWorldRecordsLe(p, 14, 2), 101u);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

// 9002 is a stored number, but Brina's, so it must not confirm Aldric.
TEST_F(LocalWorldRecords, TheRegistrationCheckConfirmsOnlyTheStoredNumberOfTheID) {
    struct Case {
        const char* id;
        uint32_t charNo;
        uint8_t result;
    } cases[] = {{"Aldric", 9001, 1}, {"Aldric", 9002, 0}, {"Nobody", 9001, 0}};
    for (const Case& c : cases) {
        layout::NC_CHAR_REGNUM_VARIFICATION_REQ r{};
        r.handle = 0x1F40;
        r.charNo = c.charNo;
        strncpy(r.charID, c.id, sizeof r.charID);
        std::string p = Bytes(peers::RegistVerifyAnswer(store_, r));
        ASSERT_EQ(p.size(), 9u);
        EXPECT_EQ(LocalWorldRecordsLe(p, 0, 2), uint64_t(Command(4, 180)));
        EXPECT_EQ(LocalWorldRecordsLe(p, 2, 2), 0x1F40u);
        // The number asked about comes back even when the result is 0.
        EXPECT_EQ(LocalWorldRecordsLe(p, 4, 4), c.charNo);
        EXPECT_EQ(uint8_t(p[8]), c.result) << c.id << " " << c.charNo;
    }
}

} // namespace
