#pragma once
// The zone's wedding hall, in the least form the event scripts need: the
// character numbers of the two partners of the wedding under way (0 none).
// The hall's booking, entry and the database's answer come with weddings.
#include <cstdint>

class WeddingHall {
public:
    void wh_SetPartners(uint32_t a, uint32_t b) { partnerA_ = a, partnerB_ = b; }
    uint32_t wh_PartnerA() const { return partnerA_; }
    uint32_t wh_PartnerB() const { return partnerB_; }

private:
    uint32_t partnerA_ = 0;
    uint32_t partnerB_ = 0;
};

extern WeddingHall g_WeddingHall;
