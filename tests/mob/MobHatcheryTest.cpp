// Monster spawning: the lived-time rule, loading a map's regeneration
// tables, the regeneration walk (placing through a stand-in so no map is
// needed), spawn areas and families.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>
#include <string>
#include <vector>

#include "combat/CombatObjectOps.h"
#include "combat/CombatObjectState.h"
#include "combat/HitMeList.h"
#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/OrvelScript.h"
#include "foundation/RandomCrt.h"
#include "foundation/ServerTick.h"
#include "mob/FamilyMobManager.h"
#include "mob/MobHatchery.h"
#include "mob/MobSpawn.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/BehaviourTestSupport.h"

namespace {

using MobRegenClass::MobBreeder;
using MobRegenClass::MobBreederGroup;
namespace RV = MobRegenClass::RegenValue;

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// The values: time, min, max, step1, bound1, step2, bound2, first, bound3, step3, bound4, step4.
struct Values {
    int32_t v[RV::Count];
};
constexpr Values kRule = {{10, 5, 40, 4, 10, 2, 20, 0, 60, -1, 120, -3}};

TEST(MobBreederDelay, LivedTimeAtAndAroundEachBound) {
    struct Case {
        uint32_t current, lived, next;
    } cases[] = {
        {10, 9, 14},    // below bound 1: step 1
        {10, 10, 12},   // exactly bound 1: the bound 2 test, step 2
        {10, 19, 12},   // below bound 2
        {10, 20, 10},   // at bound 2, not above bound 3: no step
        {10, 60, 10},   // at bound 3: not above
        {10, 61, 9},    // above bound 3: step 3
        {10, 120, 9},   // at bound 4: still step 3
        {10, 121, 7},   // above bound 4: step 4
        {39, 0, 40},    // above the maximum: the maximum
        {5, 500, 5},    // below the minimum: the minimum
        {0, 500, 5},    // a negative sum: the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobBreeder::mb_NextDelay(kRule.v, c.current, c.lived), c.next) << c.current << "/" << c.lived;
}

TEST(RegenAreas, RectangleAndCirclePoints) {
    MobRegenClass::RegenRectangle r;
    r.rr_Set(1000, 2000, 0, 50, 30);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(r.rr_RandomPoint(&x, &y));  // width 0: the centre
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);

    // Unturned, the offsets are rand() mod 2w - w and rand() mod 2h - h.
    r.rr_Set(1000, 2000, 100, 40, 0);
    crt::srand(7);
    const int a = crt::rand(), b = crt::rand();
    crt::srand(7);
    ASSERT_TRUE(r.rr_RandomPoint(&x, &y));
    EXPECT_EQ(x, 1000 + a % 200 - 100);
    EXPECT_EQ(y, 2000 + b % 80 - 40);

    MobRegenClass::RegenCircle c;
    c.rc_Set(500, 500, 128);
    for (int i = 0; i < 200; ++i) {
        c.rc_RandomPoint(&x, &y);
        EXPECT_LE((x - 500) * (x - 500) + (y - 500) * (y - 500), 130 * 130);
    }

    // Areas a script makes at the ends of the range give points held to it.
    for (int i = 0; i < 50; ++i) {
        c.rc_Set(INT32_MIN, INT32_MAX, INT32_MAX);
        c.rc_RandomPoint(&x, &y);
        r.rr_Set(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, 45);
        r.rr_RandomPoint(&x, &y);
    }
}

TEST(FamilyMobManager, ThresholdsSharedNamesAndDeaths) {
    FamilyMobManagement::FamilyMobManager f;
    MobBreeder leader, other;
    f.fmm_Regist(&leader, 2, 1);  // the leader kind: one death annihilates
    f.fmm_Regist(&leader, 1, 0);  // members: never (60000)
    f.fmm_Regist(&leader, 1, 5);  // the same name again: the first threshold stays
    ASSERT_EQ(f.fmm_Find(&leader)->members.size(), 2u);
    EXPECT_EQ(f.fmm_Find(&leader)->members[1].threshold, 60000);

    EXPECT_FALSE(f.fmm_Dead(&leader, 1));
    EXPECT_FALSE(f.fmm_Dead(&leader, 1));
    EXPECT_FALSE(f.fmm_Dead(&leader, 9));   // a kind not registered counts nothing
    EXPECT_FALSE(f.fmm_Dead(&other, 2));    // nor a family not registered
    EXPECT_TRUE(f.fmm_Dead(&leader, 2));
    EXPECT_EQ(f.fmm_Find(&leader)->members[1].deaths, 2);
    f.fmm_Initialize(&leader);
    EXPECT_EQ(f.fmm_Find(&leader)->members[0].deaths, 0);
    f.fmm_Remove(&leader);
    EXPECT_EQ(f.fmm_Find(&leader), nullptr);
}

// A placing that needs no map: the monster stands where it was told, with
// its breeder, unless the test refuses it.
class StandInOps : public mob::MobSpawnOps {
public:
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const mob::RegenPlace& place) override {
        ++calls;
        if (refuse) return 3;
        auto& m = static_cast<OrvelObjectClass::OrvelMob&>(self);
        mob::MobSpawnState* st = mob::MobSpawnState::Of(self);
        m.sm_SetMobData(place.mobId);
        *self.so_GetLocation() = {place.x, place.y};
        m.sm_HomeLocation() = {place.x, place.y};
        self.so_SetMode(1);
        self.so_SetHP(100);
        st->breeder = static_cast<MobBreeder*>(place.breeder);
        st->breeder->spawnedTick = g_now;
        st->deathTick = 0;
        points.push_back({place.x, place.y});
        return 0;
    }
    int calls = 0;
    bool refuse = false;
    std::vector<LocationRecord> points;
};

