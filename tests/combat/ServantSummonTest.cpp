// Summoned servants and the other extras a blast applies: where the n-th
// servant stands, a summon that meets a full servant pool or a refused
// placing, a servant whose master's slot is freed or reused, the strip roll
// by slot, the expand entry's hit values and the polymorph look with 4/176.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/DamageArgument.h"
#include "combat/skill/Polymorph.h"
#include "combat/skill/ServantSummon.h"
#include "combat/skill/SkillExtras.h"
#include "foundation/OrvelRadian.h"
#include "foundation/OrvelScript.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "world/FieldMap.h"
#include "world/BriefRecords.h"
#include "world/OrvelServant.h"
#include "SkillEffectScene.h"

namespace {

using namespace cast_test;
using namespace skill_extras;

// The 19 types and 19 column names pair up by position, so BreedRow has to write its 19 values in
// the same order.
const char* kBreedHead =
    "#table\tSkillBreedMob\n#columntype\tbyte\tstring[32]\tstring[32]\tbyte\tstring[20]\tstring[20]\tword\tstring[20]"
    "\tdwrd\tstring[32]\tstring[20]\tdwrd\tword\tword\tstring[32]\tstring[20]\tstring[20]\tstring[20]\tbyte\n"
    "#columnname\tNo\tSkill\tMob\tCount\tAI\tRegenLoc\tDistance\tShot\tValue\tAbState\tTrigger\tRange\tInterval"
    "\tExplosions\tExplosionSkill\tExplosionLoc\tDead\tMultiTarget\tCheck\n";
const char* kStripHead =
    "#table\tNeutralization\n#columntype\tbyte\tstring[32]\tword\tword\tword\tword\tbyte\n"
    "#columnname\tNo\tSkill\tRight\tLeft\tBody\tCostume\tCheck\n";
const char* kPolymorphHead =
    "#table\tPolymorph\n#columntype\tbyte\tstring[32]\tstring[32]\tbyte\tbyte\tbyte\n"
    "#columnname\tNo\tSkill\tMob\tFlag1\tFlag2\tCheck\n";
const char* kExpandHead =
    "#table\tExpandSkill\n#columntype\tbyte\tstring[32]\tstring[32]\tword\tstring[32]\tword\tbyte\n"
    "#columnname\tNo\tSkill\tCondition\tRate\tAbState\tCritical\tCheck\n";

// The tables name skills by text, and Bolt80 to Bolt83 are the names that resolve to these IDs.
constexpr uint16_t kCall = 80, kStrip = 81, kForm = 82, kSmash = 83;

class ServantSummon : public SkillEffect {
protected:
    void SetUp() override {
        SkillEffect::SetUp();
        Load({Hit(kCall, 1), Hit(kStrip, 0), Hit(kForm, 1), Hit(kSmash, 0)});
        caster = Caster(1000, {});
        ASSERT_NE(caster, nullptr);
        victim = Enter(1200);
        ASSERT_NE(victim, nullptr);
        // The sample monster table: its first monster is "Slime".
        OrvelMob* any = Foe(1500);
        ASSERT_NE(any, nullptr);
        // The tables give monsters by name, so the monster data has to be in place before a test
        // reads a row with Slime in it. The macro is needed because a fatal failure inside a
        // helper only leaves that helper.
        ASSERT_NO_FATAL_FAILURE(MonsterData(*any, 0));
        // The hooks are global. TearDown puts this copy back, so that one test's lambdas do not
        // run in the next.
        saved = g_ExtrasHooks;
    }
    void TearDown() override {
        g_ExtrasHooks = saved;
        polymorph::g_EraseState = nullptr;
        g_SkillExtras.Clear();
        SkillEffect::TearDown();
    }
    // Closes the text with #end, parses it as the table file and hands it to the loader. Returns
    // the loader's result, which is null when the table was accepted.
    const char* Read(const std::string& text) {
        OrvelScript doc;
        const std::string all = text + "#end\n";
        EXPECT_TRUE(doc.ss_ReadBytes("MiscDataTable.txt", all.data(), all.size()));
        return g_SkillExtras.Load(doc);
    }
    static std::string BreedRow(const char* skill, int count, const char* place, int distance) {
        return std::string("#record\t1\t") + skill + "\tSlime\t" + std::to_string(count) + "\tRoot\t" + place + "\t" +
               std::to_string(distance) + "\t-\t0\t-\t-\t0\t0\t0\t-\t-\t-\t-\t1\n";
    }

