/*
 * Holds the characters of a local world and turns them to and from a text file with one line of
 * key=value words each. Load reads the file and hands it to Parse, which fills a character through
 * SetField and passes it to Add, where ranges and duplicates are checked. Text writes the same
 * form back for Save. Parsing is all or nothing: one bad line empties the store and names the
 * line. Lookups walk the list and return pointers into it.
 */
#include "tools/peers/CharacterStore.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace peers {

namespace {

constexpr size_t kMaxID = 19;   // a 20-byte field with its terminator
constexpr size_t kMaxMap = 11;  // a 12-byte field with its terminator
// Bounds the lists read by ToList, the chests and the read quests; skills have their own limit.
constexpr size_t kMaxListed = 64;

// strtoull accepts a sign and would turn -1 into a huge number, so signs are refused first. errno
// is cleared because strtoull sets it on overflow but does not reset it. Trailing characters, as
// in 12a, fail, and out is written on success alone.
bool ToNumber(const std::string& text, uint64_t max, uint64_t* out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v > max) return false;
    *out = v;
    return true;
}

// Refuses what the file format uses itself: blanks split words, # starts a comment and = ends a
// key. The bytes are read as unsigned, so those from 0x80 up pass instead of counting as negative.
bool PlainWord(const std::string& w, size_t max) {
    if (w.empty() || w.size() > max) return false;
    for (unsigned char c : w)
        if (c <= ' ' || c == '=' || c == '#' || c == 0x7f) return false;
    return true;
}

// Gives the first fault found, or an empty text for a valid character. SetField merely makes a
// number fit its type, so the real ranges are enforced here: level 200 gets past SetField and is
// refused by this check.
std::string Check(const StoredCharacter& c) {
    if (c.userNo == 0 || c.userNo == 0xFFFFFFFFu) return "user number out of range";
    if (c.charNo == 0 || c.charNo == 0xFFFFFFFFu) return "character number out of range";
    if (!PlainWord(c.id, kMaxID)) return "id must be 1 to 19 bytes without blanks";
    if (c.classId < 1 || c.classId > 27) return "class must be 1 to 27";
    if (c.level < 1 || c.level > 150) return "level must be 1 to 150";
    if (!PlainWord(c.map, kMaxMap)) return "map must be 1 to 11 bytes without blanks";
    if (c.direction > 179) return "dir must be 0 to 179";
    return {};
}

// "5,9,12": 16-bit numbers, at most kMaxListed.
bool ToList(const std::string& text, std::vector<uint16_t>* out) {
    // An empty item, as in 5,,9, is refused, while a comma at the very end is accepted. An empty
    // text fails too, which is why Text leaves out empty lists.
    out->clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        uint64_t v = 0;
        if (!ToNumber(item, 0xFFFF, &v) || out->size() >= kMaxListed) return false;
        out->push_back(uint16_t(v));
    }
    return !out->empty();
}

constexpr size_t kMaxSkills = 3000;

// "1,2:30:17:0:1700000000": skills, each id[:seconds[:empowerment[:mastery[:save time]]]].
bool ToSkills(const std::string& text, std::vector<StoredSkill>* out) {
    out->clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream parts(item);
        std::string part;
        uint64_t v[5] = {};
        // One limit for each position, matching the width of the field the number goes into.
        const uint64_t max[5] = {0xFFFF, 0xFFFFFFFFu, 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu};
        int n = 0;
        // Parts left out stay 0: in the example above, skill 1 gets zeros and skill 2 gets 30
        // seconds, empowerment 17, mastery 0 and the save time. A sixth part or an empty one
        // between colons refuses the whole list.
        while (std::getline(parts, part, ':')) {
            if (n >= 5 || !ToNumber(part, max[n], &v[n])) return false;
            ++n;
        }
        if (n == 0 || out->size() >= kMaxSkills) return false;
        out->push_back({uint16_t(v[0]), uint32_t(v[1]), uint16_t(v[2]), uint32_t(v[3]), uint32_t(v[4])});
    }
    return !out->empty();
}

