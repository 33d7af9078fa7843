/*
 * Spreads an aura's sub states from its caster to the players around. ase_SetMain looks up the sub
 * states named in the aura's row, and each ase_Routine hands its pass to AuraRoutine, which
 * decides whether the pass is due. The pass scans around the caster, Buffing sets a sub state on
 * the objects found, and the holder is then given the same sub state with its own rest time. Party
 * and couple auras choose the sub state by how many objects the scan found; the academy aura has
 * just one.
 */
#include "abstate/AreaBuff.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbnormalStateElement.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "combat/EnemyTests.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "world/OrvelObject.h"

namespace AbnormalStateContainer {

using OrvelObjectClass::OrvelObject;

namespace {

constexpr uint8_t kBuffModeDead = 3;
constexpr uint32_t kRestUnset = 0xFFFFFFFFu; // "-1": the client shows no count-down
constexpr int32_t kSourceReceiver = 1;
constexpr int32_t kSourceHolder = 2;
constexpr uint32_t kMsPerTick = 100;

abstate::ObjectOps& Ops(OrvelObject& o) { return abstate::ObjectOps::Of(o); }

uint16_t PartyOf(OrvelObject& o) { return player::ObjectOps::Of(o).so_GetPartyNo(o); }

uint32_t RemainingTicks(const AbstateElementInObject& aura) {
    const uint32_t now = ServerTick::Now();
    // An aura past its end gives 0, where the bare subtraction would wrap to a huge rest time.
    return aura.endTick > now ? aura.endTick - now : 0;
}

// The rest time the holder is shown: long auras (about a week or more) as
// 900,000,000 ms, so that the product never wraps.
uint32_t HolderRestMs(const AbstateElementInObject& aura) {
    const uint32_t ticks = RemainingTicks(aura);
    return ticks < areabuff::kLongRestTicks ? ticks * kMsPerTick : areabuff::kLongRestShownMs;
}

// Sets the sub state, then its bit, and sends nothing: the callers do that, because receivers and
// holder are shown different rest times. They must send only when this answers true.
bool SetOn(OrvelObject& target, OrvelObject* caster, const areabuff::SubState& sub, uint32_t strength,
           uint32_t extraMs, int32_t sourceKind) {
    // Catches a sub state whose name was not resolved as well as an index outside the state table.
    if (sub.entry == nullptr || sub.index >= abstate::kAbstateCount) return false;
    AbstateSetArgs a;
    a.caster = caster;
    a.index = sub.index;
    a.strength = strength;
    a.entry = sub.entry;
    a.start = ServerTick::Now();
    a.extraMs = extraMs;
    a.sourceKind = sourceKind;
    if (!Ops(target).so_AbnormalState_Set(target, a)) return false;
    Ops(target).so_SetAbstateBit(target, sub.index);
    return true;
}

bool GiveHolder(OrvelObject& holder, OrvelObject& caster, const areabuff::SubState& sub, uint32_t strength) {
    return SetOn(holder, &caster, sub, strength, 0, kSourceHolder);
}

// The shared part of the three elements' routines: the end check, the
// caster check, then the pass once per tick period.
template <class Pass>
bool AuraRoutine(AbnormalStateElement& element, OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                 AbstateElementInObject* instance, bool* ended, Pass pass) {
    // Each path of this routine returns true; that the state has ended is told only through ended,
    // which may be null.
    bool done = false;
    // The qualified name calls the base routine directly. A virtual call would land in the
    // element's own ase_Routine and come back here without end.
    element.AbnormalStateElement::ase_Routine(holder, list, node, instance, &done);
    if (done) {
        if (ended != nullptr) *ended = true;
        return true;
    }
    if (holder == nullptr || instance == nullptr) return true;
    const uint32_t now = ServerTick::Now();
    OrvelObject* caster = instance->aeo_GetCaster();
    if (caster == nullptr) {
        // Without a caster there is no centre to scan from, so the aura's end is moved to the
        // current tick.
        instance->endTick = now;
        return true;
    }
    if (now <= instance->nextTick) return true;
    // Moves on from the planned tick and not from now, so the rhythm doesn't drift and late passes
    // are made up, one for each call. With nextTick 100, period 10 and now 125, three calls run a
    // pass and leave nextTick at 130; the next pass then waits for tick 131.
    instance->nextTick += instance->tickPeriod;
    pass(*holder, *caster, *instance);
    return true;
}

} // namespace

// --- scans ---

bool AxialListNearScanParty::alns_ValidObject(OrvelObject* o) {
    // The kNoParty test is needed because players without a party would otherwise match one
    // another.
    return o != nullptr && party_ != party::kNoParty && PartyOf(*o) == party_;
}

bool AxialListNearScanCoupleParty::alns_ValidObject(OrvelObject* o) {
    // The partner counts only while in the caster's party, so being married is not enough.
    return o != nullptr && party_ != party::kNoParty && PartyOf(*o) == party_ && o->so_GetRegistNumber() == partner_;
}

bool AxialListNearScanGuildAcademy::alns_ValidObject(OrvelObject* o) {
    if (o == nullptr || guild_ == 0) return false;
    const uint32_t academy = enemy::so_GetAcademyNo(o);
    // An academy number decides alone, and the guild is compared only without one. For guild 5, an
    // object with academy 7 is refused even if its own guild is 5.
    if (academy != 0) return academy == guild_;
    return enemy::so_GetGuildNo(o) == guild_;
}

namespace areabuff {

const AbnormalStateDictionary::AbStateEntry* FindByName(const char (&name)[kAbStateNameWidth]) {
    // The name may fill its whole field with no terminator; the extra zeroed byte ends the string
    // in that case.
    char text[kAbStateNameWidth + 1] = {};
    std::memcpy(text, name, kAbStateNameWidth);
    const AbnormalStateDictionary::AbStateEntry* e = AbnormalStateDictionary::AbState::as_FromName(text);
    return e != nullptr && e->row != nullptr ? e : nullptr;
}

Reach ReachOf(const AbnormalStateDictionary::AbStateEntry* aura) {
    if (aura == nullptr || aura->row == nullptr) return {};
    return {aura->row->PartyRange, aura->row->PartyMemberLimit};
}

int Buffing(AxialListNearScan& scan, uint32_t limit, OrvelObject* caster, uint16_t subIndex, uint32_t strength,
            const AbnormalStateDictionary::AbStateEntry* subEntry, uint32_t extraMs, InformFlag flag) {
    // The limit cuts the scan before dead or refusing objects are skipped, and these are not
    // replaced. With limit 5, eight found and one dead among the first five, at most four receive
    // the state and the sixth is not tried.
    const uint32_t n = std::min(limit, scan.alns_GetCount());
    int given = 0;
    for (uint32_t i = 0; i < n; ++i) {
        OrvelObject* o = scan.alns_GetObject(i);
        if (o == nullptr || o->so_GetMode() == kBuffModeDead) continue;
        if (!SetOn(*o, caster, {subIndex, subEntry}, strength, extraMs, kSourceReceiver)) continue;
        // Receivers get no count-down, as the pass renews their state while the aura runs.
        Ops(*o).so_AbnormalState_BroadcastSet(*o, subIndex, kRestUnset, strength);
        Ops(*o).so_AbnormalState_Inform(*o, subIndex, kRestUnset, flag == InformFlag::Set);
        ++given;
    }
    return given;
}

void PartyPass(OrvelObject& holder, OrvelObject& caster, AbstateElementInObject& aura, Reach reach, const SubState* subs) {
    const uint32_t strength = aura.strength;
    const uint16_t partyNo = PartyOf(caster);
    // A caster without a party skips the scan, and the holder still gets subs[0].
    int c = 0;
    if (partyNo != party::kNoParty) {
        AxialListNearScanParty scan(partyNo);
        caster.so_ScanAroundMe(&scan, reach.range);
        scan.alns_Sort();
        // The number found, capped at 4, picks the sub state, so subs needs five entries: two
        // found give subs[2], seven give subs[4]. The members and the holder share this choice.
        c = int(std::min<uint32_t>(scan.alns_GetCount(), 4));
        Buffing(scan, reach.limit, &caster, subs[c].index, strength, subs[c].entry, 0, InformFlag::Rest);
    }
    // Runs after Buffing, so if the scan also held the holder, the holder's own rest time is the
    // last one sent.
    if (!GiveHolder(holder, caster, subs[c], strength)) return;
    const uint32_t rest = HolderRestMs(aura);
    const bool longAura = RemainingTicks(aura) >= kLongRestTicks;
    Ops(holder).so_AbnormalState_Inform(holder, subs[c].index, rest, longAura);
    Ops(holder).so_AbnormalState_BroadcastSet(holder, subs[c].index, rest, strength);
}

void CouplePass(OrvelObject& holder, OrvelObject& caster, AbstateElementInObject& aura, Reach reach, const SubState* subs) {
    const uint16_t partyNo = PartyOf(caster);
    // Unlike PartyPass, a caster without a party gives nothing, not even to the holder.
    if (partyNo == party::kNoParty) return;
    const uint32_t strength = aura.strength;
    AxialListNearScanCoupleParty scan(partyNo, SocialService::Get().sp_GetWeddingPartnerCharNo(caster));
    caster.so_ScanAroundMe(&scan, reach.range);
    scan.alns_Sort();
    const int c = int(std::min<uint32_t>(scan.alns_GetCount(), 4));
    Buffing(scan, reach.limit, &caster, subs[c].index, strength, subs[c].entry, 0, InformFlag::Set);
    // With no partner in range c is 0 and the holder gets nothing; with the partner found both get
    // subs[1].
    if (c == 0 || !GiveHolder(holder, caster, subs[c], strength)) return;
    const uint32_t rest = HolderRestMs(aura);
    Ops(holder).so_AbnormalState_Inform(holder, subs[c].index, rest, true);
    Ops(holder).so_AbnormalState_BroadcastSet(holder, subs[c].index, rest, strength);
}

// A caster without a guild gives only itself: guild number 0 would match
// every guildless player around.
void AcademyPass(OrvelObject& holder, OrvelObject& caster, AbstateElementInObject& aura, Reach reach, const SubState& sub) {
    const uint32_t strength = aura.strength;
    AxialListNearScanGuildAcademy scan(enemy::so_GetGuildNo(&caster));
    caster.so_ScanAroundMe(&scan, reach.range);
    scan.alns_Sort();
    // The scan's own count is passed as the limit, so everyone found is tried and the aura's
    // member limit plays no part; only its range is used.
    Buffing(scan, scan.alns_GetCount(), &caster, sub.index, strength, sub.entry, 0, InformFlag::Rest);
    if (!GiveHolder(holder, caster, sub, strength)) return;
    const bool longAura = RemainingTicks(aura) >= kLongRestTicks;
    // A short aura shows the holder no count-down, a long one the fixed long time. The broadcast
    // below sends the long time in both cases.
    Ops(holder).so_AbnormalState_Inform(holder, sub.index, longAura ? kLongRestShownMs : kRestUnset, true);
    Ops(holder).so_AbnormalState_BroadcastSet(holder, sub.index, kLongRestShownMs, strength);
}

} // namespace areabuff

// --- the elements ---

void AbnormalStatePartyEnchant::ase_SetMain(const AbStateEntry* entry) {
    main_ = entry;
    // A filled first slot marks the sub states as resolved, so a later call replaces main_ but
    // keeps them.
    if (subEntry_[0] != nullptr) return;
    for (int k = 0; k < kSubStates; ++k) {
        const AbStateEntry* sub = entry != nullptr && entry->row != nullptr
                                      ? areabuff::FindByName(entry->row->PartyState[k])
                                      : nullptr;
        if (sub == nullptr) {
            g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStatePartyEnchant::ase_SetMain", 0);
            // One missing name fails the whole lookup: clearing the first slot lets the next
            // ase_SetMain start again from the beginning.
            subEntry_[0] = nullptr;
            return;
        }
        subEntry_[k] = sub;
        subIndex_[k] = uint16_t(sub->row->AbStateIndex);
    }
}

void AbnormalStateGuildAcademyMasterEnchant::ase_SetMain(const AbStateEntry* entry) {
    main_ = entry;
    // Looked up anew at each call, unlike the party element, and only the first PartyState name is
    // used.
    const AbStateEntry* sub =
        entry != nullptr && entry->row != nullptr ? areabuff::FindByName(entry->row->PartyState[0]) : nullptr;
    if (sub == nullptr) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::AbnormalStateGuildAcademyMasterEnchant::ase_SetMain", 0);
        // With a null entry SetOn refuses, so the aura's passes give nothing to members or holder.
        subEntry_ = nullptr;
        return;
    }
    subEntry_ = sub;
    subIndex_ = uint16_t(sub->row->AbStateIndex);
}

