/*
 * Reserves the zone's one wedding hall, lets the couple and their guests in, and frees it again. A
 * reservation checks both partners, fixes the start, entry end and end times in g_WeddingHall, and
 * only then makes the invitations. The minute routine later recalls the partners present here;
 * unless both come, it sends the count round the zone ring, and the returning packet decides
 * between starting the ceremony and freeing the hall. Guest information and entry read the same
 * reservation and times. Freeing clears only the two flags, so the partners and dates mean
 * something only while the hall is reserved.
 */
#include "social/WeddingHall.h"

#include <cstring>
#include <ctime>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemRecord.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "server/GameLogSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/WorldTime.h"
#include "server/ZoneRing.h"
#include "social/WeddingData.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

WeddingHall g_WeddingHall;

namespace wedding {

namespace {

constexpr const char* kHallMap = "Wedding";
constexpr int32_t kHallX = 558, kHallY = 154;
constexpr uint32_t kInvitations = 15;
constexpr uint8_t kInvitationCreation = 10;

#pragma pack(push, 1)
// 8/85 round the ring.
struct EntranceLayout {
    ZoneRing::RingHeadLayout head;
    uint32_t a;
    uint32_t b;
    // Counts the partners recalled so far, by the sending zone and by the zones the packet has
    // passed.
    uint8_t recalled;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(EntranceLayout, 18);

void GameLog(uint32_t command, uint32_t a, uint32_t b) {
    PacketBuilder<16> out;
    PacketBuild w(out, 1, command);
    w.u32(a).u32(b);
    if (LinkHandlers::SetLength(out, w.pb_Length(), "WeddingHall::GameLog")) GameLogLinks().sls_SendPacket(out);
}

// A 36-byte calendar time structure (nine 32-bit fields) of the date.
void PutTm(PacketBuild& b, PackedDateTime d) {
    // The fields follow the C calendar rules in the server's local time: months count from 0 and
    // years from 1900, so March 2024 goes out as 2 and 124.
    const int64_t t = d.pdt_ToTime64();
    const time_t when = time_t(t);
    struct tm m {};
    localtime_r(&when, &m);
    const int32_t f[9] = {m.tm_sec, m.tm_min, m.tm_hour, m.tm_mday, m.tm_mon, m.tm_year, m.tm_wday, m.tm_yday, m.tm_isdst};
    b.bytes(f, 36);
}

// The date travels twice, as 64-bit seconds and as calendar fields, so the body is 2 + 8 + 36 = 46
// bytes. Which date it is depends on the code: the present time for a refusal, the end of the
// running reservation when the hall is taken, the start when it is reserved.
void ReservResult(Player& p, uint16_t code, PackedDateTime when) {
    PacketBuilder<64> out;
    PacketBuild b(out, 8, 84);
    const int64_t t = when.pdt_ToTime64();
    b.u16(code).bytes(&t, 8);
    PutTm(b, when);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "::ReservResult");
}

// Sent for refusals only; a guest who is let in gets no 8/89 from here, just the move.
void GuestAnswer(Player& p, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 8, 89);
    b.u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ");
}

// A player without a state counts as not having the flag, which wh_Reserv then treats like the
// other gender.
bool GenderA(const Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && (s->shape & 0x80u) != 0;
}

// Looks for one cell that is both empty and unlocked. An empty cell can be locked for a request
// still under way, so emptiness alone does not prove there is room.
bool HasEmptyCell(Player& p) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return false;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    for (int s = 0; s < end; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) return true;
    return false;
}

// The same map name is set for the server and the client side of the link. strncpy fills the rest
// of the name field with zeros.
MapLinkRecord HallLink() {
    MapLinkRecord link{};
    Name3 map;
    std::strncpy(reinterpret_cast<char*>(map.fn_Bytes), kHallMap, sizeof map.fn_Bytes);
    link.mlr_SetMap(map);
    link.mlr_SetClientMap(map);
    link.mlr_SetPoint(kHallX, kHallY);
    return link;
}

// Moves the player to the hall, the destroyed item carrying the move; a
// player in state 4 is first returned to state 1.
bool MoveToHall(Player& p, uint16_t item) {
    // This comes before the destroy request, so it has happened even when that request then fails.
    player::ObjectOps::Of(p).sp_FoldTent(p);
    const MapLinkRecord link = HallLink();
    return ItemDestroy::sp_DestroyItemB(p, item, 1, &link);
}

} // namespace

