#pragma once
// The families of monsters bred together: per family (keyed by its head
// breeder) how many of each kind died since it was last placed, and whether
// that annihilates the family.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MobRegenClass {
class MobBreeder;
}

namespace FamilyMobManagement {

class FamilyMobManager {
public:
    // A threshold registered as 0 never annihilates.
    static constexpr uint16_t kNoThreshold = 60000;

    struct Member {
        uint16_t mobId = 0;
        uint16_t threshold = 0;
        uint16_t deaths = 0;
    };
    struct Family {
        const MobRegenClass::MobBreeder* key = nullptr;
        std::vector<Member> members;
    };

    // One kind of the family; the first registration of a mob id keeps its threshold.
    void fmm_Regist(const MobRegenClass::MobBreeder* leader, uint16_t mobId, uint16_t threshold);
    // Counts one death of the kind; true when the family is annihilated.
    bool fmm_Dead(const MobRegenClass::MobBreeder* leader, uint16_t mobId);
    // Every member's deaths back to 0 (the family is placed again).
    void fmm_Initialize(const MobRegenClass::MobBreeder* leader);
    void fmm_Remove(const MobRegenClass::MobBreeder* breeder);

    const Family* fmm_Find(const MobRegenClass::MobBreeder* leader) const;
    size_t fmm_Count() const { return families_.size(); }
    void fmm_Clear() { families_.clear(); }

private:
    Family* Find(const MobRegenClass::MobBreeder* leader);
    std::vector<Family> families_;
};

} // namespace FamilyMobManagement

extern FamilyMobManagement::FamilyMobManager g_FamilyMobManager;
