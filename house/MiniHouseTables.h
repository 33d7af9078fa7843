#pragma once
// The mini house's tables: furniture effects, dice game tables (read by the
// loading stage "star"), endurance, object animations, and the charged boxes
// of the houses and their furniture.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "house/HouseTableRows.h"
#include "itemfeature/ChargedItemEffect.h"

extern BinaryDataBox<MiniHouseFurnitureObjEffect> gMiniHouseObjEffect;
extern BinaryDataBox<DiceRate> gMiniHouseDiceRate;
extern BinaryDataBox<DiceGame> gMiniHouseDiecGame;
extern BinaryDataBox<DiceDividind> gMiniHouseDiceDividind;

class MiniHouseEndureDataBox {
public:
    // A table that does not load stops the server.
    void mhe_Load();
    // Tests and the loader: the rows in file order.
    void mhe_Set(const MiniHouseEndure* rows, uint32_t count);

    // Endurance grade of an end date (packed) under row r: 0 no end date,
    // 1..3 by the whole hours left, 4 worn out. False when the row is out
    // of range or the hours fall in no band (the caller keeps its grade).
    // The never date grades 1 whatever the row says: it never wears.
    bool mhe_GetGrade(uint16_t r, uint32_t endDate, uint8_t* grade) const;
    const MiniHouseEndure& mhe_Row(uint16_t r) const;
    uint32_t mhe_Count() const { return uint32_t(rows_.size()); }

private:
    std::vector<MiniHouseEndure> rows_;
    MiniHouseEndure zero_{};
};

class MiniHouseObjAniDataBox {
public:
    struct Animation {
        uint16_t actionKey, animation, variationA, variationB;
    };

    // A table that does not load stops the server.
    void mhoadb_Load();
    // Builds the index by action key from the rows in table order.
    void mhoadb_MakeIndex(const MiniHouseObjAni* rows, uint32_t count);
    // The action's animation and variations; null for an unknown key. The
    // record is overwritten by the next lookup.
    const Animation* mhoadb_GetAnimation(uint16_t actionKey);

private:
    struct Entry {
        uint8_t grouped = 0;
        uint16_t groupSize = 0;
        uint16_t animation = 0xFFFF;
        uint8_t countA = 0, countB = 0;
    };
    std::vector<Entry> index_;
    Animation last_{};
};

extern MiniHouseEndureDataBox g_MiniHouseEndureDataBox;
extern MiniHouseObjAniDataBox g_MiniHouseObjAniDataBox;
extern ChargedItemEffectDataBox<MiniHouse> g_MiniHouseDataBox;
extern ChargedItemEffectDataBox<MiniHouseFurniture> g_MiniHouseFurnitureDataBox;

namespace minihouse_table {

constexpr uint8_t kNoBox = 0xFF, kPortal = 0xFE;
// The box of a furniture type text: 3, 13, 14, 16, kPortal, or kNoBox.
uint8_t BoxOfType(const char (&typeText)[32]);
// The rows of an item id; null when the table does not know it.
const MiniHouseFurniture* FurnitureRow(uint16_t itemID);
const MiniHouse* SkinRow(uint16_t itemID);
// The tick at which an item of grade 1..3 under the row falls to the next
// grade, counted from now: the hours between its grade's value and the next
// (the last grade falls at 0 hours, the row having no fifth value); false
// for another grade, a value of 0 or a tick past the clock's range.
bool GradeDownTick(const MiniHouseEndure& row, uint8_t grade, uint32_t now, uint32_t* tick);

} // namespace minihouse_table
