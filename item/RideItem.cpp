/*
 * Lets a player mount, feed and leave a riding item, either a horse read from g_RideTable or a
 * mover read from g_MoverDataBox. A cast locks the item's cell and records its end tick; a later
 * Round sees that tick pass and calls sp_HorseOn or sp_MoverSystem_SummonItem, which swap the
 * cast's lock for a ridden one. Rounds also settle feedings whose request has left the lock list
 * and step a horse's hunger. These steps share the Rider that RiderOf keeps per player object.
 * Install connects the functions to the ride service, the feeding packet and the mover hooks.
 */
#include "item/RideItem.h"
#include "item/ItemUseResult.h"
#include "item/RideService.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/EquipView.h"
#include "item/InventoryCellLock.h"
#include "item/ItemAttribute.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemStorage.h"
#include "mob/MoverDataBox.h"
#include "mob/MoverSeats.h"
#include "mob/MoverUpgradeDataBox.h"
#include "player/PlayerHooks.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "server/GameLogSession.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ride_item {

using OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;

namespace {

constexpr uint8_t kUseKindRide = 9;
constexpr uint8_t kRideClosedSubLayer = 3;
// The player mode while on a horse: sp_HorseOn sets it, sp_HorseOff returns the player to mode 1,
// and both the feeding checks and the hunger step demand it.
constexpr uint8_t kRiddenMode = 6;
constexpr uint8_t kRidingClass = 23;
// The result in the item change answer that applies the stored records; with another value the
// lock index is freed and the cells stay as they were.
constexpr uint16_t kItemChangeDone = 2305;

// Keyed by the address of the player object. Entries of an unordered_map don't move when others
// are added, so a Rider reference stays good until Forget erases that player.
std::unordered_map<const Player*, Rider>& Riders() {
    static std::unordered_map<const Player*, Rider> riders;
    return riders;
}

ItemInventory& Inventory(Player& p) { return PlayerItems::OfPlayer(p).inventory.inventory; }

// The inventory cell of a slot; null outside the box.
ItemInventoryCell* CellAt(Player& p, int slot) {
    // The slot is a signed int so that the -1 of an unset ride or casting cell fails the range
    // check instead of wrapping to a large slot.
    ItemInventory& inv = Inventory(p);
    if (slot < 0 || slot >= inv.ib_Capacity()) return nullptr;
    return inv.ib_MutableCell(slot);
}

// The ride cell's item with the riding kind; null when either is missing.
ItemInventoryCell* RideCell(Player& p, const Rider& r) {
    // The cell number is kept across rounds while its content can change, so the item and its
    // class are looked up afresh on each call and callers must handle null.
    ItemInventoryCell* c = CellAt(p, r.rideCell);
    if (c == nullptr || c->iic_Item.ir_IsEmpty()) return nullptr;
    if (c->iic_Kind == nullptr || c->iic_Kind->iac_ItemClass() != kRidingClass) return nullptr;
    return c;
}

// Null for a null cell, and callers treat a null grade as no bonus, reduction or state, so the
// result of RideCell can be passed in unchecked.
const mover::GradeEffect* GradeOf(const ItemInventoryCell* c) {
    return c != nullptr ? g_MoverUpgradeDataBox.mudb_GetGradeEffect(horse::attr::Grade(c->iic_Item.ir_Attr)) : nullptr;
}

// Sends a packet of group 8 to the player alone. Commands without a body, such as 66 and 72, pass
// withValue as false and the value is ignored.
void Send(Player& p, uint32_t command, uint16_t value, bool withValue) {
    PacketBuilder<16> packet;
    PacketBuild b(packet, 8, command);
    if (withValue) b.u16(value);
    if (!b.pb_Finish()) return;
    p.so_SendProtocol(packet);
}

// Sends a packet of group 8 to those who see the player: the mount's 8/64 carries handle and look,
// the dismount's 8/67 the handle alone.
void Around(Player& p, uint32_t command, uint16_t a, bool withB, uint16_t v) {
    PacketBuilder<16> packet;
    PacketBuild b(packet, 8, command);
    b.u16(a);
    if (withB) b.u16(v);
    if (!b.pb_Finish()) return;
    ObjectBroadcast_InView(p, packet, b.pb_Length(), false);
}

InventoryLocking::InventoryCellLockList* Locks(Player& p) { return ItemDB::LockListOf(p); }

// An only-lock of an inventory cell under the next index; false when the
// list refused it.
bool LockCell(Player& p, int16_t cell, uint16_t* index) {
    InventoryLocking::InventoryCellLockList* l = Locks(p);
    if (l == nullptr || cell < 0) return false;
    *index = l->icl_NextIndex();
    // The index is advanced only after the list took the lock, so a refused lock uses up no index.
    // What was written to the caller's index means something only when true is returned.
    if (!l->icl_OnlyLock(*index, ItemBoxType::Inventory, uint16_t(cell))) return false;
    l->icl_AdvanceIndex();
    return true;
}

// The flag is cleared along with the lock, so a second call does nothing and can't free an index
// that has since gone to another request.
void FreeLock(Player& p, bool* held, uint16_t index) {
    if (!*held) return;
    *held = false;
    if (InventoryLocking::InventoryCellLockList* l = Locks(p)) l->icl_Free(&p, index);
}

void FeedRefuse(Player& p, uint16_t code) { Send(p, 69, code, true); }

// Group 51 is the mover's counterpart of Send: here it carries the refused summon (3), the refused
// feeding (9) and the new hunger (10).
void MoverAnswer(Player& p, uint16_t command, uint16_t code) {
    PacketBuilder<16> packet;
    PacketBuild b(packet, 51, command);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(packet);
}

// An unset expiry (first byte 0) dated from the term in hours, from now;
// true when it was set.
bool DateOnFirstRide(ItemInventoryCell& c, uint16_t termHours) {
    // The expiry date is four bytes from offset 2 of the attributes. Once set it is left alone, so
    // getting on again doesn't prolong the term; memcpy is used because that offset need not be
    // aligned for a 32-bit value.
    uint8_t* a = c.iic_Item.ir_Attr;
    if (horse::attr::ExpirySet(a)) return false;
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const uint32_t date = ItemKinds::EndDateAfter(termHours, local, local.tm_hour);
    std::memcpy(a + 2, &date, 4);
    return true;
}

// A time less a grade's reduction per mille; a row above 1000 takes it all
// rather than wrapping to an endless time.
uint32_t Reduced(uint32_t ms, uint16_t perMille) {
    // The product is taken in 64 bits because ms times 1000 can pass 32. For example 3000 ms at
    // 250 per mille loses 750 and leaves 2250; at 1200 per mille the cap makes it 0.
    return ms - uint32_t(uint64_t(ms) * std::min<uint16_t>(perMille, 1000) / 1000);
}

// The "UseRide" skill's cool time: the time less the grade's cool reduction;
// with send the client is told in whole seconds.
void RideCoolTime(Player& p, uint32_t coolMs, const mover::GradeEffect* g, bool send) {
    // The server's cool time keeps milliseconds while the client's seconds are cut down: 10000 ms
    // at 50 per mille gives 9500, sent as 9. Without a "UseRide" skill neither side gets a cool
    // time.
    if (g != nullptr) coolMs = Reduced(coolMs, g->coolReduction);
    const int32_t found = SkillDataBoxNames::SkillNameTrie().bt_Find("UseRide");
    if (found < 0) return;
    const uint16_t id = SkillDataBoxNames::IDOf(found);
    combat::ObjectOps::Of(p).sp_SetSkillCoolTime(p, id, coolMs, 0, 0, 0);
    if (send) player::ObjectOps::Of(p).so_ply_NewSkillCoolTime(p, id, coolMs / 1000);
}

// The grade's get-off state, when it has one.
void GetOffState(Player& p, const mover::GradeEffect* g) {
    if (g == nullptr || g->abstateIndex == mover::kNoAbstate) return;
    abstate::ObjectOps::Of(p).so_SetAbstateByIndex(p, g->abstateIndex, g->strength);
}

// The mover the player rides and its seats; null when none.
mover::MoverSeats* RiddenSeats(Player& p) {
    OrvelObjectClass::OrvelMover* m = p.sp_GetMover();
    return m != nullptr ? mover::SeatsOf(*m) : nullptr;
}

// The riding form of the look block: the ride's id after the equipment.
void ShowRide(Player& p, uint16_t look) {
    // Writes two bytes at the ride's place in the brief record, which others are shown. The
    // dismount passes ItemDataBox::kNoItem to empty it again.
    if (uint8_t* record = p.sp_BriefRecord()) std::memcpy(record + PlayerHooks::kLookRide, &look, 2);
}

// The grade's riding recovery: every first amount of milliseconds, the
// second per mille of HP and SP.
void StartRecovery(Player& p, const mover::GradeEffect* g) {
    // The counterpart is the SetRide(p, 0, 0) of sp_HorseOff, which ends the recovery.
    if (g != nullptr && g->row != nullptr) points::SetRide(p, g->recovery1, g->recovery2);
}

// A look of 0 in the row means the item has no look of its own, and then its item ID is shown.
uint16_t Look(const Rider& r, const ItemInventoryCell* c) {
    if (r.row != nullptr && r.row->look != 0) return r.row->look;
    return c != nullptr ? c->iic_Item.ir_ItemID : 0;
}

// Sends the feeding's 13/89: one unit of the food stack, the stack reduced
// or, at its last unit, destroyed whole; its cell locked under the index.
bool SendFoodTake(Player& p, Rider& r, uint16_t foodSlot, ItemInventoryCell& food, uint32_t lot) {
    // The food isn't touched here: the lock list holds what the cell will become, and r.feed
    // remembers what it held before, so that FeedAnswered can later tell whether the change was
    // made.
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ";
    const uint16_t word = Loc::icl_Make(ItemBoxType::Inventory, foodSlot);
    ItemDB::Request req(p, 1, name, {{8, 69}, kWrongFood});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 89);
    b.u16(p.so_GetHandle()).u32(ItemStorage::CharNo(p)).u16(req.LockIndex());
    // The change is worked out on a copy. With a lot of 5 the copy gets 4 and the cell still shows
    // 5 until the records are applied; with a lot of 1 the whole item is named for removal by its
    // register number instead.
    ItemRecord reduced = food.iic_Item;
    const bool whole = lot <= 1;
    if (whole) {
        const uint8_t unused[14] = {};
        b.u8(1).bytes(unused, 14).bytes(&food.iic_Item.ir_RegNo, 8);
    } else {
        if (!food.iic_Kind->iac_SetLot(reduced, lot - 1)) return false;
        b.u8(0x80).u16(reduced.ir_ItemID).bytes(&reduced.ir_RegNo, 8).u16(23).u16(word);
        uint8_t form[256];
        // The writer returns the end of what it wrote, so end - form is the length to append; the
        // 256 bytes must hold the longest form a kind can write.
        const uint8_t* end = food.iic_Kind->iac_WriteAttribute(reduced, form);
        b.bytes(form, int32_t(end - form));
    }
    // Nothing is stored under the index and r.feed stays inactive unless the request went out, so
    // a failed send leaves no feeding waiting.
    if (!req.Send(b.pb_Length())) return false;
    if (whole)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, reduced, word, word);
    r.feed = {true, req.LockIndex(), word, food.iic_Item.ir_RegNo, lot, 0};
    req.Done();
    return true;
}

