/*
 * Builds the world that the monster tests run in and takes it down again. SetUp points the clock,
 * the per-mille draw and the service tables at fakes, writes monster tables into a temporary
 * directory and reads them back through the server's own loaders. AddMob then sets a monster up by
 * hand, starts its brain and remembers it for TearDown, which frees it before the fakes are
 * withdrawn. Time stands still until a test changes g_now, and Round runs one step of a monster at
 * that time. The tables are global, so one fixture at a time can own them.
 */
#pragma once
// Monsters with brains on one open map under a fixed server clock: monster
// rows with sight, aggro range and memory, weapons with skills, and
// stand-ins for the combat, abnormal-state and Lua answers the brain asks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "combat/SkillNames.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/MobBrain.h"
#include "mob/MobSpawn.h"
#include "server/CurrentServerTime.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/MobRowColumns.h"
#include "world/MoveFixture.h"
#include "world/OrvelMob.h"
#include "world/SubLayerInteract.h"

namespace brain_test {

// Monster ids: Hornet aggressive (1), Deer bout (0), Owl sees the hidden (4).
constexpr uint16_t kHornet = 30, kDeer = 31, kOwl = 32;
// Skills of the weapons.
constexpr uint16_t kSting = 11, kBuzz = 12, kDive = 13;

// SetUp starts the clock at 1000, so a test can name a past tick such as g_now - 31 without the
// unsigned value wrapping.
inline uint32_t g_now = 1000;
inline uint32_t Now() { return g_now; }
// The draw that use rates are held against: 500 passes a rate of 1000 and fails one of 10.
inline uint32_t g_draw = 0;
inline uint32_t Draw() { return g_draw; }

struct FakeAbstates : abstate::ObjectOps {
    // Keyed by object and index, so a state given to one monster does not show on another. It
    // stays until the test erases it.
    std::set<std::pair<const OrvelObjectClass::OrvelObject*, uint16_t>> held;
    bool so_IsAbstateActive(const OrvelObjectClass::OrvelObject& self, uint16_t index) override {
        return held.count({&self, index}) != 0;
    }
};

struct RecordingCombat : combat::MobileObjectOps {
    std::vector<uint16_t> swings, hits, killed;
    void smo_SwingStart(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& target) override {
        (void)self;
        swings.push_back(target.so_OwnHandle());
    }
    bool smo_SwingDamage(OrvelObjectClass::OrvelObject&, OrvelObjectClass::OrvelObject* target, uint32_t, uint16_t,
                         uint16_t, uint16_t) override {
        // A hit without a target is recorded as 0xFFFF, so it still counts in the size of hits.
        hits.push_back(target ? target->so_OwnHandle() : 0xFFFF);
        return false;
    }
    void so_KilledBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject*, int32_t, int32_t,
                     int) override {
        // The death is noted but not carried out: the victim's HP and mode stay as they were.
        killed.push_back(self.so_OwnHandle());
    }
};

struct FakeLua : lua::Service {
    // 2 is the answer that lets the native think run, so a scripted monster behaves like one
    // without a script unless the test changes it.
    int32_t answer = 2;
    int calls = 0;
    void lss_Routine(LuaScriptScenario*, const char*, LuaScriptArgument::LuaArgumentDefault& argument) override {
        ++calls;
        argument.la_SetResult(answer);
    }
};

struct FakeSkills : CombatService {
    bool sdb_SkillValues(uint16_t skill, SkillValues* out) override {
        // For other skill ids the output is left untouched, so a caller must look at the result
        // first.
        if (skill != kSting && skill != kBuzz && skill != kDive) return false;
        out->spCost = 5;
        out->reach = 100;
        return true;
    }
};

// Counts its thinks and stays current.
struct CountingAction : MobTacticElement::MobActionBase {
    int thinks = 0;
    MobActionBase* mab_Think(mob::MobBrain&) override {
        ++thinks;
        return this;
    }
};