namespace {
// Pairs the parallel index and entry arrays; the shared N makes arrays of different length a
// compile error.
template <int N>
void SubsOf(const uint16_t (&index)[N], const AbnormalStateDictionary::AbStateEntry* const (&entry)[N],
            areabuff::SubState (&out)[N]) {
    for (int k = 0; k < N; ++k) out[k] = {index[k], entry[k]};
}
} // namespace

bool AbnormalStatePartyEnchant::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                            AbstateElementInObject* instance, bool* ended) {
    return AuraRoutine(*this, holder, list, node, instance, ended,
                       [this](OrvelObject& h, OrvelObject& c, AbstateElementInObject& aura) {
                           areabuff::SubState subs[kSubStates];
                           SubsOf(subIndex_, subEntry_, subs);
                           // The reach is read from main_ at each pass, so a replaced main_ counts
                           // from the next pass on.
                           areabuff::PartyPass(h, c, aura, areabuff::ReachOf(main_), subs);
                       });
}

bool AbnormalStateCouplePartyEnchant::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                                  AbstateElementInObject* instance, bool* ended) {
    return AuraRoutine(*this, holder, list, node, instance, ended,
                       [this](OrvelObject& h, OrvelObject& c, AbstateElementInObject& aura) {
                           areabuff::SubState subs[kSubStates];
                           SubsOf(subIndex_, subEntry_, subs);
                           areabuff::CouplePass(h, c, aura, areabuff::ReachOf(main_), subs);
                       });
}

bool AbnormalStateGuildAcademyMasterEnchant::ase_Routine(OrvelObject* holder, AbstateNodeList* list,
                                                         ListHandle node, AbstateElementInObject* instance,
                                                         bool* ended) {
    return AuraRoutine(*this, holder, list, node, instance, ended,
                       [this](OrvelObject& h, OrvelObject& c, AbstateElementInObject& aura) {
                           // The single sub state is passed as a temporary, which lives until
                           // AcademyPass returns.
                           areabuff::AcademyPass(h, c, aura, areabuff::ReachOf(main_), {subIndex_, subEntry_});
                       });
}

} // namespace AbnormalStateContainer