// The feeding checks shared by 8/68 and the food's use; answers the refusal
// code, 0 when the food may go.
uint16_t FeedCheck(Player& p, Rider& r, int foodSlot, bool log) {
    // The order decides the code: not riding comes first, then missing ride data, then the food
    // itself. With log set, states that should not arise while riding are also reported to
    // g_Assert; wrong food is a plain refusal and is not.
    if (p.so_GetMode() != kRiddenMode) return kNotRiding;
    if (r.rideCell < 0) {
        if (log) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ : No ride", 0);
        return kNotRiding;
    }
    if (r.row == nullptr) {
        if (log) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ : No info", 0);
        return kNoRideData;
    }
    ItemInventoryCell* ride = RideCell(p, r);
    // The row was chosen when the cell was set, so the cell must still hold that row's item;
    // otherwise the food and hunger values would belong to a different ride.
    if (ride == nullptr || ride->iic_Item.ir_ItemID != r.row->itemId) {
        if (log) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ : No Ride", 0);
        return kNoRideData;
    }
    ItemInventoryCell* food = CellAt(p, foodSlot);
    if (food == nullptr || food->iic_Item.ir_IsEmpty() || food->iic_Item.ir_ItemID != r.row->foodItemId)
        return kWrongFood;
    if (food->iic_GetLot() == 0) {
        if (log) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ : invalid lot", 0);
        return kWrongFood;
    }
    InventoryLocking::InventoryCellLockList* l = Locks(p);
    // One feeding at a time, and never a cell another request holds.
    if (r.feed.active || l == nullptr || l->icl_IsLocked(ItemBoxType::Inventory, uint16_t(foodSlot))) return kWrongFood;
    return 0;
}

