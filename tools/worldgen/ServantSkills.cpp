#include "tools/worldgen/ServantSkills.h"

#include <algorithm>
#include <cstring>

#include "combat/SkillDataIndex.h"
#include "tools/worldgen/SkillTables.h"
#include "world/MobRowColumns.h"

namespace worldgen {

namespace {

using I = SkillDataIndex;
using skillrows::Put;
using skillrows::Text;
using namespace servants;

struct Sample {
    uint16_t id;
    const char* inx;
    int32_t targetCount, areaWidth;
};

// Cast at a point; SP 10, range 400, 1 s cool time, blast 300 ms after the cast.
const Sample kSamples[] = {
    {kCallGuards, "MageCallGuards", 0, 0},
    {kCallBomb, "MageCallBomb", 0, 0},
    {kBombBlast, "ServantBombBlast", 5, 300},
    {kBeastForm, "MageBeastForm", 0, 0},
};

// MobInfoServer: enemy-detect type, aggro range, memory (ms).
constexpr size_t kEnemyDetect = 45, kAggroRange = 62, kMemory = 64;
constexpr size_t kUseRate = 71, kBaseSpeed = 69, kSwing = 75, kHit = 77;

void Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, const char* skill) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, hp);
    SetU8(info, MobInfoColumn::kLevel, 30);
    SetU16(info, MobInfoColumn::kSize, 1000);
    SetU16(info, MobInfoColumn::kWalkSpeed, 60);
    SetU16(info, MobInfoColumn::kRunSpeed, 120);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, 300);
    SetU32(s, kEnemyDetect, 0);  // they fight back only
    SetU16(s, kAggroRange, 600);
    SetU32(s, kMemory, 10000);
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, name, skill, "-"));
    MobWeapon& r = w.mobWeapon.back();
    SetU16(r, kUseRate, 1000);
    SetU16(r, kBaseSpeed, 1500);
    SetU16(r, kSwing, 1500);
    SetU16(r, kHit, 500);
}

} // namespace

void AppendServantSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    for (const Sample& s : kSamples) {
        ActiveSkill row{};
        Put<uint16_t>(row, I::kID, s.id);
        Text(row, I::kInxName, s.inx);
        Text(row, I::kName, s.inx, I::kNameWidth);
        Put<int32_t>(row, I::kStep, 1);
        Text(row, I::kDemandSk, "-");
        Put<int32_t>(row, I::kSP, 10);
        Put<int32_t>(row, I::kRange, 400);
        Put<int32_t>(row, I::kTargetType, 1);
        Put<int32_t>(row, I::kAreaTarget, 0);
        Put<uint16_t>(row, I::kAreaAngle, 360);
        Put<int32_t>(row, I::kCoolTime, 1000);
        Put<int32_t>(row, I::kDlyGroupNum, s.id);
        Put<int32_t>(row, I::kAreaWidth, s.areaWidth);
        Put<int32_t>(row, I::kTargetCount, s.targetCount);
        for (int k = 0; k < 4; ++k) Text(row, I::kAbState + size_t(k) * I::kAbStateStride, "-");
        Put<int32_t>(row, I::kSkillKind, 2);
        info.push_back(row);

        ActiveSkillInfoServer srv{};
        Put<uint16_t>(srv, 0, s.id);
        Text(srv, I::kInxName, s.inx);
        srv.raw[I::kDamageFlag] = 1;
        Put<uint32_t>(srv, I::kPhysicalHitRate, 1000);
        Put<uint32_t>(srv, I::kMagicalHitRate, 1000);
        Put<int32_t>(srv, I::kEngagement, 1);
        Put<uint16_t>(srv, I::kSwingDelay, 500);
        Put<uint16_t>(srv, 75, 300);  // the blast delay
        server.push_back(srv);
    }
}

void AddServantMonsters(DataBoxWorld& w) {
    Mob(w, kGuard, "SummonGuard", 300, "-");
    Mob(w, kBomb, "SummonBomb", 100, "ServantBombBlast");
    Mob(w, kBeast, "FormBeast", 500, "-");
}

TextTable ServantBreedTable() {
    TextTable t{"SkillBreedMob",
                {"byte", "string[32]", "string[32]", "byte", "string[20]", "string[20]", "word", "string[20]", "dwrd",
                 "string[32]", "string[20]", "dwrd", "word", "word", "string[32]", "string[20]", "string[20]",
                 "string[20]", "byte"},
                {"No", "Skill", "Mob", "Count", "AI", "RegenLoc", "Distance", "Shot", "Value", "AbState", "Trigger",
                 "Range", "Interval", "Explosions", "ExplosionSkill", "ExplosionLoc", "Dead", "MultiTarget", "Check"},
                {}};
    t.records.push_back({"1", "MageCallGuards", "SummonGuard", std::to_string(kGuardCount), "Root", "Caster",
                         std::to_string(kGuardDistance), "-", "0", "-", "-", "0", "0", "0", "-", "-", "-", "-", "1"});
    // Armed at once: one blast 500 ms after the call, then it vanishes.
    t.records.push_back({"2", "MageCallBomb", "SummonBomb", "1", "Root", "Caster", "0", "-", "0", "-", "Always", "0",
                         "500", "1", "ServantBombBlast", "MyLoc", "-", "-", "2"});
    return t;
}

TextTable ServantPolymorphTable() {
    TextTable t{"Polymorph",
                {"byte", "string[32]", "string[32]", "byte", "byte", "byte"},
                {"No", "Skill", "Mob", "Flag1", "Flag2", "Check"},
                {}};
    t.records.push_back({"1", "MageBeastForm", "FormBeast", "0", "0", "1"});
    return t;
}

} // namespace worldgen
