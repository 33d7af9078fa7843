// The character classes: the id table, the class rules of the six lines and
// the monster class, the level rows and their lookups, and the faults of a
// class parameter file, which stop the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "player/CharClassLines.h"
#include "player/CharClassManager.h"
#include "player/PlayerService.h"
#include "support/TempDir.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"

namespace {

namespace fs = std::filesystem;
using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// A bare target for the swing test, neither a player nor given any operations of its own.
struct Mobile : OrvelMobileObject {
    uint8_t so_BriefSightClass() const override { return 3; }
};

// The level a player's level operation reports, and its LP timer.
struct PlayerOps : player::ObjectOps {
    // The class code asks for the level through the operation table, so a test picks the row to be
    // read by setting this field.
    uint8_t level = 1;
    bool lpDue = false;
    int regenerated = 0;
    uint8_t so_GetLevel(const OrvelObject&) override { return level; }
    // Answers what the test put in lpDue, so no clock is involved in whether a regeneration is
    // due.
    bool sp_LPTick(OrvelObject&) override { return lpDue; }
    void sp_LPRegenerate(OrvelObject&) override { ++regenerated; }
};

// Counts the stops and ignores the flag passed with them, so the tests see that a stop was asked
// for but not in which way.
struct CombatOps : combat::ObjectOps {
    int bashStops = 0;
    void smo_BashStop(OrvelObject&, bool) override { ++bashStops; }
};

class CharClasses : public ::testing::Test {
protected:
    // Both tables are keyed by the object kind and keep the address of a fixture member. Calls the
    // class rules make for the player therefore end in ops and combat.
    void SetUp() override {
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &combat);
    }
    // The tables outlive the fixture, so the pointers are taken out before ops and combat are
    // destroyed; a later test would otherwise call into dead objects.
    void TearDown() override {
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }

    // Nothing is loaded into it here: a test that needs level rows sets them itself.
    CharClassManager classes;
    PlayerOps ops;
    CombatOps combat;
    OrvelPlayer player;
};

TEST_F(CharClasses, IdsWithoutAClassResolveToThePlainClass) {
    struct Case {
        uint32_t id;
        uint8_t answers;
    } cases[] = {{0, 0}, {1, 1}, {27, 27}, {28, 28}, {29, 0}, {63, 0}, {64, 0}, {255, 0}, {100000, 0}};
    for (const Case& c : cases) EXPECT_EQ(classes.ccm_GetClass(c.id).cc_GetClassID(), c.answers) << c.id;
    for (uint32_t id = 1; id <= 28; ++id) EXPECT_EQ(classes.ccm_GetClass(id).cc_GetClassID(), id);
    // Compares addresses, not just ids: an id without a class gets the one shared plain object,
    // not a copy that also answers 0. The monster class is a separate object with the highest id,
    // 28.
    EXPECT_EQ(&classes.ccm_GetClass(29), &classes.ccm_PlainClass());
    EXPECT_EQ(&classes.ccm_GetClass(255), &classes.ccm_PlainClass());
    EXPECT_EQ(&classes.ccm_GetClass(28), &classes.ccm_MobClass());
    // The shape byte keeps the class in bits 2-6; the other bits do not count.
    EXPECT_EQ(classes.ccm_ClassOfShape(uint8_t(16 << 2 | 0x83)).cc_GetClassID(), 16);
    // 31 is the largest id five bits can hold and has no class, so the plain one answers. In the
    // check above, 16 << 2 | 0x83 is 0xC3, and (0xC3 >> 2) & 31 is 16 again.
    EXPECT_EQ(classes.ccm_ClassOfShape(uint8_t(31 << 2)).cc_GetClassID(), 0);
}

