/*
 * Turns title records into changes of a StoredCharacter and builds the login block back from it.
 * The two single records merge into the stored levels, while the whole block replaces counters and
 * levels alike. Level is the one way by which levels are stored here, so its range check and its
 * rule of one entry per title and level hold for all three records.
 */
#include "tools/peers/TitlePlay.h"

#include <algorithm>
#include <cstring>

#include "player/CharacterSavePackets.h"
#include "server/ProtocolCommands.h"
#include "server/WorldManagerPackets.h"

namespace peers {

namespace {

constexpr uint16_t kSetCmd = uint16_t(24 << 10 | 5);
constexpr uint16_t kCurrentCmd = uint16_t(24 << 10 | 8);
constexpr uint8_t kTitles = 128, kLevels = 4;

template <class T>
T TitleField(const std::string& body, size_t offset) {
    T v{};
    // A field that would run past the body reads as zero.
    if (offset + sizeof v <= body.size()) std::memcpy(&v, body.data() + offset, sizeof v);
    return v;
}

// Stores a level's state; false for one outside the 128 x 4 levels.
bool Level(StoredCharacter& c, uint8_t title, uint8_t packed) {
    // The low six bits are the level and the top two its state: 0x82 is level 2 in state 2.
    const uint8_t level = packed & 0x3F;
    if (title >= kTitles || level >= kLevels) return false;
    for (auto& t : c.titleLevels)
        if (t.first == title && (t.second & 0x3F) == level) {
            // The same title and level is overwritten whatever its state was, so a repeated grant
            // adds no second entry.
            t.second = packed;
            return true;
        }
    c.titleLevels.push_back({title, packed});
    return true;
}

} // namespace

bool IsTitleRecord(const Frame& f) {
    return f.command == kSetCmd || f.command == kCurrentCmd || f.command == proto::NC_CHARSAVE_2WLDMAN_TITLE_CMD.Word();
}

bool TitleRecordCharNo(const Frame& f, uint32_t* charNo) {
    // The number takes bytes 2 to 5, hence at least six.
    if (f.body.size() < 6) return false;
    *charNo = TitleField<uint32_t>(f.body, 2);
    return true;
}

bool ApplyTitleRecord(StoredCharacter& c, const Frame& f) {
    if (f.command == kSetCmd) {
        // {handle, character, title, state << 6 | level}
        if (f.body.size() < 8) return false;
        return Level(c, uint8_t(f.body[6]), uint8_t(f.body[7]));
    }
    if (f.command == kCurrentCmd) {
        // {handle, character, title, level, value, new pair, previous pair}
        if (f.body.size() < 14) return false;
        const uint8_t title = uint8_t(f.body[6]), level = uint8_t(f.body[7]);
        if (title >= kTitles || level >= kLevels) return false;
        // The previous pair is stored before the new one, so the new state stays if both name the
        // same level. A pair out of range is skipped without refusing the record.
        Level(c, uint8_t(f.body[12]), uint8_t(f.body[13]));
        Level(c, uint8_t(f.body[10]), uint8_t(f.body[11]));
        c.currentTitle = title;
        c.currentTitleLevel = level;
        c.currentTitleValue = TitleField<uint16_t>(f.body, 8);
        return true;
    }
    if (f.command != proto::NC_CHARSAVE_2WLDMAN_TITLE_CMD.Word()) return false;
    // The layout struct begins with two bytes that a frame body does not hold; the copy therefore
    // starts at offset 2.
    constexpr size_t kHead = sizeof(layout::NC_CHARSAVE_2WLDMAN_TITLE_CMD) - 2;
    if (f.body.size() < kHead) return false;
    layout::NC_CHARSAVE_2WLDMAN_TITLE_CMD r{};
    memcpy(reinterpret_cast<char*>(&r) + 2, f.body.data(), kHead);
    // The pairs must fit before anything is written, so a short block leaves the character
    // unchanged.
    if (f.body.size() < kHead + size_t(r.count) * 2) return false;
    c.currentTitle = r.currentType;
    c.currentTitleLevel = r.currentElement;
    c.currentTitleValue = r.currentValue;
    c.titleCounters.clear();
    for (uint8_t t = 0; t < kTitles; ++t) {
        const uint64_t counter = r.counters[t];
        // Zero counters are not kept; TitleBlock starts from a zeroed struct and so sends them as
        // 0 again.
        if (counter != 0) c.titleCounters.push_back({t, counter});
    }
    c.titleLevels.clear();
    for (size_t i = 0; i < r.count; ++i) Level(c, uint8_t(f.body[kHead + 2 * i]), uint8_t(f.body[kHead + 2 * i + 1]));
    return true;
}

Frame TitleBlock(const StoredCharacter& c, uint16_t zoneHandle) {
    layout::NC_CHAR_ZONE_CHARTITLE_CMD titles{};
    titles.zoneHandle = zoneHandle;
    titles.nCharRegNo = c.charNo;
    titles.mode = 1;
    titles.currentType = c.currentTitle;
    titles.currentElement = c.currentTitleLevel;
    titles.currentValue = c.currentTitleValue;
    for (const auto& t : c.titleCounters)
        if (t.first < kTitles) titles.counters[t.first] = t.second;
    // 128 titles with 4 levels allow 512 pairs, of which the block carries the first 511. The loop
    // below appends exactly as many pairs as this count says.
    titles.count = uint16_t(std::min<size_t>(c.titleLevels.size(), 511));
    Frame f;
    f.command = proto::NC_CHAR_ZONE_CHARTITLE_CMD.Word();
    f.body.assign(reinterpret_cast<const char*>(&titles) + 2, sizeof titles - 2);
    for (size_t i = 0; i < titles.count; ++i) {
        f.body.push_back(char(c.titleLevels[i].first));
        f.body.push_back(char(c.titleLevels[i].second));
    }
    return f;
}

} // namespace peers
