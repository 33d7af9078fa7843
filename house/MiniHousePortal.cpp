// What furniture does in a house: the owner's portal list and the open
// portal, the two effect appliers (a recall point, an abnormal state, a
// listing, a portal's recall), and the seats players use with an emotion.
#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "house/DiceTaiSaiHouseCalls.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseEffectRow.h"
#include "house/MiniHouseTables.h"
#include "item/ItemBox.h"
#include "player/PlayerService.h"
#include "social/GuildPlayer.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/RecallPointTable.h"

namespace house {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Keeps the owner's list of portals and the one that stands open, carries an effect out on the
// people in the house, and tracks the seats they use. An effect row is first resolved to a recall
// link or a state; ApplyToQualified then walks the visitors, tests them against the row and calls
// the given action, with the owner last. portalOpenIndex_ counts only while portalOpen_ is set,
// and removals from the list must keep it in step. A seat is recorded in the player's
// HousePlayerState, not in the house, so seat questions are answered by walking the places.
constexpr uint16_t kPortalCutCode = 1669;

uint8_t PortalLevelOf(OrvelPlayer& p) { return player::ObjectOps::Of(p).so_GetLevel(p); }

// Both ends belong to the range: with limits 10 and 20, level 20 passes and level 21 does not.
bool PortalInRange(OrvelPlayer& p, const EffectRow& row) {
    const uint32_t level = PortalLevelOf(p);
    return level >= row.U32(EffectRow::kMinLevel) && level <= row.U32(EffectRow::kMaxLevel);
}

// Everyone in range; or the guild, or the party, the owner's.
bool PortalQualifies(OrvelPlayer& p, OrvelPlayer& owner, const EffectRow& row) {
    // The level range comes before the everyone flag, so an effect open to everyone still passes
    // over a player outside it.
    if (!PortalInRange(p, row)) return false;
    if (row.U32(EffectRow::kEveryone) == 1) return true;
    // Number 0 stands for no guild and 0xFFFF below for no party; without these tests two players
    // who both lack one would match.
    const uint32_t guild = guild::sp_GetGuildRegNum(p);
    if (row.U32(EffectRow::kGuild) == 1 && guild != 0 && guild == guild::sp_GetGuildRegNum(owner)) return true;
    const uint16_t party = player::ObjectOps::Of(p).so_GetPartyNo(p);
    return row.U32(EffectRow::kParty) == 1 && party != 0xFFFF && party == player::ObjectOps::Of(owner).so_GetPartyNo(owner);
}

// Follows the row's target text to an item index, then to a recall point record, and takes map and
// coordinates from there. On false the link has not been touched.
bool PortalRecallLink(const EffectRow& row, MapLinkRecord* link) {
    const uint16_t target = g_ItemDataBox.idb_IndexFromName(row.Text(EffectRow::kTarget).c_str());
    if (target == ItemDataBox::kNoItem) return false;
    const uint8_t* point = g_RecallPointTable.rpt_Find(target);
    if (point == nullptr) return false;
    Name3 map;
    std::memcpy(map.fn_Bytes, point + RecallPointRecord::kMapName, sizeof map.fn_Bytes);
    uint16_t x, y;
    std::memcpy(&x, point + RecallPointRecord::kX, 2);
    std::memcpy(&y, point + RecallPointRecord::kY, 2);
    std::memset(link->bytes, 0, sizeof link->bytes);
    link->mlr_SetClientMap(map);
    link->mlr_SetMap(map);
    link->mlr_SetPoint(int32_t(x), int32_t(y));
    return true;
}

// A player who cannot be sent out is cut: nobody stays where an effect
// should have taken him.
bool PortalSendOut(OrvelPlayer& p, const MapLinkRecord& link, const char* who) {
    // After a refusal the player is logged and disconnected, and false tells the walk in
    // ApplyToQualified that he was not linked.
    if (p.so_LinkTo(link, 6, 9)) return true;
    char name[21];
    player::ObjectOps::Of(p).sp_GetCharName(p).n5_ToCString(name);
    Logs::InnerMiniHouseLog << "OrvelObjectClass::OrvelMiniHouse::" << who << " : player [" << name
                            << "] cannot out minihouse" << TextLog::endl;
    p.so_Disconnect(kPortalCutCode, 0, 0);
    return false;
}

bool PortalSetState(OrvelPlayer& p, uint16_t index) {
    return abstate::ObjectOps::Of(p).so_AbnormalState_SetDefault(p, nullptr, index, 1, true);
}

} // namespace

// --- portals ---

