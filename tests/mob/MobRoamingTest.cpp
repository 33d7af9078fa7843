// Roaming paths: the walk along a path's points and markers, the home point
// following it, the cursor's restart, and the loading of paths by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "mob/MobKindOps.h"
#include "mob/MobRoaming.h"
#include "mob/MobState.h"
#include "support/TempDir.h"
#include "world/DirectDistanceTable.h"
#include "world/OrvelMob.h"

using namespace OrvelObjectClass;
using MobRoaming::MobRoamingPath;
using MobRoaming::MobRoamingPoint;

namespace {

// Points 500 apart along x, so every point is told apart by its x.
MobRoamingPath PathOf(const std::vector<MobRoamingPoint::Marker>& markers) {
    MobRoamingPath path;
    // Point 3, for example, lies at x = 1000 + 500 * 3 = 2500, and Walk turns that back into (2500
    // - 1000) / 500 = 3.
    for (size_t i = 0; i < markers.size(); ++i) path.mrp_Append({int32_t(1000 + 500 * i), 2000, markers[i]});
    return path;
}

// Drives a single monster that stands on no map: the tests write its location directly and ask the
// roaming code where to go next. The path and cursor are reached through the monster state that
// SetUp attaches, so a test must call PlaceOn before it asks.
class RoamingMob : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is global, so it is filled only by the first test that finds it not ready.
        if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
        // This monster is a plain member and does not come from the object pool, so its state is
        // attached by hand. Without it setting a path has no effect, as the bare monster further
        // down shows.
        mob.so_SetFeatureState(ObjectFeature::Mob, MobState::Make(mob));
    }
    void StandAt(int32_t x, int32_t y) { *mob.so_GetLocation() = {x, y}; }
    // Needs a path of at least one point, because the monster is put on point 0. The cursor then
    // names point 1, which is why the walks below begin with 1.
    void PlaceOn(const MobRoamingPath& path) {
        MobRoaming::so_mob_RoamingPathSet(mob, &path);
        StandAt(path.mrp_Point(0).x, path.mrp_Point(0).y);
    }
    // The points walked to, in order: each step goes to the point answered
    // and asks again.
    std::vector<int> Walk(const MobRoamingPath& path, int steps) {
        std::vector<int> walked;
        for (int s = 0; s < steps; ++s) {
            int32_t dx, dy;
            uint32_t distance;
            bool arrived;
            // No answer ends the walk early; the path of one point therefore gives an empty list
            // rather than ten entries.
            if (!MobRoaming::sm_NextPathPoint(mob, &dx, &dy, &distance, &arrived)) break;
            int32_t x = mob.so_GetLocationX() + dx, y = mob.so_GetLocationY() + dy;
            // The home point must already be the new target when the answer comes, before the
            // monster has moved there.
            EXPECT_EQ(mob.sm_SpawnPoint().x, x);
            EXPECT_EQ(mob.sm_SpawnPoint().y, y);
            StandAt(x, y);
            // Counted from point 0, so the recorded numbers are indexes into the path.
            walked.push_back(int((x - path.mrp_Point(0).x) / 500));
        }
        return walked;
    }

    OrvelMob mob;
};

