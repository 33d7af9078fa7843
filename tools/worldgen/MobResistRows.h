#pragma once
// The resistances of the sample world's "MobResist.orv" rows: an ordinary
// row that shrugs off some damage over time and stuns, and a boss row that
// resists most control states and never takes a knock-back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"

namespace worldgen {

struct ResistRow {
    const char* name;
    uint16_t value[MobResistField::kColumns]; // per mille, in column order
};

// Dot, Stun, MoveSpeed, Fear, Binding, Reverse, Mesmerize, SeverBone, KnockBack, TBMinus.
inline constexpr ResistRow kResistRows[] = {
    {"ResNormal", {100, 200, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ResBoss", {300, 800, 500, 900, 700, 600, 900, 400, 1000, 250}},
};

// Fills the resistance columns of the rows named above; other rows keep theirs.
inline void FillResistRows(std::vector<MobResist>& rows) {
    for (MobResist& row : rows)
        for (const ResistRow& r : kResistRows) {
            if (std::strncmp(reinterpret_cast<const char*>(row.raw) + MobResistField::kName, r.name,
                             MobResistField::kNameWidth) != 0)
                continue;
            for (int c = 0; c < MobResistField::kColumns; ++c) {
                uint8_t* at = row.raw + MobResistField::ColumnOffset(MobResistField::Column(c));
                at[0] = uint8_t(r.value[c]);
                at[1] = uint8_t(r.value[c] >> 8);
            }
        }
}

} // namespace worldgen
