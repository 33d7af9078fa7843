/*
 * Expands short skill descriptions into fixed-layout table rows and writes the seven skill tables.
 * Info and Server turn each entry of kSamples into a pair of rows, while AppendCastRow does the
 * same for the simpler skills other sources describe. WriteSkillTables gathers both kinds in two
 * parallel vectors, writes them once every source has appended, and then writes the group, toggle,
 * area and passive tables. Those smaller tables refer to a skill by its index name, so renaming a
 * skill means changing the name there too.
 */
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/TravelRows.h"

#include <cstring>
#include <string>

#include "combat/CombatTableRows.h"
#include "combat/SkillDataIndex.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/FieldSkills.h"
#include "tools/worldgen/MoverRows.h"
#include "tools/worldgen/ServantSkills.h"
#include "tools/worldgen/SkillCastSamples.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/SkillRows.h"

namespace worldgen {

namespace {

using I = SkillDataIndex;
using skillrows::Put;
using skillrows::Text;


// Holds only what differs between the basic skills. Info and Server fill in the rest from
// constants or derive it, so a value meant to vary per skill needs a field here and a line in
// every entry.
struct Sample {
    uint16_t id;
    const char* inx;
    const char* name;
    int32_t step;
    const char* demand;
    int32_t engagement;  // server row: 0 physical, 1 magical, 2 always hit, 3 cure
    int32_t sp, range, castMs, coolMs, group, targetCount, areaWidth, kind;
    const char* abstate;  // "-" for none
    int32_t special1, special1Value;
};

// Delay groups: each skill below 9000 its own, the strike's two steps one.
const Sample kSamples[] = {
    {skills::kStrike, "FighterStrike01", "Strike[01]", 1, "-", 0, 10, 30, 0, 3000, 1, 1, 0, 1, "-", 0, 0},
    {skills::kStrike2, "FighterStrike02", "Strike[02]", 2, "FighterStrike01", 0, 15, 30, 0, 3000, 1, 1, 0, 1, "-", 0, 0},
    {skills::kFireCircle, "MageFireCircle", "Fire Circle", 1, "-", 1, 30, 300, 1000, 8000, 2, 5, 200, 2, "-", 0, 0},
    {skills::kFireBolt, "MageFireBolt", "Fire Bolt", 1, "-", 1, 20, 400, 2000, 2000, 3, 1, 0, 2, "-", 0, 0},
    {skills::kHeal, "ClericHeal", "Heal", 1, "-", 3, 25, 300, 1000, 4000, 4, 1, 0, 5, "-", 1, 150},
    {skills::kPowerUp, "ClericPowerUp", "Power Up", 1, "-", 2, 30, 300, 0, 10000, 5, 1, 0, 3, abstates::kBuff.name, 0, 0},
    {skills::kGuardAura, "KnightGuardAura", "Guard Aura", 1, "-", 2, 5, 0, 0, 1000, 6, 1, 0, 4, "-", 0, 0},
    {9001, "ProducePotion", "Produce Potion", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 10, "-", 0, 0},
    {9002, "ProduceScroll", "Produce Scroll", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 10, "-", 0, 0},
    {9003, "ProduceSton", "Produce Stone", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 10, "-", 0, 0},
    {9004, "ProduceResolve", "Produce Resolve", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 10, "-", 0, 0},
    {9005, "ProduceCompound", "Produce Compound", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 10, "-", 0, 0},
    {9006, "SummonMate01", "Summon Mate", 1, "-", 2, 0, 0, 0, 0, 0, 1, 0, 11, "-", 0, 0},
};

ActiveSkill Info(const Sample& s) {
    // The row starts as zeros, so a column that is not set below reads 0 and a text shorter than
    // its width stays terminated.
    ActiveSkill row{};
    Put<uint16_t>(row, I::kID, s.id);
    Text(row, I::kInxName, s.inx);
    Text(row, I::kName, s.name, I::kNameWidth);
    Put<int32_t>(row, I::kStep, s.step);
    Text(row, I::kDemandSk, s.demand);
    Put<int32_t>(row, I::kSP, s.sp);
    Put<int32_t>(row, I::kRange, s.range);
    Put<int32_t>(row, I::kTargetType, 1);
    Put<int32_t>(row, I::kCastTime, s.castMs);
    Put<int32_t>(row, I::kCoolTime, s.coolMs);
    Put<int32_t>(row, I::kDlyGroupNum, s.group);
    // The group's delay is half the skill's own cool time: the strike's 3000 ms gives 1500 ms.
    Put<int32_t>(row, I::kDlyTime, s.coolMs / 2);
    Put<int32_t>(row, I::kAreaWidth, s.areaWidth);
    Put<int32_t>(row, I::kTargetCount, s.targetCount);
    Put<uint16_t>(row, I::kAreaAngle, 360);
    // A row has four state slots. Only the first can carry a state here; the others get "-", the
    // mark for none, rather than an empty text.
    for (int k = 0; k < 4; ++k) Text(row, I::kAbState + size_t(k) * I::kAbStateStride, k == 0 ? s.abstate : "-");
    if (std::strcmp(s.abstate, "-") != 0) {
        Put<int32_t>(row, I::kAbState + 32, 1);     // strength 1
        Put<int32_t>(row, I::kAbState + 36, 1000);  // always set (per mille)
    }
    // The aura has a book (the item of its name) every class may read.
    if (s.id == skills::kGuardAura) Put<uint32_t>(row, I::kUsableClass, 1);
    // Empowerment grows with the level, and the second step's with it.
    for (int level = 1; level <= 5; ++level) {
        // Levels count from 1 but the columns from 0, hence level - 1 below. At level 3 the first
        // strike gets power 15, SP 3 and cool time 300; the second strike gets 30, 3 and 600,
        // because the factor leaves SP alone.
        const int32_t factor = s.id == skills::kStrike2 ? 2 : 1;
        Put<int32_t>(row, I::kEmpowPower + size_t(level - 1) * 4, level * 5 * factor);
        Put<int32_t>(row, I::kEmpowSP + size_t(level - 1) * 4, level);
        Put<int32_t>(row, I::kEmpowCool + size_t(level - 1) * 4, level * 100 * factor);
    }
    Put<int32_t>(row, I::kSkillKind, s.kind);
    Put<int32_t>(row, I::kSpecialArg, s.special1);
    // The value sits four bytes after its kind: the heal stores 1 and then 150. Further pairs stay
    // zero.
    Put<int32_t>(row, I::kSpecialArg + 4, s.special1Value);
    return row;
}

ActiveSkillInfoServer Server(const Sample& s) {
    // The id sits at byte 0 in a server row. The blast delay at byte 75, which AppendCastRow sets
    // to 300, stays 0 for these skills.
    ActiveSkillInfoServer row{};
    Put<uint16_t>(row, 0, s.id);
    Text(row, I::kInxName, s.inx);
    // The flag follows from the engagement: physical (0) and magical (1) skills deal damage, so
    // the strike gets 1, while the buff (2) and the heal (3) get 0.
    row.raw[I::kDamageFlag] = s.engagement == 0 || s.engagement == 1 ? 1 : 0;
    Put<uint32_t>(row, I::kPhysicalHitRate, 900);
    Put<uint32_t>(row, I::kMagicalHitRate, 900);
    Put<int32_t>(row, I::kEngagement, s.engagement);
    Put<uint16_t>(row, I::kSwingDelay, 500);
    return row;
}

} // namespace

// Pushes exactly one row to each vector, which keeps the two tables in step. It stands outside the
// unnamed namespace because other sources call it. Unlike Server, it takes the damage flag from
// the caller instead of deriving it from the engagement.
void skillrows::AppendCastRow(const CastRow& s, std::vector<ActiveSkill>& info,
                              std::vector<ActiveSkillInfoServer>& server) {
    using I = SkillDataIndex;
    ActiveSkill row{};
    Put<uint16_t>(row, I::kID, s.id);
    Text(row, I::kInxName, s.inx);
    // The index name doubles as the display name.
    Text(row, I::kName, s.inx, I::kNameWidth);
    Put<int32_t>(row, I::kStep, 1);
    Text(row, I::kDemandSk, "-");
    Put<int32_t>(row, I::kSP, 10);
    Put<int32_t>(row, I::kRange, 400);
    Put<int32_t>(row, I::kTargetType, s.targetType);
    Put<int32_t>(row, I::kAreaTarget, s.areaTarget);
    Put<uint16_t>(row, I::kAreaAngle, uint16_t(s.areaAngle));
    Put<int32_t>(row, I::kCastTime, s.castMs);
    Put<int32_t>(row, I::kCoolTime, 1000);
    // Using the id as the group number gives each skill a delay group of its own as long as no
    // other skill uses that number.
    Put<int32_t>(row, I::kDlyGroupNum, s.id);
    Put<int32_t>(row, I::kAreaWidth, s.areaWidth);
    Put<int32_t>(row, I::kTargetCount, s.targetCount);
    Put<uint8_t>(row, I::kInstant, s.instant);
    for (int k = 0; k < 4; ++k) Text(row, I::kAbState + size_t(k) * I::kAbStateStride, "-");
    Put<int32_t>(row, I::kSkillKind, s.kind);
    for (int k = 0; k < 3; ++k) {
        // Each pair takes eight bytes, kind first. The drain bolt's {17, 1000} and {10, 50} land
        // at offsets 0, 4, 8 and 12; pairs left out of the initializer are zero and overwrite
        // nothing of value.
        Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8, s.special[k][0]);
        Put<int32_t>(row, I::kSpecialArg + size_t(k) * 8 + 4, s.special[k][1]);
    }
    Put<uint16_t>(row, I::kMultiHitType, s.multiHit);
    info.push_back(row);