// The feeding's request is answered once its records left the list: the
// food cell tells whether it applied.
void FeedAnswered(Player& p, Rider& r) {
    InventoryLocking::InventoryCellLockList* l = Locks(p);
    if (!r.feed.active || l == nullptr) return;
    // An index still in use means the database hasn't been heard yet, and the feeding waits for a
    // later round.
    if (l->icl_IndexInUse(r.feed.index)) return;
    // Lowered before the outcome is handled, so one request is answered once and the next feeding
    // can pass FeedCheck.
    r.feed.active = false;
    const ItemInventoryCell* food = CellAt(p, Loc::icl_Slot(r.feed.foodWord));
    // The food counts as taken when the cell no longer holds the same item, or holds exactly one
    // unit less. With 5 before, a lot of 4 gives 4 + 1 == 5 and the ride is fed; a lot still at 5
    // gives 6 and the client gets the refusal.
    const bool taken = food == nullptr || food->iic_Item.ir_RegNo != r.feed.foodRegNo ||
                       food->iic_GetLot() + 1 == r.feed.lotBefore;
    if (!taken) return FeedRefuse(p, kWrongFood);
    so_ply_HorseFeed(p);
}

} // namespace

// A player object can come to serve another character or a new connection, so a record with a
// different character number or connect tick is replaced by a blank one. Lowering the login mark
// then lets RoundIfDue run a round that initializes riding for the newcomer.
Rider& RiderOf(Player& p) {
    Rider& r = Riders()[&p];
    const uint32_t charNo = ItemStorage::CharNo(p);
    const uint32_t connect = p.sp_GetConnectTick();
    if (r.charNo != charNo || r.connectTick != connect) {
        r = Rider{};
        r.charNo = charNo;
        r.connectTick = connect;
        p.sp_LowerRoutineWork(Player::kWorkRideLoginDone);
    }
    // Whoever takes the fields may start a cast, a ride or a feeding: the
    // next round looks, and lowers the mark if nothing waits.
    p.sp_RaiseRoutineWork(Player::kWorkRide);
    return r;
}

// Ends the references handed out by RiderOf for this player. No lock is freed here, so held cells
// have to be released by other means.
void Forget(Player& p) { Riders().erase(&p); }

int32_t sp_GetRideState(Player& p) { return RiderOf(p).rideState; }

void so_ply_ItemUseResultPacket(Player& p, uint16_t code, uint8_t kind) {
    item_use::so_ply_ItemUseResultPacket(p, code, kind);
}

uint16_t sp_SendRideFail(Player& p, uint16_t code) {
    Send(p, 65, code, true);
    return code;
}

// The hunger value counts down: 0 is a hungry horse and sets the flag to 1, while 1 or more clears
// it.
void sp_SendHorseHungry(Player& p, uint16_t hunger) {
    RiderOf(p).hungry = hunger == 0 ? 1 : 0;
    Send(p, 70, hunger, true);
}

// A player without a map or a map without a field row counts as forbidden.
bool MapAllowsRiding(Player& p) {
    FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    return row != nullptr && row[FieldListRow::kRiding] != 0;
}

// The previous cast is cancelled first, which also frees its lock, so casting the same item twice
// doesn't meet the player's own earlier lock. After that the checks and the lock come before the
// Rider is changed, and an early return leaves no half-started cast. Round finishes the cast when
// castEnd is reached.
void sp_HorseCast(Player& p, int16_t cell) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_HorseCast");
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    sp_HorseCastCancel(p);
    p.so_mobile_StopHere();
    Rider& r = RiderOf(p);
    ItemInventoryCell* c = CellAt(p, cell);
    if (c == nullptr || c->iic_Item.ir_IsEmpty()) return;
    const horse::RideRow* row = horse::g_RideTable.CastRow(c->iic_Item.ir_ItemID);
    if (row == nullptr || c->iic_Kind == nullptr || c->iic_Kind->iac_ItemClass() != kRidingClass) return;
    uint32_t t = row->castTime;
    if (const mover::GradeEffect* g = GradeOf(c)) t = Reduced(t, g->castReduction);
    uint16_t index = 0;
    if (!LockCell(p, cell, &index)) return;
    // Ticks are tenths of a second: 2250 ms gives 22500 / 1000 = 22 ticks, the rest being cut off.
    r.castEnd = ServerTick::Now() + t * 10 / 1000;
    r.castingCell = r.rideCell = cell;
    r.row = row;
    r.castLock = index;
    r.castLocked = true;
    item_use::SetItemInUse(p, c->iic_Item.ir_ItemID);
    so_ply_ItemUseResultPacket(p, kUseDone, kUseKindRide);
    // The client's field has 16 bits, so 70000 ms is sent as 65535 while castEnd still counts the
    // full time.
    Send(p, 71, uint16_t(t > 0xFFFF ? 0xFFFF : t), true);
}

