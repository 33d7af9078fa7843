// The command-line runner zone_quill on the sample film and on broken ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The source folder, as the build's cache names it.
std::string QuillRunnerSourceDir(const fs::path& build) {
    // CMake keeps each cache entry on its own line as NAME:TYPE=value, so the folder is whatever
    // follows the key. If the cache cannot be opened no line is read, and the empty result stops
    // the test in SetUp.
    std::ifstream cache(build / "CMakeCache.txt");
    std::string line;
    const std::string key = "zoneserver_SOURCE_DIR:STATIC=";
    while (std::getline(cache, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return "";
}

class QuillRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = getenv("ZONE_BUILD_DIR");
        // This must come before the path is built, because a path cannot be made from a null
        // pointer.
        ASSERT_NE(build, nullptr) << "ZONE_BUILD_DIR is not set";
        runner = fs::path(build) / "tools" / "quill" / "zone_quill";
        ASSERT_TRUE(fs::exists(runner)) << runner;
        source = QuillRunnerSourceDir(build);
        ASSERT_FALSE(source.empty());
    }
    // Runs the runner in the test's folder; its output and exit status.
    std::string Run(const std::string& args, int* status) {
        std::string command = runner.string() + " " + args + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        size_t n;
        // The output is read to its end before pclose, so the runner cannot block on a full pipe
        // while the test waits for it.
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        // pclose waits for the process and returns its wait status. A process ended by a signal is
        // told as -1, which no exit code can equal.
        int rc = pclose(p);
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }

    zone_test::ScopedTempDir dir;
    fs::path runner;
    fs::path source;
};

TEST_F(QuillRunnerTest, RunsTheSampleFilm) {
    int status = 0;
    std::string sample = (source / "tools" / "quill" / "sample.quill").string();
    std::string out = Run(sample + " 5", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "loaded: " + sample + " (2 blocks, 19 lines)\n"
                   "variables:\n"
                   "  InitFlag = \"5\"\n"
                   "  count = \"5\"\n"
                   "  total = \"15\"\n"
                   "  greeting = \"hello 5\"\n"
                   "  verdict = \"fifteen\"\n"
                   "steps: 81\n"
                   "ended: main finished\n"
                   "failure log:\n");

    // The 2 is the film's argument and not a value of --trace: it comes back as InitFlag in the
    // traced step.
    out = Run(sample + " --steps 6 --trace 2", &status);
    EXPECT_NE(out.find("step 4: frame 3 StateVarDeclear state 0 -> InitFlag=\"2\" count=\"0\""), std::string::npos) << out;
    EXPECT_NE(out.find("steps: 6\nended: the step limit was reached\n"), std::string::npos) << out;
}

TEST_F(QuillRunnerTest, ReportsABrokenLoadAndTheFailureLog) {
    // Bare file names keep the folder out of the runner's message, so the whole line can be
    // compared.
    zone_test::WriteFile("broken.quill", "open [main]\n  x = 12abc .\nclose\n");
    zone_test::WriteFile("ghost.quill", "open [main]\n  print ghost .\n  x = 4 / 0 .\nclose\n");
    int status = 0;
    std::string out = Run("broken.quill", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "load failed: broken.quill line 2: Number read fail\n");

    out = Run("ghost.quill", &status);
    // Only a failed load gives status 1. A film ended by a division by zero still counts as a
    // completed run.
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("steps: 8\nended: a step of StateAssignment ended the film\nfailure log:\n"), std::string::npos)
        << out;
    // The unknown variable is logged but does not end the film, which goes on to the division.
    EXPECT_NE(out.find("Variable not found[ghost]\n"), std::string::npos) << out;
}

} // namespace