// Writes all five parts even when they are 0, so a bare skill 1 comes back as 1:0:0:0:0, which
// ToSkills reads to the same values.
std::string SkillsText(const std::vector<StoredSkill>& skills) {
    std::string text;
    for (const StoredSkill& k : skills)
        text += (text.empty() ? "" : ",") + std::to_string(k.id) + ":" + std::to_string(k.coolSeconds) + ":" +
                std::to_string(k.empower) + ":" + std::to_string(k.mastery) + ":" + std::to_string(k.saveTime);
    return text;
}

std::string ListText(const std::vector<uint16_t>& list) {
    std::string text;
    for (uint16_t v : list) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// One field into the character; false for an unknown key or a bad value.
bool SetField(StoredCharacter& c, const std::string& key, const std::string& value, uint32_t* seen) {
    uint64_t v = 0;
    auto number = [&](uint64_t max) { return ToNumber(value, max, &v); };
    if (key == "id") { c.id = value; *seen |= 1u << 2; return true; }
    if (key == "map") { c.map = value; *seen |= 1u << 5; return true; }
    if (key == "user") { if (!number(0xFFFFFFFFu)) return false; c.userNo = uint32_t(v); *seen |= 1u << 0; return true; }
    if (key == "char") { if (!number(0xFFFFFFFFu)) return false; c.charNo = uint32_t(v); *seen |= 1u << 1; return true; }
    if (key == "class") { if (!number(255)) return false; c.classId = uint8_t(v); *seen |= 1u << 3; return true; }
    if (key == "level") { if (!number(255)) return false; c.level = uint8_t(v); *seen |= 1u << 4; return true; }
    if (key == "x") { if (!number(0xFFFFFFFFu)) return false; c.x = uint32_t(v); *seen |= 1u << 6; return true; }
    if (key == "y") { if (!number(0xFFFFFFFFu)) return false; c.y = uint32_t(v); *seen |= 1u << 7; return true; }
    if (key == "exp") { if (!number(UINT64_MAX)) return false; c.exp = v; return true; }
    if (key == "hp") { if (!number(0xFFFFFFFFu)) return false; c.hp = uint32_t(v); return true; }
    if (key == "sp") { if (!number(0xFFFFFFFFu)) return false; c.sp = uint32_t(v); return true; }
    if (key == "money") { if (!number(UINT64_MAX)) return false; c.money = v; return true; }
    if (key == "fame") { if (!number(0xFFFFFFFFu)) return false; c.fame = uint32_t(v); return true; }
    if (key == "dir") { if (!number(255)) return false; c.direction = uint8_t(v); return true; }
    if (key == "hpstones") { if (!number(0xFFFF)) return false; c.hpStones = uint16_t(v); return true; }
    if (key == "spstones") { if (!number(0xFFFF)) return false; c.spStones = uint16_t(v); return true; }
    if (key == "admin") { if (!number(255)) return false; c.adminLevel = uint8_t(v); return true; }
    if (key == "guild") { if (!number(0xFFFFFFFFu)) return false; c.guildNo = uint32_t(v); return true; }
    if (key == "academy") { if (!number(0xFFFFFFFFu)) return false; c.academyNo = uint32_t(v); return true; }
    if (key == "gender") { if (!number(1)) return false; c.gender = uint8_t(v); return true; }
    if (key == "tutorial") { if (!number(0xFFFFFFFFu)) return false; c.tutorial = uint32_t(v); return true; }
    if (key == "chests") return ToList(value, &c.chests);
    if (key == "read") return ToList(value, &c.questsRead);
    if (key == "skills") return ToSkills(value, &c.skills);
    return false;
}

// Bits 0 to 7: user, char, id, class, level, map, x and y. A new required key needs a free bit in
// SetField and the same bit here.
constexpr uint32_t kRequired = 0xFF;

} // namespace

std::string CharacterStore::PathIn(const std::string& worldRoot) { return worldRoot + "/LocalWorld/Characters.txt"; }