    OrvelPlayer* caster = nullptr;
    OrvelPlayer* victim = nullptr;
    Hooks saved;
};

TEST_F(ServantSummon, FourServantsAtDistance100Stand45StepsApartFromTheCastersFacing) {
    ASSERT_EQ(Read(std::string(kBreedHead) + BreedRow("Bolt80", 4, "Caster", 100)), nullptr);
    const SkillRecord& r = g_SkillExtras.GetSkill(kCall);
    ASSERT_EQ(r.summonCount, 4);
    // Directions wrap at 180, so four servants stand 180 / 4 = 45 units apart. From 170, servant 1
    // gets 215 - 180 = 35, servant 2 gets 260 - 180 = 80 and servant 3 gets 305 - 180 = 125.
    caster->so_SetFacing(170);
    struct Case {
        int n;
        uint8_t direction;
    } const cases[] = {{0, 170}, {1, 35}, {2, 80}, {3, 125}};  // 170 + 45n, wrapped at 180
    for (const Case& c : cases) {
        LocationRecord at;
        uint8_t direction = 0;
        ASSERT_TRUE(mdt_Summon_RegenLoc(&r, c.n, caster, nullptr, &at, &direction)) << c.n;
        EXPECT_EQ(direction, c.direction) << c.n;
        // Sine and cosine are scaled by 1024, and the sine goes with x, so direction 0 points
        // along positive y. The multiplication comes before the division, since dividing first in
        // whole numbers would lose the fraction.
        EXPECT_EQ(at.x, 1000 + 100 * OrvelRadian::sr_Sin(c.direction) / 1024) << c.n;
        EXPECT_EQ(at.y, 500 + 100 * OrvelRadian::sr_Cos(c.direction) / 1024) << c.n;
    }
}

TEST_F(ServantSummon, ThePlaceIsTheCasterOrTheLocationAndNothingElse) {
    caster->so_SetFacing(20);
    const LocationRecord location{1300, 700};
    SkillRecord r;
    r.summonCount = 2;
    struct Case {
        int32_t place;
        uint16_t distance;
        bool placed;
        LocationRecord at;
    } const cases[] = {
        {0, 0, true, {1000, 500}},   // at the caster, its facing
        {1, 0, true, {1300, 700}},   // at the location
        {2, 0, false, {}},           // no such place
    };
    for (const Case& c : cases) {
        r.place = c.place, r.distance = c.distance;
        LocationRecord at{};
        uint8_t direction = 0;
        // With a distance of 0 the servant's number has no effect: servant 1 of 2 still stands on
        // the place itself and takes the caster's facing of 20.
        EXPECT_EQ(mdt_Summon_RegenLoc(&r, 1, caster, &location, &at, &direction), c.placed) << c.place;
        if (!c.placed) continue;
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
        EXPECT_EQ(direction, 20);
    }
    LocationRecord at;
    uint8_t direction;
    // Place 1 reads the location, so a null one is refused below. The test with four servants also
    // passes null, but its place is the caster and it succeeds.
    r.place = 1;
    EXPECT_FALSE(mdt_Summon_RegenLoc(&r, 0, caster, nullptr, &at, &direction)) << "a target place needs a location";
    EXPECT_FALSE(mdt_Summon_RegenLoc(nullptr, 0, caster, &location, &at, &direction));
    EXPECT_FALSE(mdt_Summon_RegenLoc(&r, 0, nullptr, &location, &at, &direction));
    EXPECT_FALSE(mdt_Summon_RegenLoc(&r, 0, caster, &location, nullptr, &direction));
}

TEST_F(ServantSummon, ASummonStopsAtAFullPoolAndReleasesAServantItCannotPlace) {
    ASSERT_EQ(Read(std::string(kBreedHead) + BreedRow("Bolt80", 3, "Caster", 0)), nullptr);
    const LocationRecord at = *caster->so_GetLocation();
    // Placing is refused here (no monster spawning): each servant goes back.
    const uint16_t used = g_OrvelObjectManager.som_GetKindList(ObjectKind::Servant)->l_Count();
    EXPECT_EQ(mdt_SkillBlast_Summon(*caster, nullptr, kCall, &at, 0), 0);
    EXPECT_EQ(g_OrvelObjectManager.som_GetKindList(ObjectKind::Servant)->l_Count(), used);
    EXPECT_EQ(mdt_SkillBlast_Summon(*caster, nullptr, kCall, &at, 1), 0) << "the blast kind is not the record's";

    // Every servant taken: the summon takes none and stops.
    std::vector<ObjectHandle> held;
    for (ObjectHandle h = kNoObject; g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Servant) != nullptr;)
        held.push_back(h);
    // The loop above ends when the pool has nothing left to give. Reaching the full capacity also
    // shows that the refused summons left no servant behind.
    ASSERT_EQ(held.size(), size_t(ObjectPoolCapacity(ObjectKind::Servant)));
    EXPECT_EQ(mdt_SkillBlast_Summon(*caster, nullptr, kCall, &at, 0), 0);
    for (ObjectHandle h : held) g_OrvelObjectManager.som_FreeObject(h, 0, 0);
}

