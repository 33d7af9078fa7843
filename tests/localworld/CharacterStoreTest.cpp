// The character store: what the generator writes for the local world, and
// the lines the store refuses.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/TempDir.h"
#include "tools/peers/CharacterStore.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/WorldGen.h"

namespace {

// Writes only the character store into a temporary directory and loads it back with the parser the
// local world uses, so a generated line that the store would refuse fails here first.
TEST(CharacterStore, TheGeneratedWorldHasCharactersOfSeveralClassesStandingOnItsStartMap) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions o;
    o.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::WriteCharacterStore(o));
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Load(peers::CharacterStore::PathIn(o.out.string()), &error)) << error;

    ASSERT_GE(store.Characters().size(), 2u);
    const worldgen::SampleMap& start = worldgen::SampleMaps().front();
    std::set<int> classes;
    for (const peers::StoredCharacter& c : store.Characters()) {
        classes.insert(c.classId);
        EXPECT_EQ(c.map, start.name) << c.id;
        // Positions are compared with the size of the generator's first map, which the check above
        // ties to the character's map name. The size itself is already outside.
        EXPECT_LT(c.x, start.width) << c.id;
        EXPECT_LT(c.y, start.height) << c.id;
        EXPECT_GT(c.hp, 0u) << c.id;
        // A character that has not done the tutorial would need the tutorial map.
        EXPECT_NE(c.tutorial, 0u) << c.id;
        // Addresses are compared, not contents: both lookups must return the stored element
        // itself, so a change made through one is seen through the other.
        EXPECT_EQ(store.FindByID(c.id), &c);
        EXPECT_EQ(store.FindByCharNo(c.charNo), &c);
    }
    EXPECT_GE(classes.size(), 2u);
}

// Parses, writes and parses again, so a field that Text leaves out or cuts short shows up in the
// second store. The first character sits on the upper limits for class, level and direction, and
// its experience needs all 64 bits. The second has leading blanks, another key order and a
// trailing note.
TEST(CharacterStore, TextReadsBackAsWritten) {
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Parse("# two characters\n"
                            "character user=7 char=70 id=Eve class=27 level=150 map=WideField01 x=1 y=2 "
                            "exp=18446744073709551615 money=5 dir=179 admin=100 tutorial=0\n"
                            "\n"
                            "  character id=Bob user=8 char=80 class=1 level=1 map=Rou x=0 y=0  # trailing note\n",
                            &error))
        << error;
    peers::CharacterStore again;
    ASSERT_TRUE(again.Parse(store.Text(), &error)) << error;
    ASSERT_EQ(again.Characters().size(), 2u);
    const peers::StoredCharacter* eve = again.FindByID("Eve");
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(eve->exp, UINT64_MAX);
    EXPECT_EQ(eve->level, 150);
    EXPECT_EQ(eve->direction, 179);
    EXPECT_EQ(eve->tutorial, 0u);
    EXPECT_EQ(eve->map, "WideField01");
    EXPECT_EQ(again.FindByCharNo(80)->id, "Bob");
    EXPECT_EQ(again.FindByID("bob"), nullptr);  // ids are compared as bytes
}

TEST(CharacterStore, RefusesABadLineAndKeepsNothing) {
    const std::string good = "character user=1 char=10 id=Ann class=1 level=5 map=Rou x=1 y=1\n";
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"character user=2 char=20 id=Ben class=1 level=5 map=Rou x=1\n", "y missing"},
        {"character user=2 char=20 id=Ben class=0 level=5 map=Rou x=1 y=1\n", "class 0"},
        {"character user=2 char=20 id=Ben class=28 level=5 map=Rou x=1 y=1\n", "class 28"},
        {"character user=2 char=20 id=Ben class=1 level=0 map=Rou x=1 y=1\n", "level 0"},
        {"character user=2 char=20 id=Ben class=1 level=151 map=Rou x=1 y=1\n", "level 151"},
        {"character user=2 char=20 id=Ben class=1 level=5 map=Rou x=1 y=1 dir=180\n", "direction 180"},
        {"character user=2 char=4294967295 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "no-character number"},
        {"character user=0 char=20 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "user 0"},
        {"character user=2 char=4294967296 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "number past 32 bits"},
        {"character user=2 char=-20 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "negative number"},
        {"character user=2 char=20x id=Ben class=1 level=5 map=Rou x=1 y=1\n", "number with a tail"},
        {"character user=2 char=20 id=TwentyBytesLongName1 class=1 level=5 map=Rou x=1 y=1\n", "id of 20 bytes"},
        {"character user=2 char=20 id= class=1 level=5 map=Rou x=1 y=1\n", "empty id"},
        {"character user=2 char=20 id=Ben class=1 level=5 map=TwelveBytes1 x=1 y=1\n", "map of 12 bytes"},
        {"character user=2 char=10 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "character number twice"},
        {"character user=2 char=20 id=Ann class=1 level=5 map=Rou x=1 y=1\n", "id twice"},
        {"character user=2 char=20 id=Ben class=1 level=5 map=Rou x=1 y=1 colour=3\n", "unknown key"},
        {"character user=2 char=20 id=Ben class=1 level=5 map=Rou x=1 y=1 hp\n", "no value"},
        {"player user=2 char=20 id=Ben class=1 level=5 map=Rou x=1 y=1\n", "not a character line"},
    };
    for (const Case& c : cases) {
        peers::CharacterStore store;
        std::string error;
        EXPECT_FALSE(store.Parse(good + c.line, &error)) << c.why;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the line number.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << c.why << ": " << error;
        EXPECT_TRUE(store.Characters().empty()) << c.why;
    }
}

} // namespace
