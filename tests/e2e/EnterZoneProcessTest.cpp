// Two characters of the local world enter the real zoneserver's map: the
// whole login over sockets, what the world manager and the database are
// told, and the two players seeing each other; the refusals a wrong answer
// of the world manager meets; and the test client's login into the world
// the run command makes. (A client whose data files differ is refused in
// MapLoginProcessTest.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"

namespace enter_zone_process_test {

namespace {

using namespace zone_e2e;

uint64_t U64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

// The parameter block of 6/2 (after the 16-bit handle): the level's
// experience span, then a base and a total per change code.
constexpr size_t kBlock = 2;
struct BlockPair {
    int32_t base, total;
};
BlockPair Pair(const std::string& body, int code) {
    const size_t at = kBlock + 16 + 8 * size_t(code);
    return {int32_t(U32(body, at)), int32_t(U32(body, at + 4))};
}
// The generated world: level L of every class has L + 4 in each stat, and
// level L (2 and up) is passed at 10 * L * (L - 1) experience.
int32_t SampleStat(uint32_t level) { return int32_t(level + 4); }
uint64_t SampleNeed(uint32_t level) { return level < 2 ? level : 10ull * level * (level - 1); }

class EnterZoneProcess : public ZoneProcess {};

TEST_F(EnterZoneProcess, ACharacterEntersTheMapWhereAnotherStandsAndTheySeeEachOther) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    // The answer carries the parameters computed from the stored class and
    // level: the class row as base and, with nothing else worn or held, as
    // total; code 4 is unused and zero.
    const uint32_t level = Character(0).level;
    ASSERT_EQ(a.loginAnswer.size(), 242u);
    EXPECT_EQ(U64(a.loginAnswer, kBlock), SampleNeed(level - 1));
    EXPECT_EQ(U64(a.loginAnswer, kBlock + 8), SampleNeed(level));
    for (int code : {0, 1, 2, 3, 5}) {
        EXPECT_EQ(Pair(a.loginAnswer, code).base, SampleStat(level)) << code;
        EXPECT_EQ(Pair(a.loginAnswer, code).total, SampleStat(level)) << code;
    }
    EXPECT_EQ(Pair(a.loginAnswer, 4).base, 0);
    EXPECT_EQ(Pair(a.loginAnswer, 4).total, 0);
    // Registered, asked for its data, shown its records before the answer.
    EXPECT_EQ(WorldManagerGot(Command(4, 75)), 2u);
    EXPECT_EQ(WorldManagerGot(Command(4, 28)), 2u);
    std::vector<uint16_t> before = a.Commands();
    EXPECT_NE(std::find(before.begin(), before.end(), Command(4, 56)), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), Command(4, 57)), before.end());

    // In play: A sees B, B sees A.
    EXPECT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value());
    EXPECT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return WorldManagerGot(Command(6, 12)) == 2 && DatabaseGot(Command(4, 128)) == 2 &&
               DatabaseGot(Command(13, 207)) == 2;
    }));
    // 6/12 names A on its map with the constant the world manager expects.
    const Frame mapLogin = local_->WorldManager().FramesOf(Command(6, 12)).back().frame;
    ASSERT_EQ(mapLogin.body.size() + 2, 49u);
    EXPECT_EQ(U16(mapLogin.body, 2), a.handle);
    EXPECT_EQ(U32(mapLogin.body, 4), Character(0).charNo);
    EXPECT_EQ(mapLogin.body.substr(8, Character(0).map.size()), Character(0).map);
    EXPECT_EQ(uint8_t(mapLogin.body[29]), 99);
    const Frame toDB = local_->GameDB().FramesOf(Command(4, 128)).back().frame;
    EXPECT_EQ(U16(toDB.body, 0), a.handle);
    EXPECT_EQ(U32(toDB.body, 2), Character(0).charNo);
    EXPECT_EQ(U32(local_->GameDB().FramesOf(Command(13, 207)).back().frame.body, 0), Character(0).charNo);
}

TEST_F(EnterZoneProcess, WhenAConnectionDropsThePlayerBesideIsToldItLeft) {
    // The living player stays for its 10 s kick-out: the zone's clock runs
    // ten times faster here.
    setenv("ZONE_TEST_CLOCK_SPEED", "10", 1);
    Start();
    unsetenv("ZONE_TEST_CLOCK_SPEED");
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }).has_value());

    a.client->Peer().Close();
    // Monsters of the start map leave too (a wolf's corpse, at this clock
    // speed): wait for A's own.
    std::optional<Frame> left = b.Until([&](const Frame& f) {
        return f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == a.handle;
    });
    ASSERT_TRUE(left.has_value()) << b.Printed();
    EXPECT_EQ(left->body.size() + 2, 4u);
}

TEST_F(EnterZoneProcess, AWorldManagerAnswerForAnotherIDIsRefusedWithoutAskingForData) {
    Start([](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 76)) f.body.replace(16, 7, std::string("Mallory", 7));
    });
    Player a = Connect(Character(0).id);
    ASSERT_NE(a.client, nullptr);
    // The zone cuts the client and tells the world manager why.
    EXPECT_FALSE(a.Until([](const Frame&) { return false; }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 26)) == 1; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(3, 26)).front().frame.body, 12), 1673);
    EXPECT_EQ(WorldManagerGot(Command(4, 28)), 0u);
    EXPECT_FALSE(a.Saw(Command(6, 2)));
}

TEST_F(EnterZoneProcess, ABaseRecordAboveTheLevelCapCutsTheCharacter) {
    Start([](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 31)) f.body[6 + 25] = char(151);
    });
    Player a = Connect(Character(0).id);
    ASSERT_NE(a.client, nullptr);
    EXPECT_FALSE(a.Until([](const Frame&) { return false; }).has_value());
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 26)) == 1; }));
    EXPECT_EQ(U16(local_->WorldManager().FramesOf(Command(3, 26)).front().frame.body, 12), 1673);
    EXPECT_FALSE(a.Saw(Command(4, 56)));
    EXPECT_FALSE(a.Saw(Command(6, 2)));
}

TEST_F(EnterZoneProcess, ARecordForAnotherCharacterIsDroppedAndTheLoginGoesOn) {
    Start([](std::vector<Frame>& answers) {
        // A second shape record naming another character, just before the end.
        for (size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].command != Command(4, 32)) continue;
            Frame stray = answers[i];
            Put32(stray.body, 2, U32(stray.body, 2) + 1);
            answers.insert(answers.end() - 1, stray);
            break;
        }
    });
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    size_t shapes = 0;
    for (uint16_t c : a.Commands()) shapes += c == Command(4, 57);
    EXPECT_EQ(shapes, 1u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));
    EXPECT_EQ(WorldManagerGot(Command(3, 26)), 0u);
}

// The world and the local world as `./zone.sh run` starts them, and the test
// client's login mode from its own process.
TEST(EnterZoneRunWorld, TheTestClientLogsAStoredCharacterIn) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    const int base = zone_test::WorldPortBase();
    ASSERT_TRUE(zone_test::MakeServerWorld(base, &world));
    zone_e2e::RunWorld running(build, world);
    ASSERT_TRUE(running.Up());
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(world.root.string()), &error)) << error;
    std::string printed;
    ASSERT_TRUE(running.LogIn(store.Characters().front().id, dir.path() / "client.txt", &printed)) << printed;
    EXPECT_NE(printed.find("<- 6/2 NC_CHAR_MAPLOGIN_ACK n=244"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> 6/3 NC_MAP_LOGINCOMPLETE_CMD"), std::string::npos) << printed;
}

} // namespace

}  // namespace enter_zone_process_test
