/*
 * Drives the zone server's command line and its reading of the server group against real files in
 * a temporary folder. The fixture builds the folder tree, points ZONE_UNIT_DIR at an empty unit
 * folder and loads the server's names before each test. Run then passes one command line and
 * collects both outputs: the debug text as its result and the console text in shown_. The
 * installed unit stays from one Run to the next within a test, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ServiceUnit.h"
#include "server/ZoneServer.h"
#include "support/TempDir.h"

namespace {

using zone_test::ReadFile;
using zone_test::WriteFile;

// A server folder of a small world, the current folder while the test runs.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("world/ZoneServer/ZoneServerInfo");
        std::filesystem::create_directories("world/ServerInfo");
        std::filesystem::create_directories("units");
        WriteFile("world/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt",
                  "#DEFINE OWN <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
                  "OWN \"Zone07\" \"Zone Seven\" 6 1 7\n#END\n");
        // Set while the temporary root is still the current folder. The step into world/ZoneServer
        // must come before the information is read, because the server is given no path and the
        // files were laid out around that folder.
        setenv("ZONE_UNIT_DIR", (dir_.path() / "units").c_str(), 1);
        std::filesystem::current_path("world/ZoneServer");
        zs_.zs_ReadServerInformation();
    }
    void TearDown() override { unsetenv("ZONE_UNIT_DIR"); }

    // Runs the command line; answers the last debug message line.
    std::string Run(const char* commandLine, bool* asService) {
        testing::internal::CaptureStdout();
        *asService = zs_.zs_ParseCommandLine(commandLine);
        shown_ = testing::internal::GetCapturedStdout();
        std::string text;
        // Reads every file in the folder, which fails with an exception if the command line wrote
        // no debug message. The folder is then removed so that the next Run sees only its own
        // text.
        for (const auto& f : std::filesystem::directory_iterator("DebugMessage")) text += ReadFile(f.path());
        std::filesystem::remove_all("DebugMessage");
        return text;
    }
    // The unit carries the first name of the OWN row, while the console lines show the second,
    // "Zone Seven".
    bool Installed() { return platform::ServiceUnitExists("Zone07"); }

    zone_test::ScopedTempDir dir_;
    ZoneServer zs_;
    std::string shown_;
};

TEST_F(CommandLineTest, NoWordInstallsFirstAndRunsOnceInstalled) {
    bool run = true;
    // Separators only count as no word.
    std::string log = Run(" ,\t\"\" ", &run);
    EXPECT_FALSE(run);
    EXPECT_NE(log.find("<SERVICE UPLOAD ONLY OK>"), std::string::npos);
    EXPECT_EQ(shown_, "Zone Seven: <SERVICE UPLOAD ONLY OK>\n");
    EXPECT_TRUE(Installed());

    log = Run("", &run);
    EXPECT_TRUE(run);
    EXPECT_NE(log.find("<SERVICE START>"), std::string::npos);
    // Starting as a service is reported in the debug text only; the console stays empty.
    EXPECT_EQ(shown_, "");
}

TEST_F(CommandLineTest, ServiceCommands) {
    struct Case {
        const char* line;
        const char* text;
        bool installedAfter;
    };
    const Case cases[] = {
        {"uPlOaD", "<SERVICE UPLOAD ONLY OK>", true},
        {"UPLOAD extra words", "<SERVICE UPLOAD FAILED>", true},
        {"\"remove\"", "<SERVICE REMOVE OK>", false},
        // Removing a service that is not installed still reports success.
        {"Remove", "<SERVICE REMOVE OK>", false},
        {"start", "<SERVICE UNKNOWN COMMAND>", false},
    };
    // The cases build on each other: the second upload fails and leaves the unit from the first in
    // place, and the first remove takes it away for the rest. The command is matched without
    // regard to case or quotes.
    for (const Case& c : cases) {
        bool run = true;
        std::string log = Run(c.line, &run);
        EXPECT_FALSE(run) << c.line;
        EXPECT_NE(log.find(c.text), std::string::npos) << c.line << ": " << log;
        EXPECT_EQ(shown_, std::string("Zone Seven: ") + c.text + "\n") << c.line;
        EXPECT_EQ(Installed(), c.installedAfter) << c.line;
    }
}

TEST_F(CommandLineTest, RemoveFailsWithoutTheUnitFolder) {
    // Points at a folder that was never created, which is what separates a failed removal from
    // removing a service that is not installed.
    setenv("ZONE_UNIT_DIR", (dir_.path() / "missing").c_str(), 1);
    bool run = true;
    EXPECT_NE(Run("REMOVE", &run).find("<SERVICE REMOVE FAILED>"), std::string::npos);
}

TEST_F(CommandLineTest, ServerGroupWord) {
    struct Case {
        std::string content;
        std::string name; // "" when refused
    };
    const Case cases[] = {
        {"  Group01\nrest", "Group01"},
        {std::string(31, 'g'), std::string(31, 'g')},
        {std::string(32, 'g'), ""},
        {std::string(300, 'g'), ""},
        {"  \n", ""},
    };
    // The name is the first word of the file and may have at most 31 characters: 31 pass, 32 are
    // refused. A blank file is refused as well.
    for (const Case& c : cases) {
        WriteFile("../ServerInfo/ServerGroup.txt", c.content);
        const char* failure = nullptr;
        bool ok = zs_.zs_ReadServerGroup(&failure);
        EXPECT_EQ(ok, !c.name.empty()) << c.content;
        if (ok)
            EXPECT_EQ(zs_.zs_GetServerGroupName(), c.name);
        else
            EXPECT_STREQ(failure, "ZoneServer::zs_start : Fail to read ServerGroup");
    }
    std::filesystem::remove("../ServerInfo/ServerGroup.txt");
    const char* failure = nullptr;
    EXPECT_FALSE(zs_.zs_ReadServerGroup(&failure));
    // A missing file has its own message, ending in "ServerGroup.txt"; an unusable name ends in
    // "ServerGroup".
    EXPECT_STREQ(failure, "ZoneServer::zs_start : Fail to read ServerGroup.txt");
}

} // namespace