// May be called when nothing is being cast: it then changes nothing and sends no 8/72. The ridden
// lock is a separate one and is left alone.
void sp_HorseCastCancel(Player& p) {
    Rider& r = RiderOf(p);
    const bool was = r.castingCell >= 0 || r.castLocked;
    // A mover's cast that ends without its mover leaves the player on foot.
    if (r.castingCell >= 0 && r.rideState == kOnMover && p.sp_GetMover() == nullptr) r.rideState = kOff;
    r.castingCell = -1;
    FreeLock(p, &r.castLocked, r.castLock);
    if (was) Send(p, 72, 0, false);
}

// Mounts the horse in the ride cell, both at the end of a cast and at login. Returns 0 after a
// refusal; both refusals also end the cast, since a castingCell left set would make Round try
// again on its next pass.
int32_t sp_HorseOn(Player& p, bool sendCoolTime) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_HorseOn");
    Rider& r = RiderOf(p);
    ItemInventoryCell* c = RideCell(p, r);
    if (abstate::ObjectOps::Of(p).so_IsAbstateActive(p, 75)) {
        sp_SendRideFail(p, kCannotRide);
        player::ObjectOps::Of(p).sp_CancelCasts(p);
        sp_HorseCastCancel(p);
        return 0;
    }
    if (c == nullptr) {
        sp_SendRideFail(p, kCannotRide);
        sp_HorseCastCancel(p);
        return 0;
    }
    p.so_mobile_StopHere();
    // The walking look is kept for the dismount; the record shows the ride.
    const uint16_t look = Look(r, c);
    // Must come before ShowRide and the mode change, because sp_RestoreNormalLook brings this
    // saved look back at the dismount.
    player::ObjectOps::Of(p).sp_SaveNormalLook(p);
    ShowRide(p, look);
    p.so_SetMode(kRiddenMode);
    horse::attr::SetActive(c->iic_Item.ir_Attr, true);
    Around(p, 64, p.so_GetHandle(), true, look);
    Send(p, 63, look, true);
    const uint32_t now = ServerTick::Now();
    const mover::GradeEffect* g = GradeOf(c);
    if (r.row != nullptr) {
        // The grade's bonus is added to both speeds of the row, so speeds of 40 and 60 with a
        // bonus of 5 become 45 and 65.
        for (int i = 0; i < 2; ++i) r.speeds[i] = uint16_t(r.row->speeds[i] + (g != nullptr ? g->speedBonus : 0));
        r.nextHungerTick = horse::NextHungerTick(now, *r.row);
        RideCoolTime(p, r.row->coolTime, g, sendCoolTime);
    } else {
        // Without a row the mount still completes, but the hunger step is due at once, and there
        // RoundSteps finds no row and dismounts the player.
        r.speeds[0] = r.speeds[1] = 10;
        r.nextHungerTick = now;
        char line[96];
        std::snprintf(line, sizeof line, "CoolTimeSet[%d] sp_RideCast.info[NULL]", sendCoolTime ? 1 : 0);
        g_Assert.ac_AssertFail(line, 0);
        if (sendCoolTime) RideCoolTime(p, 10000, nullptr, true);
    }
    r.rideState = kOnHorse;
    // Frees the cast's lock before the ridden lock is asked for below, as both are locks on the
    // same cell. The client also gets 8/72 here if a cast was under way.
    sp_HorseCastCancel(p);
    sp_SendHorseHungry(p, horse::attr::Hunger(c->iic_Item.ir_Attr));
    // The ride item's term starts with its first ride, and so does the
    // grade's riding recovery.
    if (r.row != nullptr && DateOnFirstRide(*c, r.row->term)) StartRecovery(p, g);
    // The active bit reaches the database, so the next login mounts again.
    sp_HorseItemSave(p);
    uint16_t index = 0;
    // Held until the dismount, so the item's cell stays locked while it is ridden. A lock that is
    // already held is kept, and a refused one doesn't undo the mount.
    if (!r.riddenLocked && LockCell(p, r.rideCell, &index)) {
        r.riddenLock = index;
        r.riddenLocked = true;
    }
    return 1;
}

// Does nothing for a player on foot or on a mover; leaving a mover goes through MoverOwnerOff. A
// missing or wrong ride item is reported but doesn't stop the dismount, so the player can't remain
// stuck in the riding mode.
void sp_HorseOff(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_HorseOff");
    Rider& r = RiderOf(p);
    if (p.so_GetMode() != kRiddenMode || r.rideState == kOnMover || p.sp_GetMover() != nullptr) return;
    p.so_SetMode(1);
    ItemInventoryCell* c = CellAt(p, r.rideCell);
    if (c == nullptr || c->iic_Item.ir_IsEmpty()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_HorseOn : Null rideslot", r.rideCell);
    } else if (c->iic_Kind == nullptr || c->iic_Kind->iac_ItemClass() != kRidingClass) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_HorseOn : Null ItemAttribute", r.rideCell);
    } else {
        // Cleared before the save further down, so the database gets the item as not ridden and
        // the next login won't mount it.
        horse::attr::SetActive(c->iic_Item.ir_Attr, false);
    }
    player::ObjectOps::Of(p).sp_RestoreNormalLook(p);
    // Follows the restored look, so the record ends with no ride in it.
    ShowRide(p, ItemDataBox::kNoItem);
    Around(p, 67, p.so_GetHandle(), false, 0);
    Send(p, 66, 0, false);
    so_ply_ItemUseResultPacket(p, kUseDone, kUseKindRide);
    FreeLock(p, &r.riddenLocked, r.riddenLock);
    // The grade is read before the save, since sp_HorseItemSave can ask for the item's
    // destruction, and it is still needed for the get-off state.
    const mover::GradeEffect* g = GradeOf(RideCell(p, r));
    if (c != nullptr && !c->iic_Item.ir_IsEmpty()) sp_HorseItemSave(p);
    r.rideState = kOff;
    GetOffState(p, g);
    points::SetRide(p, 0, 0);
}

