#pragma once
// Starting programs of the build (the server, the generator) from tests.
#include <string>
#include <sys/types.h>
#include <vector>

namespace zone_test {

// Starts args[0] with the test's environment; -1 when it cannot fork (a
// program that cannot run exits with 127).
// The child is killed when the thread that started it ends.
pid_t SpawnProcess(const std::vector<std::string>& args);
// Runs args[0] to its end; its exit status, or -1 when it did not exit normally.
int RunProcess(const std::vector<std::string>& args);

} // namespace zone_test