void MiniHouse::so_mh_AddPortal(uint16_t id, uint32_t time) {
    if (portalCount_ >= kPortalMax) return;
    portals_[portalCount_++] = {id, time};
}

// Opens the first listed portal with this id. 0xFFFF is refused because so_mh_GetActivePortalID
// returns it for no open portal.
bool MiniHouse::so_mh_ActivePortal(uint16_t id, uint32_t now) {
    if (id == 0xFFFF) return false;
    for (int i = 0; i < std::min<int>(portalCount_, kPortalMax); ++i) {
        if (portals_[i].id != id) continue;
        portalOpenIndex_ = uint16_t(i);
        portalOpen_ = 1;
        portalOpenUntil_ = now + kPortalOpenTicks;
        return true;
    }
    return false;
}

uint16_t MiniHouse::so_mh_PortalOpen(uint16_t id, uint32_t now) {
    // A request while a portal is open neither switches it nor extends its time.
    if (portalOpen_) return kPortalAlreadyOpen;
    return so_mh_ActivePortal(id, now) ? uint16_t(kDone) : uint16_t(kPortalNotListed);
}

uint16_t MiniHouse::so_mh_PortalClose() {
    if (!portalOpen_) return kNoPortalOpen;
    so_mh_PortalReset();
    return kDone;
}

void MiniHouse::so_mh_PortalReset() {
    portalOpen_ = 0;
    portalOpenUntil_ = 0;
}

uint16_t MiniHouse::so_mh_GetActivePortalID() const {
    if (!portalOpen_ || portalOpenIndex_ >= kPortalMax || portalOpenIndex_ >= portalCount_) return 0xFFFF;
    return portals_[portalOpenIndex_].id;
}

// A portal stores no row index, so the effect table is searched for a row whose item name resolves
// to the open portal's id. Without such a row the result is null even while a portal is open.
const MiniHouseFurnitureObjEffect* MiniHouse::so_mh_GetActivePortalEffect() const {
    const uint16_t id = so_mh_GetActivePortalID();
    if (id == 0xFFFF) return nullptr;
    for (uint32_t i = 0; i < gMiniHouseObjEffect.dr_GetRecordCount(); ++i) {
        const MiniHouseFurnitureObjEffect* row = gMiniHouseObjEffect.bdb_GetRow(i);
        if (row != nullptr && g_ItemDataBox.idb_IndexFromName(EffectRow(row).Text(EffectRow::kItemName).c_str()) == id)
            return row;
    }
    return nullptr;
}

void MiniHouse::RoutinePortals(uint32_t now) {
    // The closing tick itself counts as over: with portalOpenUntil_ at 5000, the first call with
    // now at 5000 or later closes the portal.
    if (!portalOpen_ || now < portalOpenUntil_) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 39);
    b.u8(1).u16(kPortalHandle);
    if (OrvelPlayer* owner = smh_Owner()) {
        AxialListPacketBroadcast broadcast(out, b.pb_Length());
        if (broadcast.alpb_Length() != 0) owner->so_AllInMap1(&broadcast, true);
    }
    so_mh_PortalReset();
}

void MiniHouse::RoutinePortalExpiry(uint32_t now) {
    // The database's times count seconds from the clock's zero; 0 never ends.
    const uint32_t seconds = now / 10;
    for (int i = 0; i < portalCount_ && i < kPortalMax; ++i) {
        const Portal e = portals_[i];
        // Ticks are tenths of a second: now 12345 gives 1234 seconds, so an entry with time 1233
        // goes and one with 1234 stays. An open portal is kept past its time until it has closed.
        if (e.time == 0 || e.time >= seconds || (portalOpen_ && i == portalOpenIndex_)) continue;
        if (OrvelPlayer* owner = smh_Owner()) {
            PacketBuilder<8> out;
            PacketBuild b(out, 35, 79);
            b.u16(e.id);
            if (b.pb_Finish()) owner->so_SendProtocol(out);
            else g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMiniHouse::so_Routine : Packet Too Long", b.pb_Length());
        }
        // Closing the gap keeps the list's order. If entry 1 goes while entry 3 is open, that
        // portal now sits at 2 and the index below follows it.
        for (int k = i; k + 1 < portalCount_; ++k) portals_[k] = portals_[k + 1];
        --portalCount_;
        // The open portal moves up with the rest.
        if (portalOpen_ && portalOpenIndex_ > i) --portalOpenIndex_;
    }
}

// --- effects ---

