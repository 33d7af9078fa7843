/*
 * Loads the character rules of ChrCommon.txt into memory and answers lookups by level, class and
 * stat points. The load goes from the key table to the level table to the free-stat tables, and a
 * missing or inconsistent entry ends in a fatal exit that names the place. Afterwards a lookup is
 * a plain array access with a fallback for values out of range: null, 0, the largest number or the
 * first row. The constructor's defaults stand until a load replaces them.
 */
#include "player/OrvelCommonParameter.h"

#include <cstring>
#include <string>

#include "world/WalkRest.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

OrvelCommonParameter g_OrvelCommonParameter;

namespace {

constexpr const char* kSelf = "OrvelCommonParameter::scp_Load";

// The keys of table "Common" and the word each goes to.
struct Key {
    const char* name;
    // A negative word is no index into values_: -1 and -2 mark the two keys that StoreKeys packs
    // together into one word.
    int word;
};
constexpr Key kKeys[] = {
    {"RunSpeed", OrvelCommonParameter::kRunSpeed},
    {"WalkSpeed", OrvelCommonParameter::kWalkSpeed},
    {"ShoutLevel", OrvelCommonParameter::kShoutLevel},
    {"AttackSpeed", OrvelCommonParameter::kAttackSpeed},
    {"ShoutDelay", OrvelCommonParameter::kShoutDelay},
    {"LevelLimit", OrvelCommonParameter::kLevelLimit},
    {"MaxExpBonus", OrvelCommonParameter::kMaxExpBonus},
    {"RestExpRate", OrvelCommonParameter::kRestExpRate},
    {"MinNeedTime", OrvelCommonParameter::kMinNeedTime},
    {"DefaultBonusTime", OrvelCommonParameter::kDefaultBonusTime},
    {"IntervalTime", OrvelCommonParameter::kIntervalTime},
    {"AddBuffTime", OrvelCommonParameter::kAddBuffTime},
    {"MaxBuffTime", OrvelCommonParameter::kMaxBuffTime},
    {"LostExpLevel", -1},
    {"MaxFreeStat", -2},
};

// The free-stat tables in load order: name, the end of their fault lines,
// row bytes.
struct FreeStatTable {
    const char* name;
    const char* suffix;
    int rowBytes;
};
// The order must match the FreeStat enumerators, because StoreFreeStats uses one index for this
// table and for freeStats_, which lookups index by enumerator.
constexpr FreeStatTable kFreeStatTables[] = {
    {"FreeStatStrTable", "Str", 4}, {"FreeStatIntTable", "Int", 4}, {"FreeStatConTable", "Con", 8},
    {"FreeStatDexTable", "Dex", 6}, {"FreeStatMenTable", "Men", 8},
};

// Put together byte by byte, so the field may lie at an odd address and the host's byte order does
// not matter.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

OrvelCommonParameter::OrvelCommonParameter() {
    for (int w : {kRunSpeed, kWalkSpeed, kAttackSpeed, kShoutLevel, kShoutDelay, kRestExpRate, kMinNeedTime,
                  kDefaultBonusTime, kIntervalTime, kAddBuffTime, kMaxBuffTime})
        values_[w] = 1000;
    values_[kLevelLimit] = kLevels;
    scp_SetMaxExpBonus(1000);
}

double OrvelCommonParameter::scp_MaxExpBonus() const {
    double bonus;
    // The double lies in the integer array and takes up eight bytes from this word on. Copying the
    // bytes avoids reading it through a pointer of the wrong type or alignment.
    memcpy(&bonus, &values_[kMaxExpBonus], sizeof bonus);
    return bonus;
}

void OrvelCommonParameter::scp_SetMaxExpBonus(uint32_t fileValue) {
    // Only the low 16 bits of the file's value count.
    const double bonus = double(fileValue & 0xFFFF) / 1000;
    memcpy(&values_[kMaxExpBonus], &bonus, sizeof bonus);
}

void OrvelCommonParameter::scp_SetNeedExp(uint32_t level, uint64_t total) {
    // Level 0 is refused along with levels past the last, so the entry for 0 keeps the 0 that the
    // load gives it.
    if (level >= 1 && level <= uint32_t(kLevels)) needExp_[level] = total;
}

uint64_t OrvelCommonParameter::scp_NeedExp(uint32_t level) const {
    // Past the last level the need is the largest 64-bit number, so no smaller total can reach it.
    return level <= uint32_t(kLevels) ? needExp_[level] : UINT64_MAX;
}

const CommonStatRow* OrvelCommonParameter::scp_StatRow(uint32_t level) const {
    // The size test covers the time before any load or set, when there are no rows. The pointer
    // returned lasts only until the rows are assigned or resized again.
    if (level < 1 || level > uint32_t(kLevels) || statRows_.size() <= level) return nullptr;
    return &statRows_[level];
}

uint16_t OrvelCommonParameter::scp_OwnedFreeStat(uint32_t level, uint32_t classId) const {
    const CommonStatRow* row = scp_StatRow(level);
    if (!row || classId >= uint32_t(kClassColumns)) return 0;
    return row->freeStat[classId];
}

void OrvelCommonParameter::scp_SetOwnedFreeStat(uint32_t level, uint32_t classId, uint16_t points) {
    if (level < 1 || level > uint32_t(kLevels) || classId >= uint32_t(kClassColumns)) return;
    // The first call makes room for all levels at once, so later calls do not move rows already
    // handed out. The extra row lets the level itself be the index; row 0 goes unused.
    if (statRows_.size() < size_t(kLevels) + 1) statRows_.resize(size_t(kLevels) + 1);
    statRows_[level].level = uint8_t(level);
    statRows_[level].freeStat[classId] = points;
}

uint32_t OrvelCommonParameter::scp_PKLostExp(uint32_t level) const {
    const CommonStatRow* row = scp_StatRow(level);
    return row ? row->pkLostExp : 0;
}

const OrvelCommonParameter::FreeStatRow* OrvelCommonParameter::scp_GetFreeStat(FreeStat table,
                                                                               uint32_t points) const {
    const auto& rows = freeStats_[int(table) % int(FreeStat::Count)];
    // Points must pass both the limit from the file and the number of rows really held, which is 0
    // before a load.
    if (points > scp_MaxFreeStat() || points >= rows.size()) return nullptr;
    return &rows[points];
}

const OrvelCommonParameter::FreeStatRow& OrvelCommonParameter::scp_FreeStatOrFirst(FreeStat table,
                                                                                   uint32_t points) const {
    // Static, because a reference to it is returned when the table has no rows at all.
    static const FreeStatRow kZero;
    if (const FreeStatRow* row = scp_GetFreeStat(table, points)) return *row;
    const auto& rows = freeStats_[int(table) % int(FreeStat::Count)];
    return rows.empty() ? kZero : rows[0];
}

namespace {

// A fault of the file: the line as the loader names it, then the fatal exit
// naming the file, the table, the row and the value.
[[noreturn]] void Fault(OrvelScript& doc, const char* line, int detail, const char* table, const std::string& row,
                        const std::string& value) {
    g_Assert.ac_AssertFail(line, detail);
    const std::string exit = std::string(kSelf) + " : " + doc.ss_FileName() + " " + table + " row " + row +
                             " value " + value;
    g_Assert.ac_AssertExit(exit.c_str());
}

} // namespace

void OrvelCommonParameter::scp_Load(const char* worldName) {
    walk_rest::InputsChanged();
    FUNCTION_TRACE("OrvelCommonParameter::scp_Load");
    char world[17] = {};
    // At most 16 characters are copied into 17 zeroed bytes, so the name is terminated even when
    // it is cut, and a null name reads as empty.
    if (worldName) strncpy(world, worldName, 16);
    ss_Clear();
    if (!startup::ReadWorldText(*this, world, "ChrCommon.txt"))
        startup::Stop("PrimaryParameterTable::ppt_Load : Error in read : ChrCommon.txt", ss_ErrorLine(), kSelf);
    // The keys must come first: they bring in the file's MaxFreeStat, which the level table is
    // checked against and which sets the row count of the free-stat tables.
    StoreKeys();
    StoreStatTable();
    StoreFreeStats();
}

void OrvelCommonParameter::StoreKeys() {
    // The values are gathered here first, so every key is known to be present and of the right
    // kind before one of them is stored.
    uint32_t read[std::size(kKeys)] = {};
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        int kind = 0;
        const uint8_t* field = ss_GetFieldWhere("argument", "Common", "key", kKeys[i].name, 0, &kind);
        // Both lines name MaxExpBonus whichever key it is; the exit names the key.
        if (!field) {
            g_Assert.ac_AssertFail("OrvelCommonParameter::scp_Load : NULL(MaxExpBonus)", kKeys[i].name);
            g_Assert.ac_AssertExit((std::string(kSelf) + " : " + ss_FileName() + " Common row " + kKeys[i].name +
                                    " value none").c_str());
        }
        // Only a field of this kind may go to Le32 below, which reads four bytes.
        if (kind != kORDwrd) {
            g_Assert.ac_AssertFail("OrvelCommonParameter::scp_Load : TYPE(MaxExpBonus)", kKeys[i].name);
            g_Assert.ac_AssertExit((std::string(kSelf) + " : " + ss_FileName() + " Common row " + kKeys[i].name +
                                    " column kind " + std::to_string(kind)).c_str());
        }
        read[i] = Le32(field);
    }
    uint8_t lost = 0, maxFree = 0;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const uint32_t v = read[i];
        switch (kKeys[i].word) {
        // The level limit keeps just its low byte, so 300 in the file would be stored as 44.
        case kLevelLimit: values_[kLevelLimit] = int32_t(v & 0xFF); break;
        case kMaxExpBonus: scp_SetMaxExpBonus(v); break;
        case -1: lost = uint8_t(v); break;
        case -2: maxFree = uint8_t(v); break;
        default: values_[kKeys[i].word] = int32_t(v); break;
        }
    }
    // One word holds both bytes: a lost level of 20 and a free-stat maximum of 100 give 20 + 100 *
    // 256 = 25620.
    values_[kLostAndFree] = int32_t(uint32_t(lost) | uint32_t(maxFree) << 8);
    values_[kKeptZero1] = 0;
    values_[kKeptZero2] = 0;
}

