#pragma once
// Capsule rewards ("LCGroupRate.orv", "LCReward.orv"): per capsule item the
// reward groups with their rates, per group the items it may give. A draw
// walks the capsule's own rows, each scaled to parts per million of the
// capsule's total, and picks one item of the chosen group.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class CLCReward {
public:
    struct Reward {
        std::string itemName;
        uint8_t lot = 1;
    };
    struct GroupRate {
        uint32_t capsuleID = 0;
        uint8_t group = 0;
        uint32_t rate = 0;
        std::vector<Reward> rewards;  // the group's rows in file order
    };

    // A table that does not load stops the server.
    void clcr_Load();
    // The rows as read (tests): LCGroupRate's 9-byte and LCReward's 34-byte rows.
    void clcr_Build(const std::vector<const uint8_t*>& groupRates, const std::vector<const uint8_t*>& rewards);

    // The row a draw below 1,000,000 picks for the capsule: the first whose
    // running sum of rate x 1,000,000 / total reaches the draw; past the
    // capsule's last sum, its own last row. -1 when the capsule has no row
    // or its rates add up to 0.
    int clcr_PickRow(uint32_t capsuleID, uint32_t draw) const;
    // A reward of the capsule, drawn; null when none.
    const Reward* clcr_GetReward(uint32_t capsuleID) const;
    const GroupRate* clcr_Row(int i) const {
        return i >= 0 && size_t(i) < rows_.size() ? &rows_[size_t(i)] : nullptr;
    }

private:
    BinaryDataBox<LCGroupRate> groups_;
    BinaryDataBox<LCReward> rewards_;
    std::vector<GroupRate> rows_;
    std::map<uint32_t, uint64_t> totals_;
};

extern CLCReward g_CLCReward;
