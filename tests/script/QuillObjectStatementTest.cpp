// The statements that create, replace and remove objects, on a film whose
// map places monsters where they are told: what each makes, what it
// writes back, and that no object taken for a failed placing stays
// allocated.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "combat/CombatObjectOps.h"
#include "combat/CombatService.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobSpawn.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/quill/QuillTokenReader.h"
#include "script/QuillScriptMobRegenerator.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/FieldMap.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace {

namespace fs = std::filesystem;
using OrvelObjectClass::OrvelObject;

// Places every monster-like object where it is told; a placing at x 13
// fails with code 7.
class PlaceWhereTold : public mob::MobSpawnOps {
public:
    // Takes the place of the real placing: it gives the object its data, position, mode and HP,
    // and notes it in placed. 0 means success and any other value is a failure code.
    int so_mob_Regenerate(OrvelObject& self, const mob::RegenPlace& place) override {
        // Returns before the object is touched or noted, so whoever allocated it has to give it
        // back.
        if (place.x == 13) return 7;
        // Objects of another class take no mob data, and the cast is null for them.
        if (auto* m = dynamic_cast<OrvelObjectClass::OrvelMob*>(&self)) m->sm_SetMobData(place.mobId);
        *self.so_GetLocation() = {place.x, place.y};
        self.so_SetMode(1);
        self.so_SetHP(100);
        // The source is the object whose look is copied, or null for the default look.
        placed.push_back({self.so_OwnHandle(), place.source});
        return 0;
    }
    struct Placed {
        uint16_t handle;
        OrvelObject* look;
    };
    // Kept in the order of placing, so that a test can match entries to its statements by index.
    std::vector<Placed> placed;
};

class KillLog : public combat::ObjectOps {
public:
    // Expects a suicide: the object is its own killer and the damage is all the HP it has left.
    // Setting the HP to 0 matters, because that is how a second suicide finds it already dead.
    void so_KilledBy(OrvelObject& self, OrvelObject* killer, int32_t damage, int32_t, int) override {
        killed.push_back(self.so_OwnHandle());
        EXPECT_EQ(killer, &self);
        EXPECT_EQ(damage, self.so_GetHP());
        self.so_SetHP(0);
    }
    std::vector<uint16_t> killed;
};

uint32_t g_objNow = 100000;
// A clock that stands still, so a script pause does not run out while the test steps the film.
uint32_t ObjNow() { return g_objNow; }

