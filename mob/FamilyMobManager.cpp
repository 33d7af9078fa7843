/*
 * Counts deaths per kind of monster inside families, each keyed by a breeder pointer that is only
 * compared, not followed. Registration builds the family, each death raises the counter of its
 * kind, and a fresh placement sets the counters back. The searches are linear over one shared
 * vector, so adding or removing a family can invalidate a pointer fmm_Find gave out.
 */
#include "mob/FamilyMobManager.h"

FamilyMobManagement::FamilyMobManager g_FamilyMobManager;

namespace FamilyMobManagement {

FamilyMobManager::Family* FamilyMobManager::Find(const MobRegenClass::MobBreeder* leader) {
    for (Family& f : families_)
        if (f.key == leader) return &f;
    return nullptr;
}

const FamilyMobManager::Family* FamilyMobManager::fmm_Find(const MobRegenClass::MobBreeder* leader) const {
    return const_cast<FamilyMobManager*>(this)->Find(leader);
}

void FamilyMobManager::fmm_Regist(const MobRegenClass::MobBreeder* leader, uint16_t mobId, uint16_t threshold) {
    Family* f = Find(leader);
    if (f == nullptr) {
        families_.push_back(Family{leader, {}});
        f = &families_.back();
    }
    for (const Member& m : f->members)
        if (m.mobId == mobId) return;
    // A threshold of 0 kept as it is would be met by the first death.
    f->members.push_back(Member{mobId, threshold == 0 ? kNoThreshold : threshold, 0});
}

bool FamilyMobManager::fmm_Dead(const MobRegenClass::MobBreeder* leader, uint16_t mobId) {
    Family* f = Find(leader);
    if (f == nullptr) return false;
    for (Member& m : f->members) {
        if (m.mobId != mobId) continue;
        m.deaths = uint16_t(m.deaths + 1);
        // With threshold 3, deaths 1 and 2 answer false, 3 and 4 true.
        return m.threshold <= m.deaths;
    }
    return false;
}

void FamilyMobManager::fmm_Initialize(const MobRegenClass::MobBreeder* leader) {
    if (Family* f = Find(leader))
        for (Member& m : f->members) m.deaths = 0;
}

void FamilyMobManager::fmm_Remove(const MobRegenClass::MobBreeder* breeder) {
    for (size_t i = 0; i < families_.size(); ++i) {
        if (families_[i].key != breeder) continue;
        families_.erase(families_.begin() + long(i));
        return;
    }
}

} // namespace FamilyMobManagement