// The span is unpacked into seconds before it is added. Minutes(20) is 20 << 24, which gives 0
// days, 0 hours and 20 minutes, thus 1200 seconds. The minutes have 8 bits, so a span holds at
// most 255 of them.
PackedDateTime pdt_AddTime(PackedDateTime date, uint32_t span) {
    const int64_t days = span & 0xFFFF, hours = (span >> 16) & 0xFF, minutes = span >> 24;
    return date.pdt_AddSeconds(((days * 24 + hours) * 60 + minutes) * 60);
}

void sp_NC_ACT_WEDDING_HALL_RESERV_REQ(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_HALL_RESERV_REQ");
    // Codes from the shared checks go back through ProposeResult, while refusals about time,
    // distance or the hall itself use ReservResult with a date.
    if (uint16_t code = Checker::WhenReserv(p)) return ProposeResult(p, kNoHandle, code, nullptr, 0);
    const WeddingData& r = Of(p).record;
    Player* partner = PlayerOnMap(r.partnerCharNo);
    if (partner == nullptr || partner == &p || p.so_DistanceSquare(partner) > uint32_t(kProposeRangeSquare))
        return ReservResult(p, kReservePartnerAway, g_WorldTime.packedDate);
    // A limit equal to the present time is already too late, since the limit must lie strictly
    // ahead.
    if (!PackedDateTime(r.limit).pdt_IsLaterThan(g_WorldTime.packedDate))
        return ReservResult(p, kReserveTooLate, g_WorldTime.packedDate);
    if (uint16_t code = Checker::WhenReservPartner(*partner)) return ProposeResult(p, kNoHandle, code, nullptr, 0);
    // Room for both stacks first: a hall is never kept without invitations.
    if (!HasEmptyCell(p) || !HasEmptyCell(*partner)) return ProposeResult(p, kNoHandle, kNoRoom, nullptr, 0);
    // This is the last test, because success takes the hall. On a refusal the player is told when
    // the present reservation ends.
    if (g_WeddingHall.wh_Reserv(p, *partner, g_WorldTime.packedDate) != 0)
        return ReservResult(p, kHallTaken, g_WeddingHall.wh_End());
    // Each partner gets a stack of 15, so a couple has 30 invitations.
    for (Player* who : {&p, partner})
        if (!ItemCreate::sp_MakeItem(*who, kInvitationCreation, SpecialItem(1), kInvitations))
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_HALL_RESERV_REQ : invitation", 0);
    ReservResult(p, kReserved, g_WeddingHall.wh_Start_());
    ReservResult(*partner, kReserved, g_WeddingHall.wh_Start_());
    GameLog(605, CharNoOf(p), CharNoOf(*partner));
}

void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(Player& p) {
    const uint8_t mode = p.so_GetMode();
    // A code of 0 from wh_GuestInfo means open and is sent as kGuestInfo; other codes go out
    // unchanged, and then the body is only those two bytes.
    const uint16_t code = mode == 1 || mode == 2 ? g_WeddingHall.wh_GuestInfo(g_WorldTime.packedDate) : uint16_t(kGuestMode);
    PacketBuilder<192> out;
    PacketBuild b(out, 8, 87);
    b.u16(code == 0 ? uint16_t(kGuestInfo) : code);
    if (code == 0) {
        b.bytes(g_WeddingHall.wh_A().name, 20).bytes(g_WeddingHall.wh_B().name, 20);
        const PackedDateTime dates[3] = {g_WeddingHall.wh_Start_(), g_WeddingHall.wh_EntryEnd(), g_WeddingHall.wh_End()};
        for (PackedDateTime d : dates) {
            const int64_t t = d.pdt_ToTime64();
            b.bytes(&t, 8);
        }
        // The calendar forms follow after all three 64-bit times, not in pairs with them. The full
        // body is 2 + 40 + 24 + 108 = 174 bytes, which the 192-byte builder has to hold.
        for (PackedDateTime d : dates) PutTm(b, d);
    }
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ");
}