// Plays script lines that make, replace or remove objects, then looks at the object manager, the
// film's variables and the log. The mob data, the object manager and the two recording classes are
// set up once for the suite; the working directory, book shelf, map and film are new for each
// test.
class QuillObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code ec;
        // The process number keeps test processes that run at the same time out of each other's
        // directory.
        const fs::path root = fs::temp_directory_path(ec) / ("zone_quill_objects." + std::to_string(::getpid()));
        fs::create_directories(root, ec);
        worldgen::DataBoxWorld::Sample().Write(root);
        // Loaded before the mob data, which takes it as an argument; static, so that it outlives
        // this function.
        static MobResistTable resists;
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        // The tables have been read by now, so the files are no longer needed.
        fs::remove_all(root, ec);
        // The manager is global, and another suite in the same process may already have
        // initialized it.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallMobSpawn();
        // The operation tables are given the addresses of these two objects, so they are static
        // and must not end with this function.
        static PlaceWhereTold ops;
        static KillLog kills;
        for (uint8_t kind : {ObjectKind::Mob, ObjectKind::Bandit, ObjectKind::NPC})
            ObjectOpsTable<mob::ObjectOps>::Install(kind, &ops);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Mob, &kills);
        s_ops = &ops;
        s_kills = &kills;
    }
    void SetUp() override {
        fs::create_directories(dir_.path() / "Zone");
        // Scripts are read from ../9Data relative to the working directory, so a Zone directory
        // inside the temp directory keeps them all within it.
        fs::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&ObjNow);
        QuillKeywordStatements::qks_Build();
        g_ScenarioBookShelf.sbs_Clear();
        // The recorders are shared by the whole suite; without clearing, a test would see the
        // entries of the one before.
        s_ops->placed.clear();
        s_kills->killed.clear();
        map_.fm_Name = Name3("Rou");
        cinema_.cc_SetArgument(&map_, nullptr);
    }
    void TearDown() override {
        g_ScenarioBookShelf.sbs_Clear();
        // Frees whatever the test left in use except the AxialFlag objects. The end must stay
        // below 0xFFFF: with <=, a 16-bit handle would wrap to 0 and the loop would never finish.
        for (uint16_t h = 0; h < 0xFFFF; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h); o && o->so_ObjectType() != ObjectKind::AxialFlag)
                g_OrvelObjectManager.som_FreeObject(h, 0, 0);
        ServerTick::SetSource(nullptr);
        fs::current_path(dir_.path());
    }
    // Plays main's lines once (the film then waits) with the variables a,
    // b and c.
    void Run(const std::string& lines) {
        const fs::path p = "../9Data/Orvel/ScenarioBookShelf/Objects.ps";
        fs::create_directories(p.parent_path());
        // The given lines run between the declarations and done = 1. The pause keeps main open
        // afterwards, as a, b, c and done would be dropped when the block ends and could no longer
        // be read.
        zone_test::WriteFile(p, "open [main]\n var a 0 b 0 c 0 done 0 .\n" + lines + "\n done = 1 .\n pause hour 1 .\nclose\n");
        // A test may call Run twice, so the shelf is emptied to make it read the new text, and the
        // old film is stopped before the new one starts.
        g_ScenarioBookShelf.sbs_Clear();
        ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Objects"));
        cinema_.cc_StopFilm("Objects", nullptr);
        ASSERT_GE(cinema_.cc_PlayFilm("Objects", nullptr, nullptr), 0);
        for (int i = 0; i < 200; ++i) cinema_.cc_Routine();
        // Reaching this line of the script proves that none of the statements ended the film; a
        // script that needs more than the 200 rounds fails here too.
        ASSERT_EQ(Var("done"), "1") << Log();
    }
    std::string Var(const char* name) {
        ScriptValue* v = cinema_.cc_FilmAt(0)->fb_Theater.t_Runner.fs_Variables().vs_FindVariable(name);
        return v ? v->text : "<none>";
    }
    static int InUse(uint8_t kind) {
        int n = 0;
        // Each kind owns one run of handles, from first to first + capacity - 1. The sum is taken
        // in 32 bits so that a range ending at the top of the 16-bit handles does not wrap.
        const ObjectKindRange r = kObjectKindRanges[kind];
        for (uint32_t h = r.first; h < uint32_t(r.first) + r.capacity; ++h)
            n += g_OrvelObjectManager.som_GetObject(uint16_t(h)) != nullptr;
        return n;
    }
    // Allocates an object without placing it. The handle is read later through so_OwnHandle, and
    // TearDown frees the object.
    OrvelObject* Take(uint8_t kind) {
        ObjectHandle h = 0xFFFF;
        return g_OrvelObjectManager.som_AllocObject(&h, kind);
    }
    std::string Log() const { return zone_test::AllLogText(dir_.path()); }

    static PlaceWhereTold* s_ops;
    static KillLog* s_kills;
    zone_test::ScopedTempDir dir_;
    FieldMap map_;
    ScenarioCinema cinema_;
};
PlaceWhereTold* QuillObjects::s_ops = nullptr;
KillLog* QuillObjects::s_kills = nullptr;

TEST_F(QuillObjects, MobRegenPlacesAMonsterOrABanditAndWritesItsHandle) {
    OrvelObject* player = Take(ObjectKind::Player);
    OrvelObject* npc = Take(ObjectKind::NPC);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(npc, nullptr);
    // The last argument picks what is made. The fourth and fifth lines write into done, which
    // Run's closing line then sets to 1, so their objects are looked up through placed instead.
    Run(" mobregen a \"Slime\" 700 800 0 0 0 .\n"
        " mobregen b \"Wolf\" 700 800 0 0 0 \"Beggar\" .\n"
        " mobregen c \"Wolf\" 700 800 0 0 0 " + std::to_string(player->so_OwnHandle()) + " .\n"
        " mobregen done \"Wolf\" 700 800 0 0 0 " + std::to_string(npc->so_OwnHandle()) + " .\n"
        " mobregen done \"Wolf\" 700 800 0 0 0 64000 .");
    ASSERT_EQ(s_ops->placed.size(), 5u);
    OrvelObject* a = g_OrvelObjectManager.som_GetObject(uint16_t(std::stoi(Var("a"))));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->so_ObjectType(), ObjectKind::Mob);
    // The sample data gives Slime the id 1.
    EXPECT_EQ(a->so_GetMobID(), 1);
    EXPECT_EQ(a->so_GetLocationX(), 700);
    // "beggar" in any case: a bandit of the default look.
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(uint16_t(std::stoi(Var("b"))))->so_ObjectType(), ObjectKind::Bandit);
    EXPECT_EQ(s_ops->placed[1].look, nullptr);
    // A player's handle: a bandit with that player's look.
    EXPECT_EQ(s_ops->placed[2].look, player);
    // Another object's handle: a bandit of the default look, nothing copied
    // from an NPC; no object in use: an ordinary monster.
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(s_ops->placed[3].handle)->so_ObjectType(), ObjectKind::Bandit);
    EXPECT_EQ(s_ops->placed[3].look, nullptr);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(s_ops->placed[4].handle)->so_ObjectType(), ObjectKind::Mob);
}

