#pragma once
// The self-update at process start: when the reserve executable and its reserve
// symbol file are both there, the current pair is moved to timestamped backups
// and the reserve pair into its place; any failed rename is rolled back.
// On Linux the executable has no extension and its symbol file is
// "<executable>.debug"; the reserve and backup names add their suffixes to those.
#include <ctime>
#include <string>

namespace SelfUpdate {

struct Names {
    std::string exe, pdb;
    std::string exeReserve, pdbReserve;
    std::string exeBackup, pdbBackup;
};

// The six names for an executable path and a local time.
Names su_MakeNames(const std::string& executablePath, const struct tm& local);

enum class Result {
    kNoUpdate,   // not both reserve files: normal start
    kUpdated,    // the new files are in place: the process ends
    kRolledBack, // a rename failed and was undone: normal start
    kRefused,    // the reserve files are not trusted: normal start
};

// rename(from, to) -> 0 on success, like the C library's; tests replace it.
using RenameFn = int (*)(const char* from, const char* to);

// Moves the reserve files into place only when both are regular files owned by
// the owner of the running executable and writable by nobody else.
Result su_Run(const Names& names, RenameFn renameFn = nullptr);

// "Size.txt" in the current folder.
bool su_WriteSizeFile();

} // namespace SelfUpdate
