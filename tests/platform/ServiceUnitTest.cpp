/*
 * Installs, looks up and removes systemd unit files and reads the written text back. The fixture
 * points ZONE_UNIT_DIR into a temporary folder, so the install tests never write to the system's
 * own one. Names are checked alone first, then through install and remove, where a bad name, user
 * or path must make the call answer false. The last test runs without the fixture and sets and
 * clears the folder variable itself.
 */
#include "platform/ServiceUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace {

class ServiceUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The relative "units" is the folder named by ZONE_UNIT_DIR only while the temporary
        // folder is the current one; dir_, a member, is built before this runs.
        std::filesystem::create_directories("units");
        setenv("ZONE_UNIT_DIR", (dir_.path() / "units").c_str(), 1);
        setenv("ZONE_SERVICE_USER", "zoneserver", 1);
    }
    void TearDown() override { unsetenv("ZONE_UNIT_DIR"); }
    zone_test::ScopedTempDir dir_;
};

TEST(ServiceName, OnlyUnitNamesAreValid) {
    for (const char* good : {"Zone01", "zone-server_1", "a.b:c"}) EXPECT_TRUE(platform::IsValidServiceName(good)) << good;
    for (const char* bad : {"", "-x", ".hidden", "a b", "../x", "a/b", "a;b", "a\nb", "\xB0\xA1"})
        EXPECT_FALSE(platform::IsValidServiceName(bad)) << bad;
    EXPECT_FALSE(platform::IsValidServiceName(std::string(201, 'a')));
}

TEST_F(ServiceUnitTest, InstallWritesTheUnitAndRemoveDeletesIt) {
    EXPECT_FALSE(platform::ServiceUnitExists("Zone01"));
    ASSERT_TRUE(platform::InstallServiceUnit("/srv/world/ZoneServer/zoneserver", "Sample Zone01", "Zone01"));
    EXPECT_TRUE(platform::ServiceUnitExists("Zone01"));
    std::string text = zone_test::ReadFile("units/Zone01.service");
    EXPECT_NE(text.find("User=zoneserver\n"), std::string::npos);
    // The working directory is the program's path without its last part.
    EXPECT_NE(text.find("WorkingDirectory=/srv/world/ZoneServer\n"), std::string::npos);
    EXPECT_NE(text.find("ExecStart=\"/srv/world/ZoneServer/zoneserver\"\n"), std::string::npos);
    EXPECT_NE(text.find("Description=Sample Zone01\n"), std::string::npos);
    EXPECT_NE(text.find("LimitNOFILE=65536\n"), std::string::npos);
    // A second install of the same name fails, as creating an existing service does.
    EXPECT_FALSE(platform::InstallServiceUnit("/srv/x", "x", "Zone01"));
    EXPECT_TRUE(platform::RemoveServiceUnit("Zone01"));
    EXPECT_FALSE(platform::ServiceUnitExists("Zone01"));
    // Removing a unit that is not installed still succeeds.
    EXPECT_TRUE(platform::RemoveServiceUnit("Zone01"));
}

TEST_F(ServiceUnitTest, RefusesBadNamesUsersAndPaths) {
    EXPECT_FALSE(platform::InstallServiceUnit("/srv/zoneserver", "x", "../escape"));
    // From inside units, "../escape" would land here, one folder up.
    EXPECT_FALSE(std::filesystem::exists("escape.service"));
    EXPECT_FALSE(platform::InstallServiceUnit("relative/zoneserver", "x", "Zone01"));
    EXPECT_FALSE(platform::InstallServiceUnit("/srv/zone\nserver", "x", "Zone01"));
    setenv("ZONE_SERVICE_USER", "root;rm", 1);
    EXPECT_FALSE(platform::InstallServiceUnit("/srv/zoneserver", "x", "Zone01"));
    EXPECT_FALSE(platform::RemoveServiceUnit("../units/x"));
    // '%' would start a specifier: it is doubled.
    setenv("ZONE_SERVICE_USER", "zoneserver", 1);
    ASSERT_TRUE(platform::InstallServiceUnit("/srv/100%/zoneserver", "x", "Zone02"));
    EXPECT_NE(zone_test::ReadFile("units/Zone02.service").find("WorkingDirectory=/srv/100%%\n"), std::string::npos);
}

TEST(ServiceUnitFolder, RemoveAnswersFalseWithoutTheFolder) {
    setenv("ZONE_UNIT_DIR", "/nonexistent/units/folder", 1);
    // A missing folder is a failure, whereas a missing unit in an existing folder counts as
    // removed.
    EXPECT_FALSE(platform::RemoveServiceUnit("Zone01"));
    unsetenv("ZONE_UNIT_DIR");
    EXPECT_EQ(platform::ServiceUnitFolder(), "/etc/systemd/system");
}

} // namespace