TEST_F(CharClasses, EveryClassAnswersItsLineRules) {
    // The index of a row is its class id, so inserting or moving a row shifts the ids after it.
    // lineBase is the first id of the line: 1, 6, 11, 16, 21 or 26, and 0 for the plain and the
    // monster class. next is the class a job change leads to: 1 goes to 2 and 2 to 3, while 3, 4
    // and 5 answer themselves. The short last line has 26 going to 27, which stays.
    struct Row {
        uint8_t lineBase, next, lineCode;
        AttackRhythmKind rhythm;
    };
    constexpr auto M = AttackRhythmKind::Melee, R = AttackRhythmKind::Range;
    // By id 0..28.
    const Row rows[] = {
        {0, 0, 3, M},   {1, 2, 3, M},   {1, 3, 3, M},   {1, 3, 3, M},   {1, 4, 3, M},   {1, 5, 3, M},
        {6, 7, 3, M},   {6, 8, 3, M},   {6, 8, 3, M},   {6, 9, 3, M},   {6, 10, 3, M},  {11, 12, 0, R},
        {11, 13, 0, R}, {11, 13, 0, R}, {11, 14, 0, R}, {11, 15, 0, R}, {16, 17, 3, M}, {16, 18, 3, M},
        {16, 18, 3, M}, {16, 19, 3, M}, {16, 20, 3, M}, {21, 22, 3, M}, {21, 23, 3, M}, {21, 23, 3, M},
        {21, 24, 3, M}, {21, 25, 3, M}, {26, 27, 3, M}, {26, 27, 3, M}, {0, 0, 3, AttackRhythmKind::Mob},
    };
    for (uint32_t id = 0; id <= 28; ++id) {
        const CharClass& c = classes.ccm_GetClass(id);
        EXPECT_EQ(c.cc_GetLineBase(), rows[id].lineBase) << id;
        EXPECT_EQ(c.cc_GetNextClass(), rows[id].next) << id;
        EXPECT_EQ(c.cc_GetLineCode(), rows[id].lineCode) << id;
        EXPECT_EQ(c.cc_GetAttackRhythm(), rows[id].rhythm) << id;
    }
    // A Warrior's job change leads to itself.
    EXPECT_EQ(classes.ccm_GetClass(3).cc_GetNextClass(), 3);
}

TEST_F(CharClasses, EarlierClassesAreThoseBeforeInTheLine) {
    // Indexed by id as well. The fourth and fifth class of a line are branches beside each other:
    // 4 and 5 both have {1, 2, 3}, so neither is earlier than the other. No class is earlier than
    // itself, and the first of a line has an empty set.
    const std::vector<std::set<uint32_t>> earlier = {
        {}, {}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3}, {}, {6}, {6, 7}, {6, 7, 8}, {6, 7, 8},
        {}, {11}, {11, 12}, {11, 12, 13}, {11, 12, 13}, {}, {16}, {16, 17}, {16, 17, 18}, {16, 17, 18},
        {}, {21}, {21, 22}, {21, 22, 23}, {21, 22, 23}, {}, {26}, {},
    };
    // Asks about every value a uint8_t can hold, so ids of other lines and ids without a class
    // must be answered with false too.
    for (uint32_t id = 0; id <= 28; ++id)
        for (uint32_t other = 0; other <= 255; ++other)
            EXPECT_EQ(classes.ccm_GetClass(id).cc_IsEarlierClass(uint8_t(other)), earlier[id].count(other) == 1)
                << id << " asked about " << other;
}

TEST_F(CharClasses, OnlyTheArcherLineSwingsAtARangedOnlyTarget) {
    // The same target is asked about twice. Before it is marked ranged-only each class may swing
    // at it, so the refusals in the second loop come from the mark alone.
    Mobile target;
    for (uint32_t id = 0; id <= 28; ++id) EXPECT_TRUE(classes.ccm_GetClass(id).cc_CanSwingAt(target)) << id;
    target.smo_SetRangedOnly(true);
    for (uint32_t id = 0; id <= 28; ++id)
        EXPECT_EQ(classes.ccm_GetClass(id).cc_CanSwingAt(target), id >= 11 && id <= 15) << id;
}