// Puts a player who left while riding back on the horse at login. The first riding item with the
// active bit is taken and the search ends there; on a map that forbids riding the bits are cleared
// instead and nobody is mounted.
void sp_RideInitialize(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_RideInitialize");
    Rider& r = RiderOf(p);
    // Set before the early returns, so an item without a ride entry is reported once and not on
    // each round.
    r.initialized = true;
    if (p.sp_GetMover() != nullptr) return;
    r.rideCell = r.castingCell = -1;
    ItemInventory& inv = Inventory(p);
    const bool allowed = MapAllowsRiding(p);
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        ItemInventoryCell* c = inv.ib_MutableCell(s);
        if (c == nullptr || c->iic_Item.ir_IsEmpty() || c->iic_Kind == nullptr ||
            c->iic_Kind->iac_ItemClass() != kRidingClass || !horse::attr::Active(c->iic_Item.ir_Attr))
            continue;
        if (!allowed) {
            horse::attr::SetActive(c->iic_Item.ir_Attr, false);
            continue;
        }
        r.rideCell = int16_t(s);
        const horse::Entry* e = horse::g_RideTable.rpdb_Find(c->iic_Item.ir_ItemID);
        if (e == nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_RideInitialize : Null Ride", s);
            return;
        }
        r.row = e->row;
        // False keeps the cool time from being sent to the client; the server side is still set
        // when the row is known.
        sp_HorseOn(p, false);
        r.castingCell = -1;
        return;
    }
}

namespace {

void RoundSteps(Player& p, Rider& r);

// After a round: the login step is done for this connection once the rider
// is initialized, and the mark falls when no cast, feeding answer or horse
// waits (nor the login step, once the player has a map).
void Settle(Player& p, const Rider& r) {
    if (r.initialized) p.sp_SetRideLoginDone();
    // A ridden mover isn't among the reasons to wait: its hunger and hit points come in through
    // MoverHunger and MoverHp. A horse keeps the mark up because its hunger falls with time.
    const bool waits = r.castingCell >= 0 || r.feed.active || r.rideState == kOnHorse ||
                       (!r.initialized && p.so_GetFieldMap() != nullptr);
    if (!waits) p.sp_LowerRoutineWork(Player::kWorkRide);
}

} // namespace

// RiderOf raises the ride mark, so Settle has to come last to lower it again when nothing waits.
void Round(Player& p) {
    Rider& r = RiderOf(p);
    RoundSteps(p, r);
    Settle(p, r);
}

void RoundIfDue(Player& p) {
    // Without the mark a round is still due when the player has a map and the login step isn't
    // done, which is how a fresh connection gets its first one.
    if (!p.sp_HasRoutineWork(Player::kWorkRide) && (p.so_GetFieldMap() == nullptr || p.sp_RideLoginDone())) return;
    Round(p);
}

namespace {

void RoundSteps(Player& p, Rider& r) {
    if (!r.initialized) {
        // The first round of a character on this object is its login.
        if (p.so_GetFieldMap() == nullptr) return;
        sp_RideInitialize(p);
    }
    FeedAnswered(p, r);
    const uint32_t now = ServerTick::Now();
    if (r.castingCell >= 0 && now >= r.castEnd) {
        // The state was set to kOnMover by sp_MoverSystem_Cast when the cast began, and here it
        // tells which kind of ride the cast was for.
        if (r.rideState != kOnMover) {
            sp_HorseOn(p, true);
        } else if (!sp_MoverSystem_SummonItem(p, true)) {
            // A failed summon is undone in full: the cast ends, its lock goes and the ride cell is
            // cleared, so the next round doesn't repeat it.
            player::ObjectOps::Of(p).sp_CancelCasts(p);
            sp_HorseCastCancel(p);
            r.rideState = kOff;
            r.rideCell = -1;
        }
    }
    if (p.so_GetMode() != kRiddenMode || r.rideState != kOnHorse || now < r.nextHungerTick) return;
    ItemInventoryCell* c = RideCell(p, r);
    // The item has gone or changed its kind, or its row is unknown, so there is no hunger to step
    // and the player is set on foot.
    if (r.row == nullptr || r.rideCell < 0 || c == nullptr) return sp_HorseOff(p);
    const uint16_t before = horse::attr::Hunger(c->iic_Item.ir_Attr);
    const uint16_t after = horse::HungerAfterStep(before, *r.row, r.hungerFree);
    // The value is sent even when it didn't change, for example 0 staying at 0, as long as the row
    // makes hunger fall and the rider isn't free of it.
    if (after != before || (!r.hungerFree && r.row->hungerDecrease > 0)) {
        horse::attr::SetHunger(c->iic_Item.ir_Attr, after);
        sp_SendHorseHungry(p, after);
    }
    r.nextHungerTick = horse::NextHungerTick(now, *r.row);
}

} // namespace

void sp_NC_ACT_RIDE_FEEDING_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RIDE_FEEDING_REQ";
    FUNCTION_TRACE(name);
    if (packet == nullptr || !PacketHasLength(name, n, 3)) return;
    // Two bytes of command and one of slot make the 3 bytes checked above.
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    Rider& r = RiderOf(p);
    if (const uint16_t code = FeedCheck(p, r, slot, true)) return FeedRefuse(p, code);
    ItemInventoryCell* food = CellAt(p, slot);
    // Success isn't answered here. The ride is fed by FeedAnswered in a later round, once the food
    // has really left the cell.
    if (!SendFoodTake(p, r, slot, *food, food->iic_GetLot())) return;
}

