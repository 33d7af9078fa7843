/*
 * Gathers the rows whose check fails and, if there are any, reports them in one line before ending
 * the process, so a single start shows all the missing installs.
 */
#include "foundation/InstallCheck.h"

#include "foundation/AssertClass.h"

std::string InstallCheck_Missing(std::span<const InstallExpectation> expected) {
    std::string missing;
    for (const InstallExpectation& e : expected) {
        // A row without a check function counts as missing.
        if (e.installed && e.installed())
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += std::string(e.subsystem) + " " + e.what;
    }
    return missing;
}

void InstallCheck_Verify(std::span<const InstallExpectation> expected, const char* caller) {
    std::string missing = InstallCheck_Missing(expected);
    if (missing.empty())
        return;
    std::string line = std::string(caller) + " : not installed: " + missing;
    g_Assert.ac_AssertFail(line.c_str(), 0);
    g_Assert.ac_AssertExit(line.c_str());
}
