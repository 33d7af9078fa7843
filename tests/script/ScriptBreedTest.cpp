// Breeding on demand: the stored regeneration documents and their lookup,
// a stored group bred once by a script, monsters of one kind bred at a point
// by the operator or the event script's summon.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "combat/CombatObjectOps.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/OrvelScript.h"
#include "foundation/ServerTick.h"
#include "mob/FamilyMobManager.h"
#include "mob/KQRegenTable.h"
#include "mob/MobHatchery.h"
#include "mob/MobSpawn.h"
#include "script/ScriptBreed.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace {

using MobRegenClass::MobBreeder;
using MobRegenClass::MobBreederGroup;
using MobRegenClass::MobBreedArgs;

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

// A placing that needs no map: the monster stands where it was told.
class StandInOps : public mob::MobSpawnOps {
public:
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const mob::RegenPlace& place) override {
        auto& m = static_cast<OrvelObjectClass::OrvelMob&>(self);
        mob::MobSpawnState* st = mob::MobSpawnState::Of(self);
        m.sm_SetMobData(place.mobId);
        *self.so_GetLocation() = {place.x, place.y};
        m.sm_HomeLocation() = {place.x, place.y};
        self.so_SetMode(1);
        self.so_SetHP(100);
        st->breeder = static_cast<MobBreeder*>(place.breeder);
        st->deathTick = 0;
        placed.push_back(static_cast<MobBreeder*>(place.breeder));
        points.push_back({place.x, place.y});
        return 0;
    }
    std::vector<MobBreeder*> placed;
    std::vector<LocationRecord> points;
};

std::string Document(const std::string& groups, const std::string& rows) {
    return "#table\tMobRegenGroup\n#columntype\tstring[20]\tstring[1]\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
           "#columnname\tGroupIndex\tIsFamily\tX\tY\tWidth\tHeight\tRange\n" +
           groups +
           "#table\tMobRegen\n#columntype\tstring[20]\tstring[33]\tbyte\tbyte\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd"
           "\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
           "#columnname\tG\tM\tC\tF\tT\tMin\tMax\tS1\tB1\tS2\tB2\tFirst\tB3\tS3\tB4\tS4\n" +
           rows + "#end\n";
}
std::string Row(const char* group, const char* mob, int count) {
    return std::string("#record\t") + group + "\t" + mob + "\t" + std::to_string(count) +
           "\t0\t3\t2\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
}

class Breeding : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code ec;
        const std::filesystem::path root =
            std::filesystem::temp_directory_path(ec) / ("zone_breeding." + std::to_string(::getpid()));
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
    // The stand-in places any id it is given: later suites of the program
    // get the real monster spawn back.
    static void TearDownTestSuite() { InstallMobSpawn(); }
    void SetUp() override {
        ServerTick::SetSource(&Now);
        g_now = 100000;  // a running server: far past the clock's zero
        g_MobHatchery.mh_Clear();
        g_FamilyMobManager.fmm_Clear();
        g_KQRegenTable.kqrt_Clear();
        *s_ops = StandInOps();
        std::filesystem::create_directories(dir_.path() / "Zone");
        std::filesystem::current_path(dir_.path() / "Zone");
    }
    void TearDown() override {
        g_MobHatchery.mh_Clear();
        g_KQRegenTable.kqrt_Clear();
        for (uint16_t h = 0; h < 8000; ++h)
            if (g_OrvelObjectManager.som_GetObject(h)) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
        std::filesystem::current_path(dir_.path());
        ServerTick::SetSource(nullptr);
    }
    void Walk(int rounds = 1) {
        for (int i = 0; i < rounds; ++i) {
            g_now += 10;
            g_MobHatchery.mh_RegenStep();
        }
    }
    void Kill(MobBreeder* b) {
        OrvelObjectClass::OrvelMob* m = b->mb_Mob();
        ASSERT_NE(m, nullptr);
        b->diedTick = g_now;
        g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 8);
    }
    void WriteDocument(const char* folder, const std::string& name, const std::string& text) {
        const std::filesystem::path p = dir_.path() / "9Data" / "Orvel" / "MobRegen" / folder;
        std::filesystem::create_directories(p);
        zone_test::WriteFile(p / (name + ".txt"), text);
    }
    MobBreedArgs Args(uint16_t mobId, int32_t count) {
        MobBreedArgs a;
        a.mapName = "Rou";
        a.x = 700, a.y = 800;
        a.mobId = mobId;
        a.count = count;
        a.regenSeconds = 5;
        a.owner = "Op";
        return a;
    }
    MobBreederGroup* OnlyGroup() {
        MobBreederGroup* found = nullptr;
        g_MobHatchery.mh_Groups().l_ForEach([&](MobBreederGroup* g, List<MobBreederGroup>*, ListHandle) {
            found = g;
            return false;
        });
        return found;
    }

    static StandInOps* s_ops;
    zone_test::ScopedTempDir dir_;
};
StandInOps* Breeding::s_ops = nullptr;

