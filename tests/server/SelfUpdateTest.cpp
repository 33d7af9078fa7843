/*
 * Exercises the swap of a server executable and its debug file, using small text files in a
 * temporary folder so that contents show which file ended up where. The fixture derives all names
 * from one fixed time and lays down the old pair. Tests of the swap then add the new pair through
 * Reserve, call su_Run and check both its result and the files left behind. For failures, su_Run
 * is given a rename function that shares two global counters with the test.
 */
#include "server/SelfUpdate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "support/TempDir.h"

namespace {

using zone_test::ReadFile;
using zone_test::WriteFile;

class SelfUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fields of tm are offset: years count from 1900 and months from 0, so 126, 2 and 9 give
        // 2026-03-09, the stamp the backup names must carry.
        struct tm t {};
        t.tm_year = 126;
        t.tm_mon = 2;
        t.tm_mday = 9;
        t.tm_hour = 8;
        t.tm_min = 30;
        t.tm_sec = 5;
        names_ = SelfUpdate::su_MakeNames((dir_.path() / "zoneserver").string(), t);
        WriteFile(names_.exe, "old exe");
        WriteFile(names_.pdb, "old pdb");
        chmod(names_.exe.c_str(), 0755);
        chmod(names_.pdb.c_str(), 0644);
    }
    // Either file can be left out; chmod on the absent one just fails and its result is ignored.
    // Modes are set explicitly because the umask shapes those of new files, and su_Run refuses on
    // write permission.
    void Reserve(bool exe, bool pdb) {
        if (exe) WriteFile(names_.exeReserve, "new exe");
        if (pdb) WriteFile(names_.pdbReserve, "new pdb");
        chmod(names_.exeReserve.c_str(), 0755);
        chmod(names_.pdbReserve.c_str(), 0644);
    }
    zone_test::ScopedTempDir dir_;
    SelfUpdate::Names names_;
};

TEST_F(SelfUpdateTest, Names) {
    EXPECT_EQ(names_.exeReserve, names_.exe + "_Reserve");
    EXPECT_EQ(names_.pdb, names_.exe + ".debug");
    EXPECT_EQ(names_.exeBackup, names_.exe + "_Backup_2026-03-09-08-30-05");
    EXPECT_EQ(names_.pdbBackup, names_.exe + ".debug_Backup_2026-03-09-08-30-05");
}

TEST_F(SelfUpdateTest, OnlyOneReserveFileMeansNoUpdate) {
    Reserve(true, false);
    EXPECT_EQ(SelfUpdate::su_Run(names_), SelfUpdate::Result::kNoUpdate);
    EXPECT_EQ(ReadFile(names_.exe), "old exe");
    EXPECT_EQ(ReadFile(names_.exeReserve), "new exe");
}

TEST_F(SelfUpdateTest, BothReserveFilesAreMovedIntoPlace) {
    Reserve(true, true);
    EXPECT_EQ(SelfUpdate::su_Run(names_), SelfUpdate::Result::kUpdated);
    EXPECT_EQ(ReadFile(names_.exe), "new exe");
    EXPECT_EQ(ReadFile(names_.pdb), "new pdb");
    EXPECT_EQ(ReadFile(names_.exeBackup), "old exe");
    EXPECT_EQ(ReadFile(names_.pdbBackup), "old pdb");
    EXPECT_FALSE(std::filesystem::exists(names_.exeReserve));
}

// Fails the n-th rename of the update, counting from 1.
int g_failAt = 0;
int g_renames = 0;
// The failing call touches no file. The count matches only once, so later calls, such as those of
// a rollback, reach the real rename.
int FailingRename(const char* from, const char* to) {
    if (++g_renames == g_failAt) return -1;
    return ::rename(from, to);
}

TEST_F(SelfUpdateTest, EveryFailedRenameIsRolledBack) {
    // A full update takes four renames, two files each moved to backup and replaced. With failAt
    // 3, two have already succeeded and must be undone.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        Reserve(true, true);
        g_failAt = failAt;
        // The count must restart each round, or it would already be past failAt and nothing would
        // fail.
        g_renames = 0;
        EXPECT_EQ(SelfUpdate::su_Run(names_, &FailingRename), SelfUpdate::Result::kRolledBack) << failAt;
        EXPECT_EQ(ReadFile(names_.exe), "old exe") << failAt;
        EXPECT_EQ(ReadFile(names_.pdb), "old pdb") << failAt;
        EXPECT_EQ(ReadFile(names_.exeReserve), "new exe") << failAt;
        EXPECT_EQ(ReadFile(names_.pdbReserve), "new pdb") << failAt;
        EXPECT_FALSE(std::filesystem::exists(names_.exeBackup)) << failAt;
        EXPECT_FALSE(std::filesystem::exists(names_.pdbBackup)) << failAt;
    }
}

TEST_F(SelfUpdateTest, ReserveFilesOthersCanWriteAreRefused) {
    Reserve(true, true);
    chmod(names_.pdbReserve.c_str(), 0666);
    EXPECT_EQ(SelfUpdate::su_Run(names_), SelfUpdate::Result::kRefused);
    EXPECT_EQ(ReadFile(names_.exe), "old exe");
    // A link in place of a reserve file is refused too.
    chmod(names_.pdbReserve.c_str(), 0644);
    std::filesystem::remove(names_.exeReserve);
    // The link points at a regular file with mode 0644, and the other reserve file has its mode
    // back, so the link itself is the only ground left for refusal.
    std::filesystem::create_symlink(names_.pdb, names_.exeReserve);
    EXPECT_EQ(SelfUpdate::su_Run(names_), SelfUpdate::Result::kRefused);
    EXPECT_EQ(ReadFile(names_.exe), "old exe");
}

TEST_F(SelfUpdateTest, SizeFile) {
    ASSERT_TRUE(SelfUpdate::su_WriteSizeFile());
    EXPECT_EQ(ReadFile("Size.txt"), "235/99\n");
}

} // namespace
