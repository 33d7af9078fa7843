/*
 * Adds nine skills, a toggle, a monster and its spawn to tables the caller holds. The skills are
 * compact rows that skillrows::AppendCastRow expands into one info row and one server row each; a
 * second pass then patches a few columns by skill id. The toggle repeats its skill's index name
 * and the spawn repeats the monster's, so those strings have to change together.
 */
#include "tools/worldgen/SkillRows.h"

#include <cstring>

#include "combat/MobCombatColumns.h"
#include "combat/SkillDataIndex.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/SkillTables.h"

namespace worldgen {

void AppendEffectSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    using I = SkillDataIndex;
    // {id, name, target type, area target, count, width, angle, kind, cast ms,
    //  multi-hit, instant, engagement, damage flag, special arguments}
    const skillrows::CastRow kRows[] = {
        {skills::kCrossCounter, "FighterCrossCounter", 1, 0, 1, 0, 360, 1, 0, 0, 1, 0, 1, {{34, 300}}},
        {skills::kDrainBolt, "MageDrainBolt", 1, 0, 1, 0, 360, 2, 0, 0, 1, 1, 1, {{17, 1000}, {10, 50}}},
        {skills::kCharge, "FighterCharge", 1, 0, 1, 0, 360, 1, 0, 0, 1, 0, 1, {{58, 100}}},
        {skills::kPull, "ArcherPull", 1, 0, 1, 0, 360, 1, 0, 0, 1, 0, 1, {{70, 50}}},
        {skills::kBlink, "MageBlink", 1, 0, 1, 0, 360, 6, 0, 0, 1, 2, 0, {}},
        {skills::kIronSkin, "KnightIronSkin", 1, 0, 1, 0, 360, 4, 0, 0, 1, 2, 0, {}},
        {skills::kWard, "ClericWard", 1, 0, 1, 0, 360, 3, 0, 0, 1, 2, 0, {}},
        {skills::kMirrorGuard, "ClericMirrorGuard", 1, 0, 1, 0, 360, 3, 0, 0, 1, 2, 0, {}},
        {skills::kWagonStomp, "WagonStomp", 1, 0, 5, 200, 360, 2, 0, 0, 1, 1, 1, {}},
    };
    for (const skillrows::CastRow& r : kRows) skillrows::AppendCastRow(r, info, server);
    // The ward's and the guard's states, strength 1, always set.
    for (ActiveSkill& row : info) {
        // The pass covers all of info, including rows that earlier callers appended, so it relies
        // on ids being unique across the whole table. A row is raw bytes, hence the copy into a
        // typed variable.
        uint16_t id = 0;
        std::memcpy(&id, row.raw + I::kID, sizeof id);
        // A wagon has no SP to pay with.
        if (id == skills::kWagonStomp) skillrows::Put<int32_t>(row, I::kSP, 0);
        if (id != skills::kWard && id != skills::kMirrorGuard) continue;
        skillrows::Text(row, I::kAbState, id == skills::kWard ? abstates::kKeptOverDeath.name : abstates::kReflect.name);
        // The state's name fills 32 bytes, so its strength follows at 32 and its rate at 36, where
        // 1000 per mille is certain.
        skillrows::Put<int32_t>(row, I::kAbState + 32, 1);
        skillrows::Put<int32_t>(row, I::kAbState + 36, 1000);
    }
}

void AppendEffectToggles(std::vector<ToggleSkill>& toggles) {
    ToggleSkill row{};
    skillrows::Text(row, 0, "KnightIronSkin");
    skillrows::Put<int32_t>(row, 32, 0);
    // Per mille of maximum HP: 200 is 20 percent.
    skillrows::Put<uint16_t>(row, 36, 200);
    toggles.push_back(row);
}

void AddTrainingMonsters(DataBoxWorld& w) {
    using namespace training;
    // Detects nobody and has no walk speed: it stands where it comes.
    MobInfoServer& s = AddSampleMob(w, kDummy, "TrainingDummy", 0, 300, kDummyHP, kDummyLevel);
    SetU32(s, MobCombatColumns::kExperience, kDummyExperience);
    SetU16(s, MobCombatColumns::kExperienceRange, 2000);
    w.mobWeapon.push_back(DataBoxWorld::Weapon(kDummy, "TrainingDummy", "-", "-"));
}

void AddTrainingRegen(std::vector<RegenFile>& files) {
    RegenFile* arena = nullptr;
    // If several files carry the arena's map, the last one is used, since the loop does not stop
    // at a match.
    for (RegenFile& f : files)
        if (f.map == battlemaps::kArena) arena = &f;
    if (arena == nullptr) {
        files.push_back({battlemaps::kArena, {}, {}});
        // The pointer is taken after push_back, which may move the elements; one taken before
        // could dangle.
        arena = &files.back();
    }
    AddSingleRegen(*arena, "ArenaDummy", "TrainingDummy", training::kDummyX, training::kDummyY);
}

} // namespace worldgen
