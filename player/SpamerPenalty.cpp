/*
 * Limits how fast a player may chat and carries the resulting block, and the chat colours, to
 * other parties. sp_ChatSpamCheck passes a message's tick through a per-player ring; when the ring
 * fills within the rule's window, a penalty row sets a block and, behind it, a watch period in
 * which a new offence costs a higher step. In PlayerState, chatBlockStart holds the end of the
 * block and chatBlockEnd the end of the watch. Ticks are tenths of a second, while the penalty
 * rows and the packets count in seconds.
 */
#include "player/SpamerPenalty.h"

#include <algorithm>

#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "platform/Clock.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/StartupLoad.h"
#include "world/OrvelPlayer.h"

BinaryDataBox<SpamerPenaltyRule> g_SpamerPenaltyRule;
BinaryDataBox<SpamerPenalty> g_SpamerPenalty;

void SpamerPenalty_Load() {
    FUNCTION_TRACE("SpamerPenalty_Load");
    startup::ReadTableOrStop(g_SpamerPenaltyRule, "SpamerPenaltyRule.orv");
    startup::ReadTableOrStop(g_SpamerPenalty, "SpamerPenalty.orv");
}

namespace {

#pragma pack(push, 1)
// 2/72
struct ChatBlockTime {
    uint16_t command;
    uint32_t seconds;
};
// 16/34
struct SpamerDataToDB {
    uint16_t command;
    uint32_t charNo;
    uint32_t remainingSeconds;
    uint32_t watch;
};
// 16/33
struct SpamerDataToWM {
    uint16_t command;
    uint16_t wmsHandle;
    uint32_t charNo;
    uint32_t remainingSeconds;
    uint32_t watch;
};
// 16/49 to the game database, 16/50 to the world manager.
struct ChatColorSave {
    uint16_t command;
    uint32_t charNo;
    uint8_t colour1;
    uint8_t colour2;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ChatBlockTime, 6);
ZONE_PACKET_LAYOUT(SpamerDataToDB, 14);
ZONE_PACKET_LAYOUT(SpamerDataToWM, 16);
ZONE_PACKET_LAYOUT(ChatColorSave, 8);

constexpr ProtocolCommand kChatBlockTime{DEPT_MISC, 72};
constexpr ProtocolCommand kSpamerDataToWM{DEPT_CHARSAVE, 33};
constexpr ProtocolCommand kSpamerDataToDB{DEPT_CHARSAVE, 34};
constexpr ProtocolCommand kChatColorToDB{DEPT_CHARSAVE, 49};
constexpr ProtocolCommand kChatColorToWM{DEPT_CHARSAVE, 50};

// Ticks from a base, kept within the 32-bit clock rather than wrapping to
// a time long past.
uint32_t TicksAfter(uint32_t base, uint64_t ticks) { return uint32_t(std::min<uint64_t>(base + ticks, UINT32_MAX)); }

const SpamerPenalty* FindStep(uint32_t step) {
    // Only the low byte of the record count is used, so at most 255 rows are searched. Rows are
    // matched by step value, not position.
    const uint32_t rows = g_SpamerPenalty.dr_GetRecordCount() & 0xFFu;
    for (uint32_t i = 0; i < rows; ++i) {
        const SpamerPenalty* row = g_SpamerPenalty.bdb_GetRow(i);
        if (row != nullptr && row->step == step) return row;
    }
    return nullptr;
}

PlayerState* PenaltyStateOf(OrvelObjectClass::OrvelPlayer& player) { return PlayerState::Of(player); }

} // namespace