// Placing always succeeds; the map's script calls are kept with what they got.
struct PlacingServants : mob::ObjectOps {
    // A result of 0 means placed: with these operations installed, the summon counts both of its
    // servants.
    int so_mob_Regenerate(OrvelObject&, const mob::RegenPlace&) override { return 0; }
};
struct RecordingScript : lua::Service {
    // Installs itself on construction and uninstalls on destruction, so the service pointer does
    // not outlast the object.
    RecordingScript() { lua::Install(this); }
    ~RecordingScript() override { lua::Install(nullptr); }
    int32_t lss_FuncExec(LuaScriptScenario* script, const char* function,
                         LuaScriptArgument::LuaArgumentDefault& argument) override {
        // The kind is checked before the cast below, which is valid only for a servant-summon
        // argument. Calls for another scenario or another kind are answered with 0 and not
        // recorded.
        if (script != scenario || argument.la_Kind() != LuaScriptArgument::LuaArgumentKind::ServantSummon) return 0;
        const auto& a = static_cast<const LuaScriptArgument::LuaArgumentServantSummon&>(argument);
        calls.push_back(std::string(function) + " " + std::string(a.map->fm_Name.fn_Bytes, a.map->fm_Name.fn_Length()) + " " +
                        std::to_string(a.summoner->so_OwnHandle()));
        servants.push_back(a.servant->so_OwnHandle());
        return 0;
    }
    int scenarioTag = 0;  // any scenario address; never run here
    LuaScriptScenario* scenario = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    std::vector<std::string> calls;
    std::vector<int32_t> servants;
};

TEST_F(ServantSummon, EachServantPlacedFiresTheMapsServantSummonFunction) {
    ASSERT_EQ(Read(std::string(kBreedHead) + BreedRow("Bolt80", 2, "Caster", 0)), nullptr);
    PlacingServants placing;
    // The table is given a pointer to a local object, so the entry has to be reset before the test
    // ends.
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Servant, &placing);
    RecordingScript script;
    auto* field = dynamic_cast<FieldMap*>(caster->so_GetFieldMap());
    ASSERT_NE(field, nullptr);
    const LocationRecord at = *caster->so_GetLocation();
    field->fm_SetScript(script.scenario);
    ASSERT_TRUE(field->fm_SetScriptFunction(FieldMap::ServantSummon, "OnServant"));
    EXPECT_EQ(mdt_SkillBlast_Summon(*caster, nullptr, kCall, &at, 0), 2);
    const std::string call = "OnServant Field " + std::to_string(caster->so_OwnHandle());
    EXPECT_EQ(script.calls, (std::vector<std::string>{call, call}));
    ASSERT_EQ(script.servants.size(), 2u);
    // The function is called once for each servant, and the two calls must not get the same one.
    EXPECT_NE(script.servants[0], script.servants[1]);
    for (int32_t h : script.servants) {
        OrvelObject* o = g_OrvelObjectManager.som_GetObject(ObjectHandle(h));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->so_ObjectType(), ObjectKind::Servant);
    }
    // Placed servants stay allocated until they are freed here. The map's scenario is reset as
    // well, because it points into the local script object.
    for (int32_t h : script.servants) g_OrvelObjectManager.som_FreeObject(ObjectHandle(h), 0, 0);
    field->fm_SetScript(nullptr);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Servant, nullptr);
}