    ActiveSkillInfoServer srv{};
    Put<uint16_t>(srv, 0, s.id);
    Text(srv, I::kInxName, s.inx);
    srv.raw[I::kDamageFlag] = s.damageFlag;
    Put<uint32_t>(srv, I::kPhysicalHitRate, s.hitRate);
    Put<uint32_t>(srv, I::kMagicalHitRate, s.hitRate);
    Put<int32_t>(srv, I::kEngagement, s.engagement);
    Put<uint16_t>(srv, I::kSwingDelay, 500);
    Put<uint16_t>(srv, 75, 300);  // the blast delay
    server.push_back(srv);
}

void WriteSkillTables(TableOut& out) {
    std::vector<ActiveSkill> info;
    std::vector<ActiveSkillInfoServer> server;
    for (const Sample& s : kSamples) {
        info.push_back(Info(s));
        server.push_back(Server(s));
    }
    // Each source adds to both vectors. A new one has to be called before the two Write calls
    // below, or its skills miss the files.
    AppendCastSkills(info, server);
    AppendFieldSkills(info, server);
    AppendServantSkills(info, server);
    AppendEffectSkills(info, server);
    AppendRideSkills(info, server);
    AppendItemUseSkills(info, server);
    AppendTravelSkills(info, server);
    minihouse::AppendMiniHouseSkills(info, server);
    Write<ActiveSkill>(out, info);
    Write<ActiveSkillInfoServer>(out, server);

    ActiveSkillGroup group{};
    Text(group, 0, "FighterStrike01");
    Put<int32_t>(group, I::kGroupId, 1);
    Write<ActiveSkillGroup>(out, {group});

    // The aura keeps up while HP stays above 30% of its maximum.
    ToggleSkill toggle{};
    Text(toggle, 0, "KnightGuardAura");
    Put<int32_t>(toggle, 32, 0);
    Put<uint16_t>(toggle, 36, 300);
    // The aura's row comes first; AppendEffectToggles uses the same offsets, 32 and 36, for its
    // own.
    std::vector<ToggleSkill> toggles{toggle};
    AppendEffectToggles(toggles);
    Write<ToggleSkill>(out, toggles);

    AreaSkill area{};
    Text(area, 0, "MageFireCircle");
    // The name takes bytes 0 to 31, so this one-byte column sits at 32 and the shape's text starts
    // at 33.
    area.raw[32] = 1;
    Text(area, 33, "Cone");
    std::vector<AreaSkill> areas{area};
    AppendCastSkillAreas(areas);
    Write<AreaSkill>(out, areas);

    PassiveSkill love{};
    // This id is 1, as is the strike's. They do not clash because passives have a table of their
    // own.
    Put<uint16_t>(love, 0, skills::kPowerOfLove);
    Text(love, 2, "PowerofLove01");
    Text(love, 70, "-");
    Write<PassiveSkill>(out, {love});
    // The passive's set-abstate entry: at learning and login (condition 2)
    // its holder always gets the buff.
    PSkillSetAbstate loveState{};
    Text(loveState, 0, "PowerofLove01");
    Put<int32_t>(loveState, 32, 2);
    Put<uint16_t>(loveState, 36, 1000);
    Text(loveState, 38, abstates::kBuff.name);
    // The state's name runs from byte 38 to 69, so this is the column right after it.
    loveState.raw[70] = 1;
    Write<PSkillSetAbstate>(out, {loveState});
}

} // namespace worldgen
