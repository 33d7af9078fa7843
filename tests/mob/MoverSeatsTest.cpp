// A mover's seats, reservations, feeding and hunger under a fixed clock.
#include <gtest/gtest.h>

#include "mob/MoverSeats.h"

namespace {

using mover::MoverSeats;
using OrvelObjectClass::OrvelObject;

// Seats only keep who sits where: stand-ins for riders.
alignas(8) unsigned char g_riders[4][8];
// Gives four distinct addresses, for i from 0 to 3. The seats may store and compare them but must
// not read through them, because no OrvelObject lives there.
OrvelObject* Rider(int i) { return reinterpret_cast<OrvelObject*>(g_riders[i]); }

// The entry points to the rows beside it, and the seats are given the entry's address. Do not copy
// or move this struct, or the pointers will refer to the old one.
struct Mover {
    mover::MainRow main;
    mover::HungerRow hunger;
    mover::Entry entry;
    MoverSeats seats;
    explicit Mover(uint8_t seatCount, bool withHunger = true) {
        main.id = 5;
        main.seats = seatCount;
        hunger.foodItem = 161;
        hunger.feed = 300;
        hunger.maxHunger = 1000;
        hunger.intervalMs = 6000;  // 60 ticks
        hunger.decrease = 40;
        entry.main = &main;
        // Without this link the mover has no hunger row, which the feeding test uses for a mover
        // that cannot be fed.
        if (withHunger) entry.hunger = &hunger;
        seats.SetData(&entry);
    }
};

TEST(MoverSeats, SeatsAreCheckedAgainstTheCountAndTheirRiders) {
    Mover m(4);
    struct Case {
        const char* what;
        int rider;
        uint32_t charNo;
        uint8_t seat;
        uint16_t code;
    } cases[] = {
        {"the owner in seat 0", 0, 100, 0, 0},
        {"seat 10", 1, 101, 10, mover::kNoSuchSeat},
        {"a seat past the count", 1, 101, 4, mover::kNoSuchSeat},
        {"a free seat", 1, 101, 3, 0},
        {"the same seat again", 2, 102, 3, mover::kSeatTaken},
    };
    // The order matters: the last row finds seat 3 taken only because the row before it succeeded.
    // The two refusals leave the count at the two riders who got on.
    for (const Case& c : cases) EXPECT_EQ(m.seats.GetOn(Rider(c.rider), c.charNo, c.seat), c.code) << c.what;
    EXPECT_EQ(m.seats.PassengerCount(), 2);
    EXPECT_EQ(m.seats.At(3), Rider(1));
    // Asking for a seat beyond the ten gives null instead of reading past the array.
    EXPECT_EQ(m.seats.At(12), nullptr);

    MoverSeats empty;
    // Seats that were never given an entry refuse both getting on and getting off with a code of
    // their own.
    EXPECT_EQ(empty.GetOn(Rider(0), 1, 0), mover::kNoData);

    // Getting off: a wrong seat, an empty one, another rider's, then its own.
    EXPECT_EQ(m.seats.GetOff(Rider(1), 10), mover::kOffNoSuchSeat);
    EXPECT_EQ(m.seats.GetOff(Rider(1), 2), mover::kOffEmptySeat);
    // The rider must name the seat it sits in; Rider(2) cannot empty the seat of Rider(1).
    EXPECT_EQ(m.seats.GetOff(Rider(2), 3), mover::kOffOtherRider);
    EXPECT_EQ(m.seats.GetOff(Rider(1), 3), 0);
    EXPECT_EQ(m.seats.PassengerCount(), 1);
    EXPECT_EQ(empty.GetOff(Rider(1), 0), mover::kOffNoData);
}

TEST(MoverSeats, AReservedSeatWaitsSixHundredTicksForItsRider) {
    Mover m(4);
    mover::LinkData link;
    link.owner = 100;
    link.hp = 777;
    link.grade = 2;
    link.passengers[0] = 100;
    link.passengers[2] = 102;
    m.seats.ownerCharNo = 100;
    m.seats.TakeLinkData(link, 1000);
    // Only the places that name a character become reservations, here seats 0 and 2.
    EXPECT_EQ(m.seats.ReservationCount(), 2);
    EXPECT_EQ(m.seats.hp, 777u);
    EXPECT_EQ(m.seats.grade, 2);
    EXPECT_EQ(m.seats.ReservedSeatOf(102), 2);
    EXPECT_EQ(m.seats.ReservedSeatOf(103), mover::kNoSeat);
    // Another character may not take the reserved seat; its own rider may.
    EXPECT_EQ(m.seats.GetOn(Rider(3), 103, 2), mover::kSeatTaken);
    EXPECT_EQ(m.seats.GetOn(Rider(2), 102, 2), 0);
    // Taking the seat uses up its reservation, so only the owner's is left.
    EXPECT_EQ(m.seats.ReservationCount(), 1);
    // With a reservation pending the mover waits, even without its owner.
    EXPECT_FALSE(m.seats.ShouldDismiss(1600, false));
    // The owner did not come: past 600 ticks its seat expires and the mover goes.
    EXPECT_TRUE(m.seats.ShouldDismiss(1601, false));
    // ShouldDismiss does not just answer: it also drops the reservations that have run out.
    EXPECT_EQ(m.seats.ReservationCount(), 0);
}

TEST(MoverSeats, APassengersReservationExpiresAndFreesItsSeat) {
    Mover m(4);
    mover::LinkData link;
    // The other nine places keep their default of no character, so this makes a single
    // reservation.
    link.passengers[1] = 101;
    m.seats.ownerCharNo = 100;
    m.seats.owner = Rider(0);
    ASSERT_EQ(m.seats.GetOn(Rider(0), 100, 0), 0);
    m.seats.TakeLinkData(link, 50);
    // Taken at tick 50, the seat is held through 650, exactly 600 ticks, and is free at 651. The
    // result tells whether the owner's own reservation ran out, so it stays false when a
    // passenger's does.
    EXPECT_FALSE(m.seats.ExpireReservations(650));
    EXPECT_EQ(m.seats.ReservationCount(), 1);
    EXPECT_FALSE(m.seats.ExpireReservations(651));  // not the owner's
    EXPECT_EQ(m.seats.ReservationCount(), 0);
    EXPECT_EQ(m.seats.GetOn(Rider(3), 103, 1), 0);
    // The owner drives in seat 0: the mover stays; once the owner is gone it goes.
    EXPECT_FALSE(m.seats.ShouldDismiss(700, false));
    // The second argument says that the owner is gone. It decides here, since no reservation is
    // left to wait for.
    EXPECT_TRUE(m.seats.ShouldDismiss(700, true));
}

TEST(MoverSeats, TheLinkDataNamesEachSeatsRider) {
    Mover m(3);
    m.seats.ownerCharNo = 100;
    m.seats.hp = 55;
    ASSERT_EQ(m.seats.GetOn(Rider(0), 100, 0), 0);
    ASSERT_EQ(m.seats.GetOn(Rider(1), 101, 2), 0);
    const mover::LinkData link = m.seats.FillLinkData();
    EXPECT_EQ(link.moverId, 5);
    EXPECT_EQ(link.owner, 100u);
    EXPECT_EQ(link.hp, 55u);
    EXPECT_EQ(link.passengers[0], 100u);
    EXPECT_EQ(link.passengers[1], mover::kNoChar);
    EXPECT_EQ(link.passengers[2], 101u);
    // The link data has ten places for any mover. Those past the seat count, like 9 on this mover
    // of three, are filled the same way as an empty seat.
    EXPECT_EQ(link.passengers[9], mover::kNoChar);
}

TEST(MoverSeats, FeedingAcceptsItsFoodUpToTheMaximum) {
    Mover m(2);
    m.seats.hasRideItem = true;
    m.seats.hunger = 900;
    EXPECT_EQ(m.seats.CanFeed(0xFFFF), mover::kWrongFood);
    EXPECT_EQ(m.seats.CanFeed(162), mover::kWrongFood);
    EXPECT_EQ(m.seats.CanFeed(161), mover::kSuccess);
    EXPECT_EQ(m.seats.Feed(), 0);
    // 900 + 300 would be 1200, so the maximum of 1000 cuts it.
    EXPECT_EQ(m.seats.hunger, 1000);  // capped
    EXPECT_EQ(m.seats.CanFeed(161), mover::kNotHungry);  // a full mover
    m.seats.hasRideItem = false;
    m.seats.hunger = 10;
    // Hunger is only 10 here, but without a ride item the mover is not reported as hungry.
    EXPECT_EQ(m.seats.CanFeed(161), mover::kNotHungry);
    EXPECT_EQ(m.seats.Feed(), mover::kFeedNoRideItem);
    Mover plain(2, false);
    // With no hunger row there is no food to match, so even item 161 is the wrong one.
    EXPECT_EQ(plain.seats.CanFeed(161), mover::kWrongFood);
    EXPECT_EQ(plain.seats.Feed(), mover::kFeedNoHunger);
}

TEST(MoverSeats, HungerFallsEachIntervalWhileTheOwnerRides) {
    Mover m(2);
    m.seats.hasRideItem = true;
    m.seats.owner = Rider(0);
    m.seats.hunger = 50;
    m.seats.StartHunger(100);
    // The interval of 6000 ms is 60 ticks of 100 ms, counted from the start at 100.
    EXPECT_EQ(m.seats.nextHungerTick, 160u);
    EXPECT_FALSE(m.seats.HungerStep(159, false));
    EXPECT_TRUE(m.seats.HungerStep(160, false));
    // 50 - 40 = 10. The step comes exactly on its tick, and the next one is set 60 ticks later.
    EXPECT_EQ(m.seats.hunger, 10);
    EXPECT_EQ(m.seats.nextHungerTick, 220u);
    EXPECT_FALSE(m.seats.HungerStep(220, true));  // the hunger-free owner
    // The same tick still counts, which shows that the hunger-free call above did not move the
    // next step forward. 10 - 40 would be negative and stops at 0.
    EXPECT_TRUE(m.seats.HungerStep(220, false));
    EXPECT_EQ(m.seats.hunger, 0);  // not below 0
}

} // namespace

namespace {

// The bonus and the owner's difference from 1000 are added to the row's speed, a sum below zero
// counts as 0, and the result scales the base and then the factor, both in thousandths. The slower
// owner gives 100 * (1000 - 200) / 1000 = 80. In the last case 1000 * 65600 / 1000 = 65600 does
// not fit in 16 bits, and 65600 - 65536 leaves 64.
TEST(MoverSpeed, RowGradeAndOwnerRatioScaleTheBaseSpeed) {
    struct Case {
        const char* what;
        uint16_t base, row, bonus;
        int32_t ratio, factor;
        uint16_t expected;
    };
    const Case cases[] = {
        {"the row's own speed", 100, 1000, 0, 1000, 1000, 100},
        {"the grade's bonus adds", 100, 1000, 200, 1000, 1000, 120},
        {"a slower owner slows it", 100, 1000, 0, 800, 1000, 80},
        {"the speed factor scales", 100, 1200, 0, 1000, 500, 60},
        {"below zero counts as 0", 100, 100, 0, 0, 1000, 0},
        {"the product is cut to 16 bits", 1000, 60000, 5600, 1000, 1000, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mover::MoverSpeed(c.base, c.row, c.bonus, c.ratio, c.factor), c.expected) << c.what;
}

} // namespace