void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ(Player& p) {
    const uint32_t own = CharNoOf(p);
    // The partner numbers outlive a freed hall, so they count only together with the reserved
    // flag.
    const bool partner = g_WeddingHall.wh_IsReserved() && (own == g_WeddingHall.wh_PartnerA() || own == g_WeddingHall.wh_PartnerB());
    const uint16_t invitation = SpecialItem(1);
    const bool invited = HasInventoryItem(p, invitation);
    if (!partner && !invited) return GuestAnswer(p, kNoInvitation);
    if (!g_WeddingHall.wh_MayEnter(g_WorldTime.packedDate)) return GuestAnswer(p, kHallClosed);
    // A partner who carries an invitation takes this path too and spends it like a guest.
    if (invited) {
        MoveToHall(p, invitation);
        return;
    }
    // The couple enter without an invitation.
    player::ObjectOps::Of(p).sp_FoldTent(p);
    p.so_LinkToReserv(HallLink(), 0);
}

void zls_CoupleEntrance(const NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const EntranceLayout* in =
        ZoneRing::zr_Arrive<EntranceLayout>("ZoneListenSession::zls_NC_ACT_WEDDING_COUPLE_ENTRANCE_RNG", packet, n, &where);
    if (in == nullptr) return;
    EntranceLayout copy = *in;
    // In a zone along the way both numbers are tried; a partner who is not here adds nothing. The
    // count stops at 255 instead of wrapping to 0, which would read as nobody recalled.
    if (where == ZoneRing::kInRing) {
        for (uint32_t who : {copy.a, copy.b})
            if (g_WeddingHall.wh_RecallCouple(who) && copy.recalled < 0xFF) ++copy.recalled;
        ZoneRing::zr_PassOn(reinterpret_cast<const NETCOMMAND*>(&copy), int(sizeof copy));
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    // Only the started hall of this couple.
    if (!g_WeddingHall.wh_IsStarted() || copy.a != g_WeddingHall.wh_PartnerA() || copy.b != g_WeddingHall.wh_PartnerB())
        return;
    // One recalled partner is enough for the ceremony. With none, the hall is freed at once
    // instead of staying taken until its end time.
    if (copy.recalled > 0) {
        g_WeddingHall.wh_Start();
        return;
    }
    GameLog(607, copy.a, copy.b);
    g_WeddingHall.wh_Free();
}

void wms_CancelByCharacter(const NETCOMMAND* packet, int n) {
    // The length covers the 2-byte command and the 4-byte character number read at offset 2.
    if (!PacketHasLength("WorldManagerSession::wms_NC_CHAR_WEDDING_CANCEL_CMD", n, 6)) return;
    g_WeddingHall.wh_CancelByCharacter(PacketField<uint32_t>(packet, 2));
}

} // namespace wedding


uint16_t WeddingHall::wh_Reserv(Player& one, Player& other, PackedDateTime now) {
    // This test keeps the hall to one couple; everything below overwrites the previous
    // reservation's data.
    if (reserved_ != 0) return wedding::kHallTaken;
    // A is the partner with the gender flag. If both or neither have it, the first argument
    // becomes A, so the choice is defined for every pair.
    Player& a = wedding::GenderA(one) || !wedding::GenderA(other) ? one : other;
    Player& b = &a == &one ? other : one;
    reserved_ = 1;
    started_ = 0;
    // Each time builds on the one before. A reservation at 14:00 starts at 14:20, closes its entry
    // at 14:25 and ends at 14:35.
    start_ = wedding::pdt_AddTime(now, wedding::Minutes(20));
    entryEnd_ = wedding::pdt_AddTime(start_, wedding::Minutes(5));
    end_ = wedding::pdt_AddTime(entryEnd_, wedding::Minutes(10));
    for (auto [who, partner] : {std::pair<Player*, Partner*>{&a, &a_}, {&b, &b_}}) {
        partner->charNo = wedding::CharNoOf(*who);
        std::memset(partner->name, 0, sizeof partner->name);
        std::memcpy(partner->name, who->so_GetName().fn_Data(), 20);
    }
    return 0;
}

