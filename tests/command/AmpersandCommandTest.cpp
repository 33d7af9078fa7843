// The command table and the road of a typed line: the split into words, the
// lookup by the first 20 bytes, the level check, the reply of an unknown
// word, the log line, and the level overrides of "AdminLvSet.orv".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "combat/NormalAttack.h"
#include "command/AdminLvSet.h"
#include "command/AmpersandCommand.h"
#include "command/OperatorCommands.h"
#include "command/OperatorMode.h"
#include "player/PlayerService.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"

namespace {

using Object = OrvelObjectClass::OrvelObject;

// Stands in for the player service. A test changes the level between lines, and the notices
// collect in told in the order they were sent, so a whole exchange can be compared at once. The
// level starts at 100, so a test that cares about refusals has to lower it.
struct Operator : player::ObjectOps {
    uint8_t level = 100;
    Name5 name{"Boss"};
    std::vector<std::string> told;
    uint8_t sp_GetAdminLevel(const Object&) override { return level; }
    const Name5& sp_GetCharName(const Object&) override { return name; }
    // The text is copied into a std::string, so told stays valid after the caller's buffer is
    // gone.
    void so_ply_Notice(Object&, const char* text) override { told.push_back(text); }
};

class AmpersandCommandTest : public ::testing::Test {
protected:
    // The object manager is process-wide, so it is initialised only if no earlier test did so. The
    // fake ops go in before the player is allocated, and the level reset keeps overrides of an
    // earlier test out of this one.
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        ObjectHandle h = kNoObject;
        op = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player);
        ASSERT_NE(op, nullptr);
        TheAmpersandCommand().ac_ResetLevels();
    }
    // The order matters: the player is freed while the fake is still installed, and only then is
    // the fake taken out. It is a member of the fixture, so leaving it installed would keep a
    // pointer to a dead object in the global ops table.
    void TearDown() override {
        TheAmpersandCommand().ac_ResetLevels();
        g_OrvelObjectManager.som_FreeObject(op->so_OwnHandle(), 0, 0);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }
    // The chat body's road: a length byte and the text.
    bool Chat(const std::string& text, uint8_t length) {
        // True means the line was taken as a command, even if it was refused or unknown. False
        // means it is ordinary chat.
        return command::OperatorCommands().sp_AmpersandCommand(*op, length, text.c_str());
    }
    // The size is narrowed to one byte, so a text of 256 bytes would be sent with length 0. Keep
    // lines passed here to at most 255 bytes.
    bool Chat(const std::string& text) { return Chat(text, uint8_t(text.size())); }
    ListIter_AmpCmdArgument Split(const char* line) { return ListIter_AmpCmdArgument(0, *op, line); }
    // Builds one override row: the name in bytes 0 to 18, without the '&', and the level in byte
    // 19. A short name is padded by the zeroed row. A name of 19 bytes fills its area and has no
    // terminator.
    static AdminLvSet Row(const char* name, uint8_t level) {
        AdminLvSet row{};
        // The limit of 19 keeps a long name from running into the level byte.
        std::memcpy(row.raw, name, strnlen(name, 19));
        row.raw[19] = level;
        return row;
    }

    zone_test::ScopedTempDir dir_;
    Operator ops;
    // Borrowed from the object manager: allocated in SetUp and given back by its handle in
    // TearDown.
    Object* op = nullptr;
};

TEST_F(AmpersandCommandTest, TheTableHoldsEveryWordWithItsLevelAndAliasesShareThem) {
    AmpersandCommand& table = TheAmpersandCommand();
    // Pins the size of the table, so adding or removing a command means changing this number too.
    EXPECT_EQ(table.l_Count(), 167);
    struct Case {
        const char* word;
        int32_t level;
    } const cases[] = {
        {"&hide", 10},           {"&\xBC\xFB\xBE\xEE", 10},  // the alias of hide
        {"&silence", 100},       {"&adminlevel", 1},     {"&cleariv", 1},
        {"&gmchat", 1},          {"&slotmachine", 1},    {"&mobbreed", 50},
        {"&speed", 50},          {"&HP", 100},           {"&ignoreskillcooltime", 100},
        {"&setobjectdirect", 100}, {"&&&", 100},         {"&disposition", 50},
        {"&hp", -1},             {"&HIDE", -1},          {"&", -1},
    };
    // A word that is not in the table answers -1, which no real level can be confused with. Case
    // counts in the lookup: "&HP" is found at 100 while "&hp" is unknown.
    for (const Case& c : cases) EXPECT_EQ(table.ac_LevelOf(c.word), c.level) << c.word;
}

