#pragma once
// A forgotten install fails loudly: every subsystem that is built names what
// it must have installed at start (its services, its operations for the kinds,
// its per-object state makers) as rows of one table, which the start code
// checks once, right after the installs.
#include <span>
#include <string>

struct InstallExpectation {
    const char* subsystem;
    const char* what;
    bool (*installed)();
};

// "subsystem what" of every row not installed, separated by ", "; empty
// when all are.
std::string InstallCheck_Missing(std::span<const InstallExpectation> expected);

// Stops the process with one fatal line naming every missing install
// ("<caller> : not installed: ..."); nothing when all are installed.
void InstallCheck_Verify(std::span<const InstallExpectation> expected, const char* caller);