// Brings the ride item's attributes to the database, and does nothing when the ride cell holds no
// riding item. The attributes must already have their new values, since the cell is written as it
// stands.
void sp_HorseItemSave(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_HorseItemSave");
    Rider& r = RiderOf(p);
    ItemInventoryCell* c = RideCell(p, r);
    if (c == nullptr) return;
    const char* indexName = g_ItemDataBox.idb_GetIndexName(c->iic_Item.ir_ItemID);
    if (indexName == nullptr || indexName[0] == 0) return;
    const mover::Entry* m = g_MoverDataBox.mvdb_GetMoverMain(indexName);
    const uint16_t word = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(r.rideCell));
    // A mover with an ability entry and no hit points left is destroyed instead of saved.
    if (m != nullptr && m->ability != nullptr && horse::attr::HitPoints(c->iic_Item.ir_Attr) == 0) {
        ItemDestroy::sp_DestroyItemA(p, word);
        return;
    }
    uint8_t* a = c->iic_Item.ir_Attr;
    // The first save of an item whose belong type asks for it binds it, and this is logged once
    // because Bound is then 1. It comes before sp_ItemAttrSave so the stored attributes already
    // include the binding.
    if (horse::attr::Bound(a) != 1 &&
        g_ItemBelongAttribute.iba_EquipBelong(ItemBelongAttribute::iba_ItemBelongType(c->iic_Item.ir_ItemID)) != 0) {
        horse::attr::SetBound(a, 1);
        PacketBuilder<32> log;
        PacketBuild b(log, 1, 340);
        b.u32(ItemStorage::CharNo(p)).bytes(&c->iic_Item.ir_RegNo, 8).u16(word).u16(word);
        if (b.pb_Finish()) GameLogLinks().sls_SendPacket(log);
    }
    sp_ItemAttrSave(p, word);
}

// Sends the attributes of one inventory cell as a 13/73 request. A word that names another box, a
// slot outside the inventory or an empty cell returns false with nothing sent.
bool sp_ItemAttrSave(Player& p, uint16_t cellWord) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_ItemAttrSave";
    ItemInventoryCell* c = CellAt(p, Loc::icl_Slot(cellWord));
    if (Loc::icl_Box(cellWord) != ItemBoxType::Inventory || c == nullptr || c->iic_Item.ir_IsEmpty()) return false;
    ItemDB::Request req(p, 1, name, {{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 73);
    b.u16(p.so_GetHandle()).u32(ItemStorage::CharNo(p)).u16(req.LockIndex());
    b.bytes(&c->iic_Item.ir_RegNo, 8).u16(c->iic_Item.ir_ItemID);
    uint8_t form[256];
    const uint8_t* end = c->iic_Kind->iac_WriteAttribute(c->iic_Item, form);
    b.bytes(form, int32_t(end - form));
    if (!req.Send(b.pb_Length())) return false;
    // Source and target are the same cell: the item doesn't move, and applying the answer puts
    // back the record as it was when sent.
    req.Locks().icl_StoreItem(req.LockIndex(), cellWord, c->iic_Item, cellWord, cellWord);
    req.Done();
    return true;
}

// The 12 bytes are the command (2), handle (2), character number (4), lock index (2) and result
// (2). Handle and number are both used to find the player, and an answer that finds none is
// dropped.
void gds_NC_ITEMDB_ITEMCHANGE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMCHANGE_ACK";
    FUNCTION_TRACE(name);
    if (packet == nullptr || !PacketHasLength(name, n, 12)) return;
    OrvelPlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    if (PacketField<uint16_t>(packet, 10) == kItemChangeDone)
        ItemDB::Apply(*p, index, name);
    else
        ItemDB::Free(*p, index);
    // Either way the equipment's changed items are shown again.
    EquipView::sp_ViewPendingApply(*p);
}

// The mover's form of sp_HorseCast. It differs in answering its refusals with a use result and in
// taking its cast time from the mover data.
void sp_MoverSystem_Cast(Player& p, int16_t cell) {
    const char* name = "OrvelPlayer::sp_MoverSystem_Cast";
    FUNCTION_TRACE(name);
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    sp_HorseCastCancel(p);
    p.so_mobile_StopHere();
    // No mover in a closed sub-layer (kind 3).
    if (p.so_GetFieldState()->subLayer == kRideClosedSubLayer) {
        so_ply_ItemUseResultPacket(p, kUseNotNow, kUseKindRide);
        return;
    }
    Rider& r = RiderOf(p);
    ItemInventoryCell* c = CellAt(p, cell);
    const char* missing = nullptr;
    uint16_t code = kUseInvalid;
    const mover::Entry* m = nullptr;
    if (c == nullptr || c->iic_Item.ir_IsEmpty()) {
        missing = "Inven cell data null", code = kUseEmpty;
    } else if ((m = g_MoverDataBox.mvdb_GetMoverMain(g_ItemDataBox.idb_GetIndexName(c->iic_Item.ir_ItemID))) ==
               nullptr) {
        missing = "Mover data null";
    } else if (m->main == nullptr) {
        missing = "Mover main data null";
    } else if (c->iic_Kind == nullptr || c->iic_Kind->iac_ItemClass() != kRidingClass) {
        missing = "Mover Attribute Class null";
    }
    if (missing != nullptr) {
        char line[128];
        std::snprintf(line, sizeof line, "%s : %s", name, missing);
        g_Assert.ac_AssertFail(line, cell);
        so_ply_ItemUseResultPacket(p, code, kUseKindRide);
        return;
    }
    uint32_t t = m->main->castMs;
    if (const mover::GradeEffect* g = GradeOf(c)) t = Reduced(t, g->castReduction);
    uint16_t index = 0;
    if (!LockCell(p, cell, &index)) {
        so_ply_ItemUseResultPacket(p, kUseNotNow, kUseKindRide);
        return;
    }
    r.castEnd = ServerTick::Now() + t * 10 / 1000;
    r.castingCell = r.rideCell = cell;
    // Movers have no row in the ride table. Clearing it keeps the food and hunger values of an
    // earlier horse from being used for this ride.
    r.row = nullptr;
    r.castLock = index;
    r.castLocked = true;
    // Set while the cast still runs, so kOnMover without a mover means a cast in progress;
    // sp_HorseCastCancel returns such a player to kOff.
    r.rideState = kOnMover;
    so_ply_ItemUseResultPacket(p, kUseDone, kUseKindRide);
    Send(p, 71, uint16_t(t > 0xFFFF ? 0xFFFF : t), true);
}

