/*
 * Moves a player's free stat points between what level and class grant and the five counters in
 * base.statPoints. A client request checks the player, builds the whole set of counters as it
 * would become and sends that to the game database, raising freeStatLock but leaving the counters
 * alone. FreeStatSetAck later compares the answered set with the counters, hands it to the
 * increase or decrease handler and lowers the lock. The handlers copy the set in, rebuild the
 * class base and tell the client which stat moved. OldIncrease and OldDecrease instead step one
 * counter on the spot.
 */
#include "player/StatPoints.h"

#include <cstddef>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"

namespace StatPoints {

namespace {

// kFreeStatSet goes to the game database; the other commands below go to the player.
constexpr ProtocolCommand kFreeStatSet{DEPT_CHAR, 209};
constexpr ProtocolCommand kRemain{DEPT_CHAR, 91};
constexpr ProtocolCommand kIncreased{DEPT_CHAR, 95};
constexpr ProtocolCommand kIncreaseRefused{DEPT_CHAR, 97};
constexpr ProtocolCommand kDecreased{DEPT_CHAR, 101};
constexpr ProtocolCommand kDecreaseRefused{DEPT_CHAR, 103};
constexpr ProtocolCommand kFreeStatReset{DEPT_CHARGED, 12};
constexpr uint8_t kInventory = 9;
// The lock index of a request that holds no item cell.
constexpr uint16_t kNoLock = 0xFFFF;

// Both client requests ask this first: the increase answers NotNow when the mode is not listed,
// the decrease returns without a packet.
bool ModeAllows(const Player& player) {
    const uint8_t mode = player.so_GetMode();
    return mode == 1 || mode == 2 || mode == 4 || mode == 6;
}

// Returns void, so a handler can refuse and leave in one statement.
void Refuse(Player& player, ProtocolCommand command, uint16_t code) {
    player::ObjectOps::Of(player).so_SendErrorCode(player, command.Word(), code);
}

// The packet is three bytes: the two of the command and one value, which is a stat index or a
// number of points depending on the command.
void SendIndex(Player& player, ProtocolCommand command, uint8_t index) {
    PacketBuilder<16> out;
    char* o = out.pp_SetProtocol(command);
    o[2] = char(index);
    if (out.pp_SetPacketLen(3)) player.so_GetPacketSink()->pcb_Append(&player, out);
}

// Adds up in 32 bits because five counters can reach 5 * 255 = 1275, which a byte could not hold.
uint32_t Sum(const uint8_t stats[kStats]) {
    uint32_t n = 0;
    for (int i = 0; i < kStats; ++i) n += stats[i];
    return n;
}

// The class base follows the counters; the routine recalculates the rest.
void Rebuild(Player& player, PlayerState& s) {
    // charClass is looked up before c_SetClassBase, which reads through it. The counters must
    // already hold their new values when this runs, so callers change them first.
    PlayerParameters& pp = s.parameters;
    pp.charClass = &g_CharClassManager.ccm_GetClass(s.ClassId());
    s.watch.ClassChanged();
    PlayerParameter::c_SetClassBase(pp.container.cluster[Parameter::Base], *pp.charClass, player);
    player.smo_SetParameterChanged();
}

// Fills in command, handle, character number and owned points; the caller has set the stats and
// the lock index. length decides how much of r leaves. False means nothing was sent, and the
// caller must then not raise freeStatLock, since no answer would come to lower it.
bool SendSet(Player& player, const PlayerState& s, layout::NC_CHAR_FREESTAT_SET_DB_REQ& r, int length) {
    r.command = kFreeStatSet.Word();
    r.handle = uint16_t(player.so_OwnHandle());
    r.charNo = s.nCharRegNo;
    r.owned = uint8_t(sp_GetClassFreeStat(player));
    PacketBuilder<64> out;
    out.pp_SetProtocol(kFreeStatSet);
    memcpy(out.pp_Data(), &r, size_t(length));
    if (!out.pp_SetPacketLen(length)) return false;
    return GameDBLinks().sls_SendPacket(out);
}

} // namespace

// Without a player state the answer is 0, the same as UsedPoints gives, so the two still compare
// as equal.
uint16_t sp_GetClassFreeStat(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? g_OrvelCommonParameter.scp_OwnedFreeStat(s->Level(), s->ClassId()) : 0;
}

uint32_t UsedPoints(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? Sum(s->base.statPoints) : 0;
}

void so_ply_InitFreeStat(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_InitFreeStat");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // The counters are cleared before Rebuild so that the class base is worked out without them.
    // With nothing spent, the number sent afterwards is the full owned amount.
    memset(s->base.statPoints, 0, kStats);
    Rebuild(player, *s);
    SendIndex(player, kFreeStatReset, uint8_t(sp_GetClassFreeStat(player)));
}

// A player without a state reads as not pending, and the setter below leaves no mark on him.
bool sp_IsFreeStatInitPending(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s != nullptr && s->freeStatInitPending;
}

void sp_SetFreeStatInitPending(Player& player) {
    if (PlayerState* s = PlayerState::Of(player)) s->freeStatInitPending = true;
}

void sp_StatRemainSend(Player& player) {
    const uint32_t owned = sp_GetClassFreeStat(player), used = UsedPoints(player);
    // Checked before the unsigned subtraction: with 10 owned and 12 used, the difference would
    // wrap and reach the client as 254.
    if (owned < used) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_StatRemainSend : Too many StatPoint", int(used));
        return;
    }
    SendIndex(player, kRemain, uint8_t(owned - used));
}