// Each test runs only while no fault is known, so the first one is reported. error may be null. A
// refused character leaves the list unchanged.
bool CharacterStore::Add(const StoredCharacter& c, std::string* error) {
    std::string fault = Check(c);
    if (fault.empty() && FindByCharNo(c.charNo)) fault = "character number used twice";
    if (fault.empty() && FindByID(c.id)) fault = "id used twice";
    if (!fault.empty()) {
        if (error) *error = fault;
        return false;
    }
    characters_.push_back(c);
    return true;
}

bool CharacterStore::Parse(std::string_view text, std::string* error) {
    characters_.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        // The rest of a line after # is dropped wherever it stands, also behind fields.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        // Empties the store as well as reporting, so that the characters read before the bad line
        // do not remain.
        auto fail = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            characters_.clear();
            return false;
        };
        if (word != "character") return fail("expected \"character\"");
        StoredCharacter c;
        uint32_t seen = 0;
        while (words >> word) {
            // Splits at the first equals sign: level=20 gives key level and value 20. A word
            // starting with the sign has an empty key and is refused as a bad field.
            size_t eq = word.find('=');
            if (eq == std::string::npos) return fail("expected key=value: " + word);
            if (!SetField(c, word.substr(0, eq), word.substr(eq + 1), &seen)) return fail("bad field: " + word);
        }
        // Tested after the whole line is read, since the fields may come in any order.
        if ((seen & kRequired) != kRequired) return fail("a required field is missing");
        std::string fault;
        if (!Add(c, &fault)) return fail(fault);
    }
    return true;
}

bool CharacterStore::Load(const std::string& path, std::string* error) {
    // Opened as binary, so line ends arrive unchanged; a carriage return counts as a blank when
    // the words are split. A file that cannot be opened leaves the store's present content, unlike
    // one that fails to parse.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text, error);
}

std::string CharacterStore::Text() const {
    std::ostringstream out;
    out << "# Characters of a local world, one a line (see docs/localworld.md).\n";
    for (const StoredCharacter& c : characters_) {
        // The one-byte numbers are widened to unsigned because a stream would print them as
        // characters.
        out << "character user=" << c.userNo << " char=" << c.charNo << " id=" << c.id
            << " class=" << unsigned(c.classId) << " level=" << unsigned(c.level) << " exp=" << c.exp
            << " hp=" << c.hp << " sp=" << c.sp << " money=" << c.money << " fame=" << c.fame << " map=" << c.map
            << " x=" << c.x << " y=" << c.y << " dir=" << unsigned(c.direction) << " hpstones=" << c.hpStones
            << " spstones=" << c.spStones << " admin=" << unsigned(c.adminLevel) << " tutorial=" << c.tutorial;
        // From here on, fields at 0 or empty are left out. The quests in progress, states and
        // title counters are not part of the text, so they last no longer than the store in
        // memory.
        if (c.gender != 0) out << " gender=" << unsigned(c.gender);
        if (c.guildNo != 0) out << " guild=" << c.guildNo;
        if (c.academyNo != 0) out << " academy=" << c.academyNo;
        if (!c.chests.empty()) out << " chests=" << ListText(c.chests);
        if (!c.questsRead.empty()) out << " read=" << ListText(c.questsRead);
        if (!c.skills.empty()) out << " skills=" << SkillsText(c.skills);
        out << "\n";
    }
    return out.str();
}

bool CharacterStore::Save(const std::string& path) const {
    // The old file is emptied on opening, before the new text is written, so a failed write does
    // not bring it back.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text = Text();
    out.write(text.data(), std::streamsize(text.size()));
    // Closed before the stream is tested, so an error while flushing the last bytes also gives
    // false.
    out.close();
    return bool(out);
}

// Compares the exact bytes, so upper and lower case differ. The pointer does not outlast a Parse,
// which clears the list.
const StoredCharacter* CharacterStore::FindByID(std::string_view id) const {
    for (const StoredCharacter& c : characters_)
        if (c.id == id) return &c;
    return nullptr;
}

// Numbers are unique because Add refuses a second use, so the first match is the only one. Add
// relies on the null result to accept a new number.
const StoredCharacter* CharacterStore::FindByCharNo(uint32_t charNo) const {
    for (const StoredCharacter& c : characters_)
        if (c.charNo == charNo) return &c;
    return nullptr;
}

} // namespace peers
