/*
 * Changes a player's HP, SP and LP, restores them over time and reports them to the client. A
 * change goes through PlayerState, is capped by a maximum and, when the value really moved, is
 * announced to those targeting the player. The client is told separately: Routine first runs the
 * recovery of the current mode, then sends the values that differ from the last ones sent.
 * ResetLP, SetRest and SetRide must supply maxima, rates and start times before the timed parts
 * have anything to work with. Times are compared in server ticks, and rates are per mille.
 */
#include "player/PlayerPoints.h"

#include <algorithm>

#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"
#include "world/ObjectHandle.h"
#include "world/OrvelPlayer.h"
#include "world/TargetInform.h"

namespace points {

namespace {

#pragma pack(push, 1)
// 9/14
struct HPInform {
    // Packing puts hp at offset 2 and sequence at offset 6, 8 bytes in all. With natural alignment
    // the struct would take 12 bytes and no longer match the packet.
    uint16_t command;
    uint32_t hp;
    uint16_t sequence;
};
// 9/15 and 9/95
struct PointInform {
    uint16_t command;
    uint32_t value;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(HPInform, 8);
ZONE_PACKET_LAYOUT(PointInform, 6);

constexpr ProtocolCommand kHPInform{DEPT_BAT, 14};
constexpr ProtocolCommand kSPInform{DEPT_BAT, 15};
constexpr ProtocolCommand kLPInform{DEPT_BAT, 95};

constexpr uint8_t kModeResting = 4;
constexpr uint8_t kModeRiding = 6;
// Parameter kinds read here: the resting HP factor and SP bonus, max LP
// and the LP regeneration.
constexpr int kRestHP = 20, kRestSP = 21, kMaxLP = 49, kLPRegen = 50;

// The maxima come from the parameters unless a caller sets others.
MaxCalc g_maxHP = &PlayerParameter::sp_CalcMaxHP;
// Both pointers are shared by all players and are never null, so MaxHP and MaxSP call them without
// a check.
MaxCalc g_maxSP = &PlayerParameter::sp_CalcMaxSP;

// Brings a signed result into the range the gain helpers accept. Without it an amount of -5 would
// turn into 4294967291 and fill the points to the maximum.
uint32_t Clamp32(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

// Points of a player without its state are all 0 and stay so.
PlayerState* State(const Player& player) { return PlayerState::Of(player); }

int32_t Component(const Player& player, int kind, int source) {
    return player::ObjectOps::Of(player).pc_Component(player, kind, source);
}

// Shared by the SP and LP informs, which differ only in command word. When no layout is obtained,
// the size goes to SetLength and nothing is appended; sizeof does not evaluate o, so the null
// pointer is not read there.
void SendPoint(Player& player, ProtocolCommand word, uint32_t value, const char* name) {
    PacketBuilder<16> out;
    PointInform* o = out.pp_Layout<PointInform>(word);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof *o), name);
        return;
    }
    o->value = value;
    LinkHandlers::AppendReply(player, out, name);
}

// The players and monsters that look at the player learn its new points.
void Changed(Player& player, uint32_t before, uint32_t after) {
    if (before != after) targets::so_ply_Send2WhoTargetMe(player);
}

// Gains up to a maximum the caller has just computed, so that a recovery
// runs the parameter formula once.
void GainHPUpTo(PlayerState& s, uint32_t amount, uint32_t max) {
    // The sum is made in 64 bits: 4294967000 + 1000 would wrap to 704 in 32 bits and turn a gain
    // into a loss.
    s.SetHP(uint32_t(std::min<uint64_t>(uint64_t(s.HP()) + amount, max)));
}

void GainSPUpTo(PlayerState& s, uint32_t amount, uint32_t max) {
    s.SetSP(uint32_t(std::min<uint64_t>(uint64_t(s.SP()) + amount, max)));
}

} // namespace

// Each null is handled on its own, so one formula can be replaced while the other goes back to the
// default.
void SetMaxCalculators(MaxCalc hp, MaxCalc sp) {
    g_maxHP = hp != nullptr ? hp : &PlayerParameter::sp_CalcMaxHP;
    g_maxSP = sp != nullptr ? sp : &PlayerParameter::sp_CalcMaxSP;
}

uint32_t HP(const Player& player) {
    const PlayerState* s = State(player);
    return s != nullptr ? s->HP() : 0;
}
uint32_t SP(const Player& player) {
    const PlayerState* s = State(player);
    return s != nullptr ? s->SP() : 0;
}
uint32_t LP(const Player& player) {
    const PlayerState* s = State(player);
    return s != nullptr ? s->points.lp : 0;
}