TEST_F(CharClasses, MaxHPAndSPReadTheRowOfThePlayersLevel) {
    // ccm_Object gives write access, which cc_SetRow needs; ccm_GetClass(1) is read as const
    // elsewhere.
    CharClass& fighter = classes.ccm_Object(1);
    CharClassLevelRow first{}, last{};
    // Only the columns the two formulas read are filled. The maximum is the row's base plus 5 for
    // each point the player's value lies above the row's, and minus 5 for each point below.
    first.con = 20, first.baseMaxHP = 300, first.men = 10, first.baseMaxSP = 100;
    last.con = 90, last.baseMaxHP = 9000, last.men = 80, last.baseMaxSP = 4000;
    fighter.cc_SetRow(1, first);
    fighter.cc_SetRow(150, last);
    // At level 1, CON 26 against 20 gives 6 * 5 + 300 = 330 HP, and MEN 12 against 10 gives 110
    // SP. At level 151 row 150 is read: (26 - 90) * 5 + 9000 = 8680 HP and (12 - 80) * 5 + 4000 =
    // 3660 SP, so a player below the row's values ends under the base.
    struct Case {
        uint8_t level;
        int32_t hp, sp;
    } cases[] = {
        {1, (26 - 20) * 5 + 300, (12 - 10) * 5 + 100},
        // A stored 0 reads level 1, anything above 150 reads level 150.
        {0, 330, 110},
        {151, (26 - 90) * 5 + 9000, (12 - 80) * 5 + 4000},
        {255, 8680, 3660},
    };
    for (const Case& c : cases) {
        ops.level = c.level;
        EXPECT_EQ(fighter.cc_MaxHP(player, 26), c.hp) << int(c.level);
        EXPECT_EQ(fighter.cc_MaxSP(player, 12), c.sp) << int(c.level);
    }
    // The guarded lookup takes the all-zero row for a level above 150.
    EXPECT_EQ(fighter.cc_GetRowGuarded(150).baseMaxHP, 9000);
    // Unlike the maximum above, this lookup does not move an outside level to the nearest row: 151
    // and 0 both give 0 instead of 9000 and 300.
    EXPECT_EQ(fighter.cc_GetRowGuarded(151).baseMaxHP, 0);
    EXPECT_EQ(fighter.cc_GetRowGuarded(0).baseMaxHP, 0);
    // The plain class never loads: 5 x CON and 5 x MEN.
    EXPECT_EQ(classes.ccm_PlainClass().cc_MaxHP(player, 26), 130);
    // Id 200 has no class and resolves to the plain one, so 12 MEN gives 5 * 12 = 60.
    EXPECT_EQ(classes.ccm_GetClass(200).cc_MaxSP(player, 12), 60);
    // The Sentinel line has 1 SP whatever its MEN.
    EXPECT_EQ(classes.ccm_GetClass(27).cc_MaxSP(player, 5000), 1);
    EXPECT_EQ(classes.ccm_GetClass(26).cc_MaxSP(player, 0), 1);
    // Far out of range, the sum stays in 32 bits.
    EXPECT_EQ(fighter.cc_MaxHP(player, INT32_MAX), INT32_MAX);
}

TEST_F(CharClasses, TheMageLineStopsTheNormalAttackAfterASkill) {
    for (uint32_t id = 0; id <= 28; ++id) {
        // The one counter serves the whole loop and is reset for each class; otherwise ids after
        // 16 would see the stops of earlier ones.
        combat.bashStops = 0;
        classes.ccm_GetClass(id).cc_AfterSkillResult(player);
        EXPECT_EQ(combat.bashStops, id >= 16 && id <= 20 ? 1 : 0) << id;
    }
}

