// The social service's wedding answers.
#include "social/SocialServiceImpl.h"
#include "social/WeddingData.h"
#include "social/WeddingHall.h"
#include "social/WeddingRequests.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

// Answers the social service's wedding questions from each player's wedding data and forwards the
// rest to the wedding functions and the hall. Calls that need a player cast the object first and
// do nothing, or return a failure value, when it is not one. Reads of the record check that it
// exists.
uint32_t SocialServiceImpl::sp_GetWeddingPartnerCharNo(const OrvelObjectClass::OrvelObject& player) {
    if (!wedding::HasRecord(player)) return wedding::kNone;
    const wedding::WeddingData& r = wedding::Of(player).record;
    // A record at any stage other than 2 counts as no partner, even if it holds a number.
    return r.Stage() == 2 ? r.partnerCharNo : wedding::kNone;
}

bool SocialServiceImpl::sp_HasWeddingRecord(const OrvelObjectClass::OrvelObject& player) {
    return wedding::HasRecord(player);
}

void SocialServiceImpl::sp_SetWeddingSummonPending(OrvelObjectClass::OrvelObject& player, bool pending) {
    wedding::Of(player).summonPending = pending;
}

void SocialServiceImpl::wd_Clear(OrvelObjectClass::OrvelObject& player) {
    if (auto* p = CastToPlayer(&player)) wedding::wd_Clear(*p);
}

void SocialServiceImpl::sp_WeddingLimits(OrvelObjectClass::OrvelObject& player) {
    if (auto* p = CastToPlayer(&player)) wedding::Limits(*p);
}

uint8_t SocialServiceImpl::sp_GetWeddingStatus(const OrvelObjectClass::OrvelObject& player) {
    // A result of 0 can also mean that there is no record.
    return wedding::HasRecord(player) ? wedding::Of(player).record.status : 0;
}

uint16_t SocialServiceImpl::sp_ProposeMark(OrvelObjectClass::OrvelObject& proposer, OrvelObjectClass::OrvelObject* target) {
    auto* p = CastToPlayer(&proposer);
    if (p == nullptr) return wedding::kNoPartner;
    const uint16_t code = wedding::ProposeMark(*p, CastToPlayer(target));
    // Only a refusal is reported to the proposer here; code 0 sends nothing.
    if (code != 0) wedding::ProposeResult(*p, wedding::kNoHandle, code, nullptr, 0);
    return code;
}

bool SocialServiceImpl::sp_ImmediateDivorceMenu(OrvelObjectClass::OrvelObject& player, uint8_t slot) {
    auto* p = CastToPlayer(&player);
    return p != nullptr && wedding::ImmediateDivorceMenu(*p, slot);
}

void SocialServiceImpl::wh_Routine() { g_WeddingHall.wh_Routine(); }
