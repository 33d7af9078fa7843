/*
 * Carries the wedding requests of players to the game database and acts on its answers. A proposal
 * goes from a mutual mark to the question, the partner's answer and an engagement request;
 * divorces choose their request by the divorce state. Whatever a request spends is recorded as a
 * hold in PlayerWedding and locked under the request's index, and gds_Answer later settles it,
 * taking or releasing it, before the records are asked for anew. Partner information needs no
 * hold: it is looked up here, then round the zone ring, then in the database. A request's answer
 * carries the next command number, such as 138 for 137.
 */
#include "social/WeddingRequests.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/PackedDate.h"
#include "item/InventoryArrange.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemRecord.h"
#include "item/MoneyChange.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuActor.h"
#include "mob/ServerMenuFuncter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/AnnounceSystem.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/MessageScripts.h"
#include "server/ServerLinkSet.h"
#include "server/WorldTime.h"
#include "server/ZoneRing.h"
#include "social/WeddingData.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace wedding {

namespace {

player::ObjectOps& RequestOps(const OrvelObjectClass::OrvelObject& p) { return player::ObjectOps::Of(p); }

constexpr int kProposeText = 36;
constexpr int kAnswerText = 37;
constexpr uint8_t kCreationType = 10;

// The money not yet promised to a take that waits for the database.
uint64_t UnheldMoney(Player& p) {
    // Amounts waiting to be taken appear as a negative sum. With 1,000,000 held by the player and
    // -250,000 waiting, 750,000 are free, just enough for a forced divorce. If more is promised
    // than he has, the result is 0, since the unsigned subtraction would wrap to a huge sum.
    const PlayerState* s = PlayerState::Of(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (s == nullptr) return 0;
    int64_t waiting = locks != nullptr ? locks->icl_ReservedQuantity().money : 0;
    const uint64_t promised = waiting < 0 ? uint64_t(-waiting) : 0;
    return s->Money() > promised ? s->Money() - promised : 0;
}

// now is later than the limit.
bool LimitPassed(const WeddingData& r) { return g_WorldTime.packedDate.pdt_IsLaterThan(PackedDateTime(r.limit)); }

// A request to the game database whose spending (money, or one item of
// the inventory cell) stays held under its lock index until the answer.
// head: {handle, character number} written here; rest: the body after it.
bool SendHeld(Player& p, uint16_t command, uint16_t handle, uint32_t charNo, const void* rest, int restLength,
              uint32_t money, uint16_t cell, uint16_t failCode, const char* name) {
    // PlayerWedding has room for one hold, so callers test HoldAlive first; a second request would
    // overwrite the first one's index and amount. A failCode of 0 leaves the failure answer empty,
    // for callers that report the failure themselves.
    PlayerWedding& s = Of(p);
    ItemDB::Request r(p, 1, name,
                      ItemDB::FailAnswer{failCode != 0 ? ProtocolCommand{8, 93} : ProtocolCommand{0, 0}, failCode});
    if (!r.Ok()) return false;
    PacketBuild b(r.Packet(), 4, command);
    b.u16(handle).u32(charNo).bytes(rest, restLength);
    // Nothing is locked or noted until the send has succeeded, so a failed one leaves no hold
    // behind.
    if (!r.Send(b.pb_Length())) return false;
    if (money != 0)
        r.Locks().icl_StoreMoney(r.LockIndex(), money, 0, -1);
    else
        r.Locks().icl_OnlyLock(r.LockIndex(), ItemBoxType::Inventory, uint16_t(cell & 0x3FF));
    // The request's own command is kept, not the answer's, and SettleHold compares against it. An
    // amount of 0 marks an item hold, with its cell in holdCell.
    s.holdCommand = command;
    s.holdIndex = r.LockIndex();
    s.holdMoney = money;
    s.holdCell = money != 0 ? 0xFFFF : cell;
    r.Done();
    return true;
}

// The answer to a held request: taken on success, let go on a refusal.
void SettleHold(Player& p, uint16_t request, bool success) {
    PlayerWedding& s = Of(p);
    // An answer to some other request, or one whose lock has gone meanwhile, must not spend
    // anything.
    if (s.holdCommand != request || !HoldAlive(p)) return;
    // Read before the release, because the amount belongs to the hold that is let go there.
    const uint32_t money = s.holdMoney;
    ReleaseHold(p);
    if (!success) return;
    // The amount decides, not the command: 141 can hold either a fee or the instant-divorce item.
    if (money != 0) {
        money_change::so_ply_IncDecMoney(p, money, false);
        return;
    }
    // Only two requests hold an item: 131 the proposal item, 141 the instant-divorce item.
    ItemDestroy::sp_DestroyItemB(p, SpecialItem(request == 131 ? 0 : 4), 1);
}

// For requests that spend nothing: no hold is made and the caller is not told of a failure.
// Without a flag the body is 2 + 4 + 4 = 10 bytes, with one it is 11.
void SendPlain(uint16_t command, uint16_t handle, uint32_t a, uint32_t b, const uint8_t* flag, const char* name) {
    PacketBuilder<16> out;
    PacketBuild w(out, 4, command);
    w.u16(handle).u32(a).u32(b);
    if (flag != nullptr) w.u8(*flag);
    if (!LinkHandlers::SetLength(out, w.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

uint16_t HandleOf(const Player& p) { return uint16_t(p.so_OwnHandle()); }

int16_t MapIndexOf(const Player& p) {
    // No map gives -1, which travels as 0xFFFF and becomes -1 again through the int16_t cast on
    // return.
    const FieldMapBase* map = p.so_GetFieldMap();
    return map != nullptr ? int16_t(g_MapDataBox.mdb_IDFromName(map->fm_Name)) : int16_t(-1);
}

// 18/1: one wedding skill asked of the database.
void LearnSkill(Player& p, int which) {
    // The index goes out twice in effect, as the skill's ID and as a plain byte.
    PacketBuilder<20> out;
    PacketBuild b(out, 18, 1);
    b.u16(HandleOf(p)).u32(CharNoOf(p)).u32(CharNoOf(p)).u16(SkillId(which)).u8(uint8_t(which)).u16(0xFFFF);
    if (LinkHandlers::SetLength(out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_WeddingLearnSkill"))
        GameDBLinks().sls_SendPacket(out);
}

#pragma pack(push, 1)
// Serves several answers, so the meaning of other depends on the command: for 132 it is the
// proposer, for the divorces the second character whose record changes. A result other than 0
// means success, the reverse of the Code values, where 0 means no objection.
struct CommonAnswer {
    uint16_t word;
    uint16_t handle;
    uint32_t charNo;
    uint32_t result;
    uint32_t other;
};
// Names two characters instead of one with a handle; both records are refreshed after a cancelled
// divorce.
struct CancelAnswer {
    uint16_t word;
    uint16_t handle;
    uint32_t first;
    uint32_t result;
    uint8_t flag;
    uint32_t second;
};
struct PartnerAnswer {
    uint16_t word;
    uint16_t handle;
    uint32_t charNo;
    uint8_t level;
    uint8_t online;
    uint8_t rest[4];
};
// 4/149 round the ring: the asker in the head.
struct PartnerRingLayout {
    ZoneRing::RingHeadLayout head;
    uint8_t level;
    uint8_t found;
    uint16_t map;
    uint32_t partner;
};
#pragma pack(pop)
// Packed, the 9-byte head and 1 + 1 + 2 + 4 bytes make 17. A change to a layout has to be matched
// in its size here.
ZONE_PACKET_LAYOUT(PartnerRingLayout, 17);
ZONE_PACKET_LAYOUT(CommonAnswer, 16);
ZONE_PACKET_LAYOUT(CancelAnswer, 17);
ZONE_PACKET_LAYOUT(PartnerAnswer, 14);

// 4/148 to the player.
void PartnerInfo(Player& p, uint8_t level, uint8_t online, const uint8_t rest[4], int16_t map) {
    // The four bytes of rest carry data only from the database's answer; a partner found on a map
    // is sent with zeros there.
    PacketBuilder<20> out;
    PacketBuild b(out, 4, 148);
    b.u16(HandleOf(p)).u32(CharNoOf(p)).u8(level).u8(online).bytes(rest, 4).u16(uint16_t(map));
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ");
}

} // namespace

// ---- the proposal ----

uint16_t ProposeMark(Player& proposer, Player* target) {
    if (target == nullptr || target == &proposer) return kNoPartner;
    if (uint16_t code = Checker::WhenPropose(proposer)) return code;
    if (uint16_t code = Checker::WhenProposeTarget(*target)) return code;
    if (uint16_t code = Checker::ProposeRange(proposer, *target)) return code;
    // Both marks are written together and replace older ones. If the target was marked with a
    // third player before, that player's mark still names the target, but the target's no longer
    // names him, so the later test for mutual marks rejects that pair.
    Of(proposer).proposeMark = CharNoOf(*target);
    Of(*target).proposeMark = CharNoOf(proposer);
    return 0;
}

void sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ");
    // Two command bytes and 36 bytes of text make at least 38; whatever follows is ignored.
    if (n < 2 + kProposeText) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ : Wrong Size", n);
        return;
    }
    const char* text = packet + 2;
    // The partner comes from the mark set earlier, not from the packet, so a client cannot choose
    // someone else here.
    Player* partner = PlayerOnMap(Of(p).proposeMark);
    if (partner == nullptr || partner == &p) return ProposeResult(p, kNoHandle, kNoPartner, nullptr, 0);
    // The checks of ProposeMark run again, since stage, mode and distance may have changed since
    // the marking.
    uint16_t code = Checker::WhenPropose(p);
    if (code == 0) code = Checker::WhenProposeTarget(*partner);
    if (code == 0) code = Checker::ProposeRange(p, *partner);
    if (code != 0) return ProposeResult(p, HandleOf(*partner), code, nullptr, 0);
    PacketBuilder<48> out;
    PacketBuild b(out, 8, 80);
    b.u16(HandleOf(p)).bytes(text, kProposeText).u8(0);
    // The question is noted only when the packet was accepted for sending, so an answer to a
    // question that never went out matches nobody.
    if (LinkHandlers::AppendReply(*partner, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ"))
        Of(*partner).proposedBy = CharNoOf(p);
}

void sp_NC_ACT_WEDDING_PROPOSEACK_ACK(Player& q, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEACK_ACK");
    // The smallest packet has 5 bytes: the command, two bytes not read here and the answer at
    // offset 4.
    if (n < 2 + 3) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEACK_ACK : Wrong Size", n);
        return;
    }
    const uint8_t answer = uint8_t(packet[4]);
    const char* text = packet + 5;
    // The text may be shorter than the full 37 bytes: a packet of 5 bytes gives length 0, one of
    // 60 bytes gives 37.
    const size_t textLength = size_t(n - 5 < kAnswerText ? n - 5 : kAnswerText);
    PlayerWedding& mine = Of(q);
    // Cleared before any check, so one question can be answered once, even if that answer is
    // rejected below.
    const uint32_t askedBy = mine.proposedBy;
    mine.proposedBy = kNone;
    Player* proposer = PlayerOnMap(mine.proposeMark);
    // Only the proposer whose 8/80 reached him, while both marks still name
    // each other.
    if (proposer == nullptr || proposer == &q || askedBy != CharNoOf(*proposer) ||
        Of(*proposer).proposeMark != CharNoOf(q))
        return ProposeResult(q, kNoHandle, kNoPartner, nullptr, 0);
    // Either side may have become engaged since the question was sent. The code is seen from its
    // reader: kProposerStage tells a player that his own stage is the obstacle, kPartnerStage that
    // it is the other's. That is why the two blocks swap the codes.
    if (Of(*proposer).record.Stage() != 0) {
        ProposeResult(*proposer, HandleOf(q), kProposerStage, nullptr, 0);
        return ProposeResult(q, HandleOf(*proposer), kPartnerStage, nullptr, 0);
    }
    if (mine.record.Stage() != 0) {
        ProposeResult(*proposer, HandleOf(q), kPartnerStage, nullptr, 0);
        return ProposeResult(q, HandleOf(*proposer), kProposerStage, nullptr, 0);
    }
    // A refusal leaves both marks in place, so the proposer can ask again without a new marking.
    if (answer == 0) return ProposeResult(*proposer, HandleOf(q), kProposeRefused, text, textLength);
    uint16_t cell = 0;
    const uint32_t proposerNo = CharNoOf(*proposer);
    // A proposer whose earlier request is still undecided is refused with the same code as one
    // without the item.
    if (HoldAlive(*proposer) || !InventoryArrange::sp_FindItemFromInventory(*proposer, SpecialItem(0), &cell))
        return ProposeResult(*proposer, HandleOf(q), kNoProposalItem, nullptr, 0);
    // The item is held on the proposer; the engagement names the acceptor.
    if (!SendHeld(*proposer, 131, HandleOf(q), CharNoOf(q), &proposerNo, 4, 0, cell, 0,
                  "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_PROPOSEACK_ACK"))
        return ProposeResult(*proposer, HandleOf(q), kNoProposalItem, nullptr, 0);
    // The marks go only after the request was sent; after a failed send the pair is still marked.
    // The engagement itself takes effect with answer 132.
    Of(*proposer).proposeMark = kNone;
    mine.proposeMark = kNone;
    ProposeResult(*proposer, HandleOf(q), kProposeAccepted, text, textLength);
    gAnnounceSystem.AnnouncePropose(*proposer, q);
}

// ---- divorces ----

void sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ");
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2) return SendNotice(p, kDivorceMode);
    // Also keeps a repeated click from sending a second request while the first is undecided.
    if (HoldAlive(p)) return;  // one fee at a time
    if (UnheldMoney(p) < kAgreementFee) return SendNotice(p, kDivorceMoney);
    const WeddingData& r = Of(p).record;
    const uint8_t state = r.DivorceState();
    if (state >= 4) return;
    const uint32_t partner = r.partnerCharNo;
    // The first step has to wait for the time limit. State 2 below does not look at the limit, and
    // states 1 and 3 only get the waiting notice.
    if (state == 0) {
        if (!LimitPassed(r)) return SendNotice(p, kDivorceTooSoon);
        SendHeld(p, 137, HandleOf(p), CharNoOf(p), &partner, 4, kAgreementFee, 0, kDivorceMode,
                 "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ");
        return;
    }
    if (state == 2) {
        // The partner's number is written low byte first, followed by the kind of divorce. Number
        // 0x01020304 gives 04 03 02 01 00. The kinds sent with 141 are 0 by agreement, 1 forced
        // and 2 by item.
        const uint8_t rest[5] = {uint8_t(partner), uint8_t(partner >> 8), uint8_t(partner >> 16), uint8_t(partner >> 24), 0};
        SendHeld(p, 141, HandleOf(p), CharNoOf(p), rest, 5, kAgreementFee, 0, kDivorceMode,
                 "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_AGREEMENT_DIVORCE_REQ");
        return;
    }
    SendNotice(p, kDivorceWaiting);
}

void sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ");
    const uint8_t mode = p.so_GetMode();
    if (mode != 1 && mode != 2) return SendNotice(p, kDivorceMode);
    const WeddingData& r = Of(p).record;
    const uint8_t state = r.DivorceState();
    const uint32_t partner = r.partnerCharNo;
    const uint8_t forced[5] = {uint8_t(partner), uint8_t(partner >> 8), uint8_t(partner >> 16), uint8_t(partner >> 24), 1};
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_COMPULSORY_DIVORCE_REQ";
    if (state >= 5 || state == 2) return;
    if (state == 1 || state == 3) return SendNotice(p, kDivorceWaiting);
    // In state 4 the divorce is completed without a fee and without looking at the limit, so this
    // stands before the money and time checks.
    if (state == 4) return SendPlain(141, HandleOf(p), CharNoOf(p), partner, &forced[4], name);
    if (HoldAlive(p)) return;  // one fee at a time
    if (UnheldMoney(p) < kForcedFee) return SendNotice(p, kDivorceMoney);
    if (!LimitPassed(r)) return SendNotice(p, kDivorceTooSoon);
    // The fee is the same either way. A count of 3 ends the marriage directly with 141, while a
    // count of 2 still goes through 139.
    if (r.forcedCount > 2)
        SendHeld(p, 141, HandleOf(p), CharNoOf(p), forced, 5, kForcedFee, 0, kDivorceMode, name);
    else
        SendHeld(p, 139, HandleOf(p), CharNoOf(p), &partner, 4, kForcedFee, 0, kDivorceMode, name);
}

void sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD(Player& p) {
    const WeddingData& r = Of(p).record;
    // Without a handle, the answer is matched by character numbers alone: the partner goes first,
    // the refusing player second, and 144 refreshes both.
    if (r.Stage() != 2 || r.DivorceState() != 4) return;
    const uint8_t flag = 1;
    SendPlain(143, kNoHandle, r.partnerCharNo, CharNoOf(p), &flag,
              "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_DIVORCE_REFUSE_CMD");
}

bool ImmediateDivorceMenu(Player& p, uint8_t slot) {
    ServerMenuActor* actor = ServerMenu::sp_GetServerMenuActor(p);
    // Another open menu is not replaced; the caller learns from false that this one was not shown.
    if (actor == nullptr || !actor->sma_IsEmpty()) return false;
    // The slot is in the low 10 bits: slot 5 gives 0x2405, and the mask 0x3FF brings back 5. The
    // menu function needs the whole value too, for the lock check.
    const uint16_t cell = uint16_t(0x2400 | slot);
    std::string title(g_MenuStringScript.ss_GetScrString("InstantDivorce"));
    std::string yes(g_ETCScript.ss_GetScrString("Yes")), no(g_ETCScript.ss_GetScrString("No"));
    ServerMenu::sp_ServerMenuTitle(p, title.c_str());
    ServerMenu::sp_ServerMenuItem(p, &smfm_ImmediateDivorce, yes.c_str(), &cell, sizeof cell);
    ServerMenu::sp_ServerMenuItem(p, &smfm_ImmediateDivorceCancel, no.c_str(), &cell, sizeof cell);
    ServerMenu::sp_ServerMenuOpen(p, 0, ServerMenu::kNoNPC, nullptr, 1000);
    return true;
}

void smfm_ImmediateDivorce(OrvelObjectClass::OrvelObject& object, uint8_t* data) {
    Player* p = CastToPlayer(&object);
    // Comes before the checks, so the menu is cancelled on every path, including the ones that
    // send nothing.
    ServerMenuFuncter::smfm_Cancel(object, nullptr);
    if (p == nullptr || data == nullptr) return;
    uint16_t cell = 0;
    std::memcpy(&cell, data, 2);
    const WeddingData& r = Of(*p).record;
    // The menu may have stood open for a while, so stage, hold and item are tested now and not
    // taken over from when it opened.
    if (r.Stage() != 2 || HoldAlive(*p)) return;
    // The item must still lie in its cell, unlocked.
    PlayerItems& items = PlayerItems::OfPlayer(*p);
    ItemBag* box = items.inventory.ci_Box(ItemBoxType::Inventory);
    const uint16_t slot = uint16_t(cell & 0x3FF);
    if (box == nullptr || slot >= box->ib_Capacity() || box->ib_Cell(slot).iic_Item.ir_ItemID != SpecialItem(4) ||
        ItemDB::LocksOf(*p).icl_IsLocked(cell))
        return;
    const uint32_t partner = r.partnerCharNo;
    const uint8_t rest[5] = {uint8_t(partner), uint8_t(partner >> 8), uint8_t(partner >> 16), uint8_t(partner >> 24), 2};
    // An amount of 0 makes SendHeld lock the cell instead of money. Neither a fee nor the time
    // limit applies on this path.
    SendHeld(*p, 141, HandleOf(*p), CharNoOf(*p), rest, 5, 0, cell, kDivorceMode, "ServerMenuFuncter::smfm_ImmediateDivorce");
}

void smfm_ImmediateDivorceCancel(OrvelObjectClass::OrvelObject& object, uint8_t*) {
    ServerMenuFuncter::smfm_Cancel(object, nullptr);
}

// ---- partner information ----

void sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ(Player& p) {
    const WeddingData& r = Of(p).record;
    if (r.Stage() != 2) return;
    // A partner in this zone is answered directly, without the ring or the database.
    if (Player* partner = PlayerOnMap(r.partnerCharNo)) {
        const uint8_t none[4] = {};
        return PartnerInfo(p, RequestOps(*partner).so_GetLevel(*partner), 1, none, MapIndexOf(*partner));
    }
    // Round the ring; a zone alone in its ring hears it back at once and
    // asks the database.
    PacketBuilder<32> out;
    PartnerRingLayout* ring = out.pp_Layout<PartnerRingLayout>(ProtocolCommand{4, 149});
    // These are the values of a partner not found; if no zone changes them, the packet returns
    // with found still 0.
    ring->level = 0;
    ring->found = 0;
    ring->map = 0xFFFF;
    ring->partner = r.partnerCharNo;
    out.pp_SetProtocol(ProtocolCommand{4, 149});
    ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(HandleOf(p), CharNoOf(p)));
    ZoneRing::zr_Send(out, out.pp_Length());
}

void zls_PartnerInfo(const NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const PartnerRingLayout* in =
        ZoneRing::zr_Arrive<PartnerRingLayout>("ZoneListenSession::zls_NC_CHAR_WEDDING_PARTNER_INFO_ACK", packet, n, &where);
    if (in == nullptr) return;
    PartnerRingLayout copy = *in;
    if (where == ZoneRing::kInRing) {
        // Only the zone where the partner stands on a map fills in the answer; the packet goes on
        // round the ring either way.
        if (Player* partner = PlayerOnMap(copy.partner)) {
            copy.level = RequestOps(*partner).so_GetLevel(*partner);
            copy.found = 1;
            copy.map = uint16_t(MapIndexOf(*partner));
        }
        ZoneRing::zr_PassOn(reinterpret_cast<const NETCOMMAND*>(&copy), int(sizeof copy));
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    // The asker may have left while the packet travelled, so he is looked up by handle and
    // character number together.
    Player* p = ItemDB::AnswerPlayer(copy.head.originHandle, copy.head.originCharNo);
    if (p == nullptr) return;
    if (copy.found != 0) {
        const uint8_t none[4] = {};
        return PartnerInfo(*p, copy.level, 1, none, int16_t(copy.map));
    }
    // No zone had him, so the database is asked and its answer 148 completes the request.
    SendPlain(147, HandleOf(*p), CharNoOf(*p), copy.partner, nullptr,
              "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_WEDDING_PARTNER_INFO_REQ");
}

// ---- the database's answers ----

void gds_Answer(uint16_t command, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("GameDBSession::gds_NC_CHAR_WEDDING_ACK");
    if (command == 144) {
        const CancelAnswer* in = PacketLayout<CancelAnswer>(packet, n);
        if (in == nullptr) return g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHAR_WEDDING_DIVORCE_CANCEL_ACK : Wrong Size", n);
        // A cancel that failed changed no record, so there is nothing to fetch.
        if (in->result == 0) return;
        RefreshOther(in->first);
        RefreshOther(in->second);
        return;
    }
    if (command == 148) {
        const PartnerAnswer* in = PacketLayout<PartnerAnswer>(packet, n);
        if (in == nullptr) return g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHAR_WEDDING_PARTNER_INFO_ACK : Wrong Size", n);
        // Request 147 goes out after the ring found nobody, so the partner is reported as not
        // online and without a map.
        if (Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo)) PartnerInfo(*p, in->level, 0, in->rest, -1);
        return;
    }
    const CommonAnswer* in = PacketLayout<CommonAnswer>(packet, n);
    if (in == nullptr) return g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHAR_WEDDING_ACK : Wrong Size", n);
    const bool done = in->result != 0;
    // Answers to requests sent without a handle are matched by character number, and only among
    // players on a map here. The result may be null, which each case below has to allow for.
    Player* p = in->handle == kNoHandle ? PlayerOnMap(in->charNo) : ItemDB::AnswerPlayer(in->handle, in->charNo);
    switch (command) {
    case 132: {
        // The answer names the acceptor, but the item is held on the proposer, who is in other.
        // His hold is settled first, whether or not the acceptor is still here.
        if (Player* proposer = PlayerOnMap(in->other)) SettleHold(*proposer, 131, done);
        if (!done) {
            if (p != nullptr) ProposeResult(*p, kNoHandle, kEngageFailed, nullptr, 0);
            return;
        }
        if (p != nullptr) RequestRecord(*p);
        if (Player* other = PlayerOnMap(in->other)) RequestRecord(*other);
        return;
    }
    case 134:
    case 138:
    case 140:
    case 142:
        // Held requests carry their handle; the limits' own do not.
        if (p != nullptr && command != 134 && in->handle != kNoHandle) SettleHold(*p, uint16_t(command - 1), done);
        // A refused request has changed no record; its hold, if there was one, has already been
        // let go above.
        if (!done) return;
        // Only the two opening requests, 137 and 139, are confirmed with this notice; a completed
        // divorce shows through the new record.
        if (p != nullptr && (command == 138 || command == 140)) SendNotice(*p, kDivorceDone);
        if (p != nullptr) RequestRecord(*p);
        RefreshOther(in->other);
        return;
    case 136:
        // Concerns one character alone, so no second record is refreshed.
        if (done && p != nullptr) RequestRecord(*p);
        return;
    case 146:
        // Both partners are handled alike, and one who is not here is skipped. The record is asked
        // for even after a failure, while the ring item and the two skills need success.
        for (Player* who : {p, PlayerOnMap(in->other)}) {
            if (who == nullptr) continue;
            RequestRecord(*who);
            if (!done) continue;
            ItemCreate::sp_MakeItem(*who, kCreationType, SpecialItem(3), 1);
            LearnSkill(*who, 0);
            LearnSkill(*who, 1);
        }
        return;
    default: return;
    }
}

} // namespace wedding