// The n-th breeder of the group in use, oldest first.
MobBreeder* Nth(MobBreederGroup* g, int n) {
    MobBreeder* found = nullptr;
    g->l_ForEach([&](MobBreeder* b, List<MobBreeder>*, ListHandle) {
        if (n-- == 0) found = b;
        return found == nullptr;
    });
    return found;
}

std::string MobHatcheryDocument(const std::string& groups, const std::string& rows) {
    std::string s = "#table\tMobRegenGroup\n#columntype\tstring[20]\tstring[1]\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
                    "#columnname\tGroupIndex\tIsFamily\tX\tY\tWidth\tHeight\tRange\n" +
                    groups +
                    "#table\tMobRegen\n#columntype\tstring[20]\tstring[33]\tbyte\tbyte\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd"
                    "\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
                    "#columnname\tG\tM\tC\tF\tT\tMin\tMax\tS1\tB1\tS2\tB2\tFirst\tB3\tS3\tB4\tS4\n" +
                    rows + "#end\n";
    return s;
}
std::string MobHatcheryRow(const char* group, const char* mob, int count, int threshold, const char* values) {
    return std::string("#record\t") + group + "\t" + mob + "\t" + std::to_string(count) + "\t" +
           std::to_string(threshold) + "\t" + values + "\n";
}
constexpr const char* kQuick = "3\t2\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0";  // 3 s, first at once

class Hatchery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sample monster tables, loaded from a folder of their own.
        std::error_code ec;
        const std::filesystem::path root =
            std::filesystem::temp_directory_path(ec) / ("zone_hatchery." + std::to_string(::getpid()));
        std::filesystem::create_directories(root, ec);
        worldgen::DataBoxWorld::Sample().Write(root);
        static MobResistTable resists;
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        std::filesystem::remove_all(root, ec);
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        static StandInOps ops;
        InstallMobSpawn();
        InstallCombatObjectOps();
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &ops);
        s_ops = &ops;
    }
    void SetUp() override {
        ServerTick::SetSource(&Now);
        g_now = 1;
        g_MobHatchery.mh_Clear();
        g_FamilyMobManager.fmm_Clear();
        *s_ops = StandInOps();
    }
    void TearDown() override {
        g_MobHatchery.mh_Clear();
        for (uint16_t h = 0; h < 8000; ++h)
            if (g_OrvelObjectManager.som_GetObject(h)) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
        ServerTick::SetSource(nullptr);
    }
    const char* Load(const std::string& text, const char* map = "Rou") {
        OrvelScript doc;
        EXPECT_TRUE(doc.ss_ReadBytes("test", text.data(), text.size())) << doc.ss_ErrorMessage();
        return g_MobHatchery.mh_TryLoadDocument(doc, "SampleWorld", map);
    }
    // Walks every 10 ticks until the tick.
    void WalkTo(uint32_t tick) {
        while (g_now < tick) {
            g_now += 10;
            g_MobHatchery.mh_RegenStep();
        }
    }
    OrvelObjectClass::OrvelMob* MobOf(const MobBreeder* b) { return b->mb_Mob(); }
    void Kill(OrvelObjectClass::OrvelMob* m, MobBreeder* b) {
        b->diedTick = g_now;
        g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 8);
    }
    static StandInOps* s_ops;
    zone_test::ScopedTempDir dir_;  // the logs the walk writes
};
StandInOps* Hatchery::s_ops = nullptr;

