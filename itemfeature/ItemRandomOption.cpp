/*
 * Loads named option sets at startup and rolls the random options of newly created items from
 * them. Loading groups the rows by name, stops on a set whose weights do not total 1000, and then
 * hooks RollNewItemOptions into item creation. For a new item the key is looked up and the answer
 * goes straight to rot_FillOption, which picks a count, shuffles the kinds and draws a value for
 * each. The answer points into the stored sets, so it must be used before the next lookup, reload
 * or clear.
 */
#include "itemfeature/ItemRandomOption.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "item/ItemCreate.h"
#include "server/StartupLoad.h"

namespace ItemRandomOption {

RandomOptionTable g_RandomOptionTable;

namespace {

constexpr const char* kExit = "ItemRandomOption::RandomOptionTable::rot_Load";

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The low byte comes first, and the top byte is widened before its shift so that bit 31 does not
// land in a signed int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// A name may fill all 32 bytes with no terminator, so the length is bounded by the field width.
std::string NameOf(const uint8_t* name) {
    return std::string(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), kNameWidth));
}

// The first entry whose weight exceeds what is left of the roll; -1 none.
template <class Weights>
int PickByWeight(const Weights& weights, uint32_t roll) {
    // With weights 700 and 300, a roll of 750 fails the first test, drops to 50 and picks index 1.
    // Testing before subtracting keeps the unsigned roll from wrapping, and an entry of weight 0
    // is not picked.
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > roll) return int(i);
        roll -= weights[i];
    }
    return -1;
}

} // namespace

OptionSet* RandomOptionTable::Find(const uint8_t* name) {
    // All 32 bytes are compared, so callers pass a key padded with zeros. The pointer goes stale
    // once sets_ grows.
    for (OptionSet& s : sets_)
        if (std::memcmp(s.name, name, kNameWidth) == 0) return &s;
    return nullptr;
}

DataBoxStop RandomOptionTable::rot_LoadRows(const std::vector<const uint8_t*>& counts,
                                            const std::vector<const uint8_t*>& options) {
    sets_.clear();
    for (const uint8_t* row : counts) {
        uint8_t key[kNameWidth] = {};
        // Copying up to the terminator into a zeroed key drops stray bytes behind it, so equal
        // names compare equal in Find.
        std::memcpy(key, row, strnlen(reinterpret_cast<const char*>(row), kNameWidth));
        OptionSet* set = Find(key);
        if (set == nullptr) {
            sets_.emplace_back();
            set = &sets_.back();
            std::memcpy(set->name, key, kNameWidth);
        }
        set->counts.emplace_back(U16(row + 33), U16(row + 35));
    }
    for (const uint8_t* row : options) {
        uint8_t key[kNameWidth] = {};
        std::memcpy(key, row, strnlen(reinterpret_cast<const char*>(row), kNameWidth));
        OptionSet* set = Find(key);
        // Sets are created from the count rows alone, which is why those are read first; an option
        // row for a name not among them ends the load.
        if (set == nullptr) {
            g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_Load : RandomOptionIndex out of CountList",
                                   NameOf(key).c_str());
            return kExit;
        }
        const uint32_t kind = U32(row + 33);
        OptionKind* entry = nullptr;
        for (OptionKind& k : set->kinds)
            if (k.kind == kind) entry = &k;
        // Rows of one kind share one entry, so a kind occurs once per set. The shuffle in
        // rot_FillOption relies on this to give distinct kinds.
        if (entry == nullptr) {
            set->kinds.push_back({kind, {}});
            entry = &set->kinds.back();
        }
        entry->ranges.push_back({int32_t(U32(row + 37)), int32_t(U32(row + 41)), U32(row + 45)});
    }
    for (const OptionSet& s : sets_) {
        // Summed in 64 bits so that large 32-bit weights cannot wrap round to 1000.
        uint64_t total = 0;
        for (const auto& c : s.counts) total += c.second;
        if (total != 1000) {
            g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_Load : Count not 1000", NameOf(s.name).c_str());
            return kExit;
        }
        for (const OptionKind& k : s.kinds) {
            uint64_t sum = 0;
            for (const Range& r : k.ranges) sum += r.weight;
            if (sum != 1000) {
                g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_Load : Option not 1000",
                                       NameOf(s.name).c_str());
                return kExit;
            }
        }
    }
    return nullptr;
}

