#pragma once
// Random item options ("RandomOptionCount.orv", "RandomOption.orv"): each
// set named by an item's server row says how many options a new item gets
// (by weight) and, per option kind, the value ranges (by weight). A roll
// gives distinct kinds, each value uniform within its chosen range.
#include <cstdint>
#include <vector>

#include "foundation/DataBoxLoad.h"
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace ItemRandomOption {

constexpr int kNameWidth = 32;
constexpr int kMostKinds = 50;

struct Range {
    int32_t lowest = 0, highest = 0;
    uint32_t weight = 0;
};
struct OptionKind {
    uint32_t kind = 0;
    std::vector<Range> ranges;
};
struct OptionSet {
    uint8_t name[kNameWidth] = {};
    std::vector<std::pair<uint16_t, uint16_t>> counts;  // {count, weight}
    std::vector<OptionKind> kinds;
};
// What a lookup answers: the set and the largest count it can give.
struct SetRecord {
    const OptionSet* set = nullptr;
    uint8_t largest = 0;
};

class RandomOptionTable {
public:
    // A table that does not load, or a set whose weights do not add up to
    // 1000, stops the server. Installs the roll for new items.
    void rot_Load();
    // The same checks over rows already read (tests); the exit name, or null.
    DataBoxStop rot_LoadRows(const std::vector<const uint8_t*>& counts, const std::vector<const uint8_t*>& options);

    // The set of a 32-byte name; null when none. The answer is one shared
    // record, overwritten by the next lookup.
    const SetRecord* operator[](const uint8_t* name);
    // Rolls the options into the block (header byte, then 3-byte records).
    void rot_FillOption(uint8_t* block, const SetRecord* set) const;
    // The block's capacity: the item kinds keep at most 8 options.
    static constexpr int kBlockEntries = 8;

    size_t rot_SetCount() const { return sets_.size(); }
    void rot_Clear() { sets_.clear(); }

private:
    OptionSet* Find(const uint8_t* name);
    BinaryDataBox<RandomOptionCount> counts_;
    BinaryDataBox<RandomOption> options_;
    std::vector<OptionSet> sets_;
    SetRecord shared_;
};

extern RandomOptionTable g_RandomOptionTable;

// The roll item creation calls: the set of the key into the block.
bool RollNewItemOptions(const uint8_t* setKey, uint8_t* optionBlock);

} // namespace ItemRandomOption
