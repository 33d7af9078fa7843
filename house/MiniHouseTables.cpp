/*
 * Keeps the mini house tables in memory and answers lookups on them: how worn an item is, which
 * animation an action plays, which box a furniture type goes to. The two loaders read a file into
 * a local table, copy its rows and pass them to mhe_Set or mhoadb_MakeIndex, which replace what
 * was held, so a load has to come before the lookups. Endurance rows are found by position,
 * animations through an index by action key. GradeDownTick uses just the row it is given.
 */
#include "house/MiniHouseTables.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "foundation/RandomTable.h"
#include "platform/Clock.h"
#include "server/StartupLoad.h"

BinaryDataBox<MiniHouseFurnitureObjEffect> gMiniHouseObjEffect;
BinaryDataBox<DiceRate> gMiniHouseDiceRate;
BinaryDataBox<DiceGame> gMiniHouseDiecGame;
BinaryDataBox<DiceDividind> gMiniHouseDiceDividind;
MiniHouseEndureDataBox g_MiniHouseEndureDataBox;
MiniHouseObjAniDataBox g_MiniHouseObjAniDataBox;
ChargedItemEffectDataBox<MiniHouse> g_MiniHouseDataBox;
ChargedItemEffectDataBox<MiniHouseFurniture> g_MiniHouseFurnitureDataBox;

void MiniHouseEndureDataBox::mhe_Load() {
    FUNCTION_TRACE("MiniHouseEndureDataBox::mhe_Load");
    BinaryDataBox<MiniHouseEndure> table;
    startup::ReadTableOrStop(table, "MiniHouseEndure.orv");
    std::vector<MiniHouseEndure> rows;
    for (uint32_t i = 0; const MiniHouseEndure* r = table.bdb_GetRow(i); ++i) rows.push_back(*r);
    mhe_Set(rows.data(), uint32_t(rows.size()));
}

void MiniHouseEndureDataBox::mhe_Set(const MiniHouseEndure* rows, uint32_t count) {
    rows_.assign(rows, rows + count);
}

const MiniHouseEndure& MiniHouseEndureDataBox::mhe_Row(uint16_t r) const {
    return r < rows_.size() ? rows_[r] : zero_;
}

bool MiniHouseEndureDataBox::mhe_GetGrade(uint16_t r, uint32_t endDate, uint8_t* grade) const {
    if (r > rows_.size()) return false;
    const MiniHouseEndure& row = mhe_Row(r);
    // Rows are fetched by position but carry their own index; a row standing at another place is
    // refused instead of grading with the wrong values.
    if (row.index != r) return false;
    const PackedDateTime end(endDate);
    if (end.pdt_Year2000() == 0) {
        *grade = 0;
        return true;
    }
    // The never date lies far beyond any row's hours: it does not wear.
    if (end.pdt_Year2000() == 255) {
        *grade = 1;
        return true;
    }
    // 64-bit calendar times: dates after 2038 grade by their hours too.
    const int64_t endSeconds = end.pdt_ToTime64();
    const int64_t now = int64_t(platform::NowSeconds());
    if (endSeconds <= now) {
        *grade = 4;
        return true;
    }
    int64_t h = (endSeconds - now) / 3600;
    if (h > row.value[0]) h = row.value[0];
    // Band g runs from value[g] up to, but not including, value[g - 1], so the values must fall
    // along the row. With 100, 50, 20, 0 and 30 hours left, g = 1 fails on 30 >= 50 and g = 2
    // matches.
    for (int g = 1; g <= 3; ++g)
        if (h < row.value[g - 1] && h >= row.value[g]) {
            *grade = uint8_t(g);
            return true;
        }
    return false;
}

void MiniHouseObjAniDataBox::mhoadb_Load() {
    FUNCTION_TRACE("MiniHouseObjAniDataBox::mhoadb_Load");
    BinaryDataBox<MiniHouseObjAni> table;
    startup::ReadTableOrStop(table, "MiniHouseObjAni.orv");
    std::vector<MiniHouseObjAni> rows;
    for (uint32_t i = 0; const MiniHouseObjAni* r = table.bdb_GetRow(i); ++i) rows.push_back(*r);
    mhoadb_MakeIndex(rows.data(), uint32_t(rows.size()));
}

