/*
 * Keeps one shared set of slot machine settings, filled from four data tables, and asks the game
 * database for the jackpot ranking. A load clears the shared rows and then copies out the ones of
 * the slot game type, so rows read before the first load hold their defaults. The ranking request
 * does not use these rows: it takes the current bets from the screen manager.
 */
#include "house/SlotTables.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/StartupLoad.h"
#include "world/PacketBuild.h"

namespace SlotMachine {

namespace {

constexpr uint32_t kSlotGameType = 26;

SlotGambleRows g_Rows;


} // namespace

SlotGambleRows& SlotTables_Rows() { return g_Rows; }

const SlotGambleRows& SlotTables_Load() {
    FUNCTION_TRACE("SlotMachine::SlotTables_Load");
    // Without this reset a second load would append its event codes to the old ones and keep a
    // tax, idle time or reward whose row is gone.
    g_Rows = SlotGambleRows{};
    BinaryDataBox<GBTaxRate> tax;
    BinaryDataBox<GBBanTime> ban;
    BinaryDataBox<GBReward> reward;
    BinaryDataBox<GBEventCode> events;
    startup::ReadTableOrStop(tax, "GBTaxRate.orv");
    startup::ReadTableOrStop(ban, "GBBanTime.orv");
    startup::ReadTableOrStop(reward, "GBReward.orv");
    startup::ReadTableOrStop(events, "GBEventCode.orv");
    for (uint32_t i = 0; i < events.dr_GetRecordCount(); ++i) {
        const uint8_t* r = events.bdb_GetRow(i)->raw;
        if (DataBoxField::U32(r, 0) == kSlotGameType)
            g_Rows.eventCodes.emplace_back(DataBoxField::U32(r, 4), DataBoxField::U32(r, 8));
    }
    // The first matching row wins, here and in the next two loops; with none, the defaults from
    // the reset remain.
    for (uint32_t i = 0; i < tax.dr_GetRecordCount(); ++i) {
        const uint8_t* r = tax.bdb_GetRow(i)->raw;
        if (DataBoxField::U32(r, 0) != kSlotGameType) continue;
        g_Rows.hasTax = true;
        g_Rows.tax = {DataBoxField::U16(r, 4), DataBoxField::U32(r, 6), DataBoxField::U16(r, 10)};
        break;
    }
    for (uint32_t i = 0; i < ban.dr_GetRecordCount(); ++i) {
        const uint8_t* r = ban.bdb_GetRow(i)->raw;
        if (DataBoxField::U32(r, 0) != kSlotGameType) continue;
        g_Rows.hasBanTime = true;
        g_Rows.idleSeconds = DataBoxField::U32(r, 8);
        break;
    }
    for (uint32_t i = 0; i < reward.dr_GetRecordCount(); ++i) {
        const uint8_t* r = reward.bdb_GetRow(i)->raw;
        if (DataBoxField::U32(r, 0) != kSlotGameType || DataBoxField::U32(r, 4) != 0) continue;
        // A name that fills all 32 bytes has no terminator, so its length is bounded before the
        // string is built.
        g_Rows.rewardItem.assign(reinterpret_cast<const char*>(r + 8), strnlen(reinterpret_cast<const char*>(r + 8), 32));
        break;
    }
    return g_Rows;
}

void SlotTables_SendRankingRequest() {
    const char* name = "SlotMachine::SlotMachineJackPotRanking::smjpr_RankingReq";
    PacketBuilder<64> out;
    PacketBuild b(out, 47, 213);
    b.u8(kMachineCount);
    for (int m = 0; m < kMachineCount; ++m)
        b.u8(uint8_t(m)).u16(g_SlotMachineScreenManager.smsm_BettingAtOnce(uint32_t(m)));
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

} // namespace SlotMachine