TEST_F(QuillObjects, AFailedPlacingLeavesNoObjectAllocated) {
    // Counted before the script runs, so that equal counts afterwards show each failed statement
    // gave its object back.
    const int mobs = InUse(ObjectKind::Mob), doors = InUse(ObjectKind::Door), npcs = InUse(ObjectKind::NPC);
    // Unknown mob, missing arguments, no walkable point on a map the zone
    // does not hold (x 0, y 0), the placing's own failure (x 13), and a door
    // on no loaded map.
    Run(" mobregen a \"NoSuchMob\" 700 800 0 0 0 .\n"
        " mobregen a \"Slime\" 700 800 0 0 (1 / 0) .\n"
        " mobregen a \"Slime\" 0 800 0 0 0 .\n"
        " mobregen a \"Slime\" 700 0 0 0 0 .\n"
        " mobregen a \"Slime\" 13 800 0 0 0 .\n"
        " npcstand a \"Slime\" 13 800 0 0 0 .\n"
        " doorbuild a \"CastleDoor\" 700 800 0 0 0 .");
    // A failed placing writes nothing to its variable. Run's own check has already shown that the
    // film goes on after all seven failures.
    EXPECT_EQ(Var("a"), "0");
    EXPECT_EQ(InUse(ObjectKind::Mob), mobs);
    EXPECT_EQ(InUse(ObjectKind::Door), doors);
    EXPECT_EQ(InUse(ObjectKind::NPC), npcs);
    const std::string log = Log();
    EXPECT_NE(log.find("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Invalid mob"), std::string::npos);
    EXPECT_NE(log.find("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Marking fail"), std::string::npos);
}

TEST_F(QuillObjects, ChangeAndExchangeActOnlyOnObjectsTheyMayReplace) {
    OrvelObject* player = Take(ObjectKind::Player);
    OrvelObject* mob = Take(ObjectKind::Mob);
    OrvelObject* gone = Take(ObjectKind::Mob);
    ASSERT_TRUE(player && mob && gone);
    *mob->so_GetLocation() = {400, 500};
    // The statements put the new object where the old one stands, so this one needs a position and
    // a map.
    mob->so_SetFieldMap(&map_);
    const uint16_t goneHandle = gone->so_OwnHandle();
    // From here on goneHandle names no object. The count on the next line comes after the release,
    // so it leaves that object out.
    g_OrvelObjectManager.som_FreeObject(goneHandle, 0, 0);
    const int mobs = InUse(ObjectKind::Mob);
    // The first three statements must be refused: one is given a player, two a handle no longer in
    // use. The fourth is allowed.
    Run(" a = " + std::to_string(player->so_OwnHandle()) + " .\n exchange2mob a \"Slime\" .\n" +
        " b = " + std::to_string(goneHandle) + " .\n exchange2mob b \"Slime\" .\n change2mob b \"Slime\" .\n" +
        " c = " + std::to_string(mob->so_OwnHandle()) + " .\n change2npc c \"Wolf\" .");
    // The player stays; a released object is no object.
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(player->so_OwnHandle()), player);
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelExchange2Mob::sa_Step : Invalid object"), std::string::npos);
    EXPECT_EQ(InUse(ObjectKind::Mob), mobs);
    // An NPC stands where the monster stands, the monster stays.
    ASSERT_EQ(s_ops->placed.size(), 1u);
    // The variable c went in with the monster's handle and now holds that of the NPC.
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(uint16_t(std::stoi(Var("c"))));
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->so_ObjectType(), ObjectKind::NPC);
    EXPECT_EQ(npc->so_GetLocationX(), 400);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(mob->so_OwnHandle()), mob);

    // exchange2mob replaces a monster by a new one in its place.
    const int before = InUse(ObjectKind::Mob);
    // A second film, with c declared afresh. The exchange releases the old monster, so mob must
    // not be used after this.
    Run(" c = " + std::to_string(mob->so_OwnHandle()) + " .\n exchange2mob c \"Wolf\" .");
    EXPECT_EQ(InUse(ObjectKind::Mob), before);
    OrvelObject* wolf = g_OrvelObjectManager.som_GetObject(uint16_t(std::stoi(Var("c"))));
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->so_GetMobID(), 3);
    // Taken over from the replaced monster, which stood at 400, 500.
    EXPECT_EQ(wolf->so_GetLocationY(), 500);
}

