#pragma once
// A mover's seats, passengers, seat reservations of riders arriving through
// a zone link, and its hunger; the mover's state slot and its operations.
// The seat rules are plain data work so they are checked without a world.
#include <cstdint>
#include <memory>

#include "combat/skill/MoverSkillList.h"
#include "mob/MoverDataBox.h"
#include "server/PacketFrame.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMover;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace mover {

constexpr uint32_t kNoChar = 0xFFFFFFFFu;
constexpr uint8_t kNoSeat = 10;
// A reservation older than this (ticks) is given up.
constexpr uint32_t kReservationTicks = 600;
// 300 units: a ride-on request from farther is refused.
constexpr uint64_t kRideRangeSquare = 90000;

enum Code : uint16_t {
    kSuccess = 1792,
    kWrongFood = 4295,
    kNotHungry = 4297,
    kCannotPlace = 12393,
    kNotNow = 12394,
    kNoMover = 12395,
    kNoData = 12396,
    kNoSuchSeat = 12397,
    kSeatTaken = 12399,
    kTooFar = 12400,
    kGotOff = 12416,
    kNotRiding = 12417,
    kNoMoverRidden = 12418,
    kOffNoData = 12419,
    kOffNoSuchSeat = 12420,
    kOffOtherRider = 12421,
    kOffEmptySeat = 12422,
    kFeedNotAllowed = 12433,
    kFeedNoMover = 12434,
    kFeedNoHunger = 12435,
    kFeedNoRideItem = 12438,
};

// What a rider keeps of its mover across a zone link.
struct LinkData {
    int32_t marker = -1;  // -1: nothing pending
    int32_t rideCell = -1;
    int32_t moverId = -1;
    uint32_t hp = 0;
    uint32_t owner = kNoChar;
    uint8_t grade = 0;
    uint32_t passengers[kMaxSeats] = {kNoChar, kNoChar, kNoChar, kNoChar, kNoChar,
                                      kNoChar, kNoChar, kNoChar, kNoChar, kNoChar};
    void Clear() { *this = LinkData{}; }
};

struct Reservation {
    uint32_t charNo = kNoChar;
    uint32_t tick = 0;
};

// The seats of one mover and what its routine decides.
class MoverSeats : public ObjectFeatureState {
public:
    void Reset();
    // The mover's entry; the seat count comes from its MoverMain row.
    void SetData(const Entry* entry);
    const Entry* Data() const { return data_; }
    uint8_t SeatCount() const { return seatCount_; }

    // 0 when the rider took the seat, else the refusal code.
    uint16_t GetOn(OrvelObjectClass::OrvelObject* rider, uint32_t charNo, uint8_t seat);
    // 0 when the rider left the seat, else the refusal code.
    uint16_t GetOff(OrvelObjectClass::OrvelObject* rider, uint8_t seat);
    OrvelObjectClass::OrvelObject* At(uint8_t seat) const;
    uint8_t SeatOf(const OrvelObjectClass::OrvelObject* rider) const;
    int PassengerCount() const { return passengerCount_; }
    uint32_t CharAt(uint8_t seat) const { return seat < kMaxSeats ? charNo_[seat] : kNoChar; }

    // The seat reserved for the character; 10 when none.
    uint8_t ReservedSeatOf(uint32_t charNo) const;
    int ReservationCount() const { return reservationCount_; }
    // Every passenger of the link data becomes a reservation made now.
    void TakeLinkData(const LinkData& link, uint32_t now);
    // The mover's side of the link data: its id, HP, owner and who sits where.
    LinkData FillLinkData() const;

    // Reservations older than 600 ticks go; true when the owner's went.
    bool ExpireReservations(uint32_t now);
    // The routine's verdict: true when the mover is to be dismissed.
    bool ShouldDismiss(uint32_t now, bool ownerGone);

    // Feeding (least form: the hunger is kept here, the ride item holds it
    // once ride items are built).
    uint16_t CanFeed(uint16_t foodItem) const;
    uint16_t Feed();
    // One hunger step when due; true when the hunger changed.
    bool HungerStep(uint32_t now, bool ownerHungerFree);
    void StartHunger(uint32_t now);

