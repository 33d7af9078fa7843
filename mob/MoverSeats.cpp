/*
 * Keeps who sits on each mover and carries riders from zone to zone. MoverSeats holds one mover's
 * seats, reservations, hp and hunger, and the functions below it change the players, the brief
 * record and the clients to match. A ride starts in SummonFor or RideOnRequest, both ending in
 * PlayerGetOn, and stops through RideOff or the mover's routine check. For a zone change,
 * StoreSeatForLink fills a table keyed by character number, the data passes through the world
 * manager, and MapLogin takes it out again to summon the mover or to claim a reserved seat.
 */
#include "mob/MoverSeats.h"

#include <cstring>
#include <unordered_map>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/MobResistTable.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "mob/MoverAbstate.h"
#include "mob/MoverPackets.h"
#include "mob/MoverUpgradeDataBox.h"
#include "player/OrvelCommonParameter.h"
#include "player/Parameter.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/BriefRecords.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/AxialListIterator.h"
#include "world/ZoneFields.h"
#include "world/FieldContainer.h"

namespace mover {

using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {
// The ride item's side is reached only through these pointers. Each may be null and is tested
// before its call.
RideItemHooks g_rideItem;
} // namespace

void SetRideItemHooks(const RideItemHooks& hooks) { g_rideItem = hooks; }

// The rates are in thousandths, and the owner's ratio adds only its distance from 1000. With base
// 120, row 1500, bonus 100 and ratio 1200 the sum is 1800 and the speed 216; a factor of 500 then
// halves it to 108. A negative result gives 0.
uint16_t MoverSpeed(uint16_t base, uint16_t rowSpeed, uint16_t gradeBonus, int32_t ownerRatio, int32_t factor) {
    const int64_t sum = int64_t(rowSpeed) + gradeBonus + (int64_t(ownerRatio) - 1000);
    const int64_t scaled = int64_t(base) * sum / 1000;
    if (scaled < 0) return 0;
    // The first product is cut to its low 16 bits before the factor applies, so 65546 goes on as
    // 10, while the final value is clamped to 65535 instead.
    const int64_t cut = int64_t(uint16_t(scaled));
    const int64_t v = cut * factor / 1000;
    if (v < 0) return 0;
    return v > 0xFFFF ? 0xFFFF : uint16_t(v);
}

// --- seats ---

void MoverSeats::Reset() {
    // A newly built object supplies the default seat arrays, so the empty values are defined in
    // one place, the class itself.
    const MoverSeats fresh;
    ownerCharNo = kNoChar;
    owner = nullptr;
    hp = 0;
    grade = 0;
    hasRideItem = false;
    resist = 0xFFFF;
    hunger = 0;
    nextHungerTick = 0;
    skills = MoverSkillList();
    data_ = nullptr;
    seatCount_ = 0;
    passengerCount_ = 0;
    std::memcpy(seats_, fresh.seats_, sizeof seats_);
    std::memcpy(charNo_, fresh.charNo_, sizeof charNo_);
    reservationCount_ = 0;
    for (Reservation& r : reservations_) r = Reservation{};
}

// Without an entry or its main row the seat count is 0, and GetOn and GetOff refuse before they
// look at a seat.
void MoverSeats::SetData(const Entry* entry) {
    data_ = entry;
    seatCount_ = entry != nullptr && entry->main != nullptr ? entry->main->seats : 0;
    // The arrays have kMaxSeats places, so a row that asks for more is cut down to keep seat
    // indexes inside them.
    if (seatCount_ > kMaxSeats) seatCount_ = kMaxSeats;
}

// Seats the rider and returns 0, or returns a code with nothing changed. It touches only the seat
// record; PlayerGetOn does the player's side.
uint16_t MoverSeats::GetOn(OrvelObject* rider, uint32_t charNo, uint8_t seat) {
    if (rider == nullptr) {
        g_Assert.ac_AssertFail("OrvelMover::so_smv_GetOn : Passenger null", 0);
        return kNoMover;
    }
    if (data_ == nullptr || data_->main == nullptr) return kNoData;
    if (seat >= kMaxSeats || seat >= seatCount_) return kNoSuchSeat;
    if (seats_[seat] != nullptr) return kSeatTaken;
    Reservation& r = reservations_[seat];
    // A seat held for an arriving character counts as taken for everyone else until the
    // reservation is used or expires.
    if (r.charNo != kNoChar && r.charNo != charNo) return kSeatTaken;
    // The expected character has come, so the reservation is used up. The count must drop with it,
    // because ShouldDismiss keeps an empty mover while the count is above zero.
    if (r.charNo != kNoChar) {
        r = Reservation{};
        --reservationCount_;
    }
    seats_[seat] = rider;
    charNo_[seat] = charNo;
    ++passengerCount_;
    return 0;
}

// Frees the seat only for the rider who sits in it; a wrong seat number or another rider gives a
// code and leaves the record as it was.
uint16_t MoverSeats::GetOff(OrvelObject* rider, uint8_t seat) {
    if (data_ == nullptr || data_->main == nullptr) return kOffNoData;
    if (seat >= kMaxSeats || seat >= seatCount_) return kOffNoSuchSeat;
    if (seats_[seat] == nullptr) return kOffEmptySeat;
    if (seats_[seat] != rider) return kOffOtherRider;
    seats_[seat] = nullptr;
    charNo_[seat] = kNoChar;
    --passengerCount_;
    return 0;
}

OrvelObject* MoverSeats::At(uint8_t seat) const {
    return seat < kMaxSeats && seat < seatCount_ ? seats_[seat] : nullptr;
}

// Returns the first seat holding this rider. The null test matters because a null rider would
// otherwise match an empty seat.
uint8_t MoverSeats::SeatOf(const OrvelObject* rider) const {
    for (uint8_t i = 0; i < kMaxSeats; ++i)
        if (rider != nullptr && seats_[i] == rider) return i;
    return kNoSeat;
}

uint8_t MoverSeats::ReservedSeatOf(uint32_t charNo) const {
    if (reservationCount_ <= 0) return kNoSeat;
    for (uint8_t i = 0; i < kMaxSeats; ++i)
        if (reservations_[i].charNo == charNo) return i;
    return kNoSeat;
}

// Holds a seat for each character named in the link data, in the same seat order, and stamps it
// with the current tick for ExpireReservations.
void MoverSeats::TakeLinkData(const LinkData& link, uint32_t now) {
    for (uint8_t i = 0; i < kMaxSeats; ++i) {
        if (link.passengers[i] == kNoChar) continue;
        // Only a slot that was free raises the count; overwriting an existing reservation must not
        // count it twice.
        if (reservations_[i].charNo == kNoChar) ++reservationCount_;
        reservations_[i] = {link.passengers[i], now};
    }
    hp = link.hp;
    grade = link.grade;
}

// Lists only riders who are seated now, so it has to be called before they get off. The ride cell
// and the grade are left to StoreSeatForLink.
LinkData MoverSeats::FillLinkData() const {
    LinkData link;
    link.moverId = data_ != nullptr && data_->main != nullptr ? int32_t(data_->main->id) : -1;
    link.hp = hp;
    link.owner = ownerCharNo;
    for (uint8_t i = 0; i < kMaxSeats; ++i) link.passengers[i] = seats_[i] != nullptr ? charNo_[i] : kNoChar;
    return link;
}

bool MoverSeats::ExpireReservations(uint32_t now) {
    bool ownerExpired = false;
    for (Reservation& r : reservations_) {
        // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFFB to 5 is 10
        // ticks. A reservation exactly kReservationTicks old is still kept.
        if (r.charNo == kNoChar || now - r.tick <= kReservationTicks) continue;
        if (r.charNo == ownerCharNo) ownerExpired = true;
        r = Reservation{};
        --reservationCount_;
    }
    return ownerExpired;
}

// The order decides here: old reservations are dropped first, and while one remains the mover
// stays, even empty or without its owner. Only after that do a missing passenger or owner end it.
bool MoverSeats::ShouldDismiss(uint32_t now, bool ownerGone) {
    if (data_ == nullptr || data_->main == nullptr) return true;
    if (ExpireReservations(now)) return true;
    if (reservationCount_ > 0) return false;
    if (passengerCount_ <= 0 || owner == nullptr || ownerGone) return true;
    // The driver in seat 0 must be the owner.
    return seats_[0] != owner;
}

// Only tests and changes nothing. Item 0xFFFF is refused before the comparison, so it cannot match
// a hunger row that holds the same value.
uint16_t MoverSeats::CanFeed(uint16_t foodItem) const {
    if (foodItem == 0xFFFF || data_ == nullptr || data_->hunger == nullptr) return kWrongFood;
    if (data_->hunger->foodItem != foodItem) return kWrongFood;
    if (!hasRideItem || hunger >= data_->hunger->maxHunger) return kNotHungry;
    return kSuccess;
}

uint16_t MoverSeats::Feed() {
    if (data_ == nullptr || data_->hunger == nullptr) return kFeedNoHunger;
    if (!hasRideItem) return kFeedNoRideItem;
    // The sum is made in 32 bits so that the cap sees its real size: 65000 plus 1000 is 66000
    // here, where 16 bits would wrap it to 464.
    uint32_t next = uint32_t(hunger) + data_->hunger->feed;
    if (next > data_->hunger->maxHunger) next = data_->hunger->maxHunger;
    hunger = uint16_t(next);
    return 0;
}

// The interval is divided by 100 to get server ticks, so 5000 ms is 50 ticks. A next tick of 0
// means that hunger does not run, and HungerStep returns at once.
void MoverSeats::StartHunger(uint32_t now) {
    nextHungerTick = data_ != nullptr && data_->hunger != nullptr && data_->hunger->intervalMs != 0
                         ? now + data_->hunger->intervalMs / 100u
                         : 0;
}

bool MoverSeats::HungerStep(uint32_t now, bool ownerHungerFree) {
    // The signed difference keeps the order right across a counter wrap: with the next tick at 5
    // and now at 0xFFFFFFFF it is -6, so the step is not yet due.
    if (nextHungerTick == 0 || int32_t(now - nextHungerTick) < 0) return false;
    const HungerRow* row = data_ != nullptr ? data_->hunger : nullptr;
    // These exits leave the due tick in the past. When the owner's hunger-free state ends, for
    // example, the next call takes a step at once.
    if (row == nullptr || row->decrease == 0 || !hasRideItem || owner == nullptr || ownerHungerFree) return false;
    // Stops at zero instead of wrapping: hunger 3 with a decrease of 5 becomes 0.
    hunger = hunger > row->decrease ? uint16_t(hunger - row->decrease) : 0;
    if (hunger > row->maxHunger) hunger = row->maxHunger;
    // Counted from now and not from the missed due tick, so a late call takes one step and not
    // several in a row.
    nextHungerTick = now + row->intervalMs / 100u;
    return true;
}

// Null for an object that is not a mover. The state is made on first use by the maker that
// InstallMoverOps sets.
MoverSeats* SeatsOf(OrvelObject& mover) {
    if (mover.so_ObjectType() != ObjectKind::Mover) return nullptr;
    return &mover.so_FeatureStateOrMake<MoverSeats>(ObjectFeature::Mob);
}

// --- packets ---

namespace {

uint32_t CharNo(OrvelObject& o) { return player::ObjectOps::Of(o).sp_GetCharNo(o); }

void SendCode(OrvelObject& to, uint16_t command, uint16_t code) {
    PacketBuilder<16> packet;
    CodeAnswer* a = packet.pp_Layout<CodeAnswer>({DEPT_MOVER, command});
    if (a == nullptr) return;
    a->code = code;
    to.so_SendProtocol(packet);
}

void SendHunger(OrvelObject& to, uint16_t hunger) {
    PacketBuilder<16> packet;
    HungerCmd* a = packet.pp_Layout<HungerCmd>({DEPT_MOVER, 10});
    if (a == nullptr) return;
    a->hunger = hunger;
    to.so_SendProtocol(packet);
}

void SetSeatHandle(OrvelMover& mover, uint8_t seat, uint16_t handle) {
    // The brief record holds one 16-bit handle per seat, so seat 3 lies 6 bytes after kPassengers.
    // Callers write 0xFFFF for an empty seat, and must do so whenever the seat record changes.
    if (seat < kMaxSeats) BriefRecord::Put16(mover.smv_BriefRecord(), BriefRecord::Mover::kPassengers + 2 * seat, handle);
}

// The mover leaves its map and its pool.
void EndMover(OrvelMover& mover, int reason) {
    // The object goes back to a pool, so its owner and rider pointers are cleared before it is
    // freed. Riders must already be off, since Reset tells nobody.
    if (MoverSeats* s = SeatsOf(mover)) s->Reset();
    mover.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(mover.so_OwnHandle(), 0, reason);
}

// The rider's own side of leaving its seat: it stops, forgets the mover and
// is told; the players around see it.
void LeaveSeat(OrvelMover& mover, OrvelPlayer& rider) {
    rider.so_mobile_StopHere();
    rider.sp_SetMover(nullptr);
    rider.sp_SetSeat(kNoSeat);
    player::ObjectOps::Of(rider).sp_RestoreNormalLook(rider);
    // Only the riding mode is turned back to 1; a player whose mode has already changed to
    // something else keeps it.
    if (rider.so_GetMode() == 6) rider.so_SetMode(1);
    points::SetRide(rider, 0, 0);
    PacketBuilder<8> off;
    off.pp_SetProtocol(DEPT_MOVER, 6);
    // This packet is the two command bytes alone.
    off.pp_SetPacketLen(2);
    rider.so_SendProtocol(off);
    PacketBuilder<16> shown;
    if (RideOffShown* s = shown.pp_Layout<RideOffShown>({DEPT_MOVER, 8})) {
        s->player = rider.so_OwnHandle();
        // Sent around the mover and not the rider, so the mover must still be on its map when a
        // seat is left.
        ObjectBroadcast_InView(mover, shown, sizeof(RideOffShown), false);
    }
}

// Frees the rider's seat on the mover; 0 or the 51/7 code.
uint16_t GetOffSeat(OrvelMover& mover, OrvelPlayer& rider, uint8_t seat) {
    MoverSeats* s = SeatsOf(mover);
    const uint16_t code = s->GetOff(&rider, seat);
    // A refused GetOff has changed nothing, and the rider is left untouched too; the caller
    // decides what to do about it.
    if (code != 0) return code;
    SetSeatHandle(mover, seat, 0xFFFF);
    LeaveSeat(mover, rider);
    return 0;
}

void GetOffAll(OrvelMover& mover) {
    MoverSeats* s = SeatsOf(mover);
    // Calling this on a mover without passengers is treated as an error, so so_smv_GetOffAll looks
    // at the count first.
    if (s->PassengerCount() <= 0) {
        g_Assert.ac_AssertFail("OrvelMover::so_smv_GetOffAll : Passenger count error", s->PassengerCount());
        return;
    }
    for (uint8_t i = 0; i < kMaxSeats; ++i) {
        OrvelObject* o = s->At(i);
        // Goes by seat, so empty seats are simply passed over.
        if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) continue;
        GetOffSeat(mover, static_cast<OrvelPlayer&>(*o), i);
    }
}

// A null object counts as removed, which lets callers test a stored pointer in one call.
bool BeingRemoved(const OrvelObject* o) { return o == nullptr || o->so_IsGone() || !o->so_IsMarked(); }

} // namespace