namespace chatflood {

void Reset(PlayerState& state) {
    ChatFloodRing& ring = state.chatFlood;
    // The whole ring is replaced, sentToDB included, so the size must be set after that. A size of
    // 0 makes Check count nothing.
    ring = ChatFloodRing{};
    ring.size = g_SpamerPenaltyRule.bd_RecordOrDefault(0)->count;
}

bool Check(PlayerState& state, uint32_t now, bool* notify) {
    *notify = false;
    // chatBlockStart is the tick the block ends. Messages refused here are not entered in the
    // ring, so writing on does not lengthen the block.
    if (now < state.chatBlockStart) {
        *notify = true;
        return true;
    }
    ChatFloodRing& ring = state.chatFlood;
    // Without a rule there is nothing to count against.
    if (ring.size == 0) return false;
    ring.ticks[ring.index] = now;
    ring.index = uint8_t((ring.index + 1) % ring.size);
    if (ring.filled < ring.size) ++ring.filled;
    // A ring not yet full holds no message count messages ago.
    if (now == 0 || ring.filled < ring.size) return false;
    const uint64_t windowTicks = g_SpamerPenaltyRule.bd_RecordOrDefault(0)->windowMs / 100u;
    // In a full ring index now names the oldest entry. With a count of 5 and a window of 3000 ms
    // (30 ticks), messages at 100, 105, 110, 115 and 120 bring it back to the 100: 120 is not
    // above 130, so the penalty falls. A fifth message at 131 would pass.
    if (now > windowTicks + ring.ticks[ring.index]) return false;
    *notify = ApplyPenalty(state, now);
    return true;
}

bool ApplyPenalty(PlayerState& state, uint32_t now) {
    uint32_t& blockEnd = state.chatBlockStart;
    uint32_t& watchEnd = state.chatBlockEnd;
    const uint32_t highest = g_SpamerPenalty.dr_GetRecordCount() & 0xFFu;
    uint32_t step = 1;
    uint64_t sum = 0;
    // The step reached is not stored but read back from the length of the watch. Say steps 1 and 2
    // watch 60 and 120 seconds: the first offence leaves a watch of 600 ticks. The next one inside
    // it adds 60, stops because 600 >= 600, and takes step 2 with a watch of 60 + 120 seconds.
    // Those 1800 ticks lead a third offence to step 3. The last step repeats.
    if (watchEnd > now) {
        const uint64_t watched = watchEnd > blockEnd ? watchEnd - blockEnd : 0;
        while (step < highest) {
            const SpamerPenalty* row = FindStep(step);
            if (row == nullptr) return false;
            sum += row->watchSeconds;
            ++step;
            if (sum * 10 >= watched) break;
        }
    }
    const SpamerPenalty* row = FindStep(step);
    if (row == nullptr) return false;
    blockEnd = TicksAfter(now, uint64_t(row->blockSeconds) * 10);
    // blockEnd must already hold its new value, because the watch is counted from it.
    watchEnd = TicksAfter(blockEnd, (sum + row->watchSeconds) * 10);
    ChatFloodRing& ring = state.chatFlood;
    ring.ticks.fill(0);
    // index may stay where it is: a full round of new messages is needed again, and it ends on the
    // same slot.
    ring.filled = 0;
    return true;
}

uint32_t RemainingSeconds(const PlayerState& state, uint32_t now) {
    if (state.chatBlockStart <= now) return 0;
    const uint32_t left = state.chatBlockStart - now;
    // The last ticks of a block still count as 1 second, because 0 tells that there is none: 5
    // ticks give 1, 25 give 2.
    return left < 10 ? 1 : left / 10;
}

uint32_t WatchValue(const PlayerState& state, uint32_t now, time_t wall) {
    const uint32_t blockEnd = state.chatBlockStart, watchEnd = state.chatBlockEnd;
    // The value has two meanings. With a block until 1300 and a watch until 1900, tick 1100 gives
    // the watch's length, 60 seconds; tick 1400 gives the wall-clock time 50 seconds ahead; from
    // 1900 on it is 0.
    if (now < blockEnd) return watchEnd > blockEnd ? (watchEnd - blockEnd) / 10 : 0;
    if (watchEnd <= now) return 0;
    return uint32_t(wall + time_t((watchEnd - now) / 10));
}

} // namespace chatflood

void sp_SpamSendBlockTimeToClient(OrvelObjectClass::OrvelPlayer& player) {
    const PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return;
    PacketBuilder<16> out;
    if (ChatBlockTime* o = out.pp_Layout<ChatBlockTime>(kChatBlockTime)) {
        o->seconds = chatflood::RemainingSeconds(*state, ServerTick::Now());
        LinkHandlers::AppendReply(player, out, "OrvelObjectClass::OrvelPlayer::sp_SpamSendBlockTimeToClient");
    }
}