TEST_F(ServantSummon, AServantWhoseMastersSlotIsFreedOrReusedActsForNoOne) {
    ObjectHandle h = kNoObject;
    auto* servant = static_cast<OrvelObjectClass::OrvelServant*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Servant));
    ASSERT_NE(servant, nullptr);
    ObjectHandle masterHandle = kNoObject;
    OrvelObject* master = g_OrvelObjectManager.som_AllocObject(&masterHandle, ObjectKind::Player);
    ASSERT_NE(master, nullptr);
    servant->so_serv_SetMaster(master);
    EXPECT_EQ(servant->smo_GetMaster(), master);
    EXPECT_EQ(servant->so_GetHandle(), masterHandle);

    // The master's slot freed and taken by another player under the same handle.
    g_OrvelObjectManager.som_FreeObject(masterHandle, 0, 0);
    std::vector<ObjectHandle> others;
    // Takes player slots until the freed handle comes round again, since the pool need not hand it
    // out first. The handles are kept so that they can all be freed at the end.
    for (ObjectHandle again = kNoObject; g_OrvelObjectManager.som_AllocObject(&again, ObjectKind::Player) != nullptr;) {
        others.push_back(again);
        if (again == masterHandle) break;
    }
    ASSERT_FALSE(others.empty());
    ASSERT_EQ(others.back(), masterHandle);
    // The handle is in use again, so looking up the handle alone would find the new player. The
    // servant has to notice that this is not the master it was given, and then answers with its
    // own handle.
    EXPECT_EQ(servant->smo_GetMaster(), nullptr);
    EXPECT_EQ(servant->so_GetHandle(), h) << "no longer forwards to the slot's new player";
    EXPECT_EQ(servant->so_serv_GetActiveMaster(), nullptr);
    for (ObjectHandle o : others) g_OrvelObjectManager.som_FreeObject(o, 0, 0);
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
}

TEST_F(ServantSummon, AStripChanceOf300SucceedsOnRolls0To299) {
    ASSERT_EQ(Read(std::string(kStripHead) + "#record\t1\tBolt81\t300\t0\t50\t0\t1\n"), nullptr);
    // Static because the hook lambdas capture nothing and still have to share these values with
    // the loop.
    static uint32_t roll;
    static std::vector<int> stripped;
    g_ExtrasHooks.stripRoll = [] { return roll; };
    g_ExtrasHooks.stripSlot = [](OrvelObject&, int slot) { stripped.push_back(slot); };
    static int32_t rate;
    g_ExtrasHooks.stripRate = [](OrvelObject&) { return rate; };
    struct Case {
        uint32_t roll;
        int32_t rate;
        std::vector<int> slots;
    } const cases[] = {
        {0, 1000, {7, 12}},     // both named slots
        {49, 1000, {7, 12}},
        {50, 1000, {12}},       // the body's chance is 50
        {299, 1000, {12}},
        {300, 1000, {}},
        {999, 1000, {}},
        {199, 1200, {}},        // a set-item rate above 1000 reaches every slot
    };
    // A slot is stripped when the roll is below its chance. The row gives 300 to Right and 50 to
    // Body, so a roll of 49 strips slots 7 and 12, 50 strips only 12, and 300 strips none.
    for (const Case& c : cases) {
        roll = c.roll, rate = c.rate;
        stripped.clear();
        mdt_PostSkillBlast(*caster, victim, kStrip);
        if (c.rate == 1000) {
            EXPECT_EQ(stripped, c.slots) << c.roll;
        } else {
            // The roll of 199 is just below the 200 by which this rate exceeds 1000. Slots with a
            // chance of 0 in the row are stripped too, so the number of slots is compared.
            EXPECT_EQ(stripped.size(), size_t(kSlots)) << c.roll;
        }
    }
    // These values strip two slots from a player, so an empty list below is due to the target
    // being null or a monster.
    roll = 0, rate = 1000;
    stripped.clear();
    mdt_PostSkillBlast(*caster, nullptr, kStrip);
    OrvelMob* mob = Foe(1300);
    mdt_PostSkillBlast(*caster, mob, kStrip);
    EXPECT_TRUE(stripped.empty()) << "only players are stripped";
}