// A known command above the operator's level is refused without a word: "&linkto" replies at level
// 10 and stays silent at 9. An unknown word is answered from level 1 up, and level 0 gets nothing
// either way.
TEST_F(AmpersandCommandTest, ALineRunsOnlyAtItsCommandsLevelAndAnUnknownWordAnswersOperatorsOnly) {
    struct Case {
        uint8_t level;
        const char* line;
        std::vector<std::string> told;
    } const cases[] = {
        {10, "&linkto Nowhere", {"Invalid map name"}},
        {9, "&linkto Nowhere", {}},
        {0, "&linkto Nowhere", {}},
        {1, "&adminlevel", {"Admin level is 1"}},
        {0, "&adminlevel", {}},
        {1, "&nosuch 1 2", {"Invalid command : &nosuch"}},
        {0, "&nosuch", {}},
        // Byte for byte, case included.
        {100, "&HIDE", {"Invalid command : &HIDE"}},
        {100, "&Adminlevel", {"Invalid command : &Adminlevel"}},
        // A word past 20 bytes is compared and answered on its first 20.
        {100, "&abcdefghijklmnopqrstuvwxyz", {"Invalid command : &abcdefghijklmnopqrs"}},
        // The reply's format is the handler's: a typed '%' stays text.
        {100, "&%s%n%x", {"Invalid command : &%s%n%x"}},
    };
    for (const Case& c : cases) {
        // One player serves all the cases, so the level and the collected notices are set afresh
        // before each line.
        ops.level = c.level;
        ops.told.clear();
        // A refused or unknown command still counts as handled, so it is not passed on as chat.
        EXPECT_TRUE(Chat(c.line)) << c.line;
        EXPECT_EQ(ops.told, c.told) << c.line << " at level " << int(c.level);
    }
    // Text without the '&' is chat.
    EXPECT_FALSE(Chat("hello &adminlevel"));
}

TEST_F(AmpersandCommandTest, WordsSplitOnSpacesWithQuotesAndEscapesAndAreCut) {
    {
        // argc counts the command word but args starts after it: "&x 1 2 3" gives argc 4, and the
        // third argument is args[2]. Runs of blanks make no empty words.
        ListIter_AmpCmdArgument v = Split("&x   1  2    3");
        EXPECT_EQ(v.argc, 4);
        EXPECT_STREQ(v.args[2], "3");
    }
    {
        // Quotes keep a blank inside one word, and a backslash turns a quote into plain text. The
        // three counted words are "&x", the quoted pair and a"b.
        ListIter_AmpCmdArgument v = Split("&x \"two words\" a\\\"b \"\"");
        EXPECT_EQ(v.argc, 3);  // the empty quoted pair makes no word
        EXPECT_STREQ(v.args[0], "two words");
        EXPECT_STREQ(v.args[1], "a\"b");
    }
    {
        // Thirteen arguments follow the command, but argc stops at 13 with the command included.
        // Twelve are kept, the last in args[11], and the "13" is dropped.
        ListIter_AmpCmdArgument v = Split("&x 1 2 3 4 5 6 7 8 9 10 11 12 13");
        EXPECT_EQ(v.argc, 13);
        EXPECT_STREQ(v.args[11], "12");
    }
    {
        const std::string forty(40, 'w');
        ListIter_AmpCmdArgument v = Split(("&x " + forty).c_str());
        // The argument is read up to its terminator, so this checks both the cut from 40 to 32
        // bytes and that the cut word still ends properly.
        EXPECT_EQ(std::string(v.args[0]), forty.substr(0, 32));
    }
    {
        ListIter_AmpCmdArgument v = Split("&ignoreskillcooltimeANDMORE");
        // The command word fills all 20 bytes of the name and leaves no room for a terminator, so
        // the string is built with an explicit length.
        EXPECT_EQ(std::string(v.name.fn_Bytes, 20), "&ignoreskillcooltime");
        EXPECT_EQ(TheAmpersandCommand().ac_LevelOf("&ignoreskillcooltimeANDMORE"), 100);
    }
    // Leading blanks are skipped, then a sign and digits are read up to the first other character.
    // Input without digits gives 0, so a caller cannot tell "abc" from a typed 0.
    EXPECT_EQ(AmpersandCommand::ac_Scanf(" -12abc"), -12);
    EXPECT_EQ(AmpersandCommand::ac_Scanf("abc"), 0);
    EXPECT_EQ(AmpersandCommand::ac_Scanf(""), 0);
}

TEST_F(AmpersandCommandTest, ALengthByteAbove100CutsTheLineAt100) {
    op->so_SetFieldMap(nullptr);
    // The number stands past byte 100: cut, the command has no argument.
    std::string text = "&staticdamage";
    // The padding puts the number at offset 110, beyond the cut at 100. The second resize fills
    // the text up to the 200 bytes that the length byte announces.
    text.resize(110, ' ');
    text += "250";
    text.resize(200, ' ');
    // Plants a value the command would not leave behind: the 0 read afterwards must have been
    // written by the command, not left over.
    normal_attack::smo_SetFixedDamage(*op, -1);
    EXPECT_TRUE(Chat(text, 200));
    EXPECT_EQ(normal_attack::SwingOf(*op).fixedDamage, 0);
    std::string shorter = "&staticdamage";
    // Here the number takes offsets 90 to 92, inside the first 100 bytes, so the same command does
    // receive its argument.
    shorter.resize(90, ' ');
    shorter += "250";
    EXPECT_TRUE(Chat(shorter));
    EXPECT_EQ(normal_attack::SwingOf(*op).fixedDamage, 250);
}