TEST_F(Hatchery, LoadRowsTakenRefusedAndStopped) {
    // Count 0 is taken and makes no breeder; -1 is refused (then no group
    // takes it: the start stops); an invalid point skips the group; an
    // unknown name breeds mob id 1.
    EXPECT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t100\t100\t0\t0\t50\n#record\tBad\tN\t16777215\t5\t0\t0\t5\n",
                            MobHatcheryRow("A", "Slime", 0, 0, kQuick) + MobHatcheryRow("A", "NoSuchMob", 1, 0, kQuick))),
              nullptr);
    MobBreederGroup* a = g_MobHatchery.mh_FindBreederGroup("Rou", "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_MobHatchery.mh_FindBreederGroup("Rou", "Bad"), nullptr);
    ASSERT_EQ(a->l_Count(), 1);
    EXPECT_EQ(Nth(a, 0)->mobId, 1);

    EXPECT_STREQ(Load(MobHatcheryDocument("#record\tB\tN\t100\t100\t0\t0\t50\n",
                               MobHatcheryRow("B", "Slime", 1, 0, "-1\t2\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0"))),
                 "MobHatchery::mh_Load : RegenMob without RegenGroup in");
    EXPECT_STREQ(Load(MobHatcheryDocument("#record\tC\tN\t100\t100\t0\t0\t50\n", MobHatcheryRow("C", "Slime", 65, 0, kQuick))),
                 "MobBreederGroup::mbg_StoreData : Too many mob in regengroup");
    EXPECT_STREQ(Load(MobHatcheryDocument("", MobHatcheryRow("D", "Slime", 1, 0, kQuick))),
                 "MobHatchery::mh_Load : RegenMob without RegenGroup in");
    // Loading a map again replaces its groups rather than adding to them.
    g_MobHatchery.mh_Clear();
    std::string many;
    for (int i = 0; i < MobHatchery::kMaxGroups; ++i) many += "#record\tG" + std::to_string(i) + "\tN\t1\t1\t0\t0\t5\n";
    EXPECT_EQ(Load(MobHatcheryDocument(many, "")), nullptr);
    EXPECT_EQ(Load(MobHatcheryDocument(many, "")), nullptr);
    EXPECT_STREQ(Load(MobHatcheryDocument("#record\tOne\tN\t1\t1\t0\t0\t5\n", ""), "RouN"),
                 "MobHatchery::mh_Load : Too many MobRegenGroup");
}

TEST_F(Hatchery, FirstRegenerationTickAndRespawnAfterItsDelay) {
    // First delay 2 s: the first walk after tick 20 places it.
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t500\t600\t0\t0\t0\n",
                            MobHatcheryRow("A", "Slime", 1, 0, "3\t2\t10\t0\t0\t0\t0\t2\t0\t0\t0\t0"))),
              nullptr);
    MobBreeder* b = Nth(g_MobHatchery.mh_FindBreederGroup("Rou", "A"), 0);
    EXPECT_EQ(b->nextRegen, 20u);
    g_now = 20;
    g_MobHatchery.mh_RegenStep();
    EXPECT_EQ(s_ops->calls, 0);  // not strictly later yet
    g_now = 21;
    g_MobHatchery.mh_RegenStep();
    ASSERT_EQ(s_ops->calls, 1);
    EXPECT_EQ(s_ops->points[0].x, 500);  // radius 0: the centre
    OrvelObjectClass::OrvelMob* m = MobOf(b);
    ASSERT_NE(m, nullptr);

    // Dies after 3 s: the next walk computes the delay, 3 s later it is back.
    g_now = 51;
    Kill(m, b);
    g_MobHatchery.mh_RegenStep();
    EXPECT_EQ(b->waiting, 1);
    EXPECT_EQ(b->nextRegen, 51u + 30u);
    WalkTo(81);
    EXPECT_EQ(s_ops->calls, 1);
    WalkTo(91);
    EXPECT_EQ(s_ops->calls, 2);
}