template <class Act>
int MiniHouse::ApplyToQualified(const uint8_t* raw, EffectReach* reach, bool endOnUnchangedLink, Act act) {
    // Returns 3 when the house has no owner, otherwise 0 whether or not anyone qualified. The
    // action returns 1 when it has linked the player away.
    const EffectRow row(raw);
    OrvelPlayer* owner = smh_Owner();
    if (owner == nullptr) return 3;
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        if (i == kOwnerPlace) continue;
        OrvelPlayer* p = so_mh_GetPlayer(i);
        if (p == nullptr || !PortalQualifies(*p, *owner, row)) continue;
        // The handle is noted before the action runs, so the reach also holds players whose link
        // failed or was put off.
        reach->Add(p->so_OwnHandle());
        // A link may take the player out of the places at once, which shows as a changed
        // placeEnd_. With i at 5 and the end falling from 9 to 8, the visitor from place 6 now
        // stands at 5, so i steps back.
        const uint8_t endBefore = placeEnd_;
        const int linked = act(*p, false);
        if (linked != 1) continue;
        if (placeEnd_ != endBefore) {
            // The rest moved down into his place: look at it again.
            if (i >= kOwnerPlace) --i;
        } else if (endOnUnchangedLink) {
            break;
        }
    }
    // The owner needs just the level range; the everyone, guild and party flags are not asked for
    // him.
    if (!PortalInRange(*owner, row)) return 0;
    reach->Add(owner->so_OwnHandle());
    // The owner's link takes the house down: nothing of it is read after.
    act(*owner, true);
    return 0;
}

int MiniHouse::so_mh_EffectApply(uint16_t rowIndex, EffectReach* reach) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_EffectApply");
    // Answers 1 for a missing row and 2 for an unknown kind or unresolved target; otherwise the
    // result of ApplyToQualified.
    if (rowIndex >= gMiniHouseObjEffect.dr_GetRecordCount()) return 1;
    const MiniHouseFurnitureObjEffect* raw = gMiniHouseObjEffect.bdb_GetRow(rowIndex);
    if (raw == nullptr) return 1;
    const EffectRow row(raw);
    const uint32_t kind = row.U32(EffectRow::kKind);
    MapLinkRecord link;
    uint16_t state = 0;
    // The target is resolved once, ahead of the walk, so a bad one is refused before anybody has
    // been touched. Kind 2 needs no target: its walk just gathers the handles of those who
    // qualify.
    if (kind == 0) {
        if (!PortalRecallLink(row, &link)) return 2;
    } else if (kind == 1) {
        state = AbnormalStateDictionary::AbState::as_IndexFromName(row.Text(EffectRow::kTarget).c_str());
        if (state == AbnormalStateDictionary::kUnknownIndex) return 2;
    } else if (kind != 2) {
        return 2;
    }
    return ApplyToQualified(reinterpret_cast<const uint8_t*>(raw), reach, false, [&](OrvelPlayer& p, bool) {
        if (kind == 1) PortalSetState(p, state);
        if (kind != 0) return 0;
        // Seated at a rolled table (or the owner during its game): he goes
        // to the recall point after the game.
        if (DiceTaiSai_DeferMoveOut(*this, p, link)) return 0;
        return PortalSendOut(p, link, "so_mh_EffectApply") ? 1 : 0;
    });
}

int MiniHouse::so_mh_PortalEffectApply(const MiniHouseFurnitureObjEffect* raw, EffectReach* reach) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_PortalEffectApply");
    if (raw == nullptr) return 1;
    const EffectRow row(raw);
    MapLinkRecord link;
    // Unlike so_mh_EffectApply, this path sends players out without asking the dice table about
    // putting the move off.
    if (row.U32(EffectRow::kKind) != 3 || !PortalRecallLink(row, &link)) return 2;
    return ApplyToQualified(reinterpret_cast<const uint8_t*>(raw), reach, true, [&](OrvelPlayer& p, bool) {
        return PortalSendOut(p, link, "so_mh_PortalEffectApply") ? 1 : 0;
    });
}

// --- furniture ---

ItemInventoryCell* MiniHouse::so_mh_GetItemCellByFurnitureHandle(uint16_t handle) {
    // The boxes are searched cell by cell and the first item holding the handle wins. It lies in
    // bytes 1 and 2 of the attributes, an odd offset, hence the copy instead of a cast.
    for (uint8_t t : kBoxTypes) {
        ItemBag* box = so_mh_GetFurnitureBox(t);
        for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
            ItemInventoryCell* cell = box->ib_MutableCell(slot);
            if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) continue;
            uint16_t h;
            std::memcpy(&h, cell->iic_Item.ir_Attr + 1, 2);
            if (h == handle) return cell;
        }
    }
    return nullptr;
}