TEST_F(Breeding, KingdomQuestDocumentsLoadSortedAndFound) {
    const std::string doc = Document("#record\tG\tN\t1\t1\t0\t0\t5\n", Row("G", "Slime", 1));
    // An empty folder stops the start.
    std::filesystem::create_directories(dir_.path() / "9Data" / "Orvel" / "MobRegen" / "KingdomQuest");
    EXPECT_STREQ(g_KQRegenTable.kqrt_TryLoad(), "KQRegenTable::kqrt_Load : Path Invalid");
    // "AB" and "BA" order by little-endian words: "BA" first. A 13-character
    // name keeps its first 12.
    for (const char* name : {"AB", "BA", "LongNameOf13X"}) WriteDocument("KingdomQuest", name, doc);
    EXPECT_STREQ(g_KQRegenTable.kqrt_TryLoad(), "KQRegenTable::kqrt_Load : Path Invalid");  // Instant still empty
    g_KQRegenTable.kqrt_Clear();
    WriteDocument("Instant", "Cave", doc);
    ASSERT_EQ(g_KQRegenTable.kqrt_TryLoad(), nullptr);
    ASSERT_EQ(g_KQRegenTable.kqrt_Count(), 4);
    EXPECT_EQ(g_KQRegenTable.kqrt_NameAt(0), "BA");
    EXPECT_EQ(g_KQRegenTable.kqrt_NameAt(1), "AB");
    for (const char* name : {"AB", "BA", "Cave", "LongNameOf13", "LongNameOf13Y"})
        EXPECT_NE(g_KQRegenTable.kqrt_Find(name), nullptr) << name;
    for (const char* name : {"A", "Cav", "Nothing"}) EXPECT_EQ(g_KQRegenTable.kqrt_Find(name), nullptr) << name;

    // 50 documents load; the 51st stops.
    g_KQRegenTable.kqrt_Clear();
    for (int i = 0; i < 46; ++i) WriteDocument("Instant", "D" + std::to_string(i), doc);
    ASSERT_EQ(g_KQRegenTable.kqrt_TryLoad(), nullptr);
    EXPECT_EQ(g_KQRegenTable.kqrt_Count(), 50);
    WriteDocument("Instant", "Extra", doc);
    EXPECT_STREQ(g_KQRegenTable.kqrt_TryLoad("Extra"), "KQRegenTable::kqrt_Load : Too many kq regen table");
    g_KQRegenTable.kqrt_Clear();
    EXPECT_STREQ(g_KQRegenTable.kqrt_TryLoad("Missing"), "KQRegenTable::kqrt_Load : Error found");
}

TEST_F(Breeding, AScriptGroupPlacesEachMonsterOnceThenGoes) {
    WriteDocument("KingdomQuest", "Siege", Document("#record\tWall\tN\t300\t400\t0\t0\t0\n#record\tKin\tY\t1\t1\t0\t0\t0\n"
                                                    "#record\tBad\tN\t1\t1\t0\t0\t0\n",
                                                    Row("Wall", "Slime", 2) + Row("Kin", "Slime", 3) +
                                                        Row("Bad", "NoSuchMob", 2)));
    WriteDocument("Instant", "Cave", Document("", ""));
    ASSERT_EQ(g_KQRegenTable.kqrt_TryLoad(), nullptr);

    // The group's area moved to the given point; its name has no roaming path.
    EXPECT_EQ(ScriptBreed::cGroupRegenInstance_XY("Rou", "Siege", "Wall", 900, 950), 1);
    MobBreederGroup* g = OnlyGroup();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->roamingPath, nullptr);
    EXPECT_EQ(std::string(g->owner), "Def");
    EXPECT_EQ(g->l_Count(), 2);
    Walk();
    ASSERT_EQ(s_ops->placed.size(), 2u);
    EXPECT_EQ(s_ops->points[0].x, 900);
    EXPECT_EQ(s_ops->points[1].y, 950);
    // Each breeder places once: gone, its breeder is freed, then the group.
    for (MobBreeder* b : s_ops->placed) Kill(b);
    Walk(3);
    EXPECT_EQ(s_ops->placed.size(), 2u);
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 0);

    // A family group links its breeders but registers no family record.
    EXPECT_EQ(ScriptBreed::cGroupRegenInstance("Rou", "Siege", "Kin"), 1);
    g = OnlyGroup();
    ASSERT_NE(g->leader, nullptr);
    EXPECT_NE(g->leader->next, nullptr);
    EXPECT_EQ(g_FamilyMobManager.fmm_Find(g->leader), nullptr);
    g_MobHatchery.mh_Clear();

    // An unknown monster makes no breeder; the empty group goes at the next walk.
    EXPECT_EQ(ScriptBreed::cGroupRegenInstance("Rou", "Siege", "Bad"), 1);
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 1);
    Walk();
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 0);
    // Unknown documents and groups breed nothing.
    EXPECT_EQ(ScriptBreed::cGroupRegenInstance("Rou", "Nowhere", "Wall"), 0);
    EXPECT_EQ(ScriptBreed::cGroupRegenInstance("Rou", "Siege", "Nobody"), 0);
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 0);
}