TEST_F(Hatchery, FamilyPlacedInOneWalkAndAnnihilatedByItsLeader) {
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tF\tY\t500\t600\t0\t0\t100\n",
                            MobHatcheryRow("F", "KingSlime", 1, 1, kQuick) + MobHatcheryRow("F", "Slime", 2, 0, kQuick))),
              nullptr);
    MobBreederGroup* g = g_MobHatchery.mh_FindBreederGroup("Rou", "F");
    MobBreeder* leader = g->leader;
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(leader->next, nullptr);
    ASSERT_NE(leader->next->next, nullptr);
    WalkTo(11);
    ASSERT_EQ(s_ops->calls, 3);
    // Members stand at their leader's home point.
    EXPECT_EQ(s_ops->points[1].x, s_ops->points[0].x);
    EXPECT_EQ(s_ops->points[2].y, s_ops->points[0].y);

    // A member's death is counted once, and never annihilates.
    MobBreeder* member = leader->next;
    Kill(MobOf(member), member);
    WalkTo(21);
    WalkTo(31);
    EXPECT_EQ(g_FamilyMobManager.fmm_Find(leader)->members[1].deaths, 1);
    EXPECT_NE(MobOf(leader->next->next), nullptr);
    // The leader's death (threshold 1) kills the rest by their own hand.
    Kill(MobOf(leader), leader);
    WalkTo(41);
    OrvelObjectClass::OrvelMob* last = MobOf(leader->next->next);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->so_GetMode(), 3);
}

TEST_F(Hatchery, DisabledGroupKeepsItsMonstersButDoesNotRespawn) {
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t500\t600\t0\t0\t0\n", MobHatcheryRow("A", "Slime", 2, 0, kQuick))), nullptr);
    MobBreederGroup* g = g_MobHatchery.mh_FindBreederGroup("Rou", "A");
    WalkTo(11);
    ASSERT_EQ(s_ops->calls, 2);
    g->mbg_RegenEnable(0);
    MobBreeder* b = Nth(g, 0);
    Kill(MobOf(b), b);
    WalkTo(200);
    EXPECT_EQ(s_ops->calls, 2);
    EXPECT_NE(MobOf(Nth(g, 1)), nullptr);
    g->mbg_RegenEnable(1);
    WalkTo(260);
    EXPECT_EQ(s_ops->calls, 3);
    // Every breeder once more at once, each as its own head.
    g->mbg_RegenAll();
    EXPECT_EQ(s_ops->calls, 5);
}

TEST_F(Hatchery, AHandleHandedToAnotherMonsterIsNotTrusted) {
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t500\t600\t0\t0\t0\n#record\tB\tN\t900\t600\t0\t0\t0\n",
                            MobHatcheryRow("A", "Slime", 1, 0, kQuick) + MobHatcheryRow("B", "Wolf", 1, 0, kQuick))),
              nullptr);
    MobBreeder* a = Nth(g_MobHatchery.mh_FindBreederGroup("Rou", "A"), 0);
    MobBreeder* b = Nth(g_MobHatchery.mh_FindBreederGroup("Rou", "B"), 0);
    WalkTo(11);
    OrvelObjectClass::OrvelMob* m = MobOf(a);
    ASSERT_NE(m, nullptr);
    const ObjectHandle h = m->so_OwnHandle();
    // A's monster dies and its slot is taken by a monster of B's before the walk.
    Kill(m, a);
    ObjectHandle again = kNoObject;
    OrvelObjectClass::OrvelObject* o = nullptr;
    // The pool hands released slots out last: take slots until h comes back.
    std::vector<ObjectHandle> taken;
    for (int i = 0; i < 8000 && again != h; ++i) {
        o = g_OrvelObjectManager.som_AllocObject(&again, ObjectKind::Mob);
        taken.push_back(again);
    }
    ASSERT_EQ(again, h);
    mob::MobSpawnState::Of(*o)->breeder = b;
    for (ObjectHandle t : taken)
        if (t != h) g_OrvelObjectManager.som_FreeObject(t, 0, 0);
    EXPECT_EQ(a->mb_Mob(), nullptr);
    EXPECT_NE(b->mb_Mob(), nullptr);
    EXPECT_NE(b->mb_Mob(), o);
    // A still respawns, with a monster of its own.
    WalkTo(100);
    ASSERT_NE(a->mb_Mob(), nullptr);
    EXPECT_NE(a->mob, h);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), o);
    EXPECT_EQ(mob::MobSpawnState::Of(*o)->breeder, b);
}

