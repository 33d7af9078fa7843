#pragma once
// The zone's wedding hall: one reservation at a time. The couple reserves
// it (8/83); twenty minutes later the hall routine brings both partners to
// the map "Wedding", wherever the ring finds them, and plays the ceremony;
// guests may enter for five minutes after the start; the hall frees itself
// ten minutes after that.
#include <cstdint>

#include "foundation/PackedDate.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class WeddingHall {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    struct Partner {
        uint32_t charNo = 0;
        char name[20] = {};
    };

    // The partners of the ceremony under way (the ceremony's statement).
    void wh_SetPartners(uint32_t a, uint32_t b) { a_.charNo = a, b_.charNo = b; }
    uint32_t wh_PartnerA() const { return a_.charNo; }
    uint32_t wh_PartnerB() const { return b_.charNo; }
    const Partner& wh_A() const { return a_; }
    const Partner& wh_B() const { return b_; }
    bool wh_IsReserved() const { return reserved_ != 0; }
    bool wh_IsStarted() const { return started_ != 0; }
    PackedDateTime wh_Start_() const { return start_; }
    PackedDateTime wh_EntryEnd() const { return entryEnd_; }
    PackedDateTime wh_End() const { return end_; }

    // Reserves the hall from now: 0, or 4870 when it is taken. A is the
    // partner whose gender flag is 1.
    uint16_t wh_Reserv(Player& one, Player& other, PackedDateTime now);
    // 0 (4928) when guests may ask, else 4930.
    uint16_t wh_GuestInfo(PackedDateTime now) const;
    bool wh_MayEnter(PackedDateTime now) const;
    // Once per world-time minute.
    void wh_Routine();
    void wh_Routine(PackedDateTime now);
    // Brings the partner to the hall's map: false when he is not here or
    // may not come.
    bool wh_RecallCouple(uint32_t charNo);
    void wh_Start();
    void wh_Free();
    // 4/178: a partner's hall reserved and not started is freed.
    void wh_CancelByCharacter(uint32_t charNo);
    void wh_Clear() { *this = WeddingHall{}; }

private:
    uint8_t reserved_ = 0;
    uint8_t started_ = 0;
    PackedDateTime start_, entryEnd_, end_;
    Partner a_, b_;
};

extern WeddingHall g_WeddingHall;

namespace wedding {
// pdt_AddTime: a span of days (low 16 bits), hours (bits 16-23) and minutes
// (bits 24-31) through the calendar.
PackedDateTime pdt_AddTime(PackedDateTime date, uint32_t span);
constexpr uint32_t Minutes(uint32_t m) { return m << 24; }

void sp_NC_ACT_WEDDING_HALL_RESERV_REQ(OrvelObjectClass::OrvelPlayer& p);
void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(OrvelObjectClass::OrvelPlayer& p);
void sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_REQ(OrvelObjectClass::OrvelPlayer& p);
// 8/85 from the ring.
void zls_CoupleEntrance(const NETCOMMAND* packet, int n);
// 4/178 from the world manager.
void wms_CancelByCharacter(const NETCOMMAND* packet, int n);
// 8/85 round the ring for the couple a and b, recalled of them here.
void RingCoupleEntrance(uint32_t a, uint32_t b, uint8_t recalled);
// An operator enters the hall as a guest: his invitation, destroyed once
// the database agrees, carries the move; false when nothing was asked.
bool sp_AdminGuestEnter(OrvelObjectClass::OrvelPlayer& p);
} // namespace wedding