class BrainFixture : public move_test::MoveFixture {
protected:
    void SetUp() override {
        ServerTick::SetSource(&Now);
        g_WorldTimeRecord.received = 1;
        g_now = 1000;
        g_draw = 0;
        mob::g_PerMilleDraw = &Draw;
        SetUpMap(MapFileWriter::BlockBitmap::ForSize(8000, 8000));
        LoadMonsters();
        InstallMobSpawn();
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &combat);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Mob, &combat);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &abstates);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mob, &abstates);
        lua::Install(&lua);
        CombatService::Install(&skills);
    }
    void TearDown() override {
        // A monster may already be gone, such as a corpse removed in its own round. Its handle
        // then no longer leads back to it, and it must not be freed twice.
        for (OrvelObjectClass::OrvelMob* m : mobs)
            if (g_OrvelObjectManager.som_GetObject(m->so_OwnHandle()) == m) {
                m->so_Unmark(0, false, 0);
                g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 0);
            }
        // The tables point at members of this fixture, which end with it. They are cleared after
        // the monsters are freed, so that freeing still finds the services.
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Mob, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mob, nullptr);
        lua::Install(nullptr);
        CombatService::Install(nullptr);
        ServerTick::SetSource(nullptr);
        g_WorldTimeRecord.received = 0;
        mob::g_PerMilleDraw = [] { return 0u; };
        MoveFixture::TearDown();
    }

    void LoadMonsters() {
        using worldgen::SetU16;
        using worldgen::SetU32;
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        struct Kind {
            uint16_t id;
            const char* name;
            uint32_t detect;
        } kinds[] = {{kHornet, "Hornet", 1}, {kDeer, "Deer", 0}, {kOwl, "Owl", 4}};
        for (const Kind& k : kinds) {
            w.AddMob({k.id, k.name, 0, 0, "-", {"Bug"}, {"Bug"}});
            // The world's AddMob has just appended this kind's rows, so back() is the one to fill.
            // The reference s below is used before the next kind is added, which may move the
            // rows.
            SetU32(w.mobInfo.back(), MobInfoColumn::kMaxHP, 1000);
            w.mobInfo.back().raw[MobInfoColumn::kLevel] = 10;
            MobInfoServer& s = w.mobInfoServer.back();
            SetU16(s, MobInfoServerColumn::kSight, 800);
            SetU32(s, 45, k.detect);
            SetU16(s, 62, 2000);     // aggro range
            SetU32(s, 64, 30000);    // memory: 30 s
            // Weapon 0 the swing, then three skills.
            for (const char* skill : {"-", "Sting", "Buzz", "Dive"}) {
                // The order of these rows fixes the weapon numbers 0 to 3 that tests expect and
                // that useRateOverride is indexed by.
                w.mobWeapon.push_back(worldgen::DataBoxWorld::Weapon(k.id, k.name, skill, "-"));
                SetU16(w.mobWeapon.back(), 71, 1000);   // use rate
                SetU16(w.mobWeapon.back(), 69, 1000);   // base speed
                // 1000 makes 10 ticks, so a tick is 100 of these units, and the 400 below makes 4
                // ticks.
                SetU16(w.mobWeapon.back(), 75, 1000);   // swing: 10 ticks
                SetU16(w.mobWeapon.back(), 77, 400);    // hit after 4 ticks
            }
        }
        const std::filesystem::path root = dir.path() / "9Data" / "Orvel";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        BTree& names = SkillDataBoxNames::SkillNameTrie();
        names.bt_Insert("Sting", kSting);
        names.bt_Insert("Buzz", kBuzz);
        names.bt_Insert("Dive", kDive);
        // Turns the skill names in the weapon rows into ids, so both the rows and the three names
        // must be in place before it.
        ASSERT_EQ(g_MobDataBox.mdb_TrySkillStore(names, BTree()), nullptr);
        // Every sub-layer sees and may attack its own and layer 0.
        std::string doc;
        for (const char* table : {"SendMyBrief", "CanAttack"}) {
            doc += std::string("#table\t") + table + "\n#columntype\t" + SubLayer::SubLayerInteractLoader::kColumnTypes +
                   "\n#columnname\tNo\tName\tL0\tL1\tL2\tL3\tL4\tL5\tCheck\n";
            for (int i = 0; i < 6; ++i) {
                doc += "#record\t" + std::to_string(i) + "\tLayer" + std::to_string(i);
                // Row 2 reads 1 0 1 0 0 0: its own layer and layer 0. Row 0 is all ones.
                for (int j = 0; j < 6; ++j) doc += (i == j || i == 0 || j == 0) ? "\t1" : "\t0";
                doc += "\t" + std::to_string(i) + "\n";
            }
        }
        std::filesystem::create_directories(root / "World");
        std::filesystem::create_directories(dir.path() / "Zone");
        {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the loader opens it.
            std::ofstream(root / "World" / "SubLayerInteract.txt") << doc << "#end\n";
        }
        const std::filesystem::path here = std::filesystem::current_path();
        // slil_TryLoad is given no directory, so the file is found from the working directory,
        // here a sibling of 9Data. That directory belongs to the whole process and is put back
        // afterwards.
        std::filesystem::current_path(dir.path() / "Zone");
        ASSERT_EQ(SubLayer::g_SubLayerInteract.slil_TryLoad("none"), nullptr);
        std::filesystem::current_path(here);
    }

    // A monster standing at the point, its home there, placed and thinking.
    OrvelObjectClass::OrvelMob* AddMob(uint16_t id, int32_t x, int32_t y) {
        ObjectHandle h = kNoObject;
        auto* m = static_cast<OrvelObjectClass::OrvelMob*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob));
        EXPECT_NE(m, nullptr);
        // The data comes first, because the maximum HP and the number of weapons below are taken
        // from it.
        m->sm_SetMobData(id);
        m->so_SetFieldMap(map->map.get());
        *m->so_GetLocation() = {x, y};
        m->sm_SpawnPoint() = {x, y};
        m->so_SetMode(1);
        m->smo_SetStateByte(0);
        m->smo_SetDeadFlag(0);
        m->so_SetHP(int32_t(m->so_GetMaxHP()));
        m->sm_SetSP(100);
        m->sm_SetActivationFlag(1);
        map->map->fmb_LinkObject(m);
        m->so_SetMarked(true);
        mob::MobSpawnState* st = mob::MobSpawnState::Of(*m);
        st->level = 10;
        st->enemyDetect = 6;
        // One cooldown for each weapon, 0 meaning ready; a monster without data gets an empty
        // list.
        st->weaponCool.assign(m->sm_GetMobData() ? m->sm_GetMobData()->weaponCount : 0, 0);
        st->weapons = mob::MobWeaponState{};
        st->weapons.sequence = g_MobAttackSequence.mas_Find(id);
        st->reservedSkill = -1;
        st->deathTick = 0;
        st->deathTold = 0;
        st->killer = kNoObject;
        m->so_ClearAIBinding();
        st->lifeTimer.pt_Start(0);
        mob::ObjectOps::Of(*m).sm_SetBrain(*m);
        // The brain starts last, when position, HP and spawn state are filled in.
        mob::sm_StartBrain(*m, false, false);
        mobs.push_back(m);
        return m;
    }
    mob::MobBrain& Brain(OrvelObjectClass::OrvelObject& m) { return *mob::BrainOf(m); }
    mob::MobSpawnState& State(OrvelObjectClass::OrvelObject& m) { return *mob::MobSpawnState::Of(m); }
    // The result tells the walk to go on, not that the monster still exists. It can be freed
    // during its own round, so look it up by a handle saved before.
    bool Round(OrvelObjectClass::OrvelMob& m) { return m.so_Routine(nullptr, 0); }

    zone_test::ScopedTempDir dir;
    MobResistTable resists;
    RecordingCombat combat;
    FakeAbstates abstates;
    FakeLua lua;
    FakeSkills skills;
    std::vector<OrvelObjectClass::OrvelMob*> mobs;
};

} // namespace brain_test