// This also writes: if the formula now gives 1000 and HP is 1200, HP becomes 1000. Callers that
// cap a gain call it first and pass the result on.
uint32_t MaxHP(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr) return 1;
    // A formula result of 0 or less becomes 1, so the conversion to unsigned below cannot produce
    // a huge maximum.
    const int32_t max = std::max<int32_t>(g_maxHP(player), 1);
    if (s->HP() > uint32_t(max)) s->SetHP(uint32_t(max));
    return uint32_t(max);
}

uint32_t MaxSP(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr) return 1;
    const int32_t max = std::max<int32_t>(g_maxSP(player), 1);
    if (s->SP() > uint32_t(max)) s->SetSP(uint32_t(max));
    return uint32_t(max);
}

// A rate of 500 with a heal factor of 1200 gives 500 x 1200 / 1000 = 600 HP. A negative factor
// heals nothing instead of taking HP. Without a state the answer is 1, from MaxHP.
uint32_t so_Heal(Player& player, uint32_t rate) {
    PlayerState* s = State(player);
    const uint32_t max = MaxHP(player);
    if (s == nullptr) return max;
    const int64_t factor = player::ObjectOps::Of(player).pc_Rate(player, player::ObjectOps::Rate::HealReceived);
    const int64_t gain = std::max<int64_t>(int64_t(rate) * factor / 1000, 0);
    const uint32_t before = s->HP();
    s->SetHP(uint32_t(std::min<int64_t>(int64_t(s->HP()) + gain, max)));
    Changed(player, before, s->HP());
    return max;
}

// With 100 HP, losing 30 leaves 70 and answers 70; losing 150 leaves 1 and answers the old 100.
// Losing exactly 100 takes the second path, leaving and answering 0.
uint32_t so_LostHP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    if (s == nullptr) return 0;
    const uint32_t hp = s->HP();
    if (hp < amount) {
        s->SetHP(1);
        Changed(player, hp, 1);
        return hp;
    }
    s->SetHP(hp - amount);
    Changed(player, hp, hp - amount);
    return hp - amount;
}

uint32_t so_GainHP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    const uint32_t max = MaxHP(player);
    if (s == nullptr) return 0;
    const uint32_t before = s->HP();
    GainHPUpTo(*s, amount, max);
    Changed(player, before, s->HP());
    return s->HP();
}

// With 50 SP, losing 80 leaves 0 and answers 50, while losing exactly 50 leaves 0 and answers 0.
// The answer alone therefore does not tell how much SP is left.
uint32_t LoseSP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    if (s == nullptr) return 0;
    const uint32_t sp = s->SP();
    if (sp < amount) {
        s->SetSP(0);
        Changed(player, sp, 0);
        return sp;
    }
    s->SetSP(sp - amount);
    Changed(player, sp, sp - amount);
    return sp - amount;
}

void GainSP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    const uint32_t max = MaxSP(player);
    if (s == nullptr) return;
    const uint32_t before = s->SP();
    GainSPUpTo(*s, amount, max);
    Changed(player, before, s->SP());
}

// Unlike LoseSP, an amount equal to LP answers the old value: with 50 LP, losing 50 answers 50,
// and losing 20 answers 30.
uint32_t LoseLP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    if (s == nullptr) return 0;
    uint32_t& lp = s->points.lp;
    const uint32_t old = lp;
    // LP is a plain field with no setter, so the watch has to be told by hand. Without this the
    // routine could skip the LP inform.
    s->watch.PointsChanged();
    if (amount < lp) {
        lp -= amount;
        Changed(player, old, lp);
        return lp;
    }
    lp = 0;
    Changed(player, old, 0);
    return old;
}

// The cap is the stored maxLP, not a fresh calculation. Until ResetLP has set it, it is 0 and a
// gain leaves LP at 0.
void GainLP(Player& player, uint32_t amount) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    const uint32_t before = s->points.lp;
    s->points.lp = uint32_t(std::min<uint64_t>(uint64_t(s->points.lp) + amount, s->points.maxLP));
    s->watch.PointsChanged();
    Changed(player, before, s->points.lp);
}

// Only HP goes to 0; SP and LP keep their values.
void KillPoints(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    const uint32_t before = s->HP();
    s->SetHP(0);
    Changed(player, before, 0);
}

