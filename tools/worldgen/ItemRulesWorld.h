#pragma once
// The sample world's item rules: the belong types (what may be dropped,
// sold, traded, destroyed, stored), the use classes (which character classes
// may use an item) and the item groups (two group-name columns of the item
// server rows). Header only, so the item tests build the same rows.
#include <cstdint>
#include <vector>

#include "item/ItemTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen {

namespace item_rules {
constexpr size_t kUseClassColumn = 207;            // ItemInfo, 32-bit
constexpr size_t kBelongTypeColumn = 274;          // ItemInfo, 32-bit
constexpr size_t kGroupColumns[2] = {57, 97};      // ItemInfoServer, 20 bytes each
constexpr size_t kGroupWidth = 20;

// Belong-type bytes 4 to 9: binds when worn, no drop, no sell, storage-bound,
// no trade, no destroy.
struct BelongRule {
    uint32_t type;
    uint8_t bytes[6];
};
// 0 free; 1 binds when worn; 2 no drop and no trade; 3 the same and
// storage-bound; 4 storage-bound only; 5 no sell, no destroy; 6 quest goods
// (nothing allowed); 7 to 10 free.
inline const BelongRule kBelongRules[] = {
    {0, {0, 0, 0, 0, 0, 0}}, {1, {1, 1, 0, 0, 1, 0}}, {2, {0, 1, 0, 0, 1, 0}}, {3, {0, 1, 0, 1, 1, 0}},
    {4, {0, 0, 0, 1, 0, 0}}, {5, {0, 0, 1, 0, 0, 1}}, {6, {0, 1, 1, 1, 1, 1}}, {7, {0, 0, 0, 0, 0, 0}},
    {8, {0, 0, 0, 0, 0, 0}}, {9, {0, 0, 0, 0, 0, 0}}, {10, {0, 0, 0, 0, 0, 0}},
};

// The use classes: 1 every class; one for each class line; 5, 13, 19, 25
// the base classes of the four lines (fighter 1-5, cleric 6-10, archer 11-15,
// mage 16-20), 32 and 34 the later lines; 40 fighters and clerics.
struct UseClass {
    uint32_t useClass;
    std::vector<int> classes;
};
inline std::vector<UseClass> UseClasses() {
    std::vector<UseClass> out;
    std::vector<int> all;
    for (int c = 1; c <= 27; ++c) all.push_back(c);
    out.push_back({1, all});
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int c = a; c <= b; ++c) v.push_back(c);
        return v;
    };
    out.push_back({5, range(1, 5)});
    out.push_back({13, range(6, 10)});
    out.push_back({19, range(11, 15)});
    out.push_back({25, range(16, 20)});
    out.push_back({32, range(21, 25)});
    out.push_back({34, range(26, 27)});
    out.push_back({40, range(1, 10)});
    for (int c = 1; c <= 27; ++c) out.push_back({uint32_t(100 + c), {c}});
    return out;
}

inline UseClassTypeInfo UseClassRow(const UseClass& u) {
    UseClassTypeInfo row{};
    SetU32(row, 0, u.useClass);
    for (int c : u.classes) SetU8(row, size_t(3 + c), 1);
    return row;
}

inline std::vector<UseClassTypeInfo> UseClassRows() {
    std::vector<UseClassTypeInfo> rows;
    for (const UseClass& u : UseClasses()) rows.push_back(UseClassRow(u));
    return rows;
}

inline std::vector<BelongTypeInfo> BelongRows() {
    std::vector<BelongTypeInfo> rows;
    for (const BelongRule& r : kBelongRules) {
        BelongTypeInfo b{};
        SetU32(b, BelongTypeInfoField::kType, r.type);
        for (int i = 0; i < 6; ++i) SetU8(b, size_t(4 + i), r.bytes[i]);
        rows.push_back(b);
    }
    return rows;
}

// The ItemInfo and ItemInfoServer rows of an item id; null when absent.
inline size_t ItemRowOf(const DataBoxWorld& w, uint16_t id) {
    for (size_t i = 0; i < w.itemInfo.size(); ++i)
        if (DataBoxField::U16(&w.itemInfo[i], ItemInfoField::kID) == id) return i;
    return SIZE_MAX;
}

// Sets an item's belong type, use class and groups ("" leaves a column "-").
inline bool SetItemRules(DataBoxWorld& w, uint16_t id, uint32_t belongType, uint32_t useClass, const char* groupA,
                         const char* groupB) {
    size_t i = ItemRowOf(w, id);
    if (i == SIZE_MAX) return false;
    SetU32(w.itemInfo[i], kBelongTypeColumn, belongType);
    SetU32(w.itemInfo[i], kUseClassColumn, useClass);
    SetName(w.itemInfoServer[i], kGroupColumns[0], kGroupWidth, groupA[0] ? groupA : "-");
    SetName(w.itemInfoServer[i], kGroupColumns[1], kGroupWidth, groupB[0] ? groupB : "-");
    return true;
}
} // namespace item_rules

// The rules of the sample items: every item usable by every class and in no
// group, then the weapons by line and in the groups the chests draw from.
inline void AddItemRules(DataBoxWorld& w) {
    using namespace item_rules;
    w.belongTypeInfo = BelongRows();
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        SetU32(w.itemInfo[i], kUseClassColumn, 1);
        SetName(w.itemInfoServer[i], kGroupColumns[0], kGroupWidth, "-");
        SetName(w.itemInfoServer[i], kGroupColumns[1], kGroupWidth, "-");
    }
    SetItemRules(w, 101, 0, 5, "Swords", "Weapons");  // ShortSword: fighters
    SetItemRules(w, 102, 0, 19, "Bows", "Weapons");   // LongBow: archers
    SetItemRules(w, 104, 1, 5, "Swords", "Weapons");  // TrainingSword: binds when worn
    SetItemRules(w, 105, 2, 19, "Bows", "Weapons");   // HuntingCrossbow: no drop, no trade
}

} // namespace worldgen
