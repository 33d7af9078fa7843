/*
 * Appends monster, weapon and regeneration rows to a sample world and sets their columns by fixed
 * offsets. A fight-back monster is the general one with two server columns overwritten, speeds
 * added and a weapon row under the same id and name. Each new row is reached through back() of its
 * table, so set its columns before adding another row.
 */
#include "tools/worldgen/SampleMobs.h"

#include "world/MobRowColumns.h"

namespace worldgen {

namespace {

// MobInfoServer: enemy-detect type, aggro range, memory (ms).
constexpr size_t kSampleEnemyDetect = 45, kAggroRange = 62, kMemory = 64;
// MobWeapon: base speed, use rate, cool, swing and hit times (ms).
constexpr size_t kBaseSpeed = 69, kUseRate = 71, kCool = 73, kSwing = 75, kHit = 77;

} // namespace

MobInfoServer& AddSampleMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t detect, uint16_t sight,
                            uint32_t hp, uint8_t level) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
    // AddMob is relied on to append to mobInfo and mobInfoServer alike, so back() of each is this
    // monster.
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, hp);
    SetU8(info, MobInfoColumn::kLevel, level);
    SetU16(info, MobInfoColumn::kSize, 1000);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, sight);
    SetU32(s, kSampleEnemyDetect, detect);
    SetU16(s, kAggroRange, 2000);
    SetU32(s, kMemory, 30000);
    return s;
}

MobWeapon& AddSampleWeapon(DataBoxWorld& w, uint16_t id, const char* mob, const char* skill, uint16_t useRate) {
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, mob, skill, "-"));
    MobWeapon& r = w.mobWeapon.back();
    SetU16(r, kUseRate, useRate);
    // A tick is 100 ms: 1500 is the 15-tick swing, 500 the hit 5 ticks in.
    SetU16(r, kBaseSpeed, 1500);
    SetU16(r, kSwing, 1500);
    SetU16(r, kHit, 500);
    SetU16(r, kCool, 0);
    return r;
}

void AddFightBackMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, uint8_t level, const char* skill) {
    MobInfoServer& s = AddSampleMob(w, id, name, 0, 300, hp, level);
    // Replaces the 2000 and 30000 that AddSampleMob has just written, so it must come after that
    // call.
    SetU16(s, kAggroRange, 600);
    SetU32(s, kMemory, 10000);
    MobInfo& info = w.mobInfo.back();
    SetU16(info, MobInfoColumn::kWalkSpeed, 60);
    SetU16(info, MobInfoColumn::kRunSpeed, 120);
    AddSampleWeapon(w, id, name, skill, 1000);
}

void AddSingleRegen(RegenFile& f, const char* group, const char* mob, int x, int y) {
    static constexpr int kValues[12] = {5, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0};
    RegenMobRow r{group, mob, 1, 0, {}};
    for (int i = 0; i < 12; ++i) r.values[i] = kValues[i];
    // Both rows carry the same group name, which ties the monster to the point.
    f.groups.push_back({group, 'N', x, y, 0, 0, 1});
    f.mobs.push_back(r);
}

} // namespace worldgen