TEST_F(QuillObjects, SuicideAndVanishByHandleAndName) {
    OrvelObject* mob = Take(ObjectKind::Mob);
    ASSERT_NE(mob, nullptr);
    // This monster was not placed by a script, so it gets its data and HP by hand; without HP
    // there would be nothing left to kill.
    static_cast<OrvelObjectClass::OrvelMob*>(mob)->sm_SetMobData(1);
    mob->so_SetHP(50);
    ASSERT_GT(mob->so_GetHP(), 0);
    const std::string h = std::to_string(mob->so_OwnHandle());
    // The handle is the value of the variable the target names.
    Run(" a = " + h + " .\n suicide #\"a\" .\n suicide #\"a\" .\n suicide nosuchmob .\n vanish handle 12 .");
    // Killed once: a dead object does not die again.
    ASSERT_EQ(s_kills->killed.size(), 1u);
    EXPECT_EQ(s_kills->killed[0], mob->so_OwnHandle());
    const std::string log = Log();
    EXPECT_NE(log.find("QuillEventScriptNode::OrvelSuicide::sa_Step : Invalid mob id"), std::string::npos);
    EXPECT_NE(log.find("nosuchmob"), std::string::npos);
    EXPECT_NE(log.find("QuillEventScriptNode::OrvelObjectVanish::sa_Step : Invalid mob id"), std::string::npos);
}

} // namespace

namespace {

// Builds a tab-separated document of two tables: one record per name in groups, and one Slime
// record per name in rows. The two lists are separate, so a test can name a group twice or give a
// row whose group does not exist. Each record must have as many values as its table has columns, 7
// and 16.
std::string RegenDocument(const std::vector<std::string>& groups, const std::vector<std::string>& rows) {
    std::string s = "#table\tMobRegenGroup\n#columntype\tstring[20]\tstring[1]\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
                    "#columnname\tGroupIndex\tIsFamily\tX\tY\tWidth\tHeight\tRange\n";
    for (const std::string& g : groups) s += "#record\t" + g + "\tN\t300\t400\t0\t0\t0\n";
    s += "#table\tMobRegen\n#columntype\tstring[20]\tstring[33]\tbyte\tbyte\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd"
         "\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\n"
         "#columnname\tG\tM\tC\tF\tT\tMin\tMax\tS1\tB1\tS2\tB2\tFirst\tB3\tS3\tB4\tS4\n";
    for (const std::string& r : rows) s += "#record\t" + r + "\tSlime\t1\t0\t3\t2\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    return s + "#end\n";
}

TEST(QuillRegenGroups, AMapsDocumentIsReadOnDemandAndEachGroupStoredOnce) {
    zone_test::ScopedTempDir dir;
    fs::create_directories(dir.path() / "Zone");
    fs::current_path(dir.path() / "Zone");
    fs::create_directories("../9Data/Orvel/MobRegen");
    zone_test::WriteFile("../9Data/Orvel/MobRegen/Cave.txt",
                         RegenDocument({"Bats", "Wolves"}, {"Bats", "Bats", "Wolves", "Ghosts"}));
    std::vector<std::string> many;
    // 1100 groups, enough to pass the first 1024 places while reading a single document.
    for (int i = 0; i < 1100; ++i) many.push_back("G" + std::to_string(i));
    zone_test::WriteFile("../9Data/Orvel/MobRegen/Big.txt", RegenDocument(many, many));

    QuillScriptMobRegenerator r;
    const QuillScriptMobRegenerator::Record* bats = r.psmr_find("Cave", "Bats");
    ASSERT_NE(bats, nullptr);
    EXPECT_EQ(r.psmr_Loads(), 1u);
    // A group listed twice is stored once; a row without its group is not.
    EXPECT_EQ(r.psmr_Count(), 2u);
    // The group name is held as bytes, so just the four letters of "Bats" are compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bats->group), 4), "Bats");
    // Wolves came in with the same document, so the number of loads stays at 1.
    EXPECT_NE(r.psmr_find("Cave", "Wolves"), nullptr);
    EXPECT_EQ(r.psmr_Loads(), 1u);
    // An absent group reads the document again, and is still absent.
    EXPECT_EQ(r.psmr_find("Cave", "Ghosts"), nullptr);
    EXPECT_EQ(r.psmr_Loads(), 2u);
    EXPECT_EQ(r.psmr_find("Nowhere", "Bats"), nullptr);
    // Past 1024 groups the records double.
    EXPECT_EQ(r.psmr_Capacity(), 1024u);
    ASSERT_NE(r.psmr_find("Big", "G1099"), nullptr);
    EXPECT_EQ(r.psmr_Capacity(), 2048u);
    // 2 from Cave and 1100 from Big. Cave has been read twice by now, so the total also shows that
    // reading it again stores nothing twice.
    EXPECT_EQ(r.psmr_Count(), 1102u);
    // Looked up anew, to show that a group stored before the records grew can still be found.
    EXPECT_NE(r.psmr_find("Cave", "Bats"), nullptr);
    EXPECT_NE(zone_test::AllLogText(dir.path()).find("QuillScriptMobRegenerator::psmr_Load : Group name not found"),
              std::string::npos);
    fs::current_path(dir.path());

    // The interval units' letters; an unknown one counts seconds.
    EXPECT_EQ(ScriptInterrupt::sim_IntervalTicks('H', 2), 72000u);
    // An 'm' counts thousandths of a second and a tick lasts a tenth, so 250 makes 2.5 ticks, cut
    // to 2.
    EXPECT_EQ(ScriptInterrupt::sim_IntervalTicks('m', 250), 2u);
    // 7 seconds at ten ticks each. The 'H' above follows the same rate: 2 * 3600 * 10 = 72000.
    EXPECT_EQ(ScriptInterrupt::sim_IntervalTicks('x', 7), 70u);
}

} // namespace