// --- the mover kind's operations ---

namespace {

// One shared object serves all movers and keeps no state of its own: each call finds the mover's
// MoverSeats through S. It is installed for the Mover kind, which is why many overrides use that
// result without a null test.
class MoverOps : public mob::ObjectOps {
public:
    // The cast is needed because looking up the state may also create it, even for a const object.
    static MoverSeats* S(const OrvelObject& o) { return SeatsOf(const_cast<OrvelObject&>(o)); }
    // The owner while it is still the player the mover was summoned for.
    static OrvelPlayer* OwnerPlayer(const MoverSeats& s) {
        // Objects are pooled, so the pointer alone proves nothing: it may by now hold another
        // character. The character number settles it.
        if (s.owner == nullptr || s.owner->so_ObjectType() != ObjectKind::Player || BeingRemoved(s.owner) ||
            CharNo(*s.owner) != s.ownerCharNo)
            return nullptr;
        return static_cast<OrvelPlayer*>(s.owner);
    }

    bool so_MoverSystem_GetLinkData(const OrvelObject& self, uint32_t* owner, uint32_t* firstLink) override {
        const MoverSeats* s = S(self);
        if (s == nullptr || s->Data() == nullptr || s->Data()->main == nullptr) return false;
        if (owner) *owner = s->ownerCharNo;
        if (firstLink) *firstLink = s->Data()->main->id;
        return true;
    }
    // Keeps the copies of hp in step: the seat state, the mover's record value if it has one, and
    // the owner's ride item. A negative value is stored as 0.
    void smv_SetHP(OrvelObject& self, int32_t hp) override {
        MoverSeats* s = S(self);
        s->hp = hp < 0 ? 0 : uint32_t(hp);
        if (auto* m = static_cast<OrvelMover*>(&self); m->smv_RecordValue()) *m->smv_RecordValue() = int32_t(s->hp);
        if (OrvelPlayer* owner = OwnerPlayer(*s); owner != nullptr && g_rideItem.hp != nullptr && s->hasRideItem)
            g_rideItem.hp(*owner, s->hp);
    }
    const uint8_t* smv_ResistRecord(const OrvelObject& self) override {
        const MoverSeats* s = S(self);
        if (s == nullptr || s->resist == MobResistTable::kNone) return nullptr;
        const MobResist* row = g_MobResistTable.mrt_FromIndex(s->resist);
        return row != nullptr ? row->raw : nullptr;
    }
    uint16_t smv_Speed(const OrvelObject& self, bool run) override {
        const MoverSeats* s = S(self);
        if (s == nullptr || s->Data() == nullptr || s->Data()->main == nullptr) return 0;
        // The owner's own movement-speed rate (its parameters' total) speeds
        // or slows the mover; without an owner it is the plain 1000.
        int32_t ratio = 1000, factor = 1000;
        if (const OrvelPlayer* owner = OwnerPlayer(*s)) {
            // A forced walk or run speed of the owner is returned as it is, without the mover's
            // row, grade or rates.
            if (!run && owner->so_GetForcedWalkFlag() == 1) return owner->so_GetForcedWalkSpeed();
            if (run && owner->so_GetForcedRunFlag() == 1) return owner->so_GetForcedRunSpeed();
            ratio = player::ObjectOps::Of(*owner).pc_Component(*owner, Parameter::MoveSpeedRate, Parameter::kTotal);
            const uint32_t own = player::ObjectOps::Of(*owner).sp_GetMoverSpeed(*owner);
            // The owner's value is unsigned; it is capped so that a very large one does not turn
            // negative as a signed factor.
            factor = own > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(own);
        }
        const GradeEffect* g = g_MoverUpgradeDataBox.mudb_GetGradeEffect(s->grade);
        const uint16_t base = uint16_t(run ? g_OrvelCommonParameter.scp_RunSpeed() : g_OrvelCommonParameter.scp_WalkSpeed());
        const MainRow& m = *s->Data()->main;
        return MoverSpeed(base, run ? m.runSpeed : m.walkSpeed, g != nullptr ? g->speedBonus : 0, ratio, factor);
    }
    bool msl_CoolTimeCheck(const OrvelObject& self, uint16_t skill) override {
        return S(self)->skills.msl_CoolTimeCheck(skill);
    }
    void msl_SetCoolTime(OrvelObject& self, int32_t a, int32_t b, int32_t c, int32_t d) override {
        S(self)->skills.msl_SetCoolTime(uint16_t(a), uint32_t(b), c, uint32_t(d));
    }
    OrvelObject* smv_GetOwner(const OrvelObject& self) override { return S(self)->owner; }
    OrvelObject* smv_GetDriver(const OrvelObject& self) override {
        const MoverSeats* s = S(self);
        // Whoever sits in seat 0 counts as the driver only when that is the owner; otherwise there
        // is none.
        return s->At(0) != nullptr && s->At(0) == s->owner ? s->owner : nullptr;
    }
    bool smv_HasEmptyRow(const OrvelObject& self) override {
        const MoverSeats* s = S(self);
        // This concerns the ability row of the mover's data, not its seats: true when the data
        // exists without one.
        return s->Data() != nullptr && s->Data()->ability == nullptr;
    }
    // Packs the riders without gaps, so an index in out is not a seat number: riders in seats 0
    // and 2 land at 0 and 1. Entries from the returned count on are not written.
    int smv_GetPassengers(const OrvelObject& self, OrvelObject* out[kMaxPassengers]) override {
        const MoverSeats* s = S(self);
        int n = 0;
        for (uint8_t i = 0; i < kMaxSeats && n < kMaxPassengers; ++i)
            if (OrvelObject* o = s->At(i)) out[n++] = o;
        return n;
    }
    void so_smv_PassengerNotice(OrvelObject& self, const char* text) override {
        if (text == nullptr) {
            g_Assert.ac_AssertFail("OrvelMover::so_smv_PassengerNotice : Message data null", 0);
            return;
        }
        const MoverSeats* s = S(self);
        for (uint8_t i = 0; i < kMaxSeats; ++i)
            if (OrvelObject* o = s->At(i)) o->so_ply_Notice(text);
    }
    int smv_RoutineCheck(OrvelObject& self) override {
        MoverSeats* s = S(self);
        auto& mover = static_cast<OrvelMover&>(self);
        // Riders being removed lose their seats; so does a pooled object
        // that now holds another character.
        for (uint8_t i = 0; i < kMaxSeats; ++i) {
            OrvelObject* o = s->At(i);
            if (o != nullptr && (BeingRemoved(o) || CharNo(*o) != s->CharAt(i))) {
                // Only the seat record and the handle are cleared. LeaveSeat is not used, because
                // the object is going away or already belongs to another character, who must not
                // be moved or told anything.
                s->GetOff(o, i);
                SetSeatHandle(mover, i, 0xFFFF);
            }
        }
        // The owner is checked separately from the seats because the owner pointer is kept even
        // when its seat has been emptied.
        const bool ownerGone = s->owner != nullptr &&
                               (BeingRemoved(s->owner) || CharNo(*s->owner) != s->ownerCharNo);
        // Only gives the verdict, 1 for dismissal; the mover is not removed here.
        return s->ShouldDismiss(ServerTick::Now(), ownerGone) ? 1 : 0;
    }
    void so_smv_GetOffAll(OrvelObject& self) override {
        // GetOffAll asserts on an empty mover, hence the test. The reset follows in both cases and
        // also drops the reservations.
        if (S(self)->PassengerCount() > 0) GetOffAll(static_cast<OrvelMover&>(self));
        S(self)->Reset();
    }
    void smv_Upkeep(OrvelObject& self) override {
        MoverSeats* s = S(self);
        OrvelPlayer* owner = OwnerPlayer(*s);
        const bool free = owner != nullptr && g_rideItem.hungerFree != nullptr && g_rideItem.hungerFree(*owner);
        // Nothing is sent unless hunger really took a step. After one, the rider in seat 0 gets
        // the new value and the owner's ride item is brought up to it.
        if (!s->HungerStep(ServerTick::Now(), free)) return;
        if (OrvelObject* driver = s->At(0)) SendHunger(*driver, s->hunger);
        if (owner != nullptr && g_rideItem.hunger != nullptr) g_rideItem.hunger(*owner, s->hunger);
    }
    void sp_MoverSystem_RideOff(OrvelObject& self, int flag) override {
        if (self.so_ObjectType() == ObjectKind::Player) RideOff(static_cast<OrvelPlayer&>(self), flag);
    }
};

MoverOps g_moverOps;

std::unordered_map<uint32_t, LinkData>& LinkTable() {
    // A static inside the function is built on first use, so the table is ready whenever it is
    // asked for.
    static std::unordered_map<uint32_t, LinkData> table;
    return table;
}

} // namespace