bool sp_ChatSpamCheck(OrvelObjectClass::OrvelPlayer& player) {
    PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return false;
    bool notify = false;
    const bool refused = chatflood::Check(*state, ServerTick::Now(), &notify);
    if (notify) sp_SpamSendBlockTimeToClient(player);
    return refused;
}

void sp_SendSpamerDataToCharDB(OrvelObjectClass::OrvelPlayer& player) {
    PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return;
    const uint32_t now = ServerTick::Now();
    const uint32_t remaining = chatflood::RemainingSeconds(*state, now);
    const uint32_t watch = chatflood::WatchValue(*state, now, platform::NowSeconds());
    bool& sent = state->chatFlood.sentToDB;
    if (remaining != 0 || watch != 0) {
        sent = true;
    } else {
        // Zeros go once, to clear the database's copy.
        if (!sent) return;
        sent = false;
    }
    PacketBuilder<32> out;
    SpamerDataToDB* o = out.pp_Layout<SpamerDataToDB>(kSpamerDataToDB);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof *o), "OrvelObjectClass::OrvelPlayer::sp_SendSpamerDataToCharDB");
        return;
    }
    o->charNo = state->nCharRegNo;
    o->remainingSeconds = remaining;
    o->watch = watch;
    GameDBLinks().sls_SendPacket(out);
}

// Unlike the database's copy, this one is sent even when both values are 0 and were 0 before.
void sp_SendSpamerToWM(OrvelObjectClass::OrvelPlayer& player) {
    const PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return;
    const uint32_t now = ServerTick::Now();
    PacketBuilder<32> out;
    SpamerDataToWM* o = out.pp_Layout<SpamerDataToWM>(kSpamerDataToWM);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof *o), "OrvelPlayer::sp_SendSpamerToWM");
        return;
    }
    o->wmsHandle = state->nWMSHandle;
    o->charNo = state->nCharRegNo;
    o->remainingSeconds = chatflood::RemainingSeconds(*state, now);
    o->watch = chatflood::WatchValue(*state, now, platform::NowSeconds());
    WorldManagerLinks().sls_SendPacket(out);
}

void sp_GetChatColors(OrvelObjectClass::OrvelPlayer& player, uint8_t* colour1, uint8_t* colour2) {
    *colour1 = *colour2 = 0;
    const PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return;
    itemfeature::ObjectOps& charged = itemfeature::ObjectOps::Of(player);
    // Effect 15 opens both colours, 13 only the first, 14 only the second. Without the effect a
    // colour reads 0 although the stored one remains.
    const bool both = charged.sp_ChargedEffectFlag(player, 15);
    if (both || charged.sp_ChargedEffectFlag(player, 13)) *colour1 = state->chatColor1;
    if (both || charged.sp_ChargedEffectFlag(player, 14)) *colour2 = state->chatColor2;
}

namespace {

template <class Links>
void SendColours(OrvelObjectClass::OrvelPlayer& player, Links& links, ProtocolCommand word, const char* name) {
    const PlayerState* state = PenaltyStateOf(player);
    if (state == nullptr) return;
    PacketBuilder<16> out;
    ChatColorSave* o = out.pp_Layout<ChatColorSave>(word);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof *o), name);
        return;
    }
    // The stored colours are sent, whether or not the effects that sp_GetChatColors asks for are
    // running.
    o->charNo = state->nCharRegNo;
    o->colour1 = state->chatColor1;
    o->colour2 = state->chatColor2;
    links.sls_SendPacket(out);
}

} // namespace

void sp_ChatColor_Save2World(OrvelObjectClass::OrvelPlayer& player) {
    SendColours(player, WorldManagerLinks(), kChatColorToWM, "OrvelPlayer::sp_ChatColor_Save2World");
}

void sp_ChatColor_Save2DB(OrvelObjectClass::OrvelPlayer& player) {
    SendColours(player, GameDBLinks(), kChatColorToDB,
                "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHAT_COLOR_CHANGE_REQ");
}