namespace {

TEST_F(QuillObjects, TheBreederPlacesAtAPointOrInAPlaceAndGivesBackWhatItCannotPlace) {
    // No statements are needed; this provides a running film whose frame stack can evaluate the
    // arguments.
    Run("");
    QuillScriptStack::FrameStack* fs = &cinema_.cc_FilmAt(0)->fb_Theater.t_Runner;
    // Parses each text into an argument of its own, in order, as a statement's loader would. The
    // lists made in the calls below are temporaries that live until the end of the full
    // expression, so the breeder can use the raw pointer during the call.
    auto args = [](const std::vector<std::string>& texts) {
        auto list = std::make_unique<QuillEventScriptNode::ArgumentList>();
        for (size_t i = 0; i < texts.size(); ++i) {
            // The "." ends the expression, as in a statement.
            const std::string line = texts[i] + " .";
            int lineNumber = 1;
            QuillTokenReader tr(line.data(), line.size(), &lineNumber);
            list->arguments[i] = std::make_unique<QuillEventScriptNode::Express>();
            EXPECT_TRUE(list->arguments[i]->sa_Load(&tr)) << line;
        }
        return list;
    };
    const int mobs = InUse(ObjectKind::Mob), effects = InUse(ObjectKind::Effect);
    ObjectHandle h = 0xFFFF;
    // The caller allocates and the breeder decides: on success the object stays in use, on failure
    // the breeder frees it, and the pointer must not be used again.
    OrvelObject* slime = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    ASSERT_TRUE(ScriptMobBreeder::smb_ObjectRegen(fs, slime, h, args({"\"Slime\"", "300", "400", "0"}).get()));
    EXPECT_EQ(slime->so_GetLocationY(), 400);
    // An effect is no object the breeder places; an argument that fails to
    // evaluate fails (an absent one would be the empty value).
    OrvelObject* effect = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Effect);
    EXPECT_FALSE(ScriptMobBreeder::smb_ObjectRegen(fs, effect, h, args({"\"Slime\"", "300", "400", "0"}).get()));
    OrvelObject* other = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    EXPECT_FALSE(ScriptMobBreeder::smb_ObjectRegen(fs, other, h, args({"\"Slime\"", "300", "4 / 0", "0"}).get()));
    EXPECT_EQ(InUse(ObjectKind::Effect), effects);
    // The slime is the one monster left over; the one whose argument failed has been freed.
    EXPECT_EQ(InUse(ObjectKind::Mob), mobs + 1);
    // In the place of an object without a map: none placed.
    other = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob);
    // The slime has a position but no map, because the placing used in this suite does not set
    // one.
    EXPECT_FALSE(ScriptMobBreeder::smb_ObjectChange(
        fs, other, h, args({std::to_string(slime->so_OwnHandle()), "\"Wolf\""}).get()));
    EXPECT_EQ(InUse(ObjectKind::Mob), mobs + 1);
    EXPECT_NE(Log().find("ScriptMobBreeder::smb_ObjectRegen : Invalid ObjType"), std::string::npos);
    EXPECT_NE(Log().find("ScriptMobBreeder::smb_ObjectChange : Null map"), std::string::npos);
}

} // namespace