void InstallMoverOps() {
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &g_moverOps);
    InstallMoverAbstateOps();
    g_OrvelObjectManager.som_SetFeatureStateMaker(
        ObjectFeature::Mob, ObjectKind::Mover,
        [](OrvelObject&) -> std::unique_ptr<ObjectFeatureState> { return std::make_unique<MoverSeats>(); });
}

// --- the player's side ---

LinkData& PlayerLinkData(uint32_t charNo) { return LinkTable()[charNo]; }

void ClearPlayerLinkData(uint32_t charNo) { LinkTable().erase(charNo); }

// Replaces whatever was stored for the character and makes it usable for MapLogin, whatever marker
// came with it.
void TakePlayerLinkData(uint32_t charNo, const LinkData& link) {
    LinkData& mine = PlayerLinkData(charNo);
    mine = link;
    mine.marker = 0;
}

// The common path of boarding for a request, a summon and an arrival from another zone. Range, map
// and mode are not checked here; RideOnRequest does that for clients.
uint16_t PlayerGetOn(OrvelPlayer& player, OrvelMover* mover, uint8_t seat) {
    FUNCTION_TRACE("OrvelPlayer::sp_MoverSystem_GetOn");
    if (mover == nullptr) return kNoMover;
    if (abstate::ObjectOps::Of(player).so_IsAbstateActive(player, 75)) return kNotNow;
    MoverSeats* s = SeatsOf(*mover);
    // This is the last step that can refuse. The player is changed only after it, so a refusal
    // needs nothing undone.
    const uint16_t code = s->GetOn(&player, CharNo(player), seat);
    if (code != 0) return code;
    SetSeatHandle(*mover, seat, player.so_OwnHandle());
    player.so_mobile_StopHere();
    player.so_SetLocation(*mover->so_GetLocation(), 0);
    player.so_SetFacing(mover->so_GetFacing());
    player.sp_SetMover(mover);
    player.sp_SetSeat(seat);
    // The walking look is kept for getting off.
    player::ObjectOps::Of(player).sp_SaveNormalLook(player);
    // RideOff accepts only mode 6 as riding. The mode is set after the look is saved, so the saved
    // one is from before the ride.
    player.so_SetMode(6);
    // The mover's grade gives every rider its riding recovery.
    if (const GradeEffect* g = g_MoverUpgradeDataBox.mudb_GetGradeEffect(s->grade); g != nullptr && g->row != nullptr)
        points::SetRide(player, g->recovery1, g->recovery2);
    PacketBuilder<16> ack;
    if (RideOnAck* a = ack.pp_Layout<RideOnAck>({DEPT_MOVER, 2})) {
        a->mover = mover->so_OwnHandle();
        a->seat = seat;
        a->grade = s->grade;
        player.so_SendProtocol(ack);
    }
    PacketBuilder<16> shown;
    if (RideOnShown* a = shown.pp_Layout<RideOnShown>({DEPT_MOVER, 4})) {
        a->passenger = player.so_OwnHandle();
        a->mover = mover->so_OwnHandle();
        a->seat = seat;
        a->grade = s->grade;
        ObjectBroadcast_InView(*mover, shown, sizeof(RideOnShown), false);
    }
    // Data() cannot be null here, since GetOn refuses a mover without it. Each boarding rider gets
    // the current hunger; later steps are sent only to seat 0.
    if (s->Data()->hunger != nullptr && s->hasRideItem) SendHunger(player, s->hunger);
    return 0;
}