// Nothing is spent here: the checks run against the present counters and the raised copy goes to
// the database. With 10 owned and counters 3, 2, 0, 0, 4 the sum is 9, so one more point on index
// 1 is asked for as 3, 3, 0, 0, 4.
void sp_NC_CHAR_STAT_INCPOINT_REQ(Player& player, uint8_t stat) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_INCPOINT_REQ");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    if (!ModeAllows(player)) return Refuse(player, kIncreaseRefused, NotNow);
    const uint32_t owned = sp_GetClassFreeStat(player);
    // Comes before the index check, so a player with no points left hears NoPoint even for an
    // invalid stat.
    if (Sum(s->base.statPoints) >= owned) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_INCPOINT_REQ : Try to increase above remain point", 0);
        return Refuse(player, kIncreaseRefused, NoPoint);
    }
    // Must stay ahead of the places that use stat as an index into the counters and the request.
    if (stat >= kStats) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_INCPOINT_REQ : Invalid Stat", stat);
        return Refuse(player, kIncreaseRefused, InvalidStat);
    }
    // An earlier request is still waiting for its answer. A second one would be built from the
    // same old counters, and its answer would overwrite the first change.
    if (s->freeStatLock != 0) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_CHAR_CLIENT_FREESTAT_APPLICATION_REQ : free stat is lock", 0);
        return Refuse(player, kIncreaseRefused, NotNow);
    }
    if (s->base.statPoints[stat] >= owned) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_CHAR_STAT_INCPOINT_REQ : too many stat", stat);
        return Refuse(player, kIncreaseRefused, NoPoint);
    }
    // Zeroed at the start, so withItem stays 0. The short form's 17 bytes (2 + 2 + 4 + 1 + 5 + 2 +
    // 1) end exactly with that field.
    layout::NC_CHAR_FREESTAT_SET_DB_REQ r{};
    memcpy(r.stats, s->base.statPoints, kStats);
    ++r.stats[stat];
    // The short form carries no lock.
    r.lockIndex = kNoLock;
    // The lock follows the request: a request that did not leave leaves none.
    if (SendSet(player, *s, r, layout::kFreeStatSetShort)) s->freeStatLock = 1;
}

