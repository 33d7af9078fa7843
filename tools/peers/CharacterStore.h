#pragma once
// The characters of a local world, in a text file of our own (written by the
// generator, read by the world manager peer). One character a line:
//   character user=1 char=1001 id=Aldric class=1 level=10 map=Rou x=2000 y=1000
// "character" then key=value fields in any order; '#' starts a comment.
// Required: user, char, id, class, level, map, x, y. Optional (default 0
// unless noted): exp, hp, sp, money, fame, dir, hpstones, spstones, admin,
// tutorial (1: done; 0 sends the character to the tutorial map), chests and
// read (comma-separated 16-bit numbers, at most 64: the opened chests' locations
// and the quests read), skills (comma-separated learned skills, at most 3000,
// each id[:seconds left[:empowerment[:mastery[:save time]]]], as the
// skill save entry holds them). Ids are 1
// to 19 bytes without blanks or '=', map names 1 to 11; user and character
// numbers are 1 to 0xFFFFFFFE, character numbers and ids unique.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peers {

// One learned skill as the world manager hands it over (the 16-byte record).
struct StoredSkill {
    uint16_t id = 0;
    uint32_t coolSeconds = 0;  // left at the save time
    uint16_t empower = 0;
    uint32_t mastery = 0;
    uint32_t saveTime = 0;     // server time of the save, seconds
};

struct StoredCharacter {
    uint32_t userNo = 0;
    uint32_t charNo = 0;
    std::string id;
    uint8_t classId = 1;  // 1 to 27
    uint8_t gender = 0;   // gender=: 1 sets bit 7 of the shape's first byte
    uint8_t level = 1;    // 1 to 150
    uint64_t exp = 0;
    uint32_t hp = 0, sp = 0;
    uint64_t money = 0;
    uint32_t fame = 0;
    std::string map;
    uint32_t x = 0, y = 0;
    uint8_t direction = 0;  // 0 to 179
    uint16_t hpStones = 0, spStones = 0;
    uint8_t adminLevel = 0;
    uint32_t tutorial = 1;
    uint32_t guildNo = 0, academyNo = 0;  // guild=, academy= (0: none)
    std::vector<uint16_t> chests;
    std::vector<uint16_t> questsRead;
    std::vector<StoredSkill> skills;
    // What the game database was last given and the store file does not
    // keep: the saved states (36-byte save entries), the quests in progress
    // and the title counters.
    std::string states;
    std::string questsDoing;  // 32-byte quest records
    std::string questsDone;    // 10-byte {quest, end time} entries (tools/peers/QuestPlay.h)
    std::string questsRepeat;  // 32-byte records of repeatable quests
    std::vector<std::pair<uint8_t, uint64_t>> titleCounters;
    // The title levels {title, state << 6 | level} and the current title
    // (tools/peers/TitlePlay.h).
    std::vector<std::pair<uint8_t, uint8_t>> titleLevels;
    uint8_t currentTitle = 0, currentTitleLevel = 0;
    uint16_t currentTitleValue = 0xFFFF;
};

class CharacterStore {
public:
    // The store of a generated world, below its root folder.
    static std::string PathIn(const std::string& worldRoot);

    // Replaces the characters with the text's; false (and the line's fault in
    // error) on the first bad line, the store then empty.
    bool Parse(std::string_view text, std::string* error);
    bool Load(const std::string& path, std::string* error);
    std::string Text() const;
    bool Save(const std::string& path) const;

    // False (with the fault) when the character does not fit the store.
    bool Add(const StoredCharacter& c, std::string* error);
    const std::vector<StoredCharacter>& Characters() const { return characters_; }
    const StoredCharacter* FindByID(std::string_view id) const;
    const StoredCharacter* FindByCharNo(uint32_t charNo) const;
    StoredCharacter* FindByCharNo(uint32_t charNo) {
        return const_cast<StoredCharacter*>(static_cast<const CharacterStore*>(this)->FindByCharNo(charNo));
    }

private:
    std::vector<StoredCharacter> characters_;
};

} // namespace peers