uint16_t RideOnRequest(OrvelPlayer& player, uint16_t handle, uint8_t seat) {
    const uint8_t mode = player.so_GetMode();
    if (mode != 1 && mode != 2) return kNotNow;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    // Only a mover answers the handle (a handle of another kind is none).
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Mover) return kNoMover;
    if (player.sp_GetMover() != nullptr) return kNotNow;
    // The null test comes first, because two objects that are both on no map would otherwise
    // compare as being on the same one.
    if (o->so_GetFieldMap() == nullptr || o->so_GetFieldMap() != player.so_GetFieldMap()) return kNotNow;
    if (o->so_GetDimension() != player.so_GetDimension()) return kNotNow;
    // Squares are compared, so no root is needed, and 64 bits are used because a difference of
    // 100000 already squares to 10000000000. A distance exactly at the range is accepted.
    const int64_t dx = int64_t(o->so_GetLocationX()) - player.so_GetLocationX();
    const int64_t dy = int64_t(o->so_GetLocationY()) - player.so_GetLocationY();
    if (uint64_t(dx * dx + dy * dy) > kRideRangeSquare) return kTooFar;
    // Only the bound common to all movers; GetOn checks the seat against this mover's own count.
    if (seat >= kMaxSeats) return kNoSuchSeat;
    return PlayerGetOn(player, static_cast<OrvelMover*>(o), seat);
}