TEST_F(CharClasses, TheSentinelLineRegeneratesLPWhenDueAndAlive) {
    // The first two rows regenerate, in modes 1 and 2. Each of the others breaks one condition:
    // the timer is not due, the mode is 3, or the class is outside the line of 26 and 27.
    struct Case {
        uint32_t id;
        uint8_t mode;
        bool due;
        int regenerated;
    } cases[] = {{26, 1, true, 1}, {27, 2, true, 1}, {27, 2, false, 0}, {27, 3, true, 0}, {1, 1, true, 0}};
    for (const Case& c : cases) {
        ops.regenerated = 0;
        ops.lpDue = c.due;
        player.so_SetMode(c.mode);
        classes.ccm_GetClass(c.id).cc_Routine(player);
        EXPECT_EQ(ops.regenerated, c.regenerated) << c.id << " mode " << int(c.mode);
    }
    // Classes without LP answer 0.
    EXPECT_EQ(classes.ccm_GetClass(1).cc_MaxLP(), 0);
    EXPECT_EQ(classes.ccm_GetClass(1).cc_LPRecoverTime(), 0u);
}

// ---- the parameter files ----

// The row as a file declares it: the columns in byte order.
const char* const kParamHead =
    "#table\tParam\n"
    "#columntype\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tdwrd\tstring[64]\tword"
    "\tword\tdwrd\tdwrd\tword\n"
    "#columnname\tLevel\tStr\tCon\tInt\tUnused\tDex\tMen\tHPStone\tHPStoneMax\tHPStonePrice\tSPStone\tSPStoneMax"
    "\tSPStonePrice\tReserved\tMaxHP\tMaxSP\tReserved2\tSkillPoint\tMobDamageRate\n";

// The values follow the column order of kParamHead and differ by level where the load test looks,
// so a shifted column or a row stored under the wrong level shows. Level 73 gets 83 HP stones and
// 93 SP stones at most, 73 / 10 = 7 skill points and a rate of 973.
std::string ParamRow(int level, int con, int hp) {
    return "#record\t" + std::to_string(level) + "\t5\t" + std::to_string(con) + "\t5\t0\t5\t5\t50\t" +
           std::to_string(10 + level) + "\t10\t30\t" + std::to_string(20 + level) + "\t10\t-\t" + std::to_string(hp) +
           "\t77\t0\t" + std::to_string(level / 10) + "\t" + std::to_string(900 + level) + "\n";
}

// A file with every level but the skipped one.
std::string ParamFile(int con, int skip = 0) {
    // Levels start at 1, so the default skip of 0 leaves none out.
    std::string s = kParamHead;
    for (int level = 1; level <= 150; ++level)
        if (level != skip) s += ParamRow(level, con, 100 + level);
    return s + "#end\n";
}

// Writes every class's file into the shared folder, from a zone folder.
void WriteAllClasses(const std::string& fighter) {
    // Every other class gets CON 7, which tells its rows from those of the text passed in. The
    // paths are relative, so this has to run before the test enters "zone".
    for (const char* name : CharClassManager::kParamFiles)
        zone_test::WriteFile(fs::path("9Data/Orvel/World") / (std::string(name) + ".txt"),
                             name == std::string("ParamFighterServer") ? fighter : ParamFile(7));
    // The test moves in here before loading, so the manager has to find 9Data from a folder below
    // the one that holds it.
    fs::create_directories("zone");
}

// Joins the text of all files in the current folder whose name begins with the prefix. With no
// such file the text is empty, and a search in it fails as it should.
std::string FilesStartingWith(const char* prefix) {
    std::string text;
    for (const auto& f : fs::directory_iterator(fs::current_path()))
        if (f.path().filename().string().rfind(prefix, 0) == 0) text += zone_test::ReadFile(f.path());
    return text;
}

