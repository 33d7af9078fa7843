#include "combat/skill/CharacterSkillStore.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "combat/CombatObjectOps.h"
#include "foundation/AssertClass.h"
#include "platform/Clock.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"

namespace {

template <class T>
T At(const uint8_t* p, int offset) {
    T v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}

class PlayerCombatOps : public combat::MobileObjectOps {
public:
    void so_ply_WeaponSpeedSet(OrvelObjectClass::OrvelObject& self) override { combat::sp_WeaponSpeedSet(self); }
    void so_ply_WeaponRangeSet(OrvelObjectClass::OrvelObject& self) override { combat::sp_WeaponRangeSet(self); }
    void sp_ClearLearnedSkills(OrvelObjectClass::OrvelObject& self) override {
        CharacterSkillStore& s = CharacterSkillStore::OfPlayer(self);
        s.skills.clear();
        s.total = 0;
    }
    // {32-bit character number, 8-bit part flags, 16-bit total, 16-bit
    // count, count 16-byte records}.
    void csl_Store(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        if (body == nullptr || n < 9) return;
        const uint16_t total = At<uint16_t>(body, 5), count = At<uint16_t>(body, 7);
        if (count >= CharacterSkillStore::kMaxRecords) {
            g_Assert.ac_AssertFail("CharaterSkillList::csl_Store : Too many skills", count);
            return;
        }
        if (9 + int64_t(count) * CharacterSkillStore::kRecordSize > n) return;
        CharacterSkillStore& s = CharacterSkillStore::OfPlayer(self);
        if (s.skills.empty()) s.total = total;
        const int64_t now = int64_t(platform::NowSeconds());
        for (int i = 0; i < count && s.skills.size() < s.total; ++i) {
            const uint8_t* r = body + 9 + i * CharacterSkillStore::kRecordSize;
            const int64_t elapsed = now - int64_t(At<uint32_t>(r, 0));
            const int64_t remain = std::max<int64_t>(0, int64_t(At<uint32_t>(r, 6)) - std::max<int64_t>(0, elapsed));
            s.skills.push_back({At<uint16_t>(r, 4), uint32_t(remain), At<uint16_t>(r, 10), At<uint32_t>(r, 12)});
        }
        if (s.skills.size() == s.total)
            std::stable_sort(s.skills.begin(), s.skills.end(),
                             [](const auto& a, const auto& b) { return a.id < b.id; });
    }
    int csl_Count(const OrvelObjectClass::OrvelObject& self) override {
        return int(CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).skills.size());
    }
    int csl_EmpowerSummary(const OrvelObjectClass::OrvelObject& self) override {
        int sum = 0;
        for (const auto& k : CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).skills)
            for (int level = 0; level < 4; ++level) sum += k.empower >> (4 * level) & 0xF;
        return sum;
    }
    int csl_FillSaveBuffer(const OrvelObjectClass::OrvelObject& self, uint8_t* out, int start, int max) override {
        const auto& skills = CharacterSkillStore::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).skills;
        int written = 0;
        for (int i = std::max(start, 0); i < int(skills.size()) && written < max; ++i, ++written) {
            uint8_t* o = out + written * 12;
            memcpy(o, &skills[i].id, 2);
            memcpy(o + 2, &skills[i].coolSeconds, 4);
            memcpy(o + 6, &skills[i].empower, 2);
            memcpy(o + 8, &skills[i].mastery, 4);
        }
        return written;
    }
    void psl_Clear(OrvelObjectClass::OrvelObject& self) override { CharacterSkillStore::OfPlayer(self).passives.clear(); }
    void psl_Store(OrvelObjectClass::OrvelObject& self, const uint16_t* ids, int count) override {
        auto& passives = CharacterSkillStore::OfPlayer(self).passives;
        if (ids != nullptr && count > 0) passives.insert(passives.end(), ids, ids + count);
    }
};

} // namespace

CharacterSkillStore& CharacterSkillStore::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureStateOrMake<CharacterSkillStore>(ObjectFeature::Combat);
}

void InstallCharacterSkillStore() {
    static PlayerCombatOps ops;
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &ops);
}