uint16_t RideOff(OrvelPlayer& player, int flag) {
    if (player.so_GetMode() != 6) return kNotRiding;
    OrvelMover* mover = player.sp_GetMover();
    if (mover == nullptr) return kNoMoverRidden;
    MoverSeats* s = SeatsOf(*mover);
    // A passenger frees just one seat and the mover goes on, while the owner getting off ends the
    // ride for everyone.
    if (s->owner != &player) {
        const uint16_t code = GetOffSeat(*mover, player, player.sp_GetSeat());
        if (code != 0) {
            // The seat record was wrong: the player is off all the same.
            player.sp_SetMover(nullptr);
            player.sp_SetSeat(kNoSeat);
            player::ObjectOps::Of(player).sp_RestoreNormalLook(player);
            player.so_SetMode(1);
            points::SetRide(player, 0, 0);
        }
        return 0;
    }
    // The riders leave first: EndMover clears the seats and takes the mover off the map, and each
    // LeaveSeat still needs both.
    GetOffAll(*mover);
    EndMover(*mover, 123);
    if (g_rideItem.ownerOff != nullptr) g_rideItem.ownerOff(player, flag);
    return 0;
}

OrvelMover* SummonFor(OrvelPlayer& owner, uint32_t moverId, uint32_t hp, uint8_t grade, int32_t hunger) {
    FUNCTION_TRACE("OrvelPlayer::sp_MoverSystem_SummonItem");
    if (owner.sp_GetMover() != nullptr) {
        SendCode(owner, 3, kNotNow);
        return nullptr;
    }
    // The data is looked up before an object is allocated, so an unknown mover leaves nothing to
    // give back.
    const Entry* entry = g_MoverDataBox.mvdb_GetMover(moverId);
    if (entry == nullptr || entry->main == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_MoverSystem_SummonItem : Mover main data null", int(moverId));
        return nullptr;
    }
    ObjectHandle h = kNoObject;
    auto* mover = static_cast<OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
    if (mover == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_MoverSystem_SummonItem : Too many mover", 0);
        return nullptr;
    }
    MoverSeats* s = SeatsOf(*mover);
    // A pooled object may carry state from earlier use. The reset must come before SetData and the
    // fields below, or it would wipe them.
    s->Reset();
    s->SetData(entry);
    s->owner = &owner;
    s->ownerCharNo = CharNo(owner);
    s->grade = grade;
    // An hp of 0 asks for the ability row's value: with a row of 5000, 0 starts at 5000 and 300
    // stays 300.
    s->hp = hp != 0 ? hp : (entry->ability ? entry->ability->hp : 0);
    s->hasRideItem = true;
    s->skills.msl_Store(entry->skills);
    s->StartHunger(ServerTick::Now());
    // A value outside the row's range starts full: with a maximum of 1000, 250 is kept, while -1
    // and 1200 both become 1000.
    if (entry->hunger != nullptr)
        s->hunger = hunger >= 0 && hunger <= entry->hunger->maxHunger ? uint16_t(hunger) : entry->hunger->maxHunger;
    s->resist = entry->ability != nullptr ? g_MobResistTable.mrt_Find(entry->ability->resist.s) : MobResistTable::kNone;
    uint8_t* brief = mover->smv_BriefRecord();
    BriefRecord::Put32(brief, BriefRecord::Mover::kMoverID, entry->main->id);
    for (uint8_t i = 0; i < kMaxSeats; ++i) SetSeatHandle(*mover, i, 0xFFFF);
    if (mover->smv_RecordValue()) *mover->smv_RecordValue() = int32_t(s->hp);
    mover->so_SetMode(1);
    *mover->so_GetLocation() = *owner.so_GetLocation();
    mover->so_SetFacing(owner.so_GetFacing());
    mover->smv_LastRoutinePosition() = *owner.so_GetLocation();
    uint32_t d1 = 0, d2 = 0;
    owner.so_GetDimension(&d1, &d2);
    mover->so_SetDimension(d1, d2);
    FieldMapBase* base = owner.so_GetFieldMap();
    FieldMap* map = base != nullptr ? ZoneFields().fc_FindFieldMap(base->fm_Name) : nullptr;
    // The mover is not on a map yet if this fails, so it is reset and freed directly, without the
    // unmarking that EndMover does.
    if (map == nullptr || map->fm_Marking(mover, 25, 0, 1) != 0) {
        SendCode(owner, 3, kCannotPlace);
        s->Reset();
        g_OrvelObjectManager.som_FreeObject(h, 0, 120);
        return nullptr;
    }
    // The players around learn of the mover before the owner boards, because the 51/4 that follows
    // names it by its handle.
    mover->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), mover->so_GetLocation(), 0, nullptr,
                                &OrvelObject::so_BroadcastBriefInfo, false, kNoObject);
    const uint16_t code = PlayerGetOn(owner, mover, 0);
    // Boarding can still be refused, for example while abstate 75 is active. The mover is on the
    // map by now, so it has to go through EndMover.
    if (code != 0) {
        SendCode(owner, 3, code);
        EndMover(*mover, 121);
        return nullptr;
    }
    return mover;
}

