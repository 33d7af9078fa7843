#pragma once
// The columns of a monster's rows that damage, death and kill credit read.
#include <cstddef>
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "world/MobRowColumns.h"

namespace MobCombatColumns {

// MobInfoServer.
constexpr size_t kReturnPointFixed = 61; // byte: 1 = the return point stays
constexpr size_t kRescueRadius = 95;     // 32-bit
constexpr size_t kKillScore = 144;       // 32-bit
constexpr size_t kExperience = 148;      // 32-bit
constexpr size_t kExperienceRange = 152; // 16-bit, map units
constexpr size_t kSlayerReport = 155;    // byte: 1 = 9/76 at death

inline int64_t Level(const MobDataBox::MobEntry& e) {
    return e.info != nullptr ? DataBoxField::U8(e.info->raw, MobInfoColumn::kLevel) : 0;
}
inline uint32_t Server32(const MobDataBox::MobEntry& e, size_t at) {
    return e.server != nullptr ? DataBoxField::U32(e.server->raw, at) : 0;
}
inline uint8_t Server8(const MobDataBox::MobEntry& e, size_t at) {
    return e.server != nullptr ? DataBoxField::U8(e.server->raw, at) : 0;
}
inline uint32_t Experience(const MobDataBox::MobEntry& e) { return Server32(e, kExperience); }
inline uint16_t ExperienceRange(const MobDataBox::MobEntry& e) {
    return e.server != nullptr ? DataBoxField::U16(e.server->raw, kExperienceRange) : 0;
}

} // namespace MobCombatColumns
