#pragma once
// A player's HP, SP and LP beyond the base record (which holds HP and SP):
// LP, what the client was last told, and the recovery while resting and
// riding. Other code changes points only through
// the operations below; lost points stop at 1 HP, 0 SP and 0 LP, and the
// death a lost HP may mean is its caller's to decide. Every change of a
// point tells the objects that look at the player
// (targets::so_ply_Send2WhoTargetMe).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

struct PlayerPoints {
    uint32_t lp = 0;
    uint32_t maxLP = 0;
    uint32_t lpRegen = 0;
    // The LP regeneration is due when lpTick is earlier than now.
    uint32_t lpTick = 0;
    uint32_t lpInterval = 0;
    uint32_t lpMarks[2] = {0, 0};

    // What the client was last told (9/14, 9/15, 9/95). A write of lp,
    // heldDamage or a last-sent value other than the informs' own (and
    // of HP or SP, PlayerState::SetHP and SetSP) tells the state's watch:
    // the routine sends the informs only after one.
    uint32_t lastSentHP = 0;
    uint32_t lastSentSP = 0;
    uint32_t lastSentLP = 0;
    uint16_t hpInformSeq = 0;
    // Damage held back for delayed application: the client is shown HP less it.
    uint32_t heldDamage = 0;

    // Resting in a tent or house (mode 4): intervals in ticks, rates per mille of the maxima.
    struct Rest {
        uint16_t hpInterval = 0;
        uint16_t spInterval = 0;
        uint16_t hpRate = 0;
        uint16_t spRate = 0;
        uint32_t lastHP = 0;
        uint32_t lastSP = 0;
    } rest;
    // Riding (mode 6): the interval in milliseconds, the rate per mille.
    struct Ride {
        uint16_t intervalMs = 0;
        uint16_t rate = 0;
        uint32_t last = 0;
    } ride;
};

namespace points {

using Player = OrvelObjectClass::OrvelPlayer;

// How the maxima are computed: the parameters' calculation unless a caller
// (a test) sets others; null restores it.
using MaxCalc = int32_t (*)(Player& player);
void SetMaxCalculators(MaxCalc hp, MaxCalc sp);

uint32_t HP(const Player& player);
uint32_t SP(const Player& player);
uint32_t LP(const Player& player);
// Recomputed, raised to 1, the current value lowered to it.
uint32_t MaxHP(Player& player);
uint32_t MaxSP(Player& player);

// HP += rate x the heal factor / 1000, up to max HP; answers max HP.
uint32_t so_Heal(Player& player, uint32_t rate);
// When HP is below the amount HP becomes 1 and the old HP is answered,
// else the new HP.
uint32_t so_LostHP(Player& player, uint32_t amount);
// Up to max HP; the new HP.
uint32_t so_GainHP(Player& player, uint32_t amount);
// When SP is below the amount SP becomes 0 and the old SP is answered, else the new SP.
uint32_t LoseSP(Player& player, uint32_t amount);
void GainSP(Player& player, uint32_t amount);
// When the amount is below LP the new LP, else LP becomes 0 and the old LP is answered.
uint32_t LoseLP(Player& player, uint32_t amount);
void GainLP(Player& player, uint32_t amount);
void KillPoints(Player& player);
// HP and SP each += rate x maximum / 1000, up to the maximum.
void so_ply_PartyRecharge(Player& player, uint32_t rate);

// Max LP from the class's value, the LP components (kind 49 of sources 12,
// 11 and 9) and the charged effects' LP rate (per mille).
uint32_t CalcMaxLP(uint32_t classMaxLP, int32_t rate12, uint16_t chargedRate, int32_t add11, int32_t add9);
// The regeneration amount from the class's value and kind 50 of sources 12 and 11.
uint32_t CalcLPRegen(uint32_t classAmount, int32_t rate12, int32_t add11);
// At login complete: LP full, the tick interval from the class's milliseconds.
void ResetLP(Player& player, uint32_t maxLP, uint32_t regen, uint32_t intervalMs);
// True (and the tick moved on by the interval) when the LP tick is earlier than now.
bool LPTick(Player& player);

// The recovery sets given when resting or riding starts.
void SetRest(Player& player, uint16_t hpInterval, uint16_t spInterval, uint16_t hpRate, uint16_t spRate);
void SetRide(Player& player, uint16_t intervalMs, uint16_t rate);
// From the player's routine: resting recovery in mode 4, riding recovery in mode 6.
void sp_RecoverPoint_House(Player& player);
void sp_RecoverPoint_Ride(Player& player);

// The informs: each sent only when the value differs from the last sent.
void sp_SendHPinform(Player& player);
void sp_SendSPinform(Player& player);
void sp_SendLPinform(Player& player);
// Each round of the player's routine: the recovery of its mode, then the
// three informs.
void Routine(Player& player);
// The players around whose target this player is get its target information
// again, and the monsters targeting it tell their own watchers.
void RefreshWhoTargetsMe(Player& player);

} // namespace points