TEST_F(Breeding, CountsAtAPointAreTakenAsTheirSizeOrCut) {
    struct Case {
        int32_t count;
        bool answer;
        int breeders;
    } cases[] = {
        {2, true, 2},
        {-3, true, 3},   // logged, taken as its size
        {0, true, 0},    // logged, none
        {70, false, 64}, // cut to what a group holds, logged
    };
    for (const Case& c : cases) {
        g_MobHatchery.mh_Clear();
        EXPECT_EQ(g_MobHatchery.mh_MobBreed(Args(1, c.count)), c.answer) << c.count;
        MobBreederGroup* g = OnlyGroup();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->l_Count(), c.breeders) << c.count;
        EXPECT_EQ(g->leader, nullptr);
        EXPECT_EQ(g->roamingPath, nullptr);
    }
    // The empty group goes at the next walk; an unknown monster takes none.
    g_MobHatchery.mh_Clear();
    EXPECT_TRUE(g_MobHatchery.mh_MobBreed(Args(1, 0)));
    Walk();
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 0);
    EXPECT_FALSE(g_MobHatchery.mh_MobBreed(Args(9999, 2)));
    EXPECT_EQ(g_MobHatchery.mh_GroupCount(), 0);

    // Breeders made at a point place at the next walk, around the point, and
    // come back after the regeneration time while regenerations are left.
    MobBreedArgs a = Args(1, 1);
    a.regenerations = 2;
    ASSERT_TRUE(g_MobHatchery.mh_MobBreed(a));
    Walk();
    ASSERT_EQ(s_ops->placed.size(), 1u);
    EXPECT_LE(std::abs(s_ops->points[0].x - 700), 50);
    MobBreeder* b = s_ops->placed[0];
    EXPECT_EQ(b->remaining, 1);
    Kill(b);
    Walk(2);  // the next walk computes the 5 s delay
    EXPECT_EQ(s_ops->placed.size(), 1u);
    Walk(5);
    EXPECT_EQ(s_ops->placed.size(), 2u);
}

TEST_F(Breeding, AFamilyBredAtAPointPlacesNewestMembersFirstAndFallsAfterThreeDeaths) {
    MobBreedArgs a = Args(1, 4);
    a.family = 1;
    ASSERT_TRUE(g_MobHatchery.mh_MobBreed(a));
    MobBreederGroup* g = OnlyGroup();
    MobBreeder* leader = g->leader;
    ASSERT_NE(leader, nullptr);
    Walk();
    ASSERT_EQ(s_ops->placed.size(), 4u);
    // Made: leader, m1, m2, m3; placed: leader, m3, m2, m1.
    EXPECT_EQ(s_ops->placed[0], leader);
    std::vector<MobBreeder*> made;
    g->l_ForEach([&](MobBreeder* b, List<MobBreeder>*, ListHandle) { return made.push_back(b), true; });
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(s_ops->placed[1], made[3]);
    EXPECT_EQ(s_ops->placed[3], made[1]);

    // Three deaths of the kind: the rest of the family dies by its own hand.
    ASSERT_NE(g_FamilyMobManager.fmm_Find(leader), nullptr);
    Kill(made[1]);
    Kill(made[2]);
    Walk();
    EXPECT_EQ(made[3]->mb_Mob()->so_GetMode(), 1);
    Kill(made[3]);
    Walk();
    OrvelObjectClass::OrvelMob* last = leader->mb_Mob();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->so_GetMode(), 3);
}

} // namespace
