/*
 * Swaps a waiting pair of reserve files in for the running executable and its symbol file through
 * four renames. su_MakeNames derives the paths, and su_Run checks the reserve files before it
 * moves anything, then undoes the finished steps when a later one fails. su_WriteSizeFile stands
 * apart from that sequence.
 */
#include "server/SelfUpdate.h"

#include <cstdio>

#include "foundation/AssertClass.h"
#include "platform/Process.h"

namespace SelfUpdate {

Names su_MakeNames(const std::string& executablePath, const struct tm& t) {
    std::string s = executablePath;
    // Only the symbol file loses the suffix: "zone.exe" gives "zone.debug", while the executable's
    // reserve stays "zone.exe_Reserve".
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".exe") == 0) s.resize(s.size() - 4);
    Names n;
    n.exe = executablePath;
    n.pdb = s + ".debug";
    n.exeReserve = n.exe + "_Reserve";
    n.pdbReserve = n.pdb + "_Reserve";
    char stamp[64];
    snprintf(stamp, sizeof stamp, "_Backup_%04d-%02d-%02d-%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    n.exeBackup = n.exe + stamp;
    n.pdbBackup = n.pdb + stamp;
    return n;
}

namespace {
bool Trusted(const platform::FileOwner& reserve, const platform::FileOwner& exe) {
    return reserve.regular && exe.exists && reserve.uid == exe.uid && !reserve.writableByOthers;
}
} // namespace

Result su_Run(const Names& n, RenameFn renameFn) {
    if (!renameFn) renameFn = &::rename;
    platform::FileOwner exeReserve = platform::OwnerOf(n.exeReserve);
    platform::FileOwner pdbReserve = platform::OwnerOf(n.pdbReserve);
    // Both reserve files are required, so an executable is never installed without its symbol
    // file.
    if (!exeReserve.exists || !pdbReserve.exists) return Result::kNoUpdate;
    platform::FileOwner exe = platform::OwnerOf(n.exe);
    if (!Trusted(exeReserve, exe) || !Trusted(pdbReserve, exe)) {
        g_Assert.ac_AssertFail("WinMain : Reserve files are not trusted, no update", 0);
        return Result::kRefused;
    }
    auto mv = [&](const std::string& from, const std::string& to) { return renameFn(from.c_str(), to.c_str()) == 0; };
    if (!mv(n.exe, n.exeBackup)) return Result::kRolledBack;
    if (!mv(n.pdb, n.pdbBackup)) {
        mv(n.exeBackup, n.exe);
        return Result::kRolledBack;
    }
    if (!mv(n.exeReserve, n.exe)) {
        mv(n.exeBackup, n.exe);
        mv(n.pdbBackup, n.pdb);
        return Result::kRolledBack;
    }
    if (!mv(n.pdbReserve, n.pdb)) {
        // The new executable goes back to its reserve name first. Rename replaces an existing
        // target on Linux, so restoring the backup before this would destroy the new file.
        mv(n.exe, n.exeReserve);
        mv(n.exeBackup, n.exe);
        mv(n.pdbBackup, n.pdb);
        return Result::kRolledBack;
    }
    return Result::kUpdated;
}

bool su_WriteSizeFile() {
    FILE* f = fopen("Size.txt", "w");
    if (!f) return false;
    fprintf(f, "%d/%d\n", 235, 99);
    return fclose(f) == 0;
}

} // namespace SelfUpdate
