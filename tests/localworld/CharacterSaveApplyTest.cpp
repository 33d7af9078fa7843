// The local world's database keeping a zone's character saves, and the
// world manager handing them back at the next login.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/CharacterSavePackets.h"
#include "server/ProtocolCommands.h"
#include "tools/peers/CharacterSaveApply.h"
#include "tools/peers/LocalWorldRecords.h"

namespace {

using peers::Frame;

constexpr uint32_t kChar = 1001;

// Both skills start with a cool-down of 0, so any other value seen later must come from a save.
peers::CharacterStore OneCharacter() {
    peers::CharacterStore store;
    std::string error;
    EXPECT_TRUE(store.Parse("character user=1 char=1001 id=Aldric class=1 level=10 map=Rou x=2000 y=1000 hp=50 "
                            "skills=1:0,2:0\n",
                            &error))
        << error;
    return store;
}

// Splits a layout the way a received packet is split: the first two bytes become the command and
// the rest the body, with list entries appended. The layout must be packed and begin with its
// command word.
template <class T>
Frame FrameOf(const T& layout, const std::string& tail = "") {
    Frame f;
    memcpy(&f.command, &layout, 2);
    f.body.assign(reinterpret_cast<const char*>(&layout) + 2, sizeof(T) - 2);
    f.body += tail;
    return f;
}

// A list record (16/7, 16/9, 16/11) announcing count entries, with the bytes given.
Frame List(ProtocolCommand word, uint16_t count, const std::string& entries, uint32_t charNo = kChar) {
    // The count is taken as given and not worked out from the entries, which lets a test announce
    // more entries than it sends.
    layout::NC_CHARSAVE_LIST_REQ head{};
    head.command = word.Word();
    head.nCharRegNo = charNo;
    head.key = {0, charNo};
    head.count = count;
    return FrameOf(head, entries);
}

TEST(CharacterSaveApply, TheAllRecordMovesAndLevelsTheStoredCharacter) {
    peers::CharacterStore store = OneCharacter();
    layout::NC_CHARSAVE_ALL_REQ all{};
    all.command = proto::NC_CHARSAVE_ALL_REQ.Word();
    all.nCharRegNo = kChar;
    all.level = {kChar, 12, 5000, 7};
    // Three bytes are enough, because the zeroed layout supplies the terminator.
    memcpy(all.location.saveMap, "Eld", 3);
    all.location.saveX = 6000;
    all.location.saveY = 7000;
    all.stat.hp = 321;
    ASSERT_TRUE(peers::ApplyCharacterSave(store, FrameOf(all)));
    const peers::StoredCharacter& c = *store.FindByCharNo(kChar);
    EXPECT_EQ(c.level, 12);
    EXPECT_EQ(c.exp, 5000u);
    EXPECT_EQ(c.map, "Eld");
    EXPECT_EQ(c.x, 6000u);
    EXPECT_EQ(c.y, 7000u);
    EXPECT_EQ(c.hp, 321u);

    // Short, for another character or of another command: nothing changes.
    Frame shortAll = FrameOf(all);
    shortAll.body.resize(shortAll.body.size() - 1);
    // The short frame was copied before this change and still names the right character, so it is
    // refused for its length alone. The full frame built in the loop carries the unknown number
    // 4242.
    all.nCharRegNo = 4242;
    for (const Frame& f : {shortAll, FrameOf(all), List({16, 3}, 0, "")})
        EXPECT_FALSE(peers::ApplyCharacterSave(store, f));
    EXPECT_EQ(store.FindByCharNo(kChar)->x, 6000u);
}

TEST(CharacterSaveApply, StatesSkillsAndTitlesComeBackAtTheNextLogin) {
    peers::CharacterStore store = OneCharacter();
    const std::string state(36, '\x05');
    // One state entry is 36 bytes. The refused record below announces two, which would need 72,
    // and the stored state must survive that refusal, as the login answer shows.
    EXPECT_TRUE(peers::ApplyCharacterSave(store, List(proto::NC_CHARSAVE_ABSTATE_REQ, 1, state)));
    // A count past the bytes sent is refused whole.
    EXPECT_FALSE(peers::ApplyCharacterSave(store, List(proto::NC_CHARSAVE_ABSTATE_REQ, 2, state)));
    // The entry names skill 2, the second in the stored list, and its cool-down of 90 is what the
    // login answer must return.
    layout::SkillSaveEntry skill{1700000000u, 2, 90, 0x11, 3};
    EXPECT_TRUE(peers::ApplyCharacterSave(
        store, List(proto::NC_CHARSAVE_SKILL_REQ, 1, std::string(reinterpret_cast<const char*>(&skill), 16))));
    layout::TitleCounterEntry title{5, 77};
    EXPECT_TRUE(peers::ApplyCharacterSave(
        store, List(proto::NC_CHARSAVE_TITLE_REQ, 1, std::string(reinterpret_cast<const char*>(&title), 9))));

    layout::NC_CHAR_ZONE_CHARDATA_REQ request{};
    request.zoneHandle = 9;
    request.nCharRegNo = kChar;
    memcpy(request.charID, "Aldric", 6);
    // Each flag is set only when its packet turns up, so an answer that leaves one out fails at
    // the end instead of passing unchecked.
    bool states = false, skills = false, titles = false;
    for (const Frame& f : peers::CharacterDataAnswer(store, request)) {
        if (f.command == proto::NC_CHAR_ZONE_ABSTATE_CMD.Word()) {
            ASSERT_EQ(f.body.size(), 12u + 36u);
            EXPECT_EQ(f.body.substr(12), state);
            states = true;
        }
        if (f.command == proto::NC_CHAR_ZONE_SKILL_CMD.Word()) {
            ASSERT_EQ(f.body.size(), 15u + 2 * 16u);
            uint32_t cool;
            // A head of 15 bytes is followed by records of 16, so the second skill starts at byte
            // 31. Its cool-down lies six bytes in, at byte 37.
            memcpy(&cool, f.body.data() + 15 + 16 + 6, 4);  // the second skill
            EXPECT_EQ(cool, 90u);
            skills = true;
        }
        if (f.command == proto::NC_CHAR_ZONE_CHARTITLE_CMD.Word()) {
            uint64_t counter;
            // The login packet holds the counters as an array indexed by title, eight bytes each
            // after a head of 11. Title 5 is therefore read at 11 + 5 * 8 = 51, whereas the save
            // sent the title number beside its counter.
            memcpy(&counter, f.body.data() + 11 + 5 * 8, 8);
            EXPECT_EQ(counter, 77u);
            titles = true;
        }
    }
    EXPECT_TRUE(states && skills && titles);
}

} // namespace
