#pragma once
// The sample world's abnormal states: a buff, a debuff, a damage-over-time
// state, a shield, a stacking state, a party aura with its member state, one
// kept over death, the arrival protection, a timed event's bonus and a
// reflection, with
// their sub-states and save types. Tests reach them by these names.
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen {

struct SampleAbState {
    const char* name;
    uint16_t id;
    uint16_t index;
};

namespace abstates {
constexpr SampleAbState kBuff{"StaPowerUp", 101, 5};
constexpr SampleAbState kDebuff{"StaSlow", 102, 7};
constexpr SampleAbState kPoison{"StaPoison", 103, 1};        // ticks every 2 s
constexpr SampleAbState kShield{"StaShield", 104, 16};       // 500 charges
constexpr SampleAbState kStacking{"StaRage", 105, 8};        // up to strength 3
constexpr SampleAbState kAura{"StaPartyGuard", 106, 3};      // party enchant
constexpr SampleAbState kAuraMember{"StaGuard", 107, 4};     // what the aura gives
constexpr SampleAbState kKeptOverDeath{"StaBlessing", 108, 10};
constexpr SampleAbState kArrival{"StaArrivalProtect", 109, 291};
// What a timed world event gives: a good state a player may cancel.
constexpr SampleAbState kEventBonus{"StaEventBonus", 110, 11};
// 200 per mille of every hit's damage back to its dealer, at any distance.
constexpr SampleAbState kReflect{"StaReflect", 111, 12};
constexpr int32_t kReflectPerMille = 200;
// What "&hide" puts on the operator, and the knock-back of "&knockback".
constexpr SampleAbState kOperatorHidden{"StaOperatorHide", 112, 288};
constexpr SampleAbState kKnockBack{"StaKnockBack", 113, 346};
// The guild tournament's observer and the mark of a flag whose holder
// scores double.
constexpr SampleAbState kTournamentObserver{"StaGTObserver", 114, 289};
constexpr SampleAbState kTournamentMark{"StaGTDoubleScore", 115, 366};
// The wedding's: married (set at stage 2) and the two others the divorce
// clean-up ends.
constexpr SampleAbState kMarried{"StaMarried", 116, 293};
constexpr SampleAbState kWeddingA{"StaWeddingA", 117, 294};
constexpr SampleAbState kWeddingB{"StaWeddingB", 118, 295};
} // namespace abstates

// AbState.orv, AbStateSaveTypeInfo.orv and SubAbState.orv.
void WriteAbStateTables(TableOut& out);

} // namespace worldgen