namespace {

// Calls up the mover for the item in the ride cell. The cell is checked again because the item may
// have changed since the cast began, and a false return leaves the cast and its lock for the
// caller to clear.
bool SummonItem(Player& p, bool sendCoolTime) {
    const char* name = "OrvelPlayer::sp_MoverSystem_SummonItem";
    FUNCTION_TRACE(name);
    Rider& r = RiderOf(p);
    if (p.sp_GetMover() != nullptr) {
        MoverAnswer(p, 3, mover::kNotNow);
        return false;
    }
    ItemInventoryCell* c = CellAt(p, r.rideCell);
    const char* missing = nullptr;
    const mover::Entry* m = nullptr;
    if (c == nullptr || c->iic_Item.ir_IsEmpty())
        missing = "Inven cell data null";
    else if (c->iic_Kind == nullptr || c->iic_Kind->iac_ItemClass() != kRidingClass)
        missing = "Item ttribute data null";
    else if ((m = g_MoverDataBox.mvdb_GetMoverMain(g_ItemDataBox.idb_GetIndexName(c->iic_Item.ir_ItemID))) == nullptr)
        missing = "Mover data null";
    else if (m->main == nullptr)
        missing = "Mover main data null";
    if (missing != nullptr) {
        char line[128];
        std::snprintf(line, sizeof line, "%s : %s", name, missing);
        g_Assert.ac_AssertFail(line, r.rideCell);
        return false;
    }
    const uint8_t* a = c->iic_Item.ir_Attr;
    // The mover starts with the hit points, grade and hunger stored in the item, so its condition
    // carries over from the last ride.
    OrvelObjectClass::OrvelMover* mv =
        mover::SummonFor(p, m->main->id, horse::attr::HitPoints(a), horse::attr::Grade(a), horse::attr::Hunger(a));
    if (mv == nullptr) return false;
    RideCoolTime(p, m->main->coolMs, GradeOf(c), sendCoolTime);
    // The cast's lock gives way to the ridden one.
    r.castingCell = -1;
    FreeLock(p, &r.castLocked, r.castLock);
    Send(p, 72, 0, false);
    r.rideState = kOnMover;
    horse::attr::SetActive(c->iic_Item.ir_Attr, true);
    // A change of dimension keeps the lock of the mover it took away.
    uint16_t index = 0;
    // With a lock still held, the old index is kept and no second lock is taken on the cell.
    if (!r.riddenLocked && LockCell(p, r.rideCell, &index)) {
        r.riddenLock = index;
        r.riddenLocked = true;
    }
    // The save is sent from here when this ride has just dated the item, so that the new expiry is
    // stored.
    if (DateOnFirstRide(*c, m->main->term)) sp_HorseItemSave(p);
    return true;
}

} // namespace

// The mode is checked as well as the mover because the ridden lock is shared with horses: a failed
// summon must not free the lock of a horse being ridden.
bool sp_MoverSystem_SummonItem(Player& p, bool sendCoolTime) {
    if (SummonItem(p, sendCoolTime)) return true;
    // Nothing is ridden: no lock the last mover left may hold the item.
    Rider& r = RiderOf(p);
    if (p.sp_GetMover() == nullptr && p.so_GetMode() != kRiddenMode) FreeLock(p, &r.riddenLocked, r.riddenLock);
    return false;
}

namespace {

// The owner got off its mover: the item's lock and active bit end, the item
// is saved and the grade's get-off state follows.
void MoverOwnerOff(Player& p, int flag) {
    Rider& r = RiderOf(p);
    ItemInventoryCell* c = RideCell(p, r);
    const mover::GradeEffect* g = GradeOf(c);
    if (c != nullptr) horse::attr::SetActive(c->iic_Item.ir_Attr, false);
    // A nonzero flag leaves the lock in place for the next summon, which then finds riddenLocked
    // set and goes on with it.
    if (flag == 0) FreeLock(p, &r.riddenLocked, r.riddenLock);
    if (c != nullptr) sp_HorseItemSave(p);
    r.rideState = kOff;
    r.rideCell = -1;
    GetOffState(p, g);
    so_ply_ItemUseResultPacket(p, kUseDone, kUseKindRide);
}

// Keeps the item's hunger in step with its mover. The cell alone is changed; the database learns
// of it with the next sp_HorseItemSave.
void MoverHunger(Player& p, uint16_t hunger) {
    Rider& r = RiderOf(p);
    if (r.rideState != kOnMover) return;
    if (ItemInventoryCell* c = RideCell(p, r)) horse::attr::SetHunger(c->iic_Item.ir_Attr, hunger);
}

void MoverHp(Player& p, uint32_t hp) {
    Rider& r = RiderOf(p);
    if (r.rideState != kOnMover) return;
    // The hit points are four bytes at offset 12 of the attributes, written by memcpy as the place
    // need not be aligned.
    if (ItemInventoryCell* c = RideCell(p, r)) std::memcpy(c->iic_Item.ir_Attr + 12, &hp, 4);
}

bool HungerFree(Player& p) { return RiderOf(p).hungerFree; }
int32_t RideCellOf(Player& p) { return RiderOf(p).rideCell; }

} // namespace

// Answers kNoItem on foot, on a mover or without a row, so callers get a food ID for a known horse
// only.
uint16_t sp_GetHorseFoodItem(Player& p) {
    Rider& r = RiderOf(p);
    if (r.rideState != kOnHorse || r.row == nullptr) return ItemDataBox::kNoItem;
    return r.row->foodItemId;
}

// Tells whether feeding would be wasted: with a maximum of 100, a hunger of 100 gives true and 99
// false. A missing row or ride item also gives false.
bool sp_HorseNotHungry(Player& p) {
    Rider& r = RiderOf(p);
    const ItemInventoryCell* ride = RideCell(p, r);
    return r.row != nullptr && ride != nullptr && horse::attr::Hunger(ride->iic_Item.ir_Attr) >= r.row->maxHunger;
}

