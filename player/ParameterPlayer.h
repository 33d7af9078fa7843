#pragma once
// A player's parameters: its container, the class it was last built with,
// the values last reported to its client, and the operations that rebuild
// the sources, compute the maxima and report the changes (4/53, 4/223).
#include <cstdint>

#include "player/Parameter.h"

class CharClass;
struct PlayerState;
namespace OrvelObjectClass {
class OrvelPlayer;
}

struct PlayerParameters {
    Parameter::Container container;
    // Refreshed from the shape's class id by each full recalculation.
    const CharClass* charClass = nullptr;
    // What the client was last told.
    Parameter::Cluster lastReported;
    int32_t lastMaxHP = 0;
    int32_t lastMaxSP = 0;
    int32_t lastMaxLP = 0;
    // Stored by the max-HP and max-SP formulas.
    int32_t maxHP = 0;
    int32_t maxSP = 0;
    int32_t adminMaxHP = 0, adminMaxSP = 0;  // the operator's own max-HP and max-SP bonuses
};

namespace PlayerParameter {

using Player = OrvelObjectClass::OrvelPlayer;

// The player's parameters; null (logged by the state lookup) without a state.
PlayerParameters* Of(Player& player);

// Source 0 of a player from its class row and the charged all-stats bonus.
void c_SetClassBase(Parameter::Cluster& base, const CharClass& cls, Player& player);

// The full recalculation: class, base, equipment, states, passives, last, total.
void so_allparametercalculate(Player& player);
void so_RecalcEquipParam(Player& player);
void so_RecalcAbstateParam(Player& player);
void so_RecalcPassiveParam(Player& player);
void so_RecalcLastParam(Player& player);

// Rebuilds the total and the combat values; with report set, tells the
// client what changed (4/53) and the condition tables (4/223).
void smo_NotifyParameterChange(Player& player, bool report);

// The formulas; they store and answer the maxima.
int32_t sp_CalcMaxHP(Player& player);
int32_t sp_CalcMaxSP(Player& player);
// The player's max operations: the formulas raised to at least 1, with
// current HP or SP cut down to them.
uint32_t so_GetMaxHP(Player& player);
uint32_t so_GetMaxSP(Player& player);
// The class's max LP.
int32_t sp_CalcMaxLP(Player& player);

// The operator's view of one kind (0..9: Str, Con, Dex, Int, Men, WCmin,
// WCmax, AC, TH, TB) across sources 0, 1, 2 and 5 to 10, sent as a notice.
// Other kinds send nothing.
void sp_ParameterView(Player& player, int kind);

// The per-mille share of HP lost; 0 for a max of 0 or less.
int32_t LostHPRate(int64_t hp, int64_t maxHP);

} // namespace PlayerParameter