// --- emotions ---

uint16_t MiniHouse::so_mh_CheckFurnitureEmotion(OrvelPlayer* p, uint16_t furniture, uint8_t seat) {
    if (p == nullptr) return kEmotionIncomplete;
    // so_mh_isFurnitureSeatFree counts his own seat as taken. This exception lets him ask again
    // for the same seat with another emotion.
    const HousePlayerState* s = HousePlayerState::Of(*p);
    const bool own = s != nullptr && s->emotionFurniture != 0xFFFF && s->emotionFurniture == furniture &&
                     s->emotionSeat == seat;
    if (!so_mh_isFurnitureSeatFree(furniture, seat) && !own) return kEmotionSeatTaken;
    const ItemInventoryCell* cell = so_mh_GetItemCellByFurnitureHandle(furniture);
    if (cell == nullptr) return kEmotionNoFurniture;
    const ItemRecord& item = cell->iic_Item;
    // Byte 27 is what so_mh_EndureGradeDownTimeUpdate reads as the endurance grade.
    if (item.ir_Attr[27] >= 2) return kEmotionWorn;
    float point[2];
    std::memcpy(point, item.ir_Attr + 7, sizeof point);
    // Squares are compared, so no root is needed: the limit is 40401, and a player 200 away gives
    // 40000 and is near enough.
    if (p->so_DistanceSquareTo(int32_t(point[0]), int32_t(point[1])) >= 201u * 201u) return kEmotionTooFar;
    const MiniHouseFurniture* row = item.ir_ItemID == 0xFFFF ? nullptr : minihouse_table::FurnitureRow(item.ir_ItemID);
    if (row == nullptr) return kEmotionIncomplete;
    // Seats count from 0, so furniture with 2 seats takes 0 and 1.
    return seat < row->seats ? uint16_t(kEmotionAllowed) : uint16_t(kEmotionSeatTooHigh);
}

bool MiniHouse::so_mh_isFurnitureSeatFree(uint16_t furniture, uint8_t seat) const {
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        OrvelPlayer* p = so_mh_GetPlayer(i);
        const HousePlayerState* s = p != nullptr ? HousePlayerState::Of(*p) : nullptr;
        if (s != nullptr && furniture != 0xFFFF && s->emotionFurniture == furniture && s->emotionSeat == seat)
            return false;
    }
    return true;
}

bool MiniHouse::so_mh_StopFurnitureEmotion(uint16_t furniture, OrvelObject& object) {
    PacketBuilder<512> out;
    PacketBuild b(out, 35, 103);
    // A zero holds the count's place behind the 2-byte command word and is overwritten at offset 2
    // after the walk.
    b.u16(0);
    uint16_t count = 0;
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        OrvelPlayer* p = so_mh_GetPlayer(i);
        HousePlayerState* s = p != nullptr ? HousePlayerState::Of(*p) : nullptr;
        // 0xFFFF marks a player without a seat; without this test that handle would match those
        // who are not seated.
        if (s == nullptr || furniture == 0xFFFF || s->emotionFurniture != furniture) continue;
        s->emotionFurniture = 0xFFFF;
        s->emotionSeat = s->emotion = 255;
        b.u16(p->so_OwnHandle());
        ++count;
    }
    if (count == 0) return true;
    std::memcpy(reinterpret_cast<uint8_t*>(out.pp_Data()) + 2, &count, 2);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() != 0) object.so_AllInMap1(&broadcast, true);
    return true;
}

// Tells one player who already sits where, in the entry layout the emotion request broadcasts for
// a single seat. With nobody seated nothing is sent.
bool MiniHouse::so_mh_SendInnerPlayerFurnitureEmotion(OrvelPlayer& player) const {
    PacketBuilder<1024> out;
    PacketBuild b(out, 35, 100);
    b.u16(0);
    uint16_t count = 0;
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        OrvelPlayer* p = so_mh_GetPlayer(i);
        const HousePlayerState* s = p != nullptr ? HousePlayerState::Of(*p) : nullptr;
        if (s == nullptr || s->emotionFurniture == 0xFFFF) continue;
        b.u16(p->so_OwnHandle()).u16(s->emotionFurniture).u8(s->emotionSeat).u8(s->emotion);
        ++count;
    }
    if (count == 0) return true;
    std::memcpy(reinterpret_cast<uint8_t*>(out.pp_Data()) + 2, &count, 2);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelMiniHouse::so_mh_SendInnerPlayerFurnitureEmotion : Packet Too Long", b.pb_Length());
        return true;
    }
    player.so_SendProtocol(out);
    return true;
}

} // namespace house