// Asks the database to take one point back and use up one reset item in the same request. The
// checks run from lock to item to stat, so a player without the item hears NoResetItem whatever
// stat he named.
void sp_NC_CHAR_STAT_DECPOINT_REQ(Player& player, uint8_t stat) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_DECPOINT_REQ");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || !ModeAllows(player)) return;
    if (s->freeStatLock != 0) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_CHAR_CLIENT_FREESTAT_APPLICATION_REQ : free stat is lock", 0);
        return Refuse(player, kDecreaseRefused, NotNow);
    }
    item::ObjectOps& items = item::ObjectOps::Of(player);
    item::ObjectOps::CellItem cell;
    const uint16_t resetItem = g_ItemDataBox.idb_IndexFromName(kResetItemName);
    // An unknown item name ends the test before the inventory is searched with kNoItem.
    if (resetItem == ItemDataBox::kNoItem || !items.sp_FindInventoryItem(player, resetItem, &cell)) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_CHAR_CLIENT_FREESTAT_APPLICATION_REQ : no init item", 0);
        return Refuse(player, kDecreaseRefused, NoResetItem);
    }
    // An empty lot is turned away here because the request below states lot - 1 as what the cell
    // is to hold.
    if (!cell.hasEntry || !cell.hasAttribute || cell.lot == 0) {
        g_Assert.ac_AssertFail(cell.hasEntry
                                   ? "OrvelPlayer::sp_NC_CHAR_CLIENT_FREESTAT_APPLICATION_REQ : ItemAttributeClass Null"
                                   : "OrvelPlayer::sp_NC_CHAR_CLIENT_FREESTAT_APPLICATION_REQ : ItemInventoryCell Null",
                               0);
        return Refuse(player, kDecreaseRefused, NoResetItem);
    }
    if (stat >= kStats) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_DECPOINT_REQ : Invalid Stat", stat);
        return Refuse(player, kDecreaseRefused, InvalidStat);
    }
    // Keeps the decrement of the request's copy from wrapping 0 to 255.
    if (s->base.statPoints[stat] == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_DECPOINT_REQ : Already_0", stat);
        return Refuse(player, kDecreaseRefused, AlreadyZero);
    }
    // This request does not pass through SendSet, so the header fields are filled in here. It goes
    // out in full length because the item fields lie behind the short form's 17 bytes.
    layout::NC_CHAR_FREESTAT_SET_DB_REQ r{};
    r.command = kFreeStatSet.Word();
    r.handle = uint16_t(player.so_OwnHandle());
    r.charNo = s->nCharRegNo;
    r.owned = uint8_t(sp_GetClassFreeStat(player));
    memcpy(r.stats, s->base.statPoints, kStats);
    --r.stats[stat];
    r.withItem = 1;
    // The last piece empties the cell: a lot of 1 gives deleteCell 1 and a remaining lot of 0, a
    // lot of 5 gives deleteCell 0 and a remaining lot of 4.
    r.deleteCell = cell.lot == 1 ? 1 : 0;
    r.itemKey = cell.key;
    r.itemID = cell.id;
    r.one = 1;
    // The item road writes the lock index, sends, and locks the cell only
    // once the request left; nothing of it is applied before the answer.
    item::ObjectOps::ItemRequest request;
    // Points at the local r, which therefore has to outlive the call to sp_ItemDBRequest.
    request.packet = reinterpret_cast<uint8_t*>(&r);
    request.n = int(sizeof r);
    request.lockAt = int(offsetof(layout::NC_CHAR_FREESTAT_SET_DB_REQ, lockIndex));
    request.name = "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_DECPOINT_REQ";
    request.failCommand = kDecreaseRefused.Word();
    request.failCode = NotNow;
    request.cellCount = 1;
    request.cells[0] = {cell.slot, cell.lot - 1};
    // A negative answer leaves freeStatLock down, so the player can ask again.
    if (items.sp_ItemDBRequest(player, request) < 0) return;
    s->freeStatLock = 1;
}

// The answer does not say which request it belongs to, so the direction is read from the numbers:
// against counters 3, 2, 0, 0, 4 a set of 3, 1, 0, 0, 4 is a decrease. An equal or higher set goes
// to the increase, which needs no lock index because its request carried kNoLock.
void FreeStatSetAck(Player& player, const uint8_t stats[kStats], uint16_t lockIndex, uint16_t result) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    bool lower = false;
    // Has to run before either handler, since both may overwrite the counters it compares with.
    for (int i = 0; i < kStats; ++i) lower |= stats[i] < s->base.statPoints[i];
    if (lower)
        so_ply_FreeStat_Decrease(player, stats, lockIndex, result);
    else
        so_ply_StatIncrease(player, stats, result);
    // Lowered after the handler has returned, so a refused set also frees the player for his next
    // request.
    s->freeStatLock = 0;
}

namespace {

// The checks both set answers share; false when it was refused.
bool CheckSet(Player& player, const uint8_t stats[kStats], ProtocolCommand refusal, const char* overName,
              const char* invalidName) {
    // Counts the points owned now, not those sent with the request, so a level or class that
    // changed in between is judged by its present value. The refusal is sent from here; callers
    // just return with the counters untouched.
    const uint32_t owned = sp_GetClassFreeStat(player);
    if (owned < Sum(stats)) {
        g_Assert.ac_AssertFail(overName, int(Sum(stats)));
        Refuse(player, refusal, NoPoint);
        return false;
    }
    for (int i = 0; i < kStats; ++i)
        if (stats[i] > owned) {
            g_Assert.ac_AssertFail(invalidName, i);
            Refuse(player, kDecreaseRefused, InvalidStat);
            return false;
        }
    return true;
}

} // namespace

