/*
 * Keeps a wedding record for each player object, fetches it from the game database and acts on its
 * stage and time limit. RequestRecord sends the question; so_ply_WeddingData takes the answer,
 * stores it, runs the check for its stage and then shows the result to the client. The checks
 * compare the limit with world time and either send a command or change the record through
 * so_ply_WeddingInfoUpdate, which sets memory before it sends to the database. Limits runs the
 * same checks again later. All of them share g_states, reached through Of.
 */
#include "social/WeddingData.h"

#include <cstring>
#include <unordered_map>

#include "abstate/AbstateService.h"
#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/PackedDate.h"
#include "item/InventoryArrange.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/MoneyChange.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "server/WorldTime.h"
#include "social/WeddingRing.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace wedding {

namespace {

// Keyed by the object's address, so an entry belongs to the object and not to the character
// number. Inserting does not move existing values, which lets DivorceLimit hold one player's state
// while Of creates the partner's.
std::unordered_map<const OrvelObjectClass::OrvelObject*, PlayerWedding> g_states;

player::ObjectOps& RecordOps(const OrvelObjectClass::OrvelObject& p) { return player::ObjectOps::Of(p); }

constexpr ProtocolCommand kRecordRequest{4, 128};

// {handle, number, number, flag}: 4/141 and 4/143; the handle word 0xFFFF
// when the limits send them.
void SendPair(uint32_t command, uint16_t handle, uint32_t first, uint32_t second, uint8_t flag, const char* name) {
    PacketBuilder<16> out;
    PacketBuild b(out, 4, command);
    b.u16(handle).u32(first).u32(second).u8(flag);
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

// {handle, character number, partner number}: 4/133 and 4/135.
void SendTriple(Player& p, uint32_t command, const char* name) {
    PacketBuilder<16> out;
    PacketBuild b(out, 4, command);
    b.u16(uint16_t(p.so_OwnHandle())).u32(CharNoOf(p)).u32(Of(p).record.partnerCharNo);
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

// The limit is no longer later than now.
bool LimitReached(const WeddingData& r) { return !PackedDateTime(r.limit).pdt_IsLaterThan(g_WorldTime.packedDate); }

bool MoneyChangeWaiting(Player& p) { return !PlayerItems::OfPlayer(p).moneyChanges.empty(); }

} // namespace

// The limit itself is not erased, only copied into kept. Setting charNo to kNone is what makes
// HasRecord answer no.
void WeddingData::wd_Clear() {
    handle = kNoHandle;
    charNo = kNone;
    status = 0;
    kept = limit;
    std::memset(partnerName, 0, sizeof partnerName);
    partnerCharNo = kNone;
    keptByte = 0;
    forcedCount = 0;
}

void WeddingData::wd_CleanName() {
    // Each tilde becomes a zero byte, so a name stored as Anna~~~ ends after Anna when read as a
    // string.
    for (char& c : partnerName)
        if (c == '~') c = 0;
}

// Creates a cleared entry for a player not seen before, so even a read adds to the map. Use
// HasRecord to ask without creating one.
PlayerWedding& Of(const OrvelObjectClass::OrvelObject& player) {
    auto it = g_states.find(&player);
    if (it != g_states.end()) return it->second;
    PlayerWedding& s = g_states[&player];
    s.record.wd_Clear();
    return s;
}

void ForgetAll() { g_states.clear(); }

bool HasRecord(const OrvelObjectClass::OrvelObject& player) {
    auto it = g_states.find(&player);
    return it != g_states.end() && it->second.record.charNo != kNone;
}

uint32_t CharNoOf(const Player& p) { return RecordOps(p).sp_GetCharNo(p); }

Player* PlayerOnMap(uint32_t charNo) {
    if (charNo == kNone) return nullptr;
    Player* p = LinkHandlers::PresentByCharNo(charNo);
    // Being present is not enough: a player without a map or in mode 0 also gives null.
    return p != nullptr && p->so_GetFieldMap() != nullptr && p->so_GetMode() != 0 ? p : nullptr;
}

// A hold lives only as long as its index is among the pending locks. When the lock is gone, or
// there is no lock list, the stale holdCommand is reset here, so asking also tidies up.
bool HoldAlive(Player& p) {
    PlayerWedding& s = Of(p);
    if (s.holdCommand == 0) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    bool alive = false;
    if (locks != nullptr)
        for (int i = 0; i < locks->icl_PendingCount(); ++i)
            if (locks->icl_PendingAt(i).index == s.holdIndex) alive = true;
    if (!alive) s.holdCommand = 0;
    return alive;
}

void ReleaseHold(Player& p) {
    PlayerWedding& s = Of(p);
    // HoldAlive is asked first so that an index no longer pending is not freed.
    if (s.holdCommand != 0 && HoldAlive(p)) ItemDB::Free(p, s.holdIndex);
    s.holdCommand = 0;
    s.holdMoney = 0;
    s.holdCell = 0xFFFF;
}

void wd_Clear(Player& p) {
    PlayerWedding& s = Of(p);
    // The old record is put back after the reset because its own wd_Clear needs the old limit to
    // copy into kept; a fresh state alone would lose it.
    const WeddingData kept = s.record;
    s = PlayerWedding{};
    s.record = kept;
    s.record.wd_Clear();
}

bool RequestRecord(Player& p) {
    PacketBuilder<16> out;
    PacketBuild b(out, kRecordRequest.department, kRecordRequest.command);
    b.u16(uint16_t(p.so_OwnHandle())).u32(CharNoOf(p));
    if (!LinkHandlers::SetLength(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_WeddingDataRequest"))
        return false;
    // One link per character: an earlier record's answer (the login's) never
    // lands after a later one (the ceremony's) and undoes it.
    return GameDBLinks().sls_SendPacketFor(CharNoOf(p), out);
}

void RefreshOther(uint32_t charNo) {
    if (charNo == kNone) return;
    if (Player* other = PlayerOnMap(charNo)) {
        RequestRecord(*other);
        return;
    }
    // The player is not on a map here, so the refresh is passed on by character number.
    WeddingRing::RequestRefresh(charNo);
}

// The shift binds before the or, so the command word is 8192 + 93 = 8285.
void SendNotice(Player& p, uint16_t code) { RecordOps(p).so_SendErrorCode(p, uint16_t(8 << 10 | 93), code); }

void ProposeResult(Player& to, uint16_t handle, uint16_t code, const char* text, size_t length) {
    // The buffer starts as zeros and at most 36 of its 37 bytes are filled, so the last stays
    // zero: a text of 50 is cut to 36, and a null text sends an empty one.
    char cut[37] = {};
    if (text != nullptr) std::memcpy(cut, text, length < 36 ? length : 36);
    PacketBuilder<48> out;
    PacketBuild b(out, 8, 82);
    b.u16(handle).u16(code).bytes(cut, 37);
    LinkHandlers::AppendReply(to, out, b.pb_Length(), "::ProposeResult");
}

uint16_t SkillId(int which) {
    if (which == 1) return g_PassiveDataBox.pdb_PowerOfLove();
    const SkillDataIndex* s = g_SkillDataBox.GetSkillIndexByName("SummonMate01");
    return s != nullptr && s->SkillInfo != nullptr ? s->sdi_ID() : 0xFFFF;
}

uint16_t SpecialItem(int which) {
    const uint16_t* ids = g_ItemDataBox.idb_GetSpecialID();
    // The ids are read from entry 24 on, so SpecialItem(2) is entry 26 and SpecialItem(3) is entry
    // 27.
    return ids != nullptr ? ids[24 + which] : ItemDataBox::kNoItem;
}

bool HasInventoryItem(Player& p, uint16_t itemID) {
    uint16_t cell = 0;
    return itemID != ItemDataBox::kNoItem && InventoryArrange::sp_FindItemFromInventory(p, itemID, &cell);
}

// ---- the record's road ----

void so_ply_WeddingData(const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("GameDBSession::gds_NC_CHAR_WEDDINGDATA_ACK");
    // The record follows a two-byte command, and a shorter packet is refused before the cast below
    // reads it. A longer one is accepted.
    if (packet == nullptr || n < 2 + int(sizeof(WeddingData))) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHAR_WEDDINGDATA_ACK : Wrong Size", n);
        return;
    }
    const WeddingData* in = reinterpret_cast<const WeddingData*>(packet + 2);
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    // A nonzero result leaves the stored record as it was.
    if (p == nullptr || in->result != 0) return;
    PlayerWedding& s = Of(*p);
    s.record = *in;
    s.record.wd_CleanName();
    switch (s.record.Stage()) {
    case 1: Checker::ApplicationLimit(*p); break;
    case 2:
        abstate::ObjectOps::Of(*p).so_AbnormalState_SetByIndex(*p, nullptr, kMarriedState, 1, true, 1000000000u,
                                                                 1000000000u, 0);
        Checker::DivorceLimit(*p);
        // The state is read again after DivorceLimit, so a record that arrived in state 8 and was
        // moved to 4 there gets this notice too.
        if (s.record.DivorceState() == 4) SendNotice(*p, kDivorceAsked);
        break;
    case 3: Checker::DelayLimit(*p); break;
    default: break;
    }
    // Copied after the checks, so the client sees any change they made. The live handle and number
    // go into the copy only.
    WeddingData shown = s.record;
    shown.handle = uint16_t(p->so_OwnHandle());
    shown.charNo = CharNoOf(*p);
    PacketBuilder<48> out;
    PacketBuild b(out, 4, 129);
    b.bytes(&shown, int32_t(sizeof shown));
    LinkHandlers::AppendReply(*p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_WeddingData");
}

void so_ply_WeddingInfoUpdate(Player& p, const WeddingData& record) {
    // Memory changes first and stays changed even if the packet cannot be sent, so the next check
    // already works from the new state.
    Of(p).record = record;
    PacketBuilder<48> out;
    PacketBuild b(out, 4, 130);
    b.bytes(&record, int32_t(sizeof record));
    if (!LinkHandlers::SetLength(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_WeddingInfoUpdate")) return;
    GameDBLinks().sls_SendPacket(out);
}

// ---- checks ----

namespace Checker {

// Zero means the proposal may go on; the mode is judged before the stage, so its code wins when
// both fail.
uint16_t WhenPropose(Player& p) {
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6) return kProposerMode;
    return Of(p).record.Stage() != 0 ? kProposerStage : 0;
}

uint16_t WhenProposeTarget(Player& p) {
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6) return kPartnerMode;
    return Of(p).record.Stage() != 0 ? kPartnerStage : 0;
}

uint16_t ProposeRange(Player& a, Player& b) {
    // Both sides are squares, and a distance exactly at the range is still allowed.
    return a.so_DistanceSquare(&b) > uint32_t(kProposeRangeSquare) ? kTooFar : 0;
}

namespace {
// Serves both partners, with modeCode telling whose mode was wrong. Mode 6 is refused here
// although it may propose, and the first failing test of mode, stage and item decides the code.
uint16_t Reserving(Player& p, uint16_t modeCode) {
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2) return modeCode;
    if (Of(p).record.Stage() != 1) return kNotEngaged;
    return HasInventoryItem(p, SpecialItem(2)) ? 0 : kNoPreparationItem;
}
} // namespace

uint16_t WhenReserv(Player& p) { return Reserving(p, kReserverMode); }
uint16_t WhenReservPartner(Player& p) { return Reserving(p, kReservePartnerMode); }

int ApplicationLimit(Player& p) {
    if (LimitReached(Of(p).record)) SendTriple(p, 133, "Checker::ApplicationLimit");
    return 0;
}

void DelayLimit(Player& p) {
    const WeddingData& r = Of(p).record;
    // A status of 15 goes on to the limit test; 16 or more is cleared at once, whatever the limit
    // says.
    if (r.status >= 16) {
        so_ply_WeddingDivorceClear(p);
        return;
    }
    if (LimitReached(r)) SendTriple(p, 135, "Checker::DelayLimit");
}

// States 5 to 8 are acted on without waiting for the limit: 5 and 7 pay a refund and settle to 0,
// 6 goes back to 2, and 8 goes to 4. States 1 to 4 do nothing until the limit is reached.
void DivorceLimit(Player& p) {
    PlayerWedding& s = Of(p);
    const uint8_t state = s.record.DivorceState();
    const uint32_t own = CharNoOf(p), partner = s.record.partnerCharNo;
    switch (state) {
    case 0:
        // With no divorce under way the flags are reset, so a later one can pay and send again.
        s.refundPaid = false;
        s.cancelSent = false;
        s.refundAsked = false;
        return;
    case 5:
    case 7: {
        // The settled record follows the refund's confirmation: a refusal
        // cuts the player and his next login asks again.
        if (!s.refundPaid) {
            // If the payment cannot be started both flags stay false and the next call tries
            // again. If it starts, settling is still left to a later call.
            if (money_change::so_ply_IncDecMoney(p, state == 5 ? kAgreementFee : kForcedFee, true)) {
                s.refundPaid = true;
                s.refundAsked = true;
            }
            return;
        }
        // While a money change is waiting the record keeps its state; settling now would lose the
        // claim if the change were refused.
        if (s.refundAsked && MoneyChangeWaiting(p)) return;
        WeddingData settled = s.record;
        settled.SetDivorceState(0);
        so_ply_WeddingInfoUpdate(p, settled);
        SendNotice(p, kDivorceRefund);
        return;
    }
    case 6: {
        SendNotice(p, kDivorceBack);
        WeddingData next = s.record;
        next.SetDivorceState(2);
        so_ply_WeddingInfoUpdate(p, next);
        return;
    }
    case 8: {
        WeddingData next = s.record;
        next.SetDivorceState(4);
        so_ply_WeddingInfoUpdate(p, next);
        return;
    }
    case 1:
    case 2:
        if (!LimitReached(s.record)) return;
        // cancelSent keeps repeated checks from sending this twice. The order of numbers makes
        // both sides name the same pair: player 100 in state 1 sends 100, 200, and partner 200 in
        // state 2 also sends 100, 200.
        if (!s.cancelSent) {
            if (state == 1)
                SendPair(143, kNoHandle, own, partner, 0, "Checker::DivorceLimit");
            else
                SendPair(143, kNoHandle, partner, own, 0, "Checker::DivorceLimit");
        }
        s.cancelSent = true;
        // A partner on a map here is marked too, so his own check does not send the same
        // cancellation.
        if (Player* other = PlayerOnMap(partner)) Of(*other).cancelSent = true;
        return;
    case 3:
    case 4:
        if (LimitReached(s.record)) SendPair(141, kNoHandle, partner, own, 1, "Checker::DivorceLimit");
        return;
    default: return;
    }
}

} // namespace Checker

void Limits(Player& p) {
    // Tested first because Of would create an entry for a player without one.
    if (!HasRecord(p)) return;
    switch (Of(p).record.Stage()) {
    case 1: Checker::ApplicationLimit(p); break;
    case 2: Checker::DivorceLimit(p); break;
    case 3: Checker::DelayLimit(p); break;
    default: break;
    }
}

void so_ply_WeddingDivorceClear(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_WeddingDivorceClear");
    // The second id is the passive's number moved up by 30000, so 5 would be sent as 30005.
    const uint16_t skills[2] = {SkillId(0), uint16_t(SkillId(1) + 30000)};
    for (uint16_t skill : skills) {
        PacketBuilder<16> out;
        PacketBuild b(out, 18, 37);
        b.u16(uint16_t(p.so_OwnHandle())).u32(CharNoOf(p)).u16(skill);
        if (LinkHandlers::SetLength(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_WeddingDivorceClear"))
            GameDBLinks().sls_SendPacket(out);
    }
    const uint16_t ring = SpecialItem(3);
    // The worn ring is tried first; the inventory is searched only when nothing was destroyed
    // there.
    if (ring != ItemDataBox::kNoItem && !ItemDestroy::sp_DestroyItemByID(p, ring, ItemBoxType::Equipment))
        ItemDestroy::sp_DestroyItemByID(p, ring, ItemBoxType::Inventory);
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
    for (uint16_t state : {uint16_t(293), uint16_t(294), uint16_t(295)}) states.so_AbnormalState_Reset(p, state);
    p.smo_SetParameterChanged();
    PlayerWedding& s = Of(p);
    // Has to be read before the cleared record replaces this one, or state 2 would be gone and the
    // notice never sent.
    if (s.record.DivorceState() == 2) SendNotice(p, kDivorcePartnerAsked);
    WeddingData cleared = s.record;
    cleared.SetDivorceState(0);
    so_ply_WeddingInfoUpdate(p, cleared);
    SendNotice(p, kDivorceCleared);
}

} // namespace wedding
