/*
 * Builds a small world in which targeting can be tested from request to reply. Enter and Monster
 * place objects on a map, Target and Assist hand a packet straight to its handler, and Sent takes
 * the resulting frames out of the player's output batch. The real combat operations run, except
 * that attack stops and cast aborts are counted, while held states come from a table that the test
 * fills. Time and maximum points are fixed, so results can be compared exactly. The installed
 * operations are members of the fixture and have to be uninstalled before it is destroyed.
 */
#pragma once
// Players and monsters on a loaded map with combat's real target and enemy
// operations, the player subsystem's own points, and held states the test
// sets: what a player is sent is read back from its output batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "combat/EnemyTests.h"
#include "combat/Targets.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "player/PlayerPoints.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BehaviourTestSupport.h"
#include "world/MobRowColumns.h"
#include "world/OrvelMob.h"
#include "world/ScanTestSupport.h"

namespace target_test {

using namespace behaviour_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// Held states by object and index: the end tick of each.
struct HeldStates : abstate::ObjectOps {
    // The object is part of the key because one HeldStates serves all players and monsters of the
    // scene.
    std::map<std::pair<const OrvelObject*, uint16_t>, uint32_t> ends;
    std::set<const OrvelObject*> hidden;
    std::vector<std::pair<const OrvelObject*, uint16_t>> resets;
    int coolTimeCuts = 0;

    // Reports an entry whatever its end tick is; judging whether the state still runs is left to
    // the caller or to so_IsAbstateActive.
    bool asl_Find(const OrvelObject& self, uint16_t index, abstate::AbstateFound* out) override {
        auto it = ends.find({&self, index});
        if (it == ends.end()) return false;
        out->index = index;
        out->endTick = it->second;
        return true;
    }
    bool so_IsAbstateActive(const OrvelObject& self, uint16_t index) override {
        auto it = ends.find({&self, index});
        // The remaining ticks are divided by 10 as whole numbers: 100 left gives 10 and is active,
        // 9 left gives 0 and is not, although asl_Find still reports it.
        return it != ends.end() && uint32_t(it->second - ServerTick::Now()) / 10 != 0;
    }
    void so_AbnormalState_Reset(OrvelObject& self, uint16_t index) override {
        // Recorded even when the object did not hold the state, since erasing a missing key does
        // nothing.
        resets.push_back({&self, index});
        ends.erase({&self, index});
    }
    // Objects can be chosen until a test adds them to hidden.
    bool smo_AbstateCanBeTarget(const OrvelObject& self) override { return hidden.count(&self) == 0; }
    bool smo_AbstateIgnoreCoolTime(OrvelObject&, bool end) override {
        // Counts only the calls that end the state; the answer is true in both cases.
        if (end) ++coolTimeCuts;
        return true;
    }
    // Holds the state for so many ticks from now.
    void Hold(const OrvelObject* o, uint16_t index, uint32_t ticks) { ends[{o, index}] = ServerTick::Now() + ticks; }
};

// Combat's real operations, counting the attack stops and cast aborts.
struct CountingCombat : combat::MobileObjectOps {
    // The counts cover all objects together, so a test compares them before and after a step. The
    // two overrides do not call the base class: no attack or cast is really stopped here.
    int bashStops = 0, castAborts = 0;
    void smo_BashStop(OrvelObject&, bool) override { ++bashStops; }
    void sp_castabort(OrvelObject&) override { ++castAborts; }
};

// Time stands still unless a test changes this value, so an end tick set by Hold stays equally far
// away throughout. Being inline, it is one variable for all the sources that include the header.
inline uint32_t g_Tick = 100000;
inline uint32_t FixedTick() { return g_Tick; }

// Different from the 900 HP and 300 SP that Enter gives, so a report that mixed up current and
// maximum points would be noticed.
inline int32_t FixedMaxHP(OrvelPlayer&) { return 1000; }
inline int32_t FixedMaxSP(OrvelPlayer&) { return 400; }

// One 9/2 as sent.
struct Info {
    uint8_t line;
    uint16_t handle;
    uint32_t hp, maxHP, sp, maxSP, lp, maxLP;
    uint8_t level;
    uint16_t sequence;
};
// Bytes 0 and 1 hold the command word, so the fields start at 2. Six values of four bytes run from
// 5 to 28, the level is at 29 and the sequence takes 30 and 31; the frame therefore needs at least
// 32 bytes.
inline Info ReadInfo(const std::string& f) {
    Info i{};
    i.line = uint8_t(f[2]);
    i.handle = Word(f, 3);
    i.hp = uint32_t(Int(f, 5)), i.maxHP = uint32_t(Int(f, 9)), i.sp = uint32_t(Int(f, 13));
    i.maxSP = uint32_t(Int(f, 17)), i.lp = uint32_t(Int(f, 21)), i.maxLP = uint32_t(Int(f, 25));
    i.level = uint8_t(f[29]);
    i.sequence = Word(f, 30);
    return i;
}

class TargetScene : public ::testing::Test {
protected:
    TargetScene()
        : zone({{"Field", 1}, {"Other", 2}}, {map_test::OneMap("Field", 1), map_test::OneMap("Other", 2)}) {}
    // Lets a derived scene bring its own maps. Enter and Monster look for Field by default, so
    // such a scene should contain it or name another map in its calls.
    TargetScene(const std::vector<MapZone::Map>& maps, const std::vector<FieldListWriter::Field>& fields)
        : zone(maps, fields) {}