// Each step stands exactly on its target, so the next call sees an arrival and advances the
// cursor. With four ordinary points the monster goes up to 3, finds nothing beyond it, turns to 2
// and comes down to 0, where it turns again.
TEST_F(RoamingMob, WalksThePathByItsMarkers) {
    using M = MobRoamingPoint::Marker;
    const M o = MobRoamingPoint::kOrdinary, ret = MobRoamingPoint::kReturn, rot = MobRoamingPoint::kRotate;
    struct Case {
        const char* what;
        std::vector<M> markers;
        std::vector<int> walked;
    } cases[] = {
        {"ordinary points turn at both ends", {o, o, o, o}, {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        // The marked row is never a target: back to point 0 from n-2.
        {"rotate", {o, o, o, rot}, {1, 2, 0, 1, 2, 0, 1, 2, 0, 1}},
        // Turning back re-targets n-2, reached at once, then walks down.
        {"return", {o, o, o, ret}, {1, 2, 2, 1, 0, 1, 2, 2, 1, 0}},
        {"two points", {o, o}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        // Cursor 1 lies past the end of a single point.
        {"one point", {o}, {}},
    };
    for (const Case& c : cases) {
        MobRoamingPath path = PathOf(c.markers);
        // The same monster is used for every case, so setting the path must also reset the cursor
        // the previous walk left behind.
        PlaceOn(path);
        EXPECT_EQ(Walk(path, 10), c.walked) << c.what;
    }
}

TEST_F(RoamingMob, ArrivalMovesOnClearsTheChaseAndWithinTenOnly) {
    MobRoamingPath path = PathOf({MobRoamingPoint::kOrdinary, MobRoamingPoint::kOrdinary, MobRoamingPoint::kOrdinary});
    PlaceOn(path);
    int32_t dx, dy;
    uint32_t distance;
    bool arrived;
    // Squared distance 100 counts as arrived; 101 does not.
    StandAt(1500 - 6, 2000 + 8);
    // The chase mark is set by hand so that the call can be seen to clear it.
    mob.sm_SetChaseBit();
    ASSERT_TRUE(MobRoaming::sm_NextPathPoint(mob, &dx, &dy, &distance, &arrived));
    // The monster is 6 and 8 away from point 1, and 36 + 64 = 100 is still within reach.
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(MobRoaming::sm_IsChased(mob));
    // Having arrived, it is sent on in the same call: the offsets lead to point 2 at x = 2000,
    // from where it really stands and not from point 1.
    EXPECT_EQ(dx, 2000 - 1494);
    EXPECT_EQ(dy, -8);
    // The exact length is about 506.06; the tolerance leaves room for a rounded distance.
    EXPECT_NEAR(double(distance), 506.0, 2.0);

    // Now 10 and 1 away from point 2: 100 + 1 = 101, just too far.
    StandAt(2000 - 10, 2000 + 1);
    mob.sm_SetChaseBit();
    ASSERT_TRUE(MobRoaming::sm_NextPathPoint(mob, &dx, &dy, &distance, &arrived));
    EXPECT_FALSE(arrived);
    EXPECT_TRUE(MobRoaming::sm_IsChased(mob));
    // The target is still point 2, so the offsets are only the small remainder, and the chase mark
    // stays.
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -1);
}

TEST_F(RoamingMob, HomeFollowsThePathAndTheCursorRestarts) {
    MobRoamingPath path = PathOf({MobRoamingPoint::kOrdinary, MobRoamingPoint::kOrdinary, MobRoamingPoint::kOrdinary});
    PlaceOn(path);
    Walk(path, 3);  // 1, 2, then back toward 1
    // Wiped so that the value checked next can only come from the cursor's point, 1000 + 500 * 1 =
    // 1500.
    mob.sm_SpawnPoint() = {0, 0};
    MobRoaming::sm_HomeToPathPoint(mob);
    EXPECT_EQ(mob.sm_SpawnPoint().x, 1500);

    // The kind's operation, as a monster logging in after logout uses it.
    MobKindOps::Instance().mrc_Restart(mob);
    MobState* state = MobState::Of(mob);
    ASSERT_NE(state, nullptr);
    // The walk had left the cursor on index 1 walking back, which is 0x8001. Plain 1 therefore
    // proves that the restart also turned the direction forward.
    EXPECT_EQ(state->roaming.cursor.mrc_Value(), 1);

    // Without a path nothing answers and the home point stays.
    MobRoaming::so_mob_RoamingPathSet(mob, nullptr);
    // Filled with values that differ from the expected ones, so the checks show that the outputs
    // are reset even when the answer is false.
    int32_t dx = 7, dy = 7;
    uint32_t distance = 0;
    bool arrived = true;
    EXPECT_FALSE(MobRoaming::sm_NextPathPoint(mob, &dx, &dy, &distance, &arrived));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(arrived);
    MobRoaming::sm_HomeToPathPoint(mob);
    EXPECT_EQ(mob.sm_SpawnPoint().x, 1500);

    // An object without the monster state is left alone.
    OrvelMob bare;
    MobRoaming::so_mob_RoamingPathSet(bare, &path);
    EXPECT_EQ(MobRoaming::sm_GetRoamingPath(bare), nullptr);
    EXPECT_FALSE(MobRoaming::sm_NextPathPoint(bare, &dx, &dy, &distance, &arrived));
}

TEST(MobRoamingCursor, TurnsOnPathsOfEveryLength) {
    // From index i forward (or back): the next cursor value.
    MobRoamingPath one = PathOf({MobRoamingPoint::kOrdinary});
    MobRoamingPath two = PathOf({MobRoamingPoint::kOrdinary, MobRoamingPoint::kOrdinary});
    // The low 15 bits hold the index and the top bit means walking back. Turning at the far end
    // aims at the count minus 2: 0 for two points, but -1 for one point, which in 15 bits is
    // 0x7FFF. At index 0 walking back, the cursor turns forward to 1.
    struct Case {
        const MobRoamingPath* path;
        uint16_t from, to;
    } cases[] = {
        {&one, 0, 0x7FFF | 0x8000},  // past the end, walking back
        {&two, 1, 0 | 0x8000},
        {&two, 0 | 0x8000, 1},
        {&two, 1 | 0x8000, 0 | 0x8000},
    };
    for (const Case& c : cases) {
        MobRoaming::MobRoamingCursor cursor;
        cursor.mrc_Set(c.from);
        cursor.mrc_Next(*c.path);
        EXPECT_EQ(cursor.mrc_Value(), c.to) << c.from;
    }
}

class RoamingFiles : public ::testing::Test {
protected:
    RoamingFiles() {
        root = dir.path() / "9Data" / "Orvel";
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        // The loader is given no folder, only names, so the working directory is what leads it to
        // this tree. The directory must exist by now, since current_path throws when it cannot
        // change to it.
        std::filesystem::current_path(dir.path() / "ZoneServer");
        // The set is global and remembers paths by name, so a path from an earlier test would
        // otherwise be answered without reading this test's files.
        MobRoaming::g_MobRoamingSet.mrs_Clear();
    }
    ~RoamingFiles() override { MobRoaming::g_MobRoamingSet.mrs_Clear(); }
    // The defaults describe a full row; a test may pass fewer columns to make a shorter one, and
    // types, names and rows must then agree.
    void Write(const std::string& relative, const std::string& rows,
               const std::string& types = "word\tdwrd\tdwrd\tstring[20]\tdwrd\tdwrd\tdwrd",
               const std::string& names = "No\tX\tY\tMark\tA\tB\tC") {
        zone_test::WriteFile(root / relative, "#table\tRoaming\n#columntype\t" + types + "\n#columnname\t" + names +
                                                  "\n" + rows + "#end\n");
    }

    zone_test::ScopedTempDir dir;
    std::filesystem::path root;
};

TEST_F(RoamingFiles, LoadsOncePerNameFromTheWorldFolderFirst) {
    Write("World/W1/MobRoam/Wolves.txt", "#record\t1\t100\t200\t-\t0\t0\t0\n#record\t2\t300\t400\treturn\t0\t0\t0\n"
                                         "#record\t3\t500\t600\trotate\t0\t0\t0\n#record\t4\t700\t800\tcorner\t0\t0\t0\n");
    // A rival of the same name with a single point: a count of 4 below shows that the world's own
    // file won.
    Write("MobRoam/Wolves.txt", "#record\t1\t9\t9\t-\t0\t0\t0\n");
    // Exists only in the common folder, so loading it for W1 has to fall back to there.
    Write("MobRoam/Bats.txt", "#record\t1\t10\t20\t-\t0\t0\t0\n");

    auto& set = MobRoaming::g_MobRoamingSet;
    const MobRoamingPath* wolves = set.mrs_Load("W1", "Wolves");
    ASSERT_NE(wolves, nullptr);
    ASSERT_EQ(wolves->mrp_Count(), 4u);
    EXPECT_EQ(wolves->mrp_Point(1).x, 300);
    EXPECT_EQ(wolves->mrp_Point(1).y, 400);
    EXPECT_EQ(wolves->mrp_Point(0).marker, MobRoamingPoint::kOrdinary);
    EXPECT_EQ(wolves->mrp_Point(1).marker, MobRoamingPoint::kReturn);
    EXPECT_EQ(wolves->mrp_Point(2).marker, MobRoamingPoint::kRotate);
    EXPECT_EQ(wolves->mrp_Point(3).marker, MobRoamingPoint::kOrdinary);  // any other text

    // Groups of that name elsewhere share the path; the name counts 20 bytes.
    EXPECT_EQ(set.mrs_Load("W2", "Wolves"), wolves);
    // Looks the name up among the loaded paths and gives the same object.
    EXPECT_EQ(set.mrs_Get("Wolves"), wolves);
    const MobRoamingPath* bats = set.mrs_Load("W1", "Bats");
    ASSERT_NE(bats, nullptr);
    EXPECT_EQ(bats->mrp_Point(0).x, 10);
    EXPECT_EQ(set.mrs_Load("W1", "Nobody"), nullptr);
    EXPECT_EQ(set.mrs_Get("Nobody"), nullptr);
    // Wolves and Bats; the name without a file left no entry behind.
    EXPECT_EQ(set.mrs_Count(), 2u);
}

TEST_F(RoamingFiles, ARowShorterThanAPointReadsNothingBeyondIt) {
    Write("MobRoam/Short.txt", "#record\t1\t100\n", "word\tdwrd", "No\tX");
    const MobRoamingPath* path = MobRoaming::g_MobRoamingSet.mrs_Load("W1", "Short");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->mrp_Count(), 1u);
    EXPECT_EQ(path->mrp_Point(0).x, 100);
    // Columns the row does not have leave the point's values at 0 and the ordinary marker.
    EXPECT_EQ(path->mrp_Point(0).y, 0);
    EXPECT_EQ(path->mrp_Point(0).marker, MobRoamingPoint::kOrdinary);
}

TEST_F(RoamingFiles, AListedPathWithoutFileStopsTheServer) {
    // Bats has a file and Ghosts has none, so the list as a whole cannot be loaded.
    zone_test::WriteFile(root / "World" / "QuillScript.txt",
                         "#table\tRoamingData\n#columntype\tstring[20]\n#columnname\tRoamingFile\n"
                         "#record\tBats\n#record\tGhosts\n#end\n");
    Write("MobRoam/Bats.txt", "#record\t1\t10\t20\t-\t0\t0\t0\n");
    // The statement runs in a child process, so its exit does not end the test, and whatever it
    // loaded before stopping never reaches this process's set.
    EXPECT_EXIT(MobRoaming::g_MobRoamingSet.mrs_Load("W1"), ::testing::ExitedWithCode(kFatalExitStatus), "");
    std::filesystem::remove(root / "World" / "QuillScript.txt");
    zone_test::WriteFile(root / "World" / "QuillScript.txt",
                         "#table\tRoamingData\n#columntype\tstring[20]\n#columnname\tRoamingFile\n#record\tBats\n#end\n");
    // Without a path name the call loads what the list names; with Ghosts gone from it, the call
    // returns and Bats can be looked up.
    MobRoaming::g_MobRoamingSet.mrs_Load("W1");
    EXPECT_NE(MobRoaming::g_MobRoamingSet.mrs_Get("Bats"), nullptr);
}

} // namespace