TEST_F(Hatchery, AFailedPlacingFreesTheObjectAndRetries) {
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t500\t600\t0\t0\t0\n", MobHatcheryRow("A", "Slime", 1, 0, kQuick))), nullptr);
    MobBreeder* b = Nth(g_MobHatchery.mh_FindBreederGroup("Rou", "A"), 0);
    s_ops->refuse = true;
    WalkTo(11);
    EXPECT_EQ(s_ops->calls, 1);
    EXPECT_EQ(b->mob, kNoObject);
    uint32_t used = 0;
    for (uint16_t h = 0; h < 8000; ++h) used += g_OrvelObjectManager.som_GetObject(h) != nullptr;
    EXPECT_EQ(used, 0u);
    s_ops->refuse = false;
    WalkTo(200);
    EXPECT_EQ(s_ops->calls, 2);
    EXPECT_NE(b->mb_Mob(), nullptr);

    // An exhausted pool at run time: logged, nothing placed, tried again later.
    OrvelObjectClass::OrvelMob* out = b->mb_Mob();
    std::vector<ObjectHandle> all;
    for (ObjectHandle h = kNoObject; g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);) all.push_back(h);
    Kill(out, b);
    // The killed monster's slot is the free one; take it too.
    for (ObjectHandle h = kNoObject; g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);) all.push_back(h);
    WalkTo(g_now + 200);
    EXPECT_EQ(s_ops->calls, 2);
    EXPECT_EQ(b->mob, kNoObject);
    for (ObjectHandle h : all) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    WalkTo(g_now + 200);
    EXPECT_EQ(s_ops->calls, 3);
    ASSERT_NE(b->mb_Mob(), nullptr);

    // A point outside the map's range is refused before placing.
    MobBreederGroup* g = g_MobHatchery.mh_FindBreederGroup("Rou", "A");
    g->x = 0xFFFFFF;
    EXPECT_EQ(b->mb_regen(b), kNoObject);
    EXPECT_EQ(s_ops->calls, 3);
}

} // namespace

namespace {

// A pooled slot keeps its combat state between lives: a respawn must not
// carry the last life's damage into the next kill's credit.
TEST_F(Hatchery, ARespawnStartsWithNoEnemiesAndNoKiller) {
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* mob = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    ASSERT_NE(mob, nullptr);
    OrvelObjectClass::OrvelObject* hitter = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    ASSERT_NE(hitter, nullptr);
    HitMeList::EnemyListOf(*mob).el_AddDamage(hitter, 40);
    CombatObjectState& st = CombatObjectState::Of(*mob);
    st.firstAttacker = 7;
    st.killer = 8;
    st.deathTick = 99;
    ASSERT_EQ(HitMeList::EnemyListOf(*mob).el_Total(), 40);

    mob::so_mob_RegenComplete(*mob);
    EXPECT_EQ(HitMeList::EnemyListOf(*mob).el_Total(), 0);
    EXPECT_EQ(st.firstAttacker, 0xFFFF);
    EXPECT_EQ(st.killer, 0xFFFF);
    EXPECT_EQ(st.deathTick, 0u);
}

} // namespace

namespace {

// The operator's view lists the groups of the map the operator stands on,
// each with its breeders, and nothing of other maps.
TEST_F(Hatchery, TheViewListsTheGroupsOfTheOperatorsMapOnly) {
    behaviour_test::MapZone zone({{"Rou", 1}}, {map_test::OneMap("Rou", 1)});
    ASSERT_TRUE(zone.loaded);
    behaviour_test::TestPlayerOps notices;
    behaviour_test::Installed<player::ObjectOps> guard{&notices, {ObjectKind::Player}};
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tA\tN\t500\t600\t0\t0\t0\n", MobHatcheryRow("A", "Slime", 1, 0, kQuick))), nullptr);
    ASSERT_EQ(Load(MobHatcheryDocument("#record\tB\tN\t500\t600\t0\t0\t0\n", MobHatcheryRow("B", "Wolf", 1, 0, kQuick)), "Elsewhere"),
              nullptr);
    WalkTo(20);
    const uint16_t placed = Nth(g_MobHatchery.mh_FindBreederGroup("Rou", "A"), 0)->mob;

    OrvelObjectClass::OrvelPlayer op;
    *op.so_GetLocation() = {300, 300};
    ASSERT_EQ(zone.Find("Rou")->fm_Marking(&op, 25, 0, 1), 0);
    g_MobHatchery.mh_View(op);
    op.so_Unmark(0, false, 0);

    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_EQ(notices.notices[0].rfind("A [3/2/10]0/0/0/0/0/0/0/0/0 Rou", 0), 0u) << notices.notices[0];
    EXPECT_EQ(notices.notices[1].rfind("  Mob[1] RgNum[", 0), 0u) << notices.notices[1];
    EXPECT_NE(notices.notices[1].find("Hnd[" + std::to_string(placed) + "[Act]]"), std::string::npos)
        << notices.notices[1];
}

} // namespace