// Must run while the rider is still seated: a rider missing from the passenger list would find no
// reserved seat on arrival.
void StoreSeatForLink(OrvelMover& mover, OrvelPlayer& rider) {
    MoverSeats* s = SeatsOf(mover);
    if (s == nullptr || s->Data() == nullptr || s->Data()->main == nullptr) return;
    const uint32_t charNo = CharNo(rider);
    LinkData link = s->FillLinkData();
    link.marker = 0;
    // Only the owner's entry gets the grade and the ride cell, since it is the one MapLogin
    // summons the mover from. Without a hook the cell is -1.
    if (s->owner == &rider) {
        link.grade = s->grade;
        link.rideCell = g_rideItem.rideCell != nullptr ? g_rideItem.rideCell(rider) : -1;
    }
    // The data goes to the world manager with the character's hand-over.
    PlayerLinkData(charNo) = link;
}

void sp_MoverSystem_LinkDataSave2World(OrvelPlayer& player) {
    const uint32_t charNo = CharNo(player);
    auto it = LinkTable().find(charNo);
    // A character without link data, or with the marker at -1, sends nothing. The entry itself
    // stays in the table.
    if (it == LinkTable().end() || it->second.marker == -1) return;
    const LinkData& link = it->second;
    PacketBuilder<96> packet;
    LinkDataCmd* out = packet.pp_Layout<LinkDataCmd>({DEPT_MOVER, 11});
    if (out == nullptr) return;
    out->charNo = charNo;
    out->rideCell = link.rideCell;
    out->moverId = link.moverId;
    out->hp = link.hp;
    out->owner = link.owner;
    out->grade = link.grade;
    std::memcpy(out->passengers, link.passengers, sizeof out->passengers);
    WorldManagerLinks().sls_SendPacket(packet);
}