namespace {

TEST_F(QuillObjects, ArgumentReadersAndTheObjectListKeepTheirBounds) {
    Run("");
    QuillScriptStack::FrameStack* fs = &cinema_.cc_FilmAt(0)->fb_Theater.t_Runner;
    std::unique_ptr<QuillEventScriptNode::Express> parsed[2];
    // Both texts parse without error; the division fails when it is evaluated, not when it is
    // loaded.
    const char* texts[2] = {"7 .", "4 / 0 ."};
    for (int i = 0; i < 2; ++i) {
        int line = 1;
        QuillTokenReader tr(texts[i], strlen(texts[i]), &line);
        parsed[i] = std::make_unique<QuillEventScriptNode::Express>();
        ASSERT_TRUE(parsed[i]->sa_Load(&tr));
    }
    // Plain pointers into parsed, which has to outlive the reader that uses them.
    QuillEventScriptNode::Express* arguments[2] = {parsed[0].get(), parsed[1].get()};
    QuillEventScriptNode::ScriptParameterPaser p(arguments, 2, fs, "GTMobRegenKey::sa_Step");
    int32_t n = 0;
    const char* text = nullptr;
    OrvelObject* o = nullptr;
    EXPECT_TRUE(p.spp_Number(0, &n));
    EXPECT_EQ(n, 7);
    EXPECT_FALSE(p.spp_Number(1, &n));
    EXPECT_FALSE(p.spp_Text(1, &text));
    EXPECT_FALSE(p.spp_Object(1, &o));
    // Index 5 lies past the two arguments given, which is a plain failure and no read beyond the
    // array.
    EXPECT_FALSE(p.spp_Number(5, &n));
    // The name passed to the reader is put straight in front of its message, and the index tells
    // which argument failed.
    EXPECT_NE(Log().find("GTMobRegenKey::sa_StepParameter Index : 1"), std::string::npos);

    // 100 monsters met: the first 64 are kept, and the list's text stops
    // before 240 characters.
    AxialListObjectList list(1u << ObjectKind::Mob);
    std::vector<OrvelObject*> mobs;
    for (int i = 0; i < 100; ++i) mobs.push_back(Take(ObjectKind::Mob));
    OrvelObject* player = Take(ObjectKind::Player);
    // A player's kind is not in the list's mask. It is offered first, yet entry 0 below is the
    // first monster, so it took no place.
    list.ali_Work(nullptr, player, 0);
    bool goesOn = true;
    // The call stands left of && on purpose: the other way round, the first refusal would keep the
    // remaining monsters from being offered at all.
    for (OrvelObject* m : mobs) goesOn = list.ali_Work(nullptr, m, 0) && goesOn;
    EXPECT_FALSE(goesOn);
    ASSERT_EQ(list.alol_Count(), 64);
    EXPECT_EQ(list.alol_Handle(0), mobs[0]->so_OwnHandle());
    EXPECT_EQ(list.alol_Handle(63), mobs[63]->so_OwnHandle());
    ScriptValue out;
    list.alol_MakeList(&out);
    EXPECT_LE(strlen(out.text), 240u);
    // Each handle is followed by a space. A text ending in one was cut between handles; a handle
    // cut in two would end in a digit.
    EXPECT_EQ(out.text[strlen(out.text) - 1], ' ');
    // rfind with position 0 looks at the start alone, so this tests that the text begins with the
    // first monster's handle.
    EXPECT_EQ(std::string(out.text).rfind(std::to_string(mobs[0]->so_OwnHandle()) + " ", 0), 0u);
}

} // namespace