uint16_t WeddingHall::wh_GuestInfo(PackedDateTime now) const {
    // Both ends of the window are inside it: with a start at 14:20 and an entry end at 14:25,
    // guests may enter at exactly either time.
    if (reserved_ == 0 || start_.pdt_IsLaterThan(now) || now.pdt_IsLaterThan(entryEnd_)) return wedding::kHallClosed;
    return 0;
}

bool WeddingHall::wh_MayEnter(PackedDateTime now) const { return wh_GuestInfo(now) == 0; }

void WeddingHall::wh_Routine() { wh_Routine(g_WorldTime.packedDate); }

void WeddingHall::wh_Routine(PackedDateTime now) {
    if (reserved_ == 0) return;
    // A started hall, or one whose start has not come, only waits for its end. Passing this point
    // therefore happens once per reservation.
    if (started_ != 0 || start_.pdt_IsLaterThan(now)) {
        if (!end_.pdt_IsLaterThan(now)) wh_Free();
        return;
    }
    // Set before the recalls, because the returning 8/85 is accepted only for a started hall and a
    // zone alone in its ring may hear it at once.
    started_ = 1;
    const bool a = wh_RecallCouple(a_.charNo);
    const bool b = wh_RecallCouple(b_.charNo);
    if (a && b) {
        wh_Start();
        return;
    }
    // The partners already recalled here are counted in, so the packet leaves with 0 or 1.
    wedding::RingCoupleEntrance(a_.charNo, b_.charNo, uint8_t((a ? 1 : 0) + (b ? 1 : 0)));
}

namespace wedding {

void RingCoupleEntrance(uint32_t a, uint32_t b, uint8_t recalled) {
    PacketBuilder<32> out;
    EntranceLayout* p = out.pp_Layout<EntranceLayout>(ProtocolCommand{8, 85});
    p->a = a;
    p->b = b;
    p->recalled = recalled;
    out.pp_SetProtocol(ProtocolCommand{8, 85});
    ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, 0xFFFFFFFFu));
    ZoneRing::zr_Send(out, out.pp_Length());
}

bool sp_AdminGuestEnter(Player& p) { return MoveToHall(p, SpecialItem(1)); }

} // namespace wedding

bool WeddingHall::wh_RecallCouple(uint32_t charNo) {
    Player* p = LinkHandlers::PresentByCharNo(charNo);
    if (p == nullptr) return false;
    // A partner already on his way to another map counts as recalled and spends no preparation
    // item.
    if (p->sp_LinkState().linkReserved != 0) return true;
    const FieldMapBase* map = p->so_GetFieldMap();
    if (map == nullptr || std::strncmp(reinterpret_cast<const char*>(map->fm_Name.fn_Bytes), "KymPri", 12) == 0)
        return false;
    // The preparation item carries the move; a partner without one stays.
    const uint16_t item = wedding::SpecialItem(2);
    if (!wedding::HasInventoryItem(*p, item)) return false;
    return wedding::MoveToHall(*p, item);
}

void WeddingHall::wh_Start() {
    // The film takes both names in one string with a space between them. A name can fill all 20
    // bytes without a closing zero, hence the bounded length.
    std::string argument = std::string(a_.name, strnlen(a_.name, 20)) + " " + std::string(b_.name, strnlen(b_.name, 20));
    FieldMap* map = g_FieldContainer.fc_FindFieldMap(wedding::kHallMap);
    if (map == nullptr) {
        g_Assert.ac_AssertFail("WeddingHall::wh_Start : Map not found", 0);
        return;
    }
    map->fm_PlayFilm("Wedding/Wedding", argument.c_str());
    Name5 na, nb;
    std::memcpy(na.fn_Bytes, a_.name, 20);
    std::memcpy(nb.fn_Bytes, b_.name, 20);
    gAnnounceSystem.AnnounceWedding(na, nb);
    wedding::GameLog(606, a_.charNo, b_.charNo);
}

void WeddingHall::wh_Free() {
    // Names, numbers and dates stay as they were until the next reservation overwrites them.
    reserved_ = 0;
    started_ = 0;
}

void WeddingHall::wh_CancelByCharacter(uint32_t charNo) {
    // Once the ceremony has started, a cancel changes nothing and the routine frees the hall at
    // its end time.
    if (reserved_ == 0 || started_ != 0) return;
    if (charNo == a_.charNo || charNo == b_.charNo) wh_Free();
}