    uint32_t ownerCharNo = kNoChar;
    OrvelObjectClass::OrvelObject* owner = nullptr;
    uint32_t hp = 0;
    uint8_t grade = 0;
    bool hasRideItem = false;
    uint16_t hunger = 0;
    uint32_t nextHungerTick = 0;
    uint16_t resist = 0xFFFF;  // the MobResist row of its ability row
    MoverSkillList skills;

private:
    const Entry* data_ = nullptr;
    uint8_t seatCount_ = 0;
    int passengerCount_ = 0;
    OrvelObjectClass::OrvelObject* seats_[kMaxSeats] = {};
    uint32_t charNo_[kMaxSeats] = {kNoChar, kNoChar, kNoChar, kNoChar, kNoChar,
                                   kNoChar, kNoChar, kNoChar, kNoChar, kNoChar};
    int reservationCount_ = 0;
    Reservation reservations_[kMaxSeats];
};

// The seats of a mover object; null for another object.
MoverSeats* SeatsOf(OrvelObjectClass::OrvelObject& mover);

// --- the player's side ---
// The link data a player holds (after 51/12 or from its mover's owner).
LinkData& PlayerLinkData(uint32_t charNo);
void ClearPlayerLinkData(uint32_t charNo);

// Places a mover of the id at the owner's position and seats the owner in
// seat 0; null (after 51/3 12393) when it cannot stand. The hunger is the
// ride item's (-1: the row's maximum).
OrvelObjectClass::OrvelMover* SummonFor(OrvelObjectClass::OrvelPlayer& owner, uint32_t moverId, uint32_t hp,
                                        uint8_t grade, int32_t hunger = -1);

// The owner's ride item keeps the mover's hunger and hit points, and its
// cell lock and active bit end when the owner gets off; the item subsystem,
// which owns the inventory, installs these.
struct RideItemHooks {
    void (*hunger)(OrvelObjectClass::OrvelPlayer& owner, uint16_t hunger) = nullptr;
    void (*hp)(OrvelObjectClass::OrvelPlayer& owner, uint32_t hp) = nullptr;
    void (*ownerOff)(OrvelObjectClass::OrvelPlayer& owner, int flag) = nullptr;
    bool (*hungerFree)(OrvelObjectClass::OrvelPlayer& owner) = nullptr;
    int32_t (*rideCell)(OrvelObjectClass::OrvelPlayer& owner) = nullptr;
};
void SetRideItemHooks(const RideItemHooks& hooks);

// The mover's speeds: S x (row speed + grade bonus + (owner's ratio - 1000))
// / 1000, cut to 16 bits, x the speed factor / 1000; a negative result is 0,
// and an owner's fixed speed wins. 0 without mover data.
uint16_t MoverSpeed(uint16_t base, uint16_t rowSpeed, uint16_t gradeBonus, int32_t ownerRatio, int32_t factor);
// The player's get-on step; 0 when seated, else the code sent with 51/3.
uint16_t PlayerGetOn(OrvelObjectClass::OrvelPlayer& player, OrvelObjectClass::OrvelMover* mover, uint8_t seat);
// The 51/1 checks, then the get-on step.
uint16_t RideOnRequest(OrvelObjectClass::OrvelPlayer& player, uint16_t handle, uint8_t seat);
// The rider leaves its seat; the owner takes everyone off and the mover
// goes. 0, or the code sent with 51/7.
uint16_t RideOff(OrvelObjectClass::OrvelPlayer& player, int flag);
// 51/12: the link data for the player of the character number.
void TakePlayerLinkData(uint32_t charNo, const LinkData& link);
// At login completion with pending link data: the mover is found or
// rebuilt, and the player gets on at its reserved seat.
void MapLogin(OrvelObjectClass::OrvelPlayer& player);

// A rider leaving through a zone link keeps its mover's link data (the
// owner adds its ride cell and the grade); the character's hand-over to the
// world manager takes it there as 51/11.
void StoreSeatForLink(OrvelObjectClass::OrvelMover& mover, OrvelObjectClass::OrvelPlayer& rider);
void sp_MoverSystem_LinkDataSave2World(OrvelObjectClass::OrvelPlayer& player);

// 51/12's body read after its length check: false for a short packet.
bool LinkDataFromPacket(const NETCOMMAND* packet, int n, uint32_t* charNo, LinkData* out);

// The mover kind's operations and state slot.
void InstallMoverOps();

} // namespace mover