    void SetUp() override {
        // A fatal failure here keeps the test body from running on a zone that did not load; the
        // zone's own assert log is printed with it.
        ASSERT_TRUE(zone.loaded) << zone.z.tree.AssertLog();
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
        InstallPlayerService();
        points::SetMaxCalculators(&FixedMaxHP, &FixedMaxSP);
        ServerTick::SetSource(&FixedTick);
        // Players and monsters share the same two operation objects, which is why a single counter
        // or state table sees them all.
        for (uint8_t k : combat::kMobileKinds) {
            ObjectOpsTable<combat::ObjectOps>::Install(k, &combat);
            ObjectOpsTable<abstate::ObjectOps>::Install(k, &states);
        }
    }
    void TearDown() override {
        // The objects are freed while the operations are still installed; only then are the tables
        // emptied, followed by the player service, the calculators and the clock.
        zone.FreeAll();
        for (uint8_t k : combat::kMobileKinds) {
            ObjectOpsTable<combat::ObjectOps>::Install(k, nullptr);
            ObjectOpsTable<abstate::ObjectOps>::Install(k, nullptr);
        }
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        points::SetMaxCalculators(nullptr, nullptr);
        ServerTick::SetSource(nullptr);
    }

    // A logged-in player at a point of a map, with its points and numbers.
    OrvelPlayer* Enter(int32_t x, int32_t y = 500, const char* map = "Field") {
        OrvelPlayer* p = zone.Take<OrvelPlayer>(ObjectKind::Player);
        // Null means that the zone could hand out no player, and nothing has been placed or
        // recorded in that case.
        if (p == nullptr) return nullptr;
        LoggedIn(*p);
        p->sp_LinkState().savedMap = zone.Find(map)->fm_Name;
        MapZone::Place(p, zone.Find(map), x, y);
        PlayerState& s = *PlayerState::Of(*p);
        s.base.level = 20;
        s.SetHP(900);
        s.SetSP(300);
        s.points.lp = 50, s.points.maxLP = 80;
        // Built from the handle so that two players never share a number. A kept target is checked
        // against it, and a test that changes it can restore it with the same sum.
        s.nCharRegNo = 7000 + p->so_OwnHandle();
        taken.push_back(p);
        return p;
    }
    OrvelMob* Monster(int32_t x, int32_t y = 500, const char* map = "Field") {
        OrvelMob* m = zone.Take<OrvelMob>(ObjectKind::Mob);
        if (m == nullptr) return nullptr;
        m->so_SetMode(2);
        MapZone::Place(m, zone.Find(map), x, y);
        // Gives the monster a maximum without any monster data; a test that needs data calls
        // MonsterData afterwards.
        m->sm_SetMaxHPOverride(1000);
        m->so_SetHP(300);
        taken.push_back(m);
        return m;
    }
    // The sample monster table, the first monster's type word set; binds m.
    void MonsterData(OrvelMob& m, uint32_t typeWord) {
        // Failed assertions in this helper leave only the helper, and the calling test goes on. It
        // may be called repeatedly: loads makes a new folder each time, Orvel1 and then Orvel2, so
        // no earlier files are reused.
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        worldgen::SetU32(w.mobInfo[0], MobInfoColumn::kTypeWord, typeWord);
        const std::filesystem::path root = dir.path() / ("Orvel" + std::to_string(++loads));
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        // The resistances come first because the monster table is loaded with them as an argument.
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        // Binds m to row 0, the row whose type word was changed above.
        m.sm_SetMobData(DataBoxField::U16(&w.mobInfo[0], MobInfoColumn::kID));
        ASSERT_NE(m.sm_GetMobData(), nullptr);
    }

    // Writes the packet as it arrives, with the command word in bytes 0 and 1 and the handle in 2
    // and 3. Taking a bare handle lets a test name an object that does not exist.
    static void Target(OrvelPlayer& p, uint16_t handle) {
        char packet[4];
        const uint16_t word = Command(9, 1);
        std::memcpy(packet, &word, 2);
        std::memcpy(packet + 2, &handle, 2);
        targets::sp_NC_BAT_TARGETTING_REQ(p, packet, 4);
    }
    static void Target(OrvelPlayer& p, OrvelObject& o) { Target(p, o.so_OwnHandle()); }
    static void Assist(OrvelPlayer& p, uint16_t handle) {
        char packet[4];
        const uint16_t word = Command(9, 62);
        std::memcpy(packet, &word, 2);
        std::memcpy(packet + 2, &handle, 2);
        targets::sp_NC_BAT_ASSIST_REQ(p, packet, 4);
    }
    // What the player was sent since the last call.
    static std::vector<std::string> Sent(OrvelPlayer& p) {
        // The frames are copied out before the batch is cleared, so a second call returns only
        // what was sent in between.
        std::vector<std::string> out = Frames(p.sp_OutputBatch());
        p.sp_OutputBatch().pcb_Clear();
        return out;
    }
    // Frames with other commands are dropped without notice. An empty result means no 9/2, not
    // that nothing was sent.
    static std::vector<Info> InfosOf(const std::vector<std::string>& frames) {
        std::vector<Info> out;
        for (const std::string& f : frames)
            if (Word(f) == Command(9, 2)) out.push_back(ReadInfo(f));
        return out;
    }
    void Drain() {
        // The type is checked before the cast because taken also holds monsters, which are not
        // OrvelPlayer objects.
        for (OrvelObject* o : taken)
            if (o->so_ObjectType() == ObjectKind::Player) static_cast<OrvelPlayer*>(o)->sp_OutputBatch().pcb_Clear();
    }

    zone_test::ScopedTempDir dir;
    MapZone zone;
    CountingCombat combat;
    HeldStates states;
    MobResistTable resists;
    int loads = 0;
    // Plain pointers for Drain to walk over. The zone frees the objects, and an entry stays here
    // even when a test frees its object itself.
    std::vector<OrvelObject*> taken;
};

} // namespace target_test