void MapLogin(OrvelPlayer& player) {
    const uint32_t charNo = CharNo(player);
    auto it = LinkTable().find(charNo);
    if (it == LinkTable().end() || it->second.marker == -1) return;
    // Copied before the erase, which destroys the entry. The data is used once: if boarding fails
    // below, it is not tried again.
    const LinkData link = it->second;
    LinkTable().erase(it);
    if (player.sp_GetMover() != nullptr) {
        SendCode(player, 3, kNotNow);
        return;
    }
    OrvelMover* mover = g_OrvelObjectManager.som_FindMover(link.owner, uint32_t(link.moverId));
    // The owner brings the mover along. A passenger who arrives before it exists falls through to
    // the return below and gets no seat.
    if (mover == nullptr && link.owner == charNo) {
        mover = SummonFor(player, uint32_t(link.moverId), link.hp, link.grade);
        if (mover == nullptr) return;
        // The reservations come after the summon because SummonFor resets the seat state and would
        // wipe them.
        SeatsOf(*mover)->TakeLinkData(link, ServerTick::Now());
        return;
    }
    // A mover elsewhere (another map or dimension) cannot take the rider.
    if (mover == nullptr || mover->so_GetFieldMap() != player.so_GetFieldMap() ||
        mover->so_GetDimension() != player.so_GetDimension())
        return;
    MoverSeats* s = SeatsOf(*mover);
    const uint8_t seat = s->ReservedSeatOf(charNo);
    // An arriving passenger gets only the seat held under their character number, not any free
    // one.
    if (seat == kNoSeat) return;
    // Success has already been announced by PlayerGetOn, so only a refusal is sent.
    if (const uint16_t code = PlayerGetOn(player, mover, seat)) SendCode(player, 3, code);
}

} // namespace mover