// Uses the inner helpers instead of so_GainHP and GainSP so that a recharge of both points sends
// one refresh, not two. A rate of 300 with 2000 max HP gives 600 HP.
void so_ply_PartyRecharge(Player& player, uint32_t rate) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    // The maxima come first because computing them may lower HP and SP; the values kept for
    // comparison are read after that.
    const uint32_t maxHP = MaxHP(player), maxSP = MaxSP(player);
    const uint32_t hp = s->HP(), sp = s->SP();
    GainHPUpTo(*s, Clamp32(int64_t(rate) * maxHP / 1000), maxHP);
    GainSPUpTo(*s, Clamp32(int64_t(rate) * maxSP / 1000), maxSP);
    if (s->HP() != hp || s->SP() != sp) RefreshWhoTargetsMe(player);
}

// Each division drops its remainder before the next step. Class value 100, rate 1200, charged rate
// 1100 and additions 5 and 3 give 120, then 132, then 140. A negative addition subtracts through
// unsigned wraparound.
uint32_t CalcMaxLP(uint32_t classMaxLP, int32_t rate12, uint16_t chargedRate, int32_t add11, int32_t add9) {
    // Each product is taken as an unsigned 32-bit value before its division.
    const uint32_t scaled = uint32_t(classMaxLP * uint32_t(rate12)) / 1000;
    const uint32_t charged = uint32_t(scaled * uint32_t(chargedRate)) / 1000;
    return charged + uint32_t(add11) + uint32_t(add9);
}

uint32_t CalcLPRegen(uint32_t classAmount, int32_t rate12, int32_t add11) {
    return uint32_t(classAmount * uint32_t(rate12)) / 1000 + uint32_t(add11);
}

// maxLP must be stored before GainLP, which caps by it; gaining the whole maximum then fills LP
// from whatever it was.
void ResetLP(Player& player, uint32_t maxLP, uint32_t regen, uint32_t intervalMs) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    PlayerPoints& p = s->points;
    p.maxLP = maxLP;
    p.lpRegen = regen;
    GainLP(player, maxLP);
    p.lpMarks[0] = p.lpMarks[1] = 0xFFFFFFFFu;
    // Converts milliseconds to ticks, 3000 becoming 30. An interval under 100 ms becomes 0 ticks.
    p.lpInterval = uint32_t(uint64_t(intervalMs) * 10 / 1000);
    p.lpTick = ServerTick::Now() + p.lpInterval;
}

// Only keeps time; adding the LP is left to the caller. The due tick moves on from its old value,
// not from now, so late rounds are made up: due 100, interval 30 and now 165 give true three
// times, then false with 190 due.
bool LPTick(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr) return false;
    PlayerPoints& p = s->points;
    if (!(p.lpTick < ServerTick::Now())) return false;
    p.lpTick += p.lpInterval;
    return true;
}

void SetRest(Player& player, uint16_t hpInterval, uint16_t spInterval, uint16_t hpRate, uint16_t spRate) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    const uint32_t now = ServerTick::Now();
    // The values follow the member order of Rest. Both clocks start now, so the first recovery
    // waits a full interval.
    s->points.rest = {hpInterval, spInterval, hpRate, spRate, now, now};
}

void SetRide(Player& player, uint16_t intervalMs, uint16_t rate) {
    PlayerState* s = State(player);
    // The interval stays in milliseconds here and is converted at each check, unlike the rest
    // intervals, which are already ticks.
    if (s != nullptr) s->points.ride = {intervalMs, rate, ServerTick::Now()};
}