TEST_F(ServantSummon, AnExpandEntryGivesItsRateAndBonusOnlyToATargetInItsCondition) {
    ASSERT_EQ(Read(std::string(kExpandHead) + "#record\t1\tBolt83\tSlow\t1500\t-\t70\t1\n"), nullptr);
    static int asked;
    static bool slowed;
    g_ExtrasHooks.stateAttribute = [](const OrvelObject&, int condition) {
        asked = condition;
        return slowed;
    };
    // The hook is asked in both rounds, with Slow from the row arriving as condition 2. If it
    // answers false, the rate stays at 1000 and the bonus at 0; if true, the row's 1500 and 70
    // apply.
    for (bool s : {false, true}) {
        slowed = s;
        uint16_t empower = 0;
        const LocationRecord origin = *caster->so_GetLocation();
        DamageArgument d(caster, victim, g_SkillDataBox.sdb_FindSkill(kSmash), &empower, &origin);
        mdt_ArgumentLoad(d);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(d.DamageRate, s ? 1500 : 1000);
        EXPECT_EQ(d.CriticalBonus, s ? 70 : 0);
    }
}

TEST_F(ServantSummon, APolymorphShowsTheMonsterAnd4_176EndsIt) {
    ASSERT_EQ(Read(std::string(kPolymorphHead) + "#record\t1\tBolt82\tSlime\t0\t0\t1\n"), nullptr);
    // Puts the actual polymorph function in the hook, so the test runs from the table row through
    // to the look and the packet.
    g_ExtrasHooks.polymorph = &polymorph::smo_ply_Polymorph;
    auto look = [&] { return BriefRecord::Get16(caster->sp_BriefRecord(), BriefRecord::Char::kPolymorph); };
    auto told = [&](uint16_t expected) {
        // The handle is read at offset 2 and the look at offset 4 of a ten-byte frame. The first
        // match decides the answer; later frames are not compared.
        for (const std::string& f : Sent(*caster))
            if (Word(f) == Command(4, 175) && f.size() == 10) return Word(f, 4) == expected && Word(f, 2) == caster->so_GetHandle();
        return false;
    };
    // Drops the frames sent so far, so that the check after the cast sees only what the cast
    // sends.
    Sent(*caster);
    // The skill is aimed at the victim, but the look and the packet checked are the caster's.
    mdt_PostSkillBlast(*caster, victim, kForm);
    EXPECT_EQ(look(), 1);
    EXPECT_TRUE(told(1));
    EXPECT_EQ(polymorph::HeldBy(*caster), polymorph::kSkillHeld);
    polymorph::sp_NC_CHAR_DEPOLYMORPH_CMD(*caster);
    EXPECT_EQ(look(), polymorph::kNoLook);
    EXPECT_TRUE(told(polymorph::kNoLook));

    // A look held by a state: 4/176 asks the state's erase with 7282, only while it is held.
    static std::vector<std::pair<uint16_t, uint16_t>> erased;
    polymorph::g_EraseState = [](OrvelObject&, uint16_t index, uint16_t code) -> uint16_t {
        erased.push_back({index, code});
        return code;
    };
    EXPECT_EQ(polymorph::sp_ChangePolymorph(*caster, 1, 5), 1);
    // State 6 does not hold the look, so its end returns kNoLook but leaves the look set by state
    // 5 in place.
    EXPECT_EQ(polymorph::sp_ChangePolymorph(*caster, polymorph::kNoLook, 6), polymorph::kNoLook) << "another state's end";
    EXPECT_EQ(look(), 1);
    polymorph::sp_NC_CHAR_DEPOLYMORPH_CMD(*caster);
    EXPECT_TRUE(erased.empty()) << "state 5 is not held";
    // With state 5 now on the caster, the same command asks for the erase exactly once.
    effectStates.so_AbnormalState_SetByIndex(*caster, caster, 5, 1, true, 5000, 5000, 9);
    polymorph::sp_NC_CHAR_DEPOLYMORPH_CMD(*caster);
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0].first, 5);
    EXPECT_EQ(erased[0].second, 7282);
}

} // namespace