// Only the mover's owner may feed it, so a passenger gets kUseNotNow. The mover's success code is
// turned into kUseDone, while its refusals are passed on unchanged.
uint16_t MoverFoodCheck(Player& p, uint16_t itemID) {
    mover::MoverSeats* seats = RiddenSeats(p);
    if (seats == nullptr || seats->owner != &p || RiderOf(p).rideState != kOnMover) return kUseNotNow;
    const uint16_t can = seats->CanFeed(itemID);
    return can == mover::kSuccess ? uint16_t(kUseDone) : can;
}

// Applies one feeding to the ride; it takes no food itself, and for 8/68 FeedAnswered calls it
// after the unit is gone. On a mover the seats hold the live hunger, which is copied to the item
// before the save; on a horse the item's own value is raised by the row.
void so_ply_HorseFeed(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_HorseFeed");
    Rider& r = RiderOf(p);
    ItemInventoryCell* ride = RideCell(p, r);
    if (ride == nullptr) return;
    if (r.rideState == kOnMover) {
        mover::MoverSeats* seats = RiddenSeats(p);
        if (seats == nullptr || seats->owner != &p) return;
        if (const uint16_t code = seats->Feed()) return MoverAnswer(p, 9, code);
        horse::attr::SetHunger(ride->iic_Item.ir_Attr, seats->hunger);
        MoverAnswer(p, 10, seats->hunger);
        sp_HorseItemSave(p);
        return;
    }
    if (r.row == nullptr || p.so_GetMode() != kRiddenMode) return;
    const uint16_t h = horse::HungerAfterFeed(horse::attr::Hunger(ride->iic_Item.ir_Attr), *r.row);
    horse::attr::SetHunger(ride->iic_Item.ir_Attr, h);
    sp_HorseItemSave(p);
    sp_SendHorseHungry(p, h);
}

// Sets the row together with the cell so the two agree. A slot past the capacity, 0xFFFF among
// them, becomes -1, and an empty cell or an item without a ride entry leaves the row null.
void sp_SetRideItemSlot(Player& p, uint16_t slot) {
    Rider& r = RiderOf(p);
    r.rideCell = slot < uint16_t(Inventory(p).ib_Capacity()) ? int16_t(slot) : int16_t(-1);
    const ItemInventoryCell* c = CellAt(p, r.rideCell);
    const horse::Entry* e =
        c != nullptr && !c->iic_Item.ir_IsEmpty() ? horse::g_RideTable.rpdb_Find(c->iic_Item.ir_ItemID) : nullptr;
    r.row = e != nullptr ? e->row : nullptr;
}

uint16_t sp_GetRideItemSlot(Player& p) {
    // A passenger's mover is its owner's: the passenger has no ride item in it.
    if (OrvelObjectClass::OrvelMover* m = p.sp_GetMover()) {
        const mover::MoverSeats* s = mover::SeatsOf(*m);
        if (s == nullptr || s->owner != &p) return 0xFFFF;
    }
    const int16_t cell = RiderOf(p).rideCell;
    // The -1 of an unset cell becomes 0xFFFF, which sp_SetRideItemSlot turns back into -1.
    return cell < 0 ? uint16_t(0xFFFF) : uint16_t(cell);
}

namespace {

// The const is dropped because RiderOf needs a changeable player: even a plain question may reset
// the record and raises the ride mark.
Player* AsPlayer(const OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() != ObjectKind::Player) return nullptr;
    return static_cast<Player*>(const_cast<OrvelObjectClass::OrvelObject*>(&o));
}

// Offers this namespace's functions to callers that hold a general object. For an object that
// isn't a player, setters and actions do nothing, and questions answer kOff, 0xFFFF, 0 or false.
class RideService : public ride::Service {
public:
    uint8_t sp_GetRideState(const OrvelObjectClass::OrvelObject& self) override {
        Player* p = AsPlayer(self);
        if (p == nullptr) return kOff;
        // A passenger rides a mover as much as its owner does.
        if (p->sp_GetMover() != nullptr) return kOnMover;
        return uint8_t(RiderOf(*p).rideState);
    }
    void sp_SetRideState(OrvelObjectClass::OrvelObject& self, uint8_t state) override {
        if (Player* p = AsPlayer(self)) RiderOf(*p).rideState = state;
    }
    uint16_t sp_GetRideItemSlot(const OrvelObjectClass::OrvelObject& self) override {
        Player* p = AsPlayer(self);
        return p != nullptr ? ride_item::sp_GetRideItemSlot(*p) : uint16_t(0xFFFF);
    }
    void sp_SetRideItemSlot(OrvelObjectClass::OrvelObject& self, uint16_t slot) override {
        if (Player* p = AsPlayer(self)) ride_item::sp_SetRideItemSlot(*p, slot);
    }
    void sp_HorseOff(OrvelObjectClass::OrvelObject& self) override {
        if (Player* p = AsPlayer(self)) ride_item::sp_HorseOff(*p);
    }
    int32_t sp_HorseOn(OrvelObjectClass::OrvelObject& self, int how) override {
        Player* p = AsPlayer(self);
        return p != nullptr ? ride_item::sp_HorseOn(*p, how != 0) : 0;
    }
    bool sp_MoverSystem_SummonItem(OrvelObjectClass::OrvelObject& self, int how) override {
        Player* p = AsPlayer(self);
        return p != nullptr && ride_item::sp_MoverSystem_SummonItem(*p, how != 0);
    }
    void sp_HorseCastCancel(OrvelObjectClass::OrvelObject& self) override {
        if (Player* p = AsPlayer(self)) ride_item::sp_HorseCastCancel(*p);
    }
};

} // namespace

// The service is a static local so that the pointer given to the slot stays good for as long as
// the program runs.
void Install() {
    static RideService service;
    ServiceSlot<ride::Service>::Install(&service);
    horse::SetFeedHandler(&sp_NC_ACT_RIDE_FEEDING_REQ);
    mover::RideItemHooks hooks;
    hooks.hunger = &MoverHunger;
    hooks.hp = &MoverHp;
    hooks.ownerOff = &MoverOwnerOff;
    hooks.hungerFree = &HungerFree;
    hooks.rideCell = &RideCellOf;
    mover::SetRideItemHooks(hooks);
}

} // namespace ride_item