TEST(CharClassFiles, EveryLevelRowLoadsAndTheWorldsOwnFileComesFirst) {
    zone_test::ScopedTempDir dir;
    WriteAllClasses(ParamFile(20));
    // Only this class has a file in the folder of world W. Its CON of 33 against the shared 7
    // shows which of the two was read.
    zone_test::WriteFile("9Data/Orvel/World/W/ParamMageServer.txt", ParamFile(33));
    fs::current_path("zone");
    CharClassManager classes;
    classes.ccm_Load("W");
    const CharClass& fighter = classes.ccm_GetClass(1);
    for (uint32_t level = 1; level <= 150; ++level) {
        const CharClassLevelRow& row = fighter.cc_GetRow(level);
        // An ASSERT, so a misplaced row ends the test at its level instead of failing for the
        // levels after it as well.
        ASSERT_EQ(row.level, int32_t(level));
        EXPECT_EQ(row.con, 20);
        EXPECT_EQ(row.baseMaxHP, 100 + level);
        EXPECT_EQ(row.baseMaxSP, 77);
        EXPECT_EQ(row.hpStoneMax, int32_t(10 + level));
        EXPECT_EQ(row.spStoneMax, int32_t(20 + level));
        EXPECT_EQ(row.empowerPoints, int32_t(level / 10));
        EXPECT_EQ(row.mobDamageRate, 900 + level);
    }
    EXPECT_EQ(classes.ccm_GetClass(16).cc_GetRow(1).con, 33);
    // Class 17 has no file under W and falls back to the shared one.
    EXPECT_EQ(classes.ccm_GetClass(17).cc_GetRow(1).con, 7);
    // The monster and plain classes load nothing.
    EXPECT_EQ(classes.ccm_GetClass(28).cc_GetRow(1).con, 0);
    EXPECT_EQ(classes.ccm_GetClass(0).cc_GetRow(1).con, 0);
}

TEST(CharClassFilesDeathTest, AFaultOfAParameterFileStopsTheStart) {
    // The fast style forks right at the EXPECT_EXIT, so the child works in this case's temporary
    // folder and its log files are there for the parent. The threadsafe style would run the test
    // anew in a new process, with a folder of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Has all 150 levels, so the check for a missing level passes and the lack of columns is what
    // stops the load.
    std::string narrow = "#table\tParam\n#columntype\tdwrd\tdwrd\n#columnname\tLevel\tMaxHP\n";
    for (int level = 1; level <= 150; ++level) narrow += "#record\t" + std::to_string(level) + "\t100\n";
    narrow += "#end\n";
    struct Case {
        const char* what;
        std::string fighter;  // null-like: no file at all when empty
        const char* assertLine;
        const char* exitLine;
    } cases[] = {
        {"no file", "", "CharClass::cc_Load : Error in read[ParamFighterServer]", "ParamFighterServer"},
        {"level 73 missing", ParamFile(20, 73), "CharClass::cc_Load : Error in level[73]", "ParamFighterServer"},
        {"level 150 missing", ParamFile(20, 150), "CharClass::cc_Load : Error in level[150]", "ParamFighterServer"},
        {"row narrower than read", narrow, "Row shorter than its layout : ParamFighterServer level 1 value 8[1]",
         "ParamFighterServer"},
    };
    for (const Case& c : cases) {
        zone_test::ScopedTempDir dir;
        WriteAllClasses(c.fighter);
        // WriteAllClasses has written an empty file for the empty string; removing it makes the
        // load meet a missing file instead.
        if (c.fighter.empty()) fs::remove("9Data/Orvel/World/ParamFighterServer.txt");
        fs::current_path("zone");
        CharClassManager classes;
        EXPECT_EXIT(classes.ccm_Load("W"), ::testing::ExitedWithCode(kFatalExitStatus), "") << c.what;
        // The manager ran and exited in the child, so the parent can only judge the fault by the
        // files it left behind.
        EXPECT_NE(FilesStartingWith("Assert").find(c.assertLine), std::string::npos)
            << c.what << "\n" << FilesStartingWith("Assert");
        EXPECT_NE(FilesStartingWith("ExitLog").find(c.exitLine), std::string::npos) << c.what;
    }
}

} // namespace
