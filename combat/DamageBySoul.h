#pragma once
// Damage rates of skills that consume souls ("DamageBySoul.txt", table
// "DamageBySoul"): one entry of eight per-mille rates (0..7 souls held) per
// key, the skill's soul column.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DamageBySoul {

struct SoulDamage {
    static constexpr int kSouls = 8;
    uint16_t rate[kSouls] = {};
};

class SoulDamageContainer {
public:
    // The world's file, else the shared one; when neither reads, the
    // server stops.
    void sdc_Load(const char* worldName);
    // The entry of a key; the all-zero default entry past the largest key.
    const SoulDamage& sdc_Get(int64_t key) const;
    // The rate of a key for a soul count; 0 outside the entry.
    uint16_t sdc_Rate(int64_t key, int64_t souls) const;
    size_t sdc_Count() const { return entries_.size(); }

private:
    std::vector<SoulDamage> entries_;
    SoulDamage default_;
};

extern SoulDamageContainer g_SoulDamageContainer;

} // namespace DamageBySoul