void OrvelCommonParameter::StoreStatTable() {
    const int size = ss_RecordSize("StatTable");
    statRows_.assign(kLevels + 1, CommonStatRow{});
    needExp_[0] = 0;
    for (int level = 1; level <= kLevels; ++level) {
        const uint8_t* data = ss_FindRecordInt("StatTable", "level", level, 0);
        if (!data)
            Fault(*this, "OrvelCommonParameter::scp_Load : Error in commonparam", level, "StatTable",
                  std::to_string(level), "none");
        // Rows are read by byte position.
        if (size < CommonStatRow::kBytes)
            Fault(*this, "OrvelCommonParameter::scp_Load : Row shorter than its layout in commonparam", level,
                  "StatTable", std::to_string(level), "size " + std::to_string(size));
        CommonStatRow& row = statRows_[size_t(level)];
        row.level = data[0];
        // The row repeats its level at a later position. If the two bytes differ, the columns do
        // not lie where this code expects them.
        if (data[CommonStatRow::kLevelAgainAt] != row.level)
            Fault(*this, "OrvelCommonParameter::scp_Load : Error CheckSum in commonparam", level, "StatTable",
                  std::to_string(level), std::to_string(data[CommonStatRow::kLevelAgainAt]));
        // Digit by digit into 64 bits; anything but digits, or a total past
        // 64 bits, is a fault of the file rather than a number.
        const char* text = reinterpret_cast<const char*>(data + CommonStatRow::kNeedExpAt);
        // The text may fill its field without a terminator, so the length is bounded by the field.
        // An empty text gives a total of 0.
        const size_t length = strnlen(text, CommonStatRow::kNeedExpBytes);
        uint64_t total = 0;
        for (size_t i = 0; i < length; ++i) {
            const char c = text[i];
            const uint64_t digit = uint64_t(c - '0');
            // The bound is tested before multiplying, as the product itself could wrap. With
            // 1844674407370955161 read so far, a next digit 5 gives exactly the 64-bit maximum and
            // passes, while 6 lowers the bound to 1844674407370955160 and is a fault.
            if (c < '0' || c > '9' || total > (UINT64_MAX - digit) / 10)
                Fault(*this, "OrvelCommonParameter::scp_Load : Error experience in commonparam", level, "StatTable",
                      std::to_string(level), std::string(text, length));
            total = total * 10 + digit;
        }
        row.needExp = total;
        needExp_[level] = total;
        for (int c = 0; c < kClassColumns; ++c) {
            const uint16_t points = Le16(data + CommonStatRow::kFreeStatAt + 2 * c);
            // Points within the maximum have a row in each free-stat table, since StoreFreeStats
            // loads rows 0 up to that same maximum.
            if (points > scp_MaxFreeStat())
                Fault(*this, "OrvelCommonParameter::scp_Load : Error Over the MaxFreeStat", c, "StatTable",
                      std::to_string(level) + " class " + std::to_string(c), std::to_string(points));
            row.freeStat[c] = points;
        }
        row.pkLostExp = Le32(data + CommonStatRow::kPKLostExpAt);
    }
}

