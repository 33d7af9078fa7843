/*
 * Draws a capsule's reward in two steps: a group row by weight, then an item within that group.
 * clcr_Load hands the raw table rows to clcr_Build, which copies the matching rewards into each
 * group row and sums the rates per capsule; clcr_GetReward then draws from these copies.
 */
#include "itemfeature/CLCReward.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "server/StartupLoad.h"

CLCReward g_CLCReward;

namespace {
constexpr uint64_t kClcrMillion = 1000000;
constexpr int kClcrMostRewardsDrawn = 100;
} // namespace

void CLCReward::clcr_Build(const std::vector<const uint8_t*>& groupRates, const std::vector<const uint8_t*>& rewards) {
    rows_.clear();
    totals_.clear();
    for (const uint8_t* g : groupRates) {
        GroupRate row;
        // The fields are packed, with the rate at offset 5, so they are copied out rather than
        // read through a cast pointer.
        std::memcpy(&row.capsuleID, g, 4);
        row.group = g[4];
        std::memcpy(&row.rate, g + 5, 4);
        for (const uint8_t* r : rewards) {
            if (r[0] != row.group) continue;
            Reward reward;
            // The name field is 32 bytes and the length is bounded, so a name that fills it needs
            // no ending zero.
            reward.itemName.assign(reinterpret_cast<const char*>(r + 1), strnlen(reinterpret_cast<const char*>(r + 1), 32));
            reward.lot = r[33];
            row.rewards.push_back(reward);
        }
        totals_[row.capsuleID] += row.rate;
        rows_.push_back(std::move(row));
    }
}

void CLCReward::clcr_Load() {
    FUNCTION_TRACE("CLCReward::clcr_Load");
    startup::ReadTableOrStop(groups_, "LCGroupRate.orv");
    startup::ReadTableOrStop(rewards_, "LCReward.orv");
    std::vector<const uint8_t*> groups, rewards;
    for (uint32_t i = 0; const LCGroupRate* r = groups_.bdb_GetRow(i); ++i) groups.push_back(r->raw);
    for (uint32_t i = 0; const LCReward* r = rewards_.bdb_GetRow(i); ++i) rewards.push_back(r->raw);
    clcr_Build(groups, rewards);
}

int CLCReward::clcr_PickRow(uint32_t capsuleID, uint32_t draw) const {
    const auto total = totals_.find(capsuleID);
    // No row of its own, or rates of 0: nothing to divide by.
    if (total == totals_.end() || total->second == 0) return -1;
    uint64_t sum = 0;
    int last = -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].capsuleID != capsuleID) continue;
        last = int(i);
        // Division rounds down. Six rates of 1 scale to 166666 each and reach 999996, so a draw of
        // 999998 passes them all and takes the capsule's last row.
        sum += uint64_t(rows_[i].rate) * kClcrMillion / total->second;
        if (draw <= sum) return last;
    }
    return last;
}

const CLCReward::Reward* CLCReward::clcr_GetReward(uint32_t capsuleID) const {
    if (rows_.empty()) return nullptr;
    const GroupRate* row = clcr_Row(clcr_PickRow(capsuleID, g_RandomTable.rt_Million()));
    if (row == nullptr || row->rewards.empty()) return nullptr;
    const size_t k = row->rewards.size();
    // Up to 100 rewards are drawn from evenly by index; a longer list gives its first entry
    // without a draw.
    const size_t pick = k <= size_t(kClcrMostRewardsDrawn) ? g_RandomTable.rt_TableRandom(int(k)) : 0;
    return &row->rewards[pick < k ? pick : 0];
}
