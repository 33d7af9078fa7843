#pragma once
// Reserved skill blasts: one process-wide list ordered by fire tick (equal
// ticks in reservation order), applied by the main loop at most
// kPerRound a round. The list has a fixed capacity and each caster a bounded
// share of it: a reservation past either is refused for that caster alone
// and logged, so one caster flooding the list never drops anyone else's.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "combat/skill/SkillDamage.h"
#include "world/OrvelObject.h"

struct SkillDataIndex;

namespace skillblast {

using Object = OrvelObjectClass::OrvelObject;

struct StateSlot {
    int32_t value = 0;
    uint32_t index = 792;
    int32_t strength = 0;
};

struct BlastEntry {
    uint32_t fireTick = 0;
    uint16_t serial = 0;
    uint16_t skillId = 0xFFFF;
    uint32_t casterId = 0;
    uint16_t casterHandle = 0xFFFF;
    uint16_t empower = 0;
    uint32_t targetId = 0xFFFFFFFF;   // a location blast
    uint16_t targetHandle = 0xFFFF;
    LocationRecord location;
    int32_t counter = -1;
    int32_t hitIndex = -1;            // -1 single; 0, 1, ... multi-hit
    int32_t damageRate = 1000;
    int32_t hitFlag = 0;
    StateSlot states[4];
    uint8_t chainLink = 1;
    uint16_t itemSlot = 0xFFFF;
};

// One charge of each worn costume of a player caster, told, after his
// blast; only for a skill whose rules of engagement compute damage.
void sp_CostumeBlastDecrease(Object& caster, const SkillDataIndex* skill);

// The scanner instances' kinds by the row's AreaTarget.
enum class TargetKind { Enemy, Friend, Party, Every, EnemyUser, None };
TargetKind KindOfAreaTarget(int32_t areaTarget, bool location);

class SkillBlastEffectContainer {
public:
    static constexpr size_t kCapacity = 4096;
    static constexpr uint32_t kPerCaster = 64;
    static constexpr int kPerRound = 10;

    // The process-wide serial: (previous + 1) AND 0x7FFF.
    uint16_t sbec_NextSerial() { return serial_ = uint16_t((serial_ + 1) & 0x7FFF); }
    uint16_t sbec_Serial() const { return serial_; }

    // Reserves the blast (one entry, or one per hit of a multi-hit row);
    // answers how many entries were stored.
    int sbec_Store(uint16_t serial, const SkillDataIndex* skill, Object& caster, Object* target,
                   const LocationRecord* location, int32_t counter, uint16_t itemSlot,
                   const LocationRecord* linkSource, uint8_t chainLink);
    // The due blasts of this round, at most kPerRound.
    void sbec_Routine();
    // Every reservation of that caster dropped.
    void sbec_SkillCancel(const Object& caster);

    size_t sbec_Size() const { return list_.size(); }
    uint32_t sbec_CountOf(uint16_t casterHandle) const;
    // The entries in fire order (tests, benchmarks).
    std::vector<BlastEntry> sbec_Entries() const;
    void sbec_Clear();

private:
    bool Insert(const BlastEntry& e);
    void Apply(const BlastEntry& e);

    std::multimap<uint32_t, BlastEntry> list_;
    std::unordered_map<uint16_t, uint32_t> perCaster_;
    uint16_t serial_ = 0;
};

extern SkillBlastEffectContainer g_SkillBlastContainer;

// The effect of the blast on one target (SkillBlastTarget.cpp): one result
// in the result buffer, applied and recorded by the damage sender.
void smo_SkillBlast(Object& caster, const SkillDataIndex* skill, Object& target, uint16_t empower, int32_t counter,
                    const BlastEntry* entry, int32_t chainLink, int32_t rate);
// The skill's states on the target for a single blast; true when one was
// set. *resisted gets bit 0 when the target resisted one.
bool so_SkillEnchant(Object& caster, Object* target, const SkillDataIndex* skill, uint16_t empower,
                     uint8_t* resisted);
// Cure and dispel of skills of kind 8 and 9; nothing for others.
void smo_Dispel(Object& caster, const SkillDataIndex* skill, uint16_t empower, Object& target);

// The target walk of one area blast (exposed for tests and the benchmark).
struct Candidate {
    Object* object = nullptr;
    uint32_t distance = 0;
};
// Valid targets around the point within radius (cone: half angle in degrees
// and facing from the caster), at most 200, sorted by squared distance.
std::vector<Candidate> ScanTargets(Object& caster, TargetKind kind, const LocationRecord& point, uint32_t radius,
                                   int32_t coneHalfAngle, const LocationRecord* facingTo);
// Random choice: with more than 100 candidates the nearest; else a ring's next
// index below n. The taken candidate leaves the collection.
Object* TakeRandom(std::vector<Candidate>& candidates);

// The blasts of the cast end (smo_SkillBash_Blast): at an object or a point.
// Answer false when the first pass of the two-pass hold ended the step.
bool smo_SkillBash_BlastObj(Object& caster, const SkillDataIndex* skill, Object* target, uint16_t empower);
bool smo_SkillBash_BlastLoc(Object& caster, const SkillDataIndex* skill, const LocationRecord& point,
                            uint16_t empower);
// The partner summon's cast end: the summon request over the zone ring
// (not from inside a mini house), the after-skill step, 9/87 and the blast at
// the caster itself.
void smo_PartnerSummonBlast(Object& caster, const SkillDataIndex* skill);
// The wedding feature's summon request for the caster's partner; installed at
// start (social sits above combat).
extern void (*g_RequestPartnerSummon)(OrvelObjectClass::OrvelPlayer& summoner);
// One chain link from the previous target (the next one found when none).
void smo_SkillChainBlast(Object& caster, const SkillDataIndex* skill, uint16_t serial, Object& previous,
                         Object* next, uint16_t itemSlot, uint8_t link);

} // namespace skillblast
