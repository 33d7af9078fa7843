// Learned skills in the character store: written and read back, and sent by
// the world-manager peer in 4/36 parts of at most 500.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/WorldManagerPackets.h"
#include "tools/peers/CharacterStore.h"
#include "tools/peers/FrameCodec.h"
#include "tools/peers/LocalWorldRecords.h"

namespace {

// Stores characters with learned skills as text, asks for their data as a zone would, and reads
// the skill packets back byte by byte. SkillParts picks the 4/36 frames out of the whole answer in
// the order they were sent, and this reader takes a number from them, low byte first, by starting
// at its highest byte.
uint32_t StoredSkillsLe(const std::string& s, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

std::vector<peers::Frame> SkillParts(const peers::CharacterStore& store) {
    layout::NC_CHAR_ZONE_CHARDATA_REQ r{};
    r.zoneHandle = 3;
    // The number and name must fit the character lines in the tests below, which use 7 and Cara.
    r.nCharRegNo = 7;
    strncpy(r.charID, "Cara", sizeof r.charID);
    std::vector<peers::Frame> parts;
    for (const peers::Frame& f : peers::CharacterDataAnswer(store, r))
        if (f.command == (4 << 10 | 36)) parts.push_back(f);
    return parts;
}

TEST(StoredSkills, SkillsReadBackAndTravelWithTheirCoolTimes) {
    peers::CharacterStore store;
    std::string error;
    // A skill may be a bare id or carry further values after colons. In the second one, 100 is the
    // cool time, 18 the empower value and the last number the save time.
    ASSERT_TRUE(store.Parse("character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1 "
                            "skills=1,20:100:18:40:1767225600\n",
                            &error))
        << error;
    // The text written by one store is read by another, so a value lost in writing or reading
    // shows up.
    peers::CharacterStore again;
    ASSERT_TRUE(again.Parse(store.Text(), &error)) << error;
    const auto& skills = again.Characters()[0].skills;
    ASSERT_EQ(skills.size(), 2u);
    EXPECT_EQ(skills[1].coolSeconds, 100u);
    EXPECT_EQ(skills[1].empower, 18);
    EXPECT_EQ(skills[1].saveTime, 1767225600u);

    const std::vector<peers::Frame> parts = SkillParts(again);
    ASSERT_EQ(parts.size(), 1u);
    const std::string& b = parts[0].body;  // after the command word
    // A header of 15 bytes is followed by 16 for each skill. The second skill therefore starts at
    // 31, with its save time there, its id at 35 and its cool time at 37.
    ASSERT_EQ(b.size(), 15u + 2 * 16);
    EXPECT_EQ(StoredSkillsLe(b, 10, 1), 3u);  // first and last part
    EXPECT_EQ(StoredSkillsLe(b, 11, 2), 2u);
    EXPECT_EQ(StoredSkillsLe(b, 13, 2), 2u);
    EXPECT_EQ(StoredSkillsLe(b, 15 + 16, 4), 1767225600u);
    EXPECT_EQ(StoredSkillsLe(b, 15 + 16 + 4, 2), 20u);
    EXPECT_EQ(StoredSkillsLe(b, 15 + 16 + 6, 4), 100u);

    // Refused are an id too large for its two bytes, a sixth value, a value that is no number, and
    // an empty list.
    for (const char* bad : {"skills=70000", "skills=1:2:3:4:5:6", "skills=1:x", "skills="})
        EXPECT_FALSE(store.Parse(std::string("character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1 ") +
                                     bad + "\n",
                                 &error))
            << bad;
}

TEST(StoredSkills, ManySkillsGoInPartsOfFiveHundredAndNoneInOneEmptyPart) {
    std::string line = "character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1 skills=";
    for (int i = 0; i < 501; ++i) line += (i ? "," : "") + std::to_string(i + 1);
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Parse(line + "\n", &error)) << error;
    std::vector<peers::Frame> parts = SkillParts(store);
    // 501 skills split into 500 and 1. Offset 11 holds the total of 501 even in the second part,
    // while offset 13 counts the skills of that part alone.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(StoredSkillsLe(parts[0].body, 10, 1), 0x01u);
    EXPECT_EQ(StoredSkillsLe(parts[0].body, 13, 2), 500u);
    EXPECT_EQ(StoredSkillsLe(parts[1].body, 10, 1), 0x06u);
    EXPECT_EQ(StoredSkillsLe(parts[1].body, 11, 2), 501u);
    EXPECT_EQ(StoredSkillsLe(parts[1].body, 13, 2), 1u);

    // Parsing again replaces what the store held, so the 501 skills are gone. One part is still
    // sent, marked 3 as both first and last, with a count of 0.
    ASSERT_TRUE(store.Parse("character user=1 char=7 id=Cara class=1 level=5 map=Rou x=1 y=1\n", &error));
    parts = SkillParts(store);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(StoredSkillsLe(parts[0].body, 10, 1), 3u);
    EXPECT_EQ(StoredSkillsLe(parts[0].body, 13, 2), 0u);
}

} // namespace