void OrvelCommonParameter::StoreFreeStats() {
    // Zero points have a row as well: a maximum of 100 means 101 rows.
    const uint32_t count = uint32_t(scp_MaxFreeStat()) + 1;
    for (int t = 0; t < int(FreeStat::Count); ++t) {
        const FreeStatTable& table = kFreeStatTables[t];
        auto& rows = freeStats_[t];
        rows.assign(count, FreeStatRow{});
        const int size = ss_RecordSize(table.name);
        for (uint32_t points = 0; points < count; ++points) {
            const uint8_t* data = ss_FindRecordInt(table.name, "Stat", int(points), 0);
            if (!data)
                Fault(*this, (std::string("OrvelCommonParameter::scp_Load : Error NextExp in freestat") + table.suffix).c_str(),
                      int(points), table.name, std::to_string(points), "none");
            if (size < table.rowBytes)
                Fault(*this,
                      (std::string("OrvelCommonParameter::scp_Load : Row shorter than its layout in freestat") +
                       table.suffix).c_str(),
                      int(points), table.name, std::to_string(points), "size " + std::to_string(size));
            // The points stand in both the first and the last byte of a row, which checks its
            // length and layout.
            if (data[0] != data[table.rowBytes - 1])
                Fault(*this, (std::string("OrvelCommonParameter::scp_Load : Error CheckSum in freestat") + table.suffix).c_str(),
                      int(points), table.name, std::to_string(points), std::to_string(data[table.rowBytes - 1]));
            FreeStatRow& row = rows[points];
            row.points = data[0];
            // Two-byte bonuses fill the space between the first and last byte: a 4-byte row holds
            // one, a 6-byte row two, an 8-byte row three. Bonuses without a column keep the value
            // the fresh row gave them.
            for (int b = 0; b < 3 && 1 + 2 * b + 2 <= table.rowBytes - 1; ++b) row.bonus[b] = Le16(data + 1 + 2 * b);
        }
    }
}
