/*
 * Loads the kingdom-quest reward table, finds rows in it by id or name, and logs and pays a
 * player's reward. Both searches walk the table from the start and hand out pointers into it, so
 * the load has to come first and a row is used in place. The draw works on the row and roll
 * function it is given and touches no shared state.
 */
#include "script/KingdomQuestReward.h"

#include <cstring>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "foundation/TextLog.h"
#include "player/PlayerService.h"
#include "script/KQRewardPay.h"
#include "world/ObjectCasts.h"
#include "server/StartupLoad.h"
#include "world/OrvelObject.h"

KingdomQuestReward g_KingdomQuestReward;

namespace {
uint16_t KqrU16(const KingdomQuestRew& row, int at) {
    // Copied bytewise because a cast pointer into the raw row could break alignment and aliasing
    // rules.
    uint16_t v;
    std::memcpy(&v, row.raw + at, 2);
    return v;
}
} // namespace

void KingdomQuestReward::kqr_Load() {
    FUNCTION_TRACE("KingdomQuestReward::kqr_Load");
    startup::ReadTableOrStop(rows_, "KingdomQuestRew.orv");
}

const KingdomQuestRew* KingdomQuestReward::kqr_FindById(uint16_t id) const {
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const KingdomQuestRew* row = rows_.bdb_GetRow(i);
        if (KqrU16(*row, KingdomQuestRewRow::kId) == id) return row;
    }
    return nullptr;
}

const KingdomQuestRew* KingdomQuestReward::kqr_FindByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const KingdomQuestRew* row = rows_.bdb_GetRow(i);
        // A stored name may fill all 32 bytes without a terminator, so the comparison stops there.
        // Case matters.
        if (std::strncmp(reinterpret_cast<const char*>(row->raw + KingdomQuestRewRow::kName), name, 32) == 0)
            return row;
    }
    return nullptr;
}

std::vector<uint16_t> KingdomQuestReward::kqr_Draw(const KingdomQuestRew& row, uint32_t (*roll)(uint32_t)) {
    std::vector<uint16_t> granted;
    for (int i = 0; i < KingdomQuestRewRow::kSlots; ++i) {
        const uint16_t chance = KqrU16(row, KingdomQuestRewRow::kChances + 2 * i);
        // Slots are rolled independently, so the result holds 0 to 15 ids, possibly repeated. With
        // a chance of 250, rolls 0 to 249 grant; 0 never grants. Slot 2 reads its chance at 98 + 4
        // = 102 and its reward at 68 + 4 = 72.
        if (roll(1000) < chance) granted.push_back(KqrU16(row, KingdomQuestRewRow::kRewards + 2 * i));
    }
    return granted;
}

void KingdomQuestReward_Give(OrvelObjectClass::OrvelObject& player, const KingdomQuestRew* row) {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    if (row == nullptr || p == nullptr) return;
    const std::string line = "KQReward char " + std::to_string(player::ObjectOps::Of(player).sp_GetCharNo(player)) +
                             " row " + std::to_string(KqrU16(*row, KingdomQuestRewRow::kId));
    Logs::KQLog << line.c_str() << TextLog::endl;
    KQRewardPay::sp_KQReward(*p, *row);
}