TEST_F(AmpersandCommandTest, OverridesMoveACommandWithItsAliasAndTheLastRowWins) {
    AmpersandCommand& table = TheAmpersandCommand();
    EXPECT_TRUE(ApplyAdminLvRow(Row("hide", 50)));
    EXPECT_EQ(table.ac_LevelOf("&hide"), 50);
    // The alias moves too: a level-10 operator cannot run the raised command
    // by its other word.
    EXPECT_EQ(table.ac_LevelOf("&\xBC\xFB\xBE\xEE"), 50);
    // Only the named command and its alias move; another command at the same starting level stays
    // where it was.
    EXPECT_EQ(table.ac_LevelOf("&show"), 10);
    // A row may name the alias instead: both words go from 50 to 20, as the later row replaces the
    // earlier one.
    EXPECT_TRUE(ApplyAdminLvRow(Row("\xBC\xFB\xBE\xEE", 20)));
    EXPECT_EQ(table.ac_LevelOf("&hide"), 20);
    struct Ignored {
        const char* name;
        uint8_t level;
    } const ignored[] = {{"hide", 0}, {"hide", 101}, {"nosuch", 5}, {"HIDE", 5}};
    // A row is refused, and reports false, when its level is 0 or 101, when its name is unknown,
    // or when the name differs in case.
    for (const Ignored& i : ignored) EXPECT_FALSE(ApplyAdminLvRow(Row(i.name, i.level))) << i.name;
    EXPECT_EQ(table.ac_LevelOf("&hide"), 20);
    // A 19-byte row names a 20-byte command.
    EXPECT_TRUE(ApplyAdminLvRow(Row("ignoreskillcooltime", 1)));
    EXPECT_EQ(table.ac_LevelOf("&ignoreskillcooltime"), 1);
    EXPECT_EQ(table.ac_LevelOf("&\xC4\xF0\xC5\xB8\xC0\xD3\xB9\xAB\xBD\xC3"), 1);
    // Raised, "&adminlevel" is refused below its new level.
    EXPECT_TRUE(ApplyAdminLvRow(Row("adminlevel", 60)));
    // One below the raised level. At its usual level 1 the command would have answered this
    // operator, so the silence comes from the override.
    ops.level = 59;
    Chat("&adminlevel");
    EXPECT_TRUE(ops.told.empty());
}

TEST_F(AmpersandCommandTest, OperatorsLinesAreLoggedAndOrdinaryPlayersLinesAreNot) {
    // Joins the text of the log files in the current directory, read anew on each call. rfind with
    // position 0 tests only the start of the name, so it works as "starts with".
    auto logged = [] {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            if (e.path().filename().string().rfind("AmpersandCommandLog", 0) != 0) continue;
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    };
    ops.level = 0;
    Chat("&nosuch secret");
    EXPECT_EQ(logged().find("secret"), std::string::npos);
    ops.level = 10;
    // The two blanks must come back in the log: the line is written as typed, not put together
    // again from its split words. An unknown command is logged as well.
    Chat("&nosuch  typed");
    EXPECT_NE(logged().find("[Boss] &nosuch  typed"), std::string::npos) << logged();
}

TEST_F(AmpersandCommandTest, ImmortalityAndTheDeathAuraReplaceEachOther) {
    using OperatorMode::Hook;
    // The steps run on one player and build on each other, each starting from the mode the row
    // before it left. Repeating a command switches its own mode off, while the other command
    // replaces it directly. Reordering the rows changes the expected results.
    struct Step {
        const char* line;
        Hook after;
        std::vector<std::string> told;
    } const steps[] = {
        {"&deathaura", Hook::DeathAura, {}},
        {"&immortal", Hook::Immortal, {"Immortal Mode True"}},
        {"&deathaura", Hook::DeathAura, {}},
        {"&deathaura", Hook::NoAdmin, {}},
        {"&immortal", Hook::Immortal, {"Immortal Mode True"}},
        {"&immortal", Hook::NoAdmin, {"Immortal Mode False"}},
    };
    for (const Step& s : steps) {
        ops.told.clear();
        Chat(s.line);
        EXPECT_EQ(OperatorMode::Current(*op), s.after) << s.line;
        EXPECT_EQ(ops.told, s.told) << s.line;
    }
    // The last step ended in NoAdmin, so this switches immortality on and gives sp_SetNoAdmin
    // something to clear.
    Chat("&immortal");
    command::OperatorCommands().sp_SetNoAdmin(*op);
    EXPECT_EQ(OperatorMode::Current(*op), Hook::NoAdmin);
}

} // namespace