// HP and SP have separate clocks, so either can recover alone, but a round sends at most one
// refresh. Each clock restarts from now, so missed intervals are not made up.
void sp_RecoverPoint_House(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr || player.so_GetMode() != kModeResting) return;
    PlayerPoints::Rest& rest = s->points.rest;
    const uint32_t now = ServerTick::Now();
    bool changed = false;
    // Added in 64 bits so that a time near the top of the tick range does not wrap and look long
    // past.
    if (uint64_t(rest.lastHP) + rest.hpInterval < now) {
        const uint32_t max = MaxHP(player);
        const uint32_t share = uint32_t(uint64_t(rest.hpRate) * max / 1000);
        // Rate 50 of 2000 max HP gives a share of 100, and a component of 1500 makes it 150.
        const int64_t amount = int64_t(share) * Component(player, kRestHP, 12) / 1000;
        const uint32_t before = s->HP();
        GainHPUpTo(*s, Clamp32(amount), max);
        rest.lastHP = now;
        changed = s->HP() != before;
    }
    if (uint64_t(rest.lastSP) + rest.spInterval < now) {
        const uint32_t max = MaxSP(player);
        // The bonus grows with the interval: rate 50 of 1000 max SP gives 50, and 30 ticks with a
        // component of 200 add 6, so 56.
        const int64_t amount = int64_t(uint64_t(rest.spRate) * max / 1000) +
                               int64_t(rest.spInterval) * Component(player, kRestSP, 9) / 1000;
        const uint32_t before = s->SP();
        GainSPUpTo(*s, Clamp32(amount), max);
        rest.lastSP = now;
        changed = changed || s->SP() != before;
    }
    if (changed) RefreshWhoTargetsMe(player);
}

void sp_RecoverPoint_Ride(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr || player.so_GetMode() != kModeRiding) return;
    PlayerPoints::Ride& ride = s->points.ride;
    const uint32_t now = ServerTick::Now();
    // With 3000 ms and a last recovery at tick 100, this returns up to tick 130 and recovers from
    // 131.
    if (uint64_t(now) <= uint64_t(ride.last) + uint64_t(ride.intervalMs) * 10 / 1000) return;
    ride.last = now;
    // Read before the maxima, so a value lowered to a new maximum also counts as a change and is
    // announced.
    const uint32_t hp = s->HP(), sp = s->SP();
    const uint32_t maxHP = MaxHP(player), maxSP = MaxSP(player);
    GainHPUpTo(*s, uint32_t(uint64_t(ride.rate) * maxHP / 1000), maxHP);
    GainSPUpTo(*s, uint32_t(uint64_t(ride.rate) * maxSP / 1000), maxSP);
    if (s->HP() != hp || s->SP() != sp) RefreshWhoTargetsMe(player);
}

void sp_SendHPinform(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr) return;
    PlayerPoints& p = s->points;
    // Avoids unsigned underflow: 500 HP with 120 held shows 380, with 600 held it shows 0.
    const uint32_t shown = s->HP() > p.heldDamage ? s->HP() - p.heldDamage : 0;
    if (shown == p.lastSentHP) return;
    p.lastSentHP = shown;
    // Goes up once for each differing value, so the first inform carries 1; after 65535 it returns
    // to 0.
    ++p.hpInformSeq;
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_SendHPinform";
    PacketBuilder<16> out;
    HPInform* o = out.pp_Layout<HPInform>(kHPInform);
    if (o == nullptr) {
        LinkHandlers::SetLength(out, int(sizeof *o), name);
        return;
    }
    o->hp = shown;
    o->sequence = p.hpInformSeq;
    LinkHandlers::AppendReply(player, out, name);
}

void sp_SendSPinform(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr || s->SP() == s->points.lastSentSP) return;
    s->points.lastSentSP = s->SP();
    SendPoint(player, kSPInform, s->SP(), "OrvelObjectClass::OrvelPlayer::sp_SendSPinform");
}

void sp_SendLPinform(Player& player) {
    PlayerState* s = State(player);
    if (s == nullptr || s->points.lp == s->points.lastSentLP) return;
    s->points.lastSentLP = s->points.lp;
    SendPoint(player, kLPInform, s->points.lp, "OrvelObjectClass::OrvelPlayer::sp_SendLPinform");
}

// The recoveries run only in their modes; the informs only while the state's
// watch says a value may differ from what was sent (see PlayerPoints).
void Routine(Player& player) {
    // Recovery runs before the work check so that points gained in this round can still be
    // reported in it.
    if (player.so_GetMode() == kModeResting) sp_RecoverPoint_House(player);
    if (player.so_GetMode() == kModeRiding) sp_RecoverPoint_Ride(player);
    // Either flag lets the informs run, but only the first is lowered below, so an unwatched state
    // is compared every round.
    if (!player.sp_HasRoutineWork(Player::kWorkPointInforms | Player::kWorkStateUnwatched)) return;
    sp_SendHPinform(player);
    sp_SendSPinform(player);
    sp_SendLPinform(player);
    player.sp_LowerRoutineWork(Player::kWorkPointInforms);
}

// Sends without comparing values, for callers that have already found a change.
void RefreshWhoTargetsMe(Player& player) { targets::so_ply_Send2WhoTargetMe(player); }

} // namespace points
