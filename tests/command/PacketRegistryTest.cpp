// The whole registry: every subsystem's list stored in the six tables, with
// the counts per table and per department that the protocol fixes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "command/PacketFillers.h"
#include "foundation/AssertClass.h"
#include "server/ClientPackets.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/PacketRegistry.h"
#include "server/WorldManagerSession.h"
#include "support/TempDir.h"

namespace {

using Counts = std::map<uint32_t, uint32_t>;

// Departments without commands are left out, so comparing the whole map catches an unexpected
// department as well as a missing one. The operator tool table, for example, gives {2: 4, 10: 1}.
// The scan covers 0 to 63; the highest department expected below is 53.
template <class T>
Counts DepartmentCounts(const PROTOCOLFUNCTIONTEMPLETE<T>& table) {
    Counts c;
    for (uint32_t d = 0; d < 64; ++d)
        if (uint32_t n = table.pft_CountDepartment(d)) c[d] = n;
    return c;
}

// The tables are global, so each test builds them anew and empties them again. The order is fixed:
// reset, add the subsystem lists, then fill the tables from those lists.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, since filling tables that already hold the same commands ends the
        // process.
        PacketRegistry::pr_Reset();
        PacketFillers_AddAll();
        PacketRegistry::pr_FillTables();
    }
    void TearDown() override { PacketRegistry::pr_Reset(); }
};

// The totals catch an added or lost command; the maps also catch one that moved to another
// department, which leaves the total as it was. Both must change together: the zone listen
// departments, 3+11+2+1+1+1+1+4+1, add up to its 25.
TEST_F(Registry, CountsPerTableAndDepartment) {
    EXPECT_EQ(g_GameDBProtocol.pft_Count(), 195u);
    EXPECT_EQ(g_ClientProtocol.pft_Count(), 244u);
    EXPECT_EQ(g_GameLogProtocol.pft_Count(), 4u);
    EXPECT_EQ(g_OPToolProtocol.pft_Count(), 5u);
    EXPECT_EQ(g_WorldManagerProtocol.pft_Count(), 124u);
    EXPECT_EQ(g_ZoneListenProtocol.pft_Count(), 25u);

    EXPECT_EQ(DepartmentCounts(g_GameDBProtocol),
              (Counts{{2, 7}, {4, 21}, {13, 109}, {16, 7}, {17, 5}, {18, 6}, {22, 2}, {23, 4}, {29, 1}, {35, 4},
                      {36, 4}, {37, 2}, {38, 1}, {43, 5}, {45, 1}, {47, 8}, {49, 5}, {53, 3}}));
    EXPECT_EQ(DepartmentCounts(g_ClientProtocol),
              (Counts{{2, 8},  {3, 3},  {4, 17}, {6, 7},  {7, 1},  {8, 34}, {9, 9},  {12, 48},
                      {14, 1}, {15, 1}, {16, 1}, {17, 7}, {18, 4}, {19, 10}, {20, 4}, {21, 1},
                      {22, 1}, {23, 1}, {24, 1}, {26, 8}, {27, 2}, {29, 10}, {35, 23}, {37, 2},
                      {38, 2}, {41, 1}, {43, 9}, {45, 1}, {47, 18}, {49, 4}, {51, 2}, {53, 3}}));
    EXPECT_EQ(DepartmentCounts(g_GameLogProtocol), (Counts{{2, 4}}));
    EXPECT_EQ(DepartmentCounts(g_OPToolProtocol), (Counts{{2, 4}, {10, 1}}));
    EXPECT_EQ(DepartmentCounts(g_WorldManagerProtocol),
              (Counts{{2, 13}, {3, 2},  {4, 33}, {6, 1},  {14, 11}, {17, 2}, {22, 5}, {24, 2}, {29, 18}, {31, 2},
                      {37, 2}, {38, 8}, {41, 5}, {44, 13}, {45, 1}, {47, 2}, {51, 1}, {52, 2}, {53, 1}}));
    EXPECT_EQ(DepartmentCounts(g_ZoneListenProtocol),
              (Counts{{2, 3}, {4, 11}, {6, 2}, {8, 1}, {17, 1}, {29, 1}, {37, 1}, {38, 4}, {41, 1}}));
}

TEST_F(Registry, TheLoginGatesCommandsAndUnlistedOnes) {
    for (auto [d, c] : {std::pair{6, 1}, {6, 3}, {2, 5}, {8, 11}, {12, 77}, {14, 72}, {12, 6}})
        EXPECT_TRUE(g_ClientProtocol.pft_IsRegistered(MakeCommandWord(d, c))) << d << "/" << c;
    // A lookup without a real handler gives the dummy function of that table's own session class,
    // not null.
    EXPECT_EQ(g_ClientProtocol.pft_Lookup(MakeCommandWord(4, 93)), &ClientPackets::sp_DummyFunction);
    EXPECT_EQ(g_ClientProtocol.pft_Lookup(MakeCommandWord(2, 7)), &ClientPackets::sp_DummyFunction);
    EXPECT_EQ(g_WorldManagerProtocol.pft_Lookup(MakeCommandWord(2, 99)), &WorldManagerSession::wms_DummyFunction);
    EXPECT_EQ(g_GameDBProtocol.pft_Lookup(MakeCommandWord(13, 1)), &GameDBSession::gds_DummyFunction);
    // One handler for several pairs.
    EXPECT_EQ(g_GameDBProtocol.pft_Lookup(MakeCommandWord(13, 12)), g_GameDBProtocol.pft_Lookup(MakeCommandWord(13, 149)));
}

TEST(RegistryDeathTest, FillingTwiceStopsTheStart) {
    zone_test::ScopedTempDir dir;
    // The fast style forks at EXPECT_EXIT, so the child starts with the tables the parent has
    // already filled.
    GTEST_FLAG_SET(death_test_style, "fast");
    PacketRegistry::pr_Reset();
    PacketFillers_AddAll();
    PacketRegistry::pr_FillTables();
    // The second fill runs in the child only; the parent goes on with its tables filled once and
    // resets them itself.
    EXPECT_EXIT(PacketRegistry::pr_FillTables(), ::testing::ExitedWithCode(kFatalExitStatus), "");
    PacketRegistry::pr_Reset();
    // The child's memory is gone when it exits, so its message is read from the files it left in
    // the current directory. Those whose names begin with Assert are joined, in whatever order the
    // directory lists them, as only the presence of the text counts.
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) log += zone_test::ReadFile(e.path());
    EXPECT_NE(log.find("PROTOCOLFUNCTIONTEMPLETE<T>::pft_Store : Duplicate protocol set"), std::string::npos);
}

// PacketFillers_AddAll is left out on purpose, so the fill meets a registry without lists and must
// exit with the fatal status instead of starting with empty tables.
TEST(RegistryDeathTest, AMissingSubsystemListStopsTheStart) {
    zone_test::ScopedTempDir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    PacketRegistry::pr_Reset();
    EXPECT_EXIT(PacketRegistry::pr_FillTables(), ::testing::ExitedWithCode(kFatalExitStatus), "");
    PacketRegistry::pr_Reset();
}

} // namespace