void MiniHouseObjAniDataBox::mhoadb_MakeIndex(const MiniHouseObjAni* rows, uint32_t count) {
    FUNCTION_TRACE("MiniHouseObjAniDataBox::mhoadb_MakeIndex");
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, rows[i].actionKey);
    // A direct array up to the largest key, so one high key makes it long. Keys without a row keep
    // the default entry, animation 0xFFFF.
    index_.assign(count == 0 ? 0 : largest + 1, Entry{});
    for (uint32_t i = 0; i < count; ++i) {
        const MiniHouseObjAni& row = rows[i];
        Entry& e = index_[row.actionKey];
        e.countA = row.countA;
        e.countB = row.countB;
        if (row.animation < 10000) {
            e.grouped = 0;
            e.groupSize = 0;
            e.animation = row.animation;
            continue;
        }
        // An animation of 10000 or more names a group. Rows of the same object kind in that group
        // are counted, and the first one's action key is kept. Lookups add a random offset to that
        // key, so a group needs consecutive keys in table order: 40, 41, 42 give first 40 and size
        // 3.
        uint16_t n = 0, first = 0xFFFF;
        for (uint32_t j = 0; j < count; ++j)
            if (rows[j].objectKind == row.objectKind && rows[j].group == row.animation) {
                if (n == 0) first = rows[j].actionKey;
                ++n;
            }
        e.grouped = 1;
        e.groupSize = n;
        e.animation = first;
    }
}

const MiniHouseObjAniDataBox::Animation* MiniHouseObjAniDataBox::mhoadb_GetAnimation(uint16_t actionKey) {
    if (actionKey >= index_.size()) return nullptr;
    const Entry& e = index_[actionKey];
    last_.actionKey = actionKey;
    last_.animation = e.grouped ? uint16_t(e.animation + g_RandomTable.rt_TableRandom(e.groupSize)) : e.animation;
    last_.variationA = e.countA == 0 ? 0 : uint16_t(g_RandomTable.rt_TableRandom(e.countA) + 1);
    last_.variationB = e.countB == 0 ? 0 : uint16_t(g_RandomTable.rt_TableRandom(e.countB) + 1);
    return &last_;
}

namespace minihouse_table {

uint8_t BoxOfType(const char (&typeText)[32]) {
    // The text may fill all 32 bytes without a terminator, so the array size bounds the length.
    const std::string_view t(typeText, strnlen(typeText, sizeof(typeText)));
    if (t == "FURNITURE") return 3;
    if (t == "ACCESSORY") return 13;
    if (t == "TILEALL") return 14;
    if (t == "MINIGAME") return 16;
    if (t == "PORTAL") return kPortal;
    return kNoBox;
}

const MiniHouseFurniture* FurnitureRow(uint16_t itemID) { return g_MiniHouseFurnitureDataBox.cideb_FindByItem(itemID); }
const MiniHouse* SkinRow(uint16_t itemID) { return g_MiniHouseDataBox.cideb_FindByItem(itemID); }

bool GradeDownTick(const MiniHouseEndure& row, uint8_t grade, uint32_t now, uint32_t* tick) {
    if (grade < 1 || grade > 3 || row.value[grade] == 0) return false;
    const int64_t next = grade < 3 ? row.value[grade + 1] : 0;
    // An hour is 36000 ticks, ten a second, and the extra 10 put the tick a second past the
    // border. Grade 2 with value[2] = 20 and value[3] = 5 gives now + 540010. The sum is 64-bit so
    // that the range check below sees an overflow.
    const int64_t at = int64_t(now) + (int64_t(row.value[grade]) - next) * 36000 + 10;
    if (at < 0 || at > int64_t(UINT32_MAX)) return false;
    *tick = uint32_t(at);
    return true;
}

} // namespace minihouse_table
