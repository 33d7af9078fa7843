// The start thread appends the Lua script folder to LUA_PATH, and an
// inherited LUA_PATH_5_2 (which Lua 5.2 reads first) cannot hide it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "server/ZoneServer.h"

namespace {

// The environment belongs to the whole process, so both variables are saved before each test and
// put back after it.
class LuaPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Keep("LUA_PATH", &path_);
        Keep("LUA_PATH_5_2", &path52_);
    }
    void TearDown() override {
        Restore("LUA_PATH", path_);
        Restore("LUA_PATH_5_2", path52_);
    }
    // The flag tells an unset variable from one set to an empty text. The value is copied because
    // a later setenv may invalidate the pointer from getenv.
    static void Keep(const char* name, std::pair<bool, std::string>* out) {
        const char* v = getenv(name);
        *out = {v != nullptr, v ? v : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& v) {
        if (v.first)
            setenv(name, v.second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::pair<bool, std::string> path_, path52_;
};

TEST_F(LuaPathTest, AnUnsetPathCountsAsLuasDefault) {
    unsetenv("LUA_PATH");
    unsetenv("LUA_PATH_5_2");
    // The default path is written ";;" in Lua; a separating ";" and the script folder follow,
    // hence three semicolons.
    EXPECT_EQ(ZoneServer::zs_SetLuaPath(), ";;;../9Data/Orvel/LuaScript/?.lua");
    EXPECT_STREQ(getenv("LUA_PATH"), ";;;../9Data/Orvel/LuaScript/?.lua");
    EXPECT_STREQ(getenv("LUA_PATH_5_2"), ";;;../9Data/Orvel/LuaScript/?.lua");
}

// Both variables end up with the value built from LUA_PATH; the "/elsewhere" entry is gone.
TEST_F(LuaPathTest, TheFormerValueComesFirstAndAnInheritedVersionedPathIsReplaced) {
    setenv("LUA_PATH", "/opt/lua/?.lua", 1);
    setenv("LUA_PATH_5_2", "/elsewhere/?.lua", 1);
    EXPECT_EQ(ZoneServer::zs_SetLuaPath(), "/opt/lua/?.lua;../9Data/Orvel/LuaScript/?.lua");
    EXPECT_STREQ(getenv("LUA_PATH"), "/opt/lua/?.lua;../9Data/Orvel/LuaScript/?.lua");
    EXPECT_STREQ(getenv("LUA_PATH_5_2"), "/opt/lua/?.lua;../9Data/Orvel/LuaScript/?.lua");
}

} // namespace
