/*
 * Supplies the sample bosses in pieces: their monster rows, their places on the map, the rows of
 * three boss behaviour tables and one regen text document. The pieces are joined by names alone,
 * so a monster's name must read the same in each of them. The behaviour rows are raw bytes, filled
 * through small helpers at given column offsets.
 */
#include "tools/worldgen/BossMonsters.h"

#include <cstring>

#include "mob/BossFieldContent.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace boss;

namespace {

void Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp) { AddFightBackMob(w, id, name, hp, 50, "-"); }

template <class Row>
void Name(Row& r, size_t at, size_t width, const char* text) {
    // Stops one byte short of the width, so the last byte keeps the zero of the cleared row and
    // the name stays terminated. It relies on the row being zeroed beforehand.
    std::memcpy(r.raw + at, text, std::min(std::strlen(text), width - 1));
}
template <class Row>
void Put32(Row& r, size_t at, uint32_t v) { std::memcpy(r.raw + at, &v, 4); }
template <class Row>
void Put16(Row& r, size_t at, uint16_t v) { std::memcpy(r.raw + at, &v, 2); }

} // namespace

void AddBossMonsters(DataBoxWorld& w) {
    // These names are repeated in the regen and behaviour rows below; rename a monster in all of
    // them together.
    Mob(w, kBuffBoss, "BuffBoss", 3000);
    Mob(w, kBuffKin, "BuffKin", 500);
    Mob(w, kAutoBoss, "AutoBoss", 3000);
    Mob(w, kDeathBoss, "DeathBoss", 3000);
    const std::pair<uint16_t, const char*> servants[] = {{kServantEnemy, "ServantEnemy"},
                                                         {kServantTarget, "ServantTarget"},
                                                         {kServantAlways, "ServantAlways"},
                                                         {kServantCaster, "ServantCaster"},
                                                         {kServantAll, "ServantAll"}};
    for (auto [id, name] : servants) Mob(w, id, name, 100);
}

void AddBossRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        // Only files of kMap get the bosses; without such a file nothing is added.
        if (f.map != kMap) continue;
        const int values[12] = {5, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0};
        // Each row takes the same twelve timing values, so only group, monster and count differ.
        auto row = [&](const char* group, const char* mob, int count) {
            RegenMobRow r{group, mob, count, 0, {}};
            for (int i = 0; i < 12; ++i) r.values[i] = values[i];
            return r;
        };
        f.groups.push_back({"RouNBuffBoss", 'N', kBuffBossX, kBuffBossY, 0, 0, 1});
        // One group stands at a single point and its mob row asks for two BuffKin, so the boss has
        // two kin.
        f.groups.push_back({"RouNBuffKin", 'N', kKinX, kKinY, 0, 0, 1});
        f.groups.push_back({"RouNAutoBoss", 'N', kAutoBossX, kAutoBossY, 0, 0, 1});
        f.groups.push_back({"RouNDeathBoss", 'N', kDeathBossX, kDeathBossY, 0, 0, 1});
        f.mobs.push_back(row("RouNBuffBoss", "BuffBoss", 1));
        f.mobs.push_back(row("RouNBuffKin", "BuffKin", 2));
        f.mobs.push_back(row("RouNAutoBoss", "AutoBoss", 1));
        f.mobs.push_back(row("RouNDeathBoss", "DeathBoss", 1));
    }
}

std::vector<StateMob> BossStateMobRows() {
    using namespace BossFieldContent::StateMobColumn;
    // Ties BuffKin to BuffBoss: the kin is the target and the boss the condition for the state.
    StateMob r{};
    Name(r, kTarget, kNameWidth, "BuffKin");
    Name(r, kCondition, kNameWidth, "BuffBoss");
    Name(r, kAbstate, kNameWidth, kBuffState);
    Put32(r, kStrength, 1);
    return {r};
}

std::vector<MobAutoAction> BossAutoActionRows() {
    using namespace BossFieldContent::MobAutoActionColumn;
    MobAutoAction r{};
    Name(r, kMob, kNameWidth, "AutoBoss");
    Put32(r, kTrigger, 0);
    Put32(r, kActionType, 1);
    Name(r, kAbstate, kNameWidth, kAutoState);
    // Strength is a single byte in this table, unlike the 32-bit one in the state row above; a
    // wider write would spill into the bytes after it.
    r.raw[kStrength] = 1;
    // The chance counts in thousandths: 500 is half the hits.
    Put16(r, kChance, kAutoChance);
    Put16(r, kRange, kAutoRange);
    return {r};
}

std::vector<MobAbStateDropSetting> BossDeathCheckRows() {
    using namespace BossFieldContent::MobAbStateDropColumn;
    std::vector<MobAbStateDropSetting> rows;
    // One row holds one state, so checking two states at the death of the same boss takes two
    // rows.
    for (const char* state : {"StaPowerUp", "StaRage"}) {
        MobAbStateDropSetting r{};
        Name(r, kMob, kNameWidth, "DeathBoss");
        Name(r, kAbstate, kNameWidth, state);
        Put32(r, kMode, 0);
        rows.push_back(r);
    }
    return rows;
}

bool WriteBossRegenDocuments(const std::filesystem::path& data) {
    const TextTable groups{"MobRegenGroup",
                           {"string[20]", "string[1]", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd"},
                           {"GroupIndex", "IsFamily", "X", "Y", "Width", "Height", "Range"},
                           {{kSiegeGroup, "N", "7200", "1500", "0", "0", "100"}}};
    // Types, column names and values are matched by position, sixteen of each here, so a new
    // column needs an entry in all three lists. The group name must be the one in the group table
    // above.
    const TextTable regen{"MobRegen",
                          {"string[20]", "string[33]", "byte", "byte", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd",
                           "dwrd", "dwrd", "dwrd", "dwrd", "dwrd", "dwrd"},
                          {"GroupIndex", "MobIndex", "Count", "Family", "Time", "Min", "Max", "Step1", "Bound1",
                           "Step2", "Bound2", "First", "Bound3", "Step3", "Bound4", "Step4"},
                          {{kSiegeGroup, "BuffKin", "2", "0", "5", "2", "10", "0", "0", "0", "0", "0", "0", "0", "0",
                            "0"}}};
    // The file name comes from kSiegeTable, and a failed write is passed back as the result.
    return WriteTextFile(data / "MobRegen" / "KingdomQuest" / (std::string(kSiegeTable) + ".txt"),
                         TextDocument("Boss siege monsters", {groups, regen}));
}

} // namespace worldgen