void RandomOptionTable::rot_Load() {
    FUNCTION_TRACE("ItemRandomOption::RandomOptionTable::rot_Load");
    startup::ReadTableOrStop(counts_, "RandomOptionCount.orv");
    startup::ReadTableOrStop(options_, "RandomOption.orv");
    std::vector<const uint8_t*> counts, options;
    for (uint32_t i = 0; i < counts_.dr_GetRecordCount(); ++i) counts.push_back(counts_.bdb_GetRow(i)->raw);
    for (uint32_t i = 0; i < options_.dr_GetRecordCount(); ++i) options.push_back(options_.bdb_GetRow(i)->raw);
    DataBoxStopOnFailure(rot_LoadRows(counts, options));
    ItemCreate::TheHooks().rollRandomOption = &RollNewItemOptions;
}

const SetRecord* RandomOptionTable::operator[](const uint8_t* name) {
    uint8_t key[kNameWidth] = {};
    if (name != nullptr) std::memcpy(key, name, strnlen(reinterpret_cast<const char*>(name), kNameWidth));
    const OptionSet* set = Find(key);
    if (set == nullptr) return nullptr;
    shared_.set = set;
    shared_.largest = 0;
    // The largest count is capped to fit its byte: 300 is reported as 255.
    for (const auto& c : set->counts)
        if (c.first > shared_.largest) shared_.largest = uint8_t(c.first > 255 ? 255 : c.first);
    return &shared_;
}

void RandomOptionTable::rot_FillOption(uint8_t* block, const SetRecord* record) const {
    // Written first so that each early return leaves a header of 1, the same value a count of 0
    // gives at the end.
    block[0] = 1;
    if (record == nullptr || record->set == nullptr) {
        g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_FillOption : Null datum", 0);
        return;
    }
    const OptionSet& set = *record->set;
    std::vector<uint32_t> weights;
    for (const auto& c : set.counts) weights.push_back(c.second);
    const int pick = PickByWeight(weights, g_RandomTable.rt_PerMille());
    // No pick and a picked count of 0 both end in the assertion below, leaving the block without
    // options.
    int count = pick < 0 ? 0 : set.counts[size_t(pick)].first;
    if (count == 0) {
        g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_FillOption : Option Counter bug", 0);
        return;
    }
    const int n = int(set.kinds.size());
    if (count > n) {
        g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_FillOption : Too many option", count);
        count = n;
    }
    if (count > kMostKinds) {
        g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_FillOption : Large then", kMostKinds);
        count = kMostKinds;
    }
    // The option block holds 8 records: more would overwrite the item.
    if (count > kBlockEntries) count = kBlockEntries;
    int order[kMostKinds];
    const int shuffled = n < kMostKinds ? n : kMostKinds;
    for (int i = 0; i < shuffled; ++i) order[i] = i;
    // Swaps keep the array a permutation, so its first entries name different kinds. The limits
    // above hold count to the number of shuffled entries.
    for (int i = 0; i < shuffled; ++i) std::swap(order[i], order[g_RandomTable.rt_TableRandom(shuffled)]);
    for (int i = 0; i < count; ++i) {
        const OptionKind& kind = set.kinds[size_t(order[i])];
        std::vector<uint32_t> rangeWeights;
        for (const Range& r : kind.ranges) rangeWeights.push_back(r.weight);
        const int at = PickByWeight(rangeWeights, g_RandomTable.rt_PerMille());
        int64_t lowest = at < 0 ? 0 : kind.ranges[size_t(at)].lowest;
        const int64_t highest = at < 0 ? 0 : kind.ranges[size_t(at)].highest;
        // A reversed range such as 9 to 5 is logged and collapses to its highest value, giving a
        // span of 1.
        if (highest < lowest) {
            g_Assert.ac_AssertFail("ItemRandomOption::RandomOptionTable::rot_FillOption : Min/Max error", int(lowest),
                                   int(highest));
            lowest = highest;
        }
        // Worked out in 64 bits because a range over all of int32 has 4294967296 values; a span
        // too large for int takes the lowest value instead of a roll.
        const int64_t span = highest - lowest + 1;
        const int64_t value = lowest + (span > INT32_MAX ? 0 : g_RandomTable.rt_Random(int(span)));
        // Records follow the header byte: the third starts at byte 7, and eight of them end at
        // byte 24. The value keeps its low 16 bits, low byte first.
        uint8_t* record3 = block + 1 + 3 * i;
        record3[0] = uint8_t(kind.kind);
        record3[1] = uint8_t(value);
        record3[2] = uint8_t(uint64_t(value) >> 8);
    }
    // The count sits above bit 0, which stays set: 3 options give a header of 7.
    block[0] = uint8_t(count * 2 | 1);
}

bool RollNewItemOptions(const uint8_t* setKey, uint8_t* optionBlock) {
    const SetRecord* set = g_RandomOptionTable[setKey];
    // An unknown key leaves the block untouched; true means the header at least was written.
    if (set == nullptr) return false;
    g_RandomOptionTable.rot_FillOption(optionBlock, set);
    return true;
}

} // namespace ItemRandomOption
