/*
 * Writes a small sample world of monster tables to disk, loads it and checks the answers and the
 * failure texts. A test first edits the tables in memory, then Loaded writes and reads them, so a
 * later edit would have no effect. The resistance table loads before the monster box, which looks
 * names up in it, and the skill store then binds weapons, groups and animations. A failed step
 * returns a text naming where it stopped, null means success, and details go to the failure log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DataBoxTestWorld.h"
#include "foundation/BTree.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"

namespace {

using databox_test::TestWorld;
using worldgen::DataBoxWorld;

// Does all its work in the constructor. It uses EXPECT because ASSERT returns from the function,
// which a constructor does not allow, and it keeps the stop text for the test to judge, since some
// tests want the load to fail.
struct Loaded {
    MobResistTable resists;
    MobDataBox box;
    DataBoxStop stop = nullptr;
    explicit Loaded(TestWorld& w) {
        EXPECT_TRUE(w.Write());
        EXPECT_TRUE(resists.mrt_TryLoad(w.Path("MobResist.orv").c_str()));
        stop = box.mdb_TryLoad(w.Root().c_str(), resists);
    }
};

TEST(MobDataBox, SampleWorldLoadsAndAnswersByIdAndName) {
    TestWorld w;
    Loaded l(w);
    ASSERT_EQ(l.stop, nullptr) << w.FailureLog();
    const MobDataBox& box = l.box;

    // The count is the largest id plus one, 13 + 1, and not the number of monsters, which is nine.
    EXPECT_EQ(box.mdb_GetIDCount(), 14u);
    // Gaps and ids past the largest answer null, and write nothing.
    for (uint32_t id : {0u, 4u, 6u, 7u, 9u, 14u, 0xFFFFu}) EXPECT_EQ(box[id], nullptr) << id;
    ASSERT_NE(box[5], nullptr);
    EXPECT_EQ(DataBoxField::U16(box[5]->info, MobInfoField::kID), 5);

    EXPECT_EQ(box.mdb_IndexFromName("KingSlime"), 2);
    EXPECT_EQ(box.mdb_IndexFromName("kingslime"), MobDataBox::kNoMob);  // case-sensitive
    EXPECT_EQ(box.mdb_IndexFromName("King"), MobDataBox::kNoMob);

    // "-" names no resistance; otherwise the MobResist row's index.
    EXPECT_EQ(box[1]->resistance, 0xFFFF);
    EXPECT_EQ(box[2]->resistance, 1);
    EXPECT_EQ(box[3]->resistance, 0);

    EXPECT_NE(box[2]->killAnnounce, nullptr);
    EXPECT_EQ(box[3]->killAnnounce, nullptr);
    EXPECT_NE(box[3]->killLog, nullptr);
    EXPECT_EQ(box[10]->lifeTime, 600u);
    EXPECT_EQ(box[1]->lifeTime, 0u);
    EXPECT_EQ(box[1]->groupState, -1);

    std::vector<uint16_t> walked;
    uint32_t cursor;
    for (bool more = box.mdb_FirstIndex(cursor); more; more = box.mdb_NextIndex(cursor))
        walked.push_back(box.mdb_IndexToMobID(cursor));
    EXPECT_EQ(walked, (std::vector<uint16_t>{1, 2, 3, 5, 8, 10, 11, 12, 13}));
    EXPECT_EQ(box.mdb_IndexToMobID(9), MobDataBox::kNoMob);

    EXPECT_EQ(box.mdb_GetType(8), 17u);
    // An id without a monster, be it kNoMob or the gap 4, has type 33. The empty log below shows
    // that none of these misses is reported as a failure.
    EXPECT_EQ(box.mdb_GetType(MobDataBox::kNoMob), 33u);
    EXPECT_EQ(box.mdb_GetType(4), 33u);
    EXPECT_EQ(w.FailureLog(), "");
}

TEST(MobDataBox, KillPermissionByKillTypeAndIdentity) {
    TestWorld w;
    Loaded l(w);
    ASSERT_EQ(l.stop, nullptr);
    const MobDataBox& box = l.box;
    // Slime: kill type 0; TownGuard: 1 (not by identity 2); CastleDoor: 2 (by nobody but 3).
    EXPECT_TRUE(box.mdb_CanIKill(1, 2));
    EXPECT_TRUE(box.mdb_CanIKill(5, 1));
    EXPECT_FALSE(box.mdb_CanIKill(5, 2));
    for (uint32_t identity : {0u, 1u, 2u}) EXPECT_FALSE(box.mdb_CanIKill(8, identity));
    for (uint16_t id : {1, 2, 3, 5, 8, 10}) EXPECT_TRUE(box.mdb_CanIKill(id, 3)) << id;
    EXPECT_TRUE(box.mdb_CanIKill(MobDataBox::kNoMob, 2));
    // The log has to be empty here, so that the message found next can only come from identity 7,
    // which is reported but still allowed.
    EXPECT_EQ(w.FailureLog(), "");
    EXPECT_TRUE(box.mdb_CanIKill(1, 7));
    EXPECT_NE(w.FailureLog().find("MobDataBox::mdb_CanIKill : Unknown identity[7]"), std::string::npos);
}

TEST(MobDataBox, InvalidKillTypeAndMissingKillAbleRow) {
    TestWorld w;
    // Row 0 belongs to monster 1 and row 1 to monster 2. Kill type 3 is invalid: the kill is
    // refused and the log gives the monster's id, not the type.
    worldgen::SetU32(w.world.mobInfoServer[0], MobInfoServerField::kKillType, 3);
    worldgen::SetU32(w.world.mobInfoServer[1], MobInfoServerField::kKillType, 2);
    w.world.mobKillAble.resize(2);  // kill type 2 reads the reader's row of zeros
    Loaded l(w);
    ASSERT_EQ(l.stop, nullptr);
    EXPECT_FALSE(l.box.mdb_CanIKill(1, 0));
    EXPECT_NE(w.FailureLog().find("MobDataBox::mdb_CanIKill : Invalid MobKillType[1]"), std::string::npos);
    EXPECT_FALSE(l.box.mdb_CanIKill(2, 0));
    // Identity 3 may kill even where the row of zeros refuses identity 0.
    EXPECT_TRUE(l.box.mdb_CanIKill(2, 3));
}

TEST(MobDataBox, SpeciesComparisons) {
    TestWorld w;
    Loaded l(w);
    ASSERT_EQ(l.stop, nullptr);
    const MobDataBox& box = l.box;
    // The answer is the position of the first species name the two monsters share, or -1. An id
    // that is a gap, 0xFFFF or past the end also gives -1.
    EXPECT_EQ(box.mdb_SameSpeciesIndex(1, 2), 0);  // both "Slime" first
    EXPECT_EQ(box.mdb_SameSpeciesIndex(3, 10), 0);
    EXPECT_EQ(box.mdb_SameSpeciesIndex(1, 3), -1);
    EXPECT_EQ(box.mdb_SameSpeciesIndex(8, 8), -1);  // "-" never matches, even itself
    EXPECT_EQ(box.mdb_SameSpeciesIndex(1, 4), -1);
    EXPECT_EQ(box.mdb_SameSpeciesIndex(1, 0xFFFF), -1);
    EXPECT_EQ(box.mdb_SameSpeciesIndex(1, 200), -1);

    // The result is a code and not a yes or no: 0xFF00 when the first id is 0xFFFF, 0xFF01 when
    // both ids are the same, 1 for a shared species in the column given last and 0 for none. A
    // test for nonzero would take the first two for a match.
    EXPECT_EQ(box.mdb_IsSameSpecies(0xFFFF, 1, 0), 0xFF00u);
    EXPECT_EQ(box.mdb_IsSameSpecies(2, 2, 0), 0xFF01u);
    EXPECT_EQ(box.mdb_IsSameSpecies(1, 2, 0), 1u);
    EXPECT_EQ(box.mdb_IsSameSpecies(3, 10, 1), 0u);  // "-" and "Flyer"
    EXPECT_EQ(box.mdb_IsSameSpecies(1, 3, 1), 0u);   // both "-": none is no match
    EXPECT_EQ(box.mdb_IsSameSpecies(1, 2, 4), 0u);
    EXPECT_EQ(box.mdb_IsSameSpecies(1, 200, 0), 0u);
}

// One way to break a world and what must follow. change edits the tables before they are written,
// stop is the exact text returned, each of lines must occur in the failure log, and absent, if
// set, must not.
struct LoadFault {
    const char* what;
    std::function<void(DataBoxWorld&)> change;
    const char* stop;
    std::vector<const char*> lines;
    const char* absent = nullptr;
};

TEST(MobDataBox, InconsistentTablesStopTheLoadWithTheirTexts) {
    // Each case starts from a fresh sample world, so only its own change is wrong. The number
    // after DataOrder mismatch is a monster id and not a row: swapping rows 0 and 1 reports 1,
    // swapping rows 2 and 3 reports 3, the id that belongs at row 2.
    const LoadFault faults[] = {
        {"duplicate id",
         [](DataBoxWorld& d) { d.AddMob({5, "TownGuard2", 0, 0, "-", {}, {}}); },
         "MobDataBox::mdb_Load",
         {"Data duplicate in MobInfo.orv[5]"}},
        {"reordered species",
         [](DataBoxWorld& d) { std::swap(d.mobSpecies[0], d.mobSpecies[1]); },
         "MobDataBox::mdb_Load",
         {"MobDataBox::mdb_Load : DataOrder mismatch[1]"}},
        {"reordered quest species",
         [](DataBoxWorld& d) { std::swap(d.questSpecies[2], d.questSpecies[3]); },
         "MobDataBox::mdb_Load",
         {"MobDataBox::mdb_Load : DataOrder mismatch[3]"}},
        {"one quest species row fewer: no conflict among the first three tables",
         [](DataBoxWorld& d) { d.questSpecies.pop_back(); },
         "MobDataBox::mdb_Load",
         {"MobDataBox::mdb_Load : Mob number mismatch[0]"},
         "Conflict"},
        {"one species row fewer, from the front",
         [](DataBoxWorld& d) { d.mobSpecies.erase(d.mobSpecies.begin()); },
         "MobDataBox::mdb_Load",
         {"MobDataBox::mdb_Load : Mob number mismatch[0]", "Conflict [1/1/2]"}},
        {"unknown resistance name",
         [](DataBoxWorld& d) {
             // Row 2 is monster 3. The load passes on the stop text of the resistance lookup
             // instead of its own and does not end the process.
             worldgen::SetName(d.mobInfoServer[2], MobInfoServerField::kResistName, 32, "ResFire");
         },
         "MobResistTable::operator []",
         {"MobResistTable::operator [] : Invalid index[ResFire]"}},
        {"resistance names are case-sensitive",
         [](DataBoxWorld& d) {
             worldgen::SetName(d.mobInfoServer[2], MobInfoServerField::kResistName, 32, "resnormal");
         },
         "MobResistTable::operator []",
         {"MobResistTable::operator [] : Invalid index[resnormal]"}},
        {"a table of another row size",
         [](DataBoxWorld& d) { d.mobKillAble.clear(); },
         "BinaryDataBox<T>::bdb_ReadData",
         {"BinaryDataBox<T>::bdb_ReadData : readfail", "Code:16:22\tORV:16:22"}},
    };
    for (const LoadFault& f : faults) {
        TestWorld w;
        f.change(w.world);
        std::string log;
        // This case needs a wrong row size in the file itself, so the good tables are written
        // first and one file is then replaced. Loaded is not used here: it would write the world
        // again and undo the replacement.
        if (std::string(f.what) == "a table of another row size") {
            // MobKillAble written with one byte more per row than its reader expects.
            ASSERT_TRUE(w.Write());
            BinaryTableWriter wrong(MobKillAble::kTableCode, sizeof(MobKillAble) + 1);
            uint8_t row[8] = {};
            wrong.btw_AddRow(row, sizeof row);
            ASSERT_TRUE(wrong.btw_Write(w.Path("MobKillAble.orv")));
            MobResistTable resists;
            MobDataBox box;
            ASSERT_TRUE(resists.mrt_TryLoad(w.Path("MobResist.orv").c_str()));
            DataBoxStop stop = box.mdb_TryLoad(w.Root().c_str(), resists);
            ASSERT_NE(stop, nullptr) << f.what;
            EXPECT_STREQ(stop, f.stop) << f.what;
        } else {
            Loaded l(w);
            ASSERT_NE(l.stop, nullptr) << f.what;
            EXPECT_STREQ(l.stop, f.stop) << f.what;
            EXPECT_EQ(l.box[1], nullptr) << f.what << ": a failed load leaves no entries";
        }
        log = w.FailureLog();
        for (const char* line : f.lines) EXPECT_NE(log.find(line), std::string::npos) << f.what << "\n" << log;
        if (f.absent) {
            EXPECT_EQ(log.find(f.absent), std::string::npos) << f.what << "\n" << log;
        }
    }
}

bool MobDataBoxFailInsert(BTree&, const char*, int32_t) { return false; }

TEST(MobDataBox, TrieAllocationFailureStopsTheLoad) {
    TestWorld w;
    // Loaded does the whole load in its constructor, so the failing insert must be in place before
    // it. The hook is not part of the box, so the old one is put back for later tests.
    DataBoxTrieInsertFn previous = SetDataBoxTrieInsertForTest(MobDataBoxFailInsert);
    Loaded l(w);
    SetDataBoxTrieInsertForTest(previous);
    EXPECT_STREQ(l.stop, "MobDataBox::mdb_Load");
    EXPECT_NE(w.FailureLog().find("MobDataBox::mdb_Load : memory leak for BTree[1]"), std::string::npos);
}

// Tries of the skill and abnormal-state names the weapons are bound against.
struct NameTries {
    BTree skills, abStates;
    NameTries() {
        skills.bt_Insert("MobBite", 4);
        skills.bt_Insert("MobBreath", 9);
        abStates.bt_Insert("Poison", 12);
        abStates.bt_Insert("Stun", 30);
    }
};

TEST(MobDataBox, SkillStoreBindsWeaponsGroupsAndAnimations) {
    TestWorld w;
    auto& d = w.world;
    // Four rows of monster 2 stand around one of monster 1. Monster 2 must get rows 0, 2, 3 and 4
    // as its weapons 0 to 3.
    d.mobWeapon = {
        DataBoxWorld::Weapon(2, "KingSlime", "MobBite", "Poison"),
        DataBoxWorld::Weapon(1, "Slime", "MobBite", "-"),
        DataBoxWorld::Weapon(2, "KingSlime", "MobUnknown", "Confusion"),
        DataBoxWorld::Weapon(2, "KingSlime", "-", ""),
        DataBoxWorld::Weapon(2, "KingSlime", "MobBreath", "Stun"),
    };
    // Shield comes first and gets number 0, Rage gets 1, and the third row joins Shield, so group
    // 0 holds two rows.
    d.groupAbState = {DataBoxWorld::Group("Shield", "Stun"), DataBoxWorld::Group("Rage", "Poison"),
                      DataBoxWorld::Group("Shield", "Poison")};
    d.mobRegenAni = {DataBoxWorld::RegenAni("KingSlime", "Shield"), DataBoxWorld::RegenAni("Wolf", "Rage"),
                     DataBoxWorld::RegenAni("Bat", "-")};
    Loaded l(w);
    ASSERT_EQ(l.stop, nullptr);
    NameTries tries;
    ASSERT_EQ(l.box.mdb_TrySkillStore(tries.skills, tries.abStates), nullptr) << w.FailureLog();

    const MobDataBox::MobEntry* king = l.box[2];
    ASSERT_EQ(king->weaponCount, 4u);  // file order
    EXPECT_EQ(king->weapons[0].skillIndex, 4);
    EXPECT_EQ(king->weapons[0].abStateIndex, 12u);
    // An unknown skill or state stays in the list with none, and is logged.
    EXPECT_EQ(king->weapons[1].skillIndex, 0xFFFF);
    // 792 is the index when no state is bound. The unknown name Confusion leaves the row's value
    // at 100, while "-" and an empty name set it to 0.
    EXPECT_EQ(king->weapons[1].abStateIndex, 792u);
    EXPECT_EQ(DataBoxField::U16(king->weapons[1].weapon, MobWeaponField::kAbStateValue), 100);
    // "-" and an empty state name: none, and the row's state value is cleared.
    EXPECT_EQ(king->weapons[2].skillIndex, 0xFFFF);
    EXPECT_EQ(king->weapons[2].abStateIndex, 792u);
    EXPECT_EQ(DataBoxField::U16(king->weapons[2].weapon, MobWeaponField::kAbStateValue), 0);
    EXPECT_EQ(king->weapons[3].skillIndex, 9);
    EXPECT_EQ(l.box[1]->weaponCount, 1u);
    EXPECT_EQ(DataBoxField::U16(l.box[1]->weapons[0].weapon, MobWeaponField::kAbStateValue), 0);
    EXPECT_EQ(l.box[3]->weaponCount, 0u);
    std::string log = w.FailureLog();
    EXPECT_NE(log.find("MobDataBox::mdb_SkillStore : Invalid MobSkill Name[MobUnknown]"), std::string::npos);
    EXPECT_NE(log.find("MobDataBox::mdb_SkillStore : Invalid AbState Name[Confusion]"), std::string::npos);

    // Groups are numbered in order of first appearance.
    EXPECT_EQ(king->groupState, 0);
    EXPECT_EQ(l.box[3]->groupState, 1);
    EXPECT_NE(l.box[10]->regenAni, nullptr);
    EXPECT_EQ(l.box[10]->groupState, -1);
    auto range = l.box.mdb_GroupStateRange(0);
    EXPECT_EQ(std::distance(range.first, range.second), 2);
    // No group 2 exists, and the answer is an empty range, so a loop over it simply does nothing.
    range = l.box.mdb_GroupStateRange(2);
    EXPECT_EQ(range.first, range.second);

    // A second store binds the same again.
    ASSERT_EQ(l.box.mdb_TrySkillStore(tries.skills, tries.abStates), nullptr);
    // Binding starts afresh, so the count is again 4 and not 8.
    EXPECT_EQ(l.box[2]->weaponCount, 4u);
    EXPECT_EQ(l.box[2]->groupState, 0);
}

TEST(MobDataBox, SkillStoreFailuresStopWithTheirTexts) {
    // These faults pass the load and show only when the store matches names between tables.
    // Weapon(3, "KingSlime") fails because KingSlime is id 2; its log text says mdb_Load although
    // the stop names mdb_SkillStore. The sample world already has an animation for KingSlime, so
    // one more makes the duplicate.
    const LoadFault faults[] = {
        {"weapon id and name disagree",
         [](DataBoxWorld& d) { d.mobWeapon = {DataBoxWorld::Weapon(3, "KingSlime", "-", "-")}; },
         "MobDataBox::mdb_SkillStore",
         {"MobDataBox::mdb_Load : Error in Monster Weapon[3]"}},
        {"group state unknown",
         [](DataBoxWorld& d) { d.groupAbState = {DataBoxWorld::Group("Shield", "Sleep")}; },
         "MobDataBox::mdb_SkillStore",
         {"MobDataBox::mdb_SkillStore : GroupAbState Invalid AbstateIDX[Sleep]"}},
        {"animation of an unknown monster",
         [](DataBoxWorld& d) { d.mobRegenAni = {DataBoxWorld::RegenAni("Dragon", "-")}; },
         "MobDataBox::mdb_SkillStore",
         {"MobDataBox::mdb_SkillStore : MobRegenAni Invalid MobIDX[Dragon]"}},
        {"two animations of one monster",
         [](DataBoxWorld& d) { d.mobRegenAni.push_back(DataBoxWorld::RegenAni("KingSlime", "-")); },
         "MobDataBox::mdb_SkillStore",
         {"MobDataBox::mdb_SkillStore : MobRegenAni Duplicate MobIDX[KingSlime]"}},
        {"animation of a group that does not exist",
         [](DataBoxWorld& d) { d.mobRegenAni = {DataBoxWorld::RegenAni("Wolf", "Rage")}; },
         "MobDataBox::mdb_SkillStore",
         {"MobDataBox::mdb_SkillStore : MobRegenAni not exist GroupAbStateIDX[Rage]"}},
    };
    for (const LoadFault& f : faults) {
        TestWorld w;
        f.change(w.world);
        Loaded l(w);
        ASSERT_EQ(l.stop, nullptr) << f.what;
        NameTries tries;
        DataBoxStop stop = l.box.mdb_TrySkillStore(tries.skills, tries.abStates);
        ASSERT_NE(stop, nullptr) << f.what;
        EXPECT_STREQ(stop, f.stop) << f.what;
        std::string log = w.FailureLog();
        for (const char* line : f.lines) EXPECT_NE(log.find(line), std::string::npos) << f.what << "\n" << log;
    }
}

TEST(MobResistTable, LooksUpByExactNameAndByIndex) {
    TestWorld w;
    ASSERT_TRUE(w.Write());
    MobResistTable t;
    ASSERT_TRUE(t.mrt_TryLoad(w.Path("MobResist.orv").c_str()));
    EXPECT_EQ(t["ResNormal"], 0);
    EXPECT_EQ(t["ResBoss"], 1);
    // ResBos is a prefix of a real name and ResBossX a longer form, so only a whole name matches.
    // mrt_Find answers kNone for a miss, where operator [] ends the process.
    EXPECT_EQ(t.mrt_Find("ResBos"), MobResistTable::kNone);
    EXPECT_EQ(t.mrt_Find("ResBossX"), MobResistTable::kNone);
    EXPECT_NE(t.mrt_FromIndex(1), nullptr);
    EXPECT_EQ(t.mrt_FromIndex(2), nullptr);
    EXPECT_EQ(t.mrt_FromIndex(0xFFFF), nullptr);
}

TEST(MobResistTableDeathTest, UnknownNameStopsTheServer) {
    TestWorld w;
    ASSERT_TRUE(w.Write());
    MobResistTable t;
    ASSERT_TRUE(t.mrt_TryLoad(w.Path("MobResist.orv").c_str()));
    // The lookup ends a child process. Its failure line is on disk, so the parent can check it
    // afterwards.
    EXPECT_EXIT(t["ResIce"], testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_NE(w.FailureLog().find("MobResistTable::operator [] : Invalid index[ResIce]"), std::string::npos);
}

} // namespace
