#pragma once
// Kingdom-quest rewards ("KingdomQuestRew.orv"): per reward id, the chest
// item and up to 15 rewards with their chances in per mille.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "script/ScriptTableRows.h"

namespace OrvelObjectClass {
class OrvelObject;
}

// The row's fields.
namespace KingdomQuestRewRow {
constexpr int kId = 0;        // 16-bit, key
constexpr int kName = 4;      // 32 bytes, key by name
constexpr int kChest = 36;    // 32 bytes: the chest item's index name
constexpr int kRewards = 68;  // 15 x 16-bit reward row ids
constexpr int kChances = 98;  // 15 x 16-bit chances in per mille
constexpr int kSlots = 15;
} // namespace KingdomQuestRewRow

class KingdomQuestReward {
public:
    // A table that does not load stops the server.
    void kqr_Load();
    const BinaryDataBox<KingdomQuestRew>& kqr_Rows() const { return rows_; }
    BinaryDataBox<KingdomQuestRew>& kqr_Rows() { return rows_; }

    // The first row of that id / of that name (up to 32 characters); null when none.
    const KingdomQuestRew* kqr_FindById(uint16_t id) const;
    const KingdomQuestRew* kqr_FindByName(const char* name) const;
    // The reward row ids the draw grants: each slot in order, a roll below
    // 1000 under the slot's chance. roll(1000) gives the roll.
    static std::vector<uint16_t> kqr_Draw(const KingdomQuestRew& row, uint32_t (*roll)(uint32_t));

private:
    BinaryDataBox<KingdomQuestRew> rows_;
};

extern KingdomQuestReward g_KingdomQuestReward;

// A player's reward from a row: logged, then paid (KQRewardPay::sp_KQReward).
// A null row or an object that is no player does nothing.
void KingdomQuestReward_Give(OrvelObjectClass::OrvelObject& player, const KingdomQuestRew* row);