void so_ply_StatIncrease(Player& player, const uint8_t stats[kStats], uint16_t result) {
    FUNCTION_TRACE("OrvelPlayer::so_ply_StatIncrease");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // A failed request changed nothing here, so passing the database's code on to the client is
    // enough.
    if (result != Success) return Refuse(player, kIncreaseRefused, result);
    if (!CheckSet(player, stats, kIncreaseRefused, "OrvelPlayer::so_ply_StatIncrease :too many stat - changestat",
                  "OrvelPlayer::so_ply_FreeStat_Increase : Invalid Stat "))
        return;
    // The first stat that rose; none rose: the first.
    uint8_t changed = 0;
    // Walks from the last stat down so that the lowest index is written last and wins: from 3, 2,
    // 0, 0, 4 to 3, 3, 0, 0, 5 first gives 4, then 1. It needs the old counters and so runs before
    // the copy.
    for (int i = kStats - 1; i >= 0; --i)
        if (stats[i] > s->base.statPoints[i]) changed = uint8_t(i);
    memcpy(s->base.statPoints, stats, kStats);
    Rebuild(player, *s);
    SendIndex(player, kIncreased, changed);
}

void so_ply_FreeStat_Decrease(Player& player, const uint8_t stats[kStats], uint16_t lockIndex, uint16_t result) {
    FUNCTION_TRACE("OrvelPlayer::so_ply_FreeStat_Decrease");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    item::ObjectOps& items = item::ObjectOps::Of(player);
    // On failure the item was not used up: the cell is unlocked with its content kept, and the
    // counters stay as they are.
    if (result != Success) {
        items.icl_Free(player, lockIndex);
        return Refuse(player, kDecreaseRefused, result);
    }
    // The database consumed the item: it leaves the cell even when the set
    // is refused below, so the cell does not stay locked.
    if (!items.icl_Apply_N_Free(player, lockIndex))
        DebugMessage("OrvelObjectClass::OrvelPlayer::so_ply_StatDecrease : %u", unsigned(lockIndex));
    if (!CheckSet(player, stats, kIncreaseRefused, "OrvelPlayer::so_ply_StatIncrease :too many stat - changestat",
                  "OrvelPlayer::so_ply_FreeStat_Increase : Invalid Stat "))
        return;
    uint8_t changed = 0;
    // The same downward walk as in the increase, looking for the lowest index that fell; index 0
    // when none did.
    for (int i = kStats - 1; i >= 0; --i)
        if (stats[i] < s->base.statPoints[i]) changed = uint8_t(i);
    memcpy(s->base.statPoints, stats, kStats);
    Rebuild(player, *s);
    SendIndex(player, kDecreased, changed);
}

// Raises the counter itself instead of taking over a set from the database, so the points and the
// index are checked again here.
void OldIncrease(Player& player, uint8_t stat) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_StatIncrease");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    if (Sum(s->base.statPoints) >= sp_GetClassFreeStat(player)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_StatIncrease : Try to increase above remain point",
                               0);
        return Refuse(player, kIncreaseRefused, NoPoint);
    }
    if (stat >= kStats) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_StatIncrease : Invalid Stat", stat);
        return Refuse(player, kIncreaseRefused, InvalidStat);
    }
    // A counter at the common maximum stays there; the rebuild and the answer follow either way.
    if (s->base.statPoints[stat] < g_OrvelCommonParameter.scp_MaxFreeStat()) ++s->base.statPoints[stat];
    Rebuild(player, *s);
    SendIndex(player, kIncreased, stat);
}

void OldDecrease(Player& player, uint8_t stat, uint16_t lockIndex) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_StatDecrease");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // Runs before the index check, so the item is settled and its cell freed even when the stat is
    // refused.
    if (!item::ObjectOps::Of(player).icl_Apply_N_Free(player, lockIndex))
        DebugMessage("OrvelObjectClass::OrvelPlayer::so_ply_StatDecrease : %u", unsigned(lockIndex));
    if (stat >= kStats) return Refuse(player, kDecreaseRefused, InvalidStat);
    // Both counters stop at 0 instead of going below it.
    if (s->base.statPoints[stat] != 0) --s->base.statPoints[stat];
    if (s->base.statPointCounter != 0) --s->base.statPointCounter;
    Rebuild(player, *s);
    SendIndex(player, kDecreased, stat);
}

} // namespace StatPoints
