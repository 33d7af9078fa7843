// Server menus of a player: the 15/1 packet, the actor's entries and the
// answers of the release question of a group's dungeon.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mob/MobPlayerState.h"
#include "mob/MobServiceImpl.h"
#include "mob/NPCConversation.h"
#include "mob/ServerMenu.h"
#include "server/DispatchTables.h"
#include "server/MessageScripts.h"
#include "server/PacketContainer.h"
#include "server/PacketRegistry.h"
#include "server/ZoneIPContainer.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "support/RingRecorder.h"
#include "support/TempDir.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/OrvelPlayer.h"

namespace {

using MapClusterManager::g_ClusterManager;

// Splits a batch into its packets and drops the length in front of each, so index 0 of a frame is
// the packet's 16-bit number. It relies on the batch holding whole packets, as the lengths alone
// move it forward.
std::vector<std::string> Frames(const PacketContainer& batch) {
    std::vector<std::string> out;
    const char* p = batch.pcb_Data();
    int32_t at = 0;
    while (at < batch.pcb_Length()) {
        uint32_t n = uint8_t(p[at]);
        int head = 1;
        // A first byte of 0 means that a 16-bit length follows, making the head 3 bytes. A menu of
        // two items, 210 bytes, has a one-byte head; one of ten items, 474 bytes, needs the long
        // form.
        if (n == 0) {
            uint16_t n16;
            std::memcpy(&n16, p + at + 1, 2);
            n = n16, head = 3;
        }
        out.emplace_back(p + at + head, n);
        at += head + int32_t(n);
    }
    return out;
}
using zone_test::Field;
// Reads a fixed-width text field up to its first zero byte. A field filled to its end has none;
// find then gives npos and the full n characters come back.
std::string Text(const std::string& s, size_t at, size_t n) {
    std::string t = s.substr(at, n);
    return t.substr(0, t.find('\0'));
}

// Builds a script table in memory, with tabs between the columns and one record to a line, so a
// key or text must hold neither. It returns void because the ASSERT macros need that.
void LoadScript(OrvelScript& doc, const std::vector<std::pair<std::string, std::string>>& texts) {
    doc.ss_Clear();
    std::string text = "#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n";
    for (auto& [key, value] : texts) text += "#record\t" + key + "\t" + value + "\n";
    text += "#end\n";
    ASSERT_TRUE(doc.ss_ReadBytes("test", text.data(), text.size()));
    ASSERT_TRUE(doc.ss_MakePrimaryKey("Script", "ScrIndex"));
}

// The 4/177 requests that went round the ring.
std::vector<std::string>& g_serverMenuRing = zone_test::RingPackets();
using zone_test::RecordRing;


class ServerMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadScript(g_MenuStringScript, {{"ID_DeleteNow", "Release the dungeon now?"}});
        // These two texts become the items of the release question, Yes as entry 0 and No as entry
        // 1.
        LoadScript(g_ETCScript, {{"Yes", "Yes please"}, {"No", "Not now"}});
        player.so_FirstActionAfterSocketConnect();
        player.so_SetMode(1);
        *player.so_GetLocation() = {1234, 5678};
        // The menu's entries belong to this player's mob state, so it has to be attached before a
        // test builds or answers a menu.
        player.so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(player));
        PacketRegistry::pr_Reset();
        // Stored after the reset, which would otherwise clear it away. The release request then
        // ends up in the recorder, where the tests can read it.
        g_ZoneListenProtocol.pft_Store(4, 177, &RecordRing);
        g_ZoneIPContainer.zipc_Clear();  // a ring of one: the request comes straight back
        // The list is a global and would still hold the requests of an earlier test.
        g_serverMenuRing.clear();
    }
    // The registry and the cluster manager are globals too; without this, a test's handlers and
    // dungeon copies would reach the next one.
    void TearDown() override {
        PacketRegistry::pr_Reset();
        g_ClusterManager.cm_Reset();
    }
    ServerMenuActor& Actor() { return *ServerMenu::sp_GetServerMenuActor(player); }
    // Runs an entry as an answer does: the entries cleared first, then its
    // function with a copy of its data.
    void Answer(int index) {
        // Taken by value: the next line empties the actor, and a reference into it would no longer
        // name the chosen function.
        ServerMenuActor::Entry e = Actor().sma_Entry(index);
        Actor().sma_ClearEntries();
        e.function(player, e.data);
    }

    zone_test::ScopedTempDir dir;
    OrvelObjectClass::OrvelPlayer player;
    // The world manager's packets.
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
    MobServiceImpl service;
};

TEST_F(ServerMenuTest, TheReleaseQuestionIsAYesNoMenuAnchoredAtThePlayer) {
    service.sp_AskDeleteInstanceDungeon(player, 3, 77);
    auto frames = Frames(player.sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    const std::string& m = frames[0];
    // The fixed part is 2 bytes of number, 128 of title, 1 byte, a 16-bit handle, two 32-bit
    // coordinates, a 16-bit range and the item count, together 144. An item adds 33: its index and
    // 32 bytes of text.
    ASSERT_EQ(m.size(), 144u + 2 * 33);
    // A packet number holds the group in the upper six bits and the command in the lower ten, so
    // 15/1 is 15 * 1024 + 1 = 15361.
    EXPECT_EQ(Field<uint16_t>(m, 0), 15 << 10 | 1);
    EXPECT_EQ(Text(m, 2, 128), "Release the dungeon now?");
    EXPECT_EQ(uint8_t(m[130]), 0);
    EXPECT_EQ(Field<uint16_t>(m, 131), 0xFFFF);
    EXPECT_EQ(Field<int32_t>(m, 133), 1234);
    EXPECT_EQ(Field<int32_t>(m, 137), 5678);
    EXPECT_EQ(Field<uint16_t>(m, 141), 1000);
    EXPECT_EQ(uint8_t(m[143]), 2);
    EXPECT_EQ(uint8_t(m[144]), 0);
    EXPECT_EQ(Text(m, 145, 32), "Yes please");
    // The second item starts at 144 + 33 = 177, with its index byte before the text.
    EXPECT_EQ(uint8_t(m[177]), 1);
    EXPECT_EQ(Text(m, 178, 32), "Not now");

    EXPECT_FALSE(Actor().sma_IsEmpty());
    EXPECT_EQ(Actor().sma_Count(), 2);
    EXPECT_FALSE(MobPlayerOps().sma_IsEmpty(player));
    // The actor keeps the opening spot for itself as well, because an answer is later measured
    // against it.
    EXPECT_EQ(Actor().sma_OpenX(), 1234);
    EXPECT_EQ(Actor().sma_OpenY(), 5678);
}

TEST_F(ServerMenuTest, YesEmptiesTheGroupsDungeonHereAndRoundTheRing) {
    // The group (raid 77) holds a copy here.
    ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Dun"), 0));
    uint8_t row[FieldListRow::kSize] = {};
    std::memcpy(row + FieldListRow::kName, "Dun", 3);
    FieldMap copy("Dun01");
    g_ClusterManager.cm_FindMapCluster(Name3("Dun"))->mc_Regist(&copy, row, 0);
    // Claims the empty copy for raid 77 at level 3, the same pair the question is asked with.
    // Without the claim there would be nothing for Yes to release.
    ASSERT_EQ(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 77, 3, 1, 0), &copy);

    service.sp_AskDeleteInstanceDungeon(player, 3, 77);
    Answer(0);
    ASSERT_EQ(g_serverMenuRing.size(), 1u);
    const std::string& r = g_serverMenuRing[0];
    // The number takes bytes 0 and 1, the raid stands at 5 and the level at 9, which makes 13
    // bytes with the last field.
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(Field<uint16_t>(r, 0), 4 << 10 | 177);
    EXPECT_EQ(Field<int32_t>(r, 5), 77);
    EXPECT_EQ(Field<int32_t>(r, 9), 3);
    std::vector<std::string> sent = worldManager.Sent();
    ASSERT_EQ(sent.size(), 1u);  // 41/3: released here
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), 41 << 10 | 3);
    int32_t level = 0;
    // The same raid and level no longer find the copy, so it was let go here and not merely
    // announced to the others.
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 77, 3, &level), nullptr);
}

TEST_F(ServerMenuTest, NoLeavesTheDungeonAndClosesTheMenu) {
    service.sp_AskDeleteInstanceDungeon(player, 3, 77);
    // Removes the question's own packet, so that the one frame counted below can only come from
    // the answer.
    player.sp_OutputBatch().pcb_Clear();
    // Called directly and not through Answer, which would clear the entries first. Copied by value
    // because the function empties the entries while it runs.
    ServerMenuActor::Entry no = Actor().sma_Entry(1);
    no.function(player, no.data);  // dropped while still open: the client is told
    EXPECT_TRUE(Actor().sma_IsEmpty());
    EXPECT_TRUE(g_serverMenuRing.empty());
    auto frames = Frames(player.sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    // The number is sent low byte first: 15 * 1024 + 15 is 0x3C0F, hence 0f 3c. The length is
    // given so that the string is built from exactly two bytes.
    EXPECT_EQ(frames[0], std::string("\x0f\x3c", 2));  // 15/15
}

TEST_F(ServerMenuTest, AnEleventhItemIsDroppedWithALine) {
    ServerMenu::sp_ServerMenuTitle(player, std::string(200, 'T').c_str());
    // The items are named a to k, forty letters each. The tenth, j, is the last to fit and k is
    // the one dropped.
    for (int i = 0; i < 11; ++i)
        ServerMenu::sp_ServerMenuItem(player, &ServerMenuActor::NoOperation, std::string(40, char('a' + i)).c_str(),
                                      nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, 0xFFFF, nullptr, 1000);
    auto frames = Frames(player.sp_OutputBatch());
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 144u + 10 * 33);
    EXPECT_EQ(frames[0].substr(2, 128), std::string(128, 'T'));  // cut, no terminator of its own
    // The tenth item's text starts at 145 + 9 * 33 = 442. Its 40 letters are cut to 32, filling
    // the field without a zero byte.
    EXPECT_EQ(frames[0].substr(145 + 9 * 33, 32), std::string(32, 'j'));
    EXPECT_EQ(Actor().sma_Count(), 10);
    EXPECT_NE(zone_test::AllLogText().find("OrvelObjectClass::OrvelPlayer::sp_ServerMenuItem : Too many items[10]"),
              std::string::npos);
    // A new title starts afresh.
    ServerMenu::sp_ServerMenuTitle(player, "again");
    EXPECT_TRUE(Actor().sma_IsEmpty());
}

TEST_F(ServerMenuTest, PacketsBuiltBetweenTheCallsLeaveTheMenuAlone) {
    // Each answer builds and sends a packet of its own while the menu is
    // still being built: the menu that goes out is the one the calls made.
    ServerMenu::sp_ServerMenuTitle(player, "Choose");
    // Puts an 8/27 into the same output batch after the title was set but before the first item. A
    // menu kept in a shared packet buffer would lose its title here.
    player.so_ply_SendMoveFail();
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuActor::NoOperation, "First", nullptr, 0);
    player.so_SendMoveSpeed(false);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuActor::NoOperation, "Second", nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
    auto frames = Frames(player.sp_OutputBatch());
    // The two answers go out at once, while the menu is added only when it is opened and so comes
    // last.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Field<uint16_t>(frames[0], 0), 8 << 10 | 27);
    EXPECT_EQ(Field<int32_t>(frames[0], 2), 1234);
    EXPECT_EQ(Field<uint16_t>(frames[1], 0), 8 << 10 | 62);
    const std::string& m = frames[2];
    ASSERT_EQ(m.size(), 144u + 2 * 33);
    EXPECT_EQ(Field<uint16_t>(m, 0), 15 << 10 | 1);
    EXPECT_EQ(Text(m, 2, 128), "Choose");
    EXPECT_EQ(uint8_t(m[143]), 2);
    EXPECT_EQ(Text(m, 145, 32), "First");
    EXPECT_EQ(Text(m, 178, 32), "Second");
}

} // namespace

namespace {

// The answer 15/2 as the client sends it, from where the player stands now.
struct AnswerCase {
    const char* what;
    // Added to the opening spot 1234, 5678 after the menu is open; the menu's range is 1000.
    int32_t dx, dy;   // how far the player went from where the menu opened
    // The player's mode at the moment of the answer, not at the opening, which is done in mode 1
    // for each case.
    uint8_t mode;
    uint8_t index;
    bool withoutRange;
    bool runs;        // the chosen entry's function ran
    bool closed;      // 15/15 told the client
};

// -1 means that no entry ran; the loop sets it back before each answer.
int g_ran = -1;
// Stores the first data byte, so seeing 42 proves both that the function ran and that its data
// came along.
void Mark0(OrvelObjectClass::OrvelObject&, uint8_t* data) { g_ran = data[0]; }

} // namespace

// Two entries are open in each case. An index below the count runs its entry if place and mode
// allow it, 2 to 9 just empties the menu, and 10 or more resets it and tells the client.
TEST_F(ServerMenuTest, AnAnswerRunsItsEntryOnlyWithinRangeAndBelowTen) {
    const AnswerCase cases[] = {
        {"at the spot", 0, 0, 1, 0, false, true, false},
        {"exactly 1000 away", 1000, 0, 1, 0, false, true, false},
        {"1001 away", 1001, 0, 1, 0, false, false, true},
        {"far, but the menu takes answers anywhere", 5000, 0, 1, 0, true, true, false},
        {"a corpse may answer", 0, 0, 3, 0, false, true, false},
        {"a player off the map may not", 0, 0, 0, 0, false, false, true},
        {"between the count and 9: no-op, the menu goes", 0, 0, 1, 5, false, false, false},
        {"10 and above resets", 0, 0, 1, 10, false, false, true},
        {"255 resets", 0, 0, 1, 255, false, false, true},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        *player.so_GetLocation() = {1234, 5678};
        // The case before may have left the player far away, dead or off the map, so place and
        // mode are restored before the menu is built.
        player.so_SetMode(1);
        ServerMenu::sp_ServerMenuTitle(player, "Q");
        const uint8_t mark = 42;
        ServerMenu::sp_ServerMenuItem(player, &Mark0, "A", &mark, 1);
        ServerMenu::sp_ServerMenuItem(player, &Mark0, "B", &mark, 1);
        ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
        // Written for each case, also when false, so that the setting of the case before does not
        // carry over.
        MobPlayerState::Of(player)->menuWithoutRange = c.withoutRange;
        // Drops the menu packet itself; whatever is in the batch after the answer was caused by
        // the answer.
        player.sp_OutputBatch().pcb_Clear();
        *player.so_GetLocation() = {1234 + c.dx, 5678 + c.dy};
        player.so_SetMode(c.mode);
        g_ran = -1;
        NPCConversation::sp_NC_MENU_SERVERMENU_ACK(player, &c.index, 1);
        EXPECT_EQ(g_ran == 42, c.runs);
        // Holds for refused answers too: a menu can be answered once, whatever the outcome.
        EXPECT_TRUE(Actor().sma_IsEmpty());
        auto frames = Frames(player.sp_OutputBatch());
        // Looks at the last packet only, so an answer may send others before the close.
        EXPECT_EQ(!frames.empty() && frames.back() == std::string("\x0f\x3c", 2), c.closed);
    }
    // A body without its index is refused with a line and changes nothing.
    player.so_SetMode(1);
    ServerMenu::sp_ServerMenuTitle(player, "Q");
    ServerMenu::sp_ServerMenuItem(player, &Mark0, "A", nullptr, 0);
    // No bytes at all, so there is no index to judge. Unlike the cases above, the entry stays and
    // the menu can still be answered.
    NPCConversation::sp_NC_MENU_SERVERMENU_ACK(player, nullptr, 0);
    EXPECT_FALSE(Actor().sma_IsEmpty());
}

TEST_F(ServerMenuTest, ANewTitleDropsTheOldEntriesSilently) {
    // Static, because a lambda without captures can reach it while an ordinary local would need
    // capturing, and the reset function is given as a plain function.
    static int resets = 0;
    ServerMenu::sp_ServerMenuTitle(player, "Q");
    ServerMenu::sp_ServerMenuItem(player, &Mark0, "A", nullptr, 0);
    const uint8_t data[1] = {0};
    // Set after the title and the item, so it belongs to the menu that the second title replaces.
    Actor().sma_SetResetFuction([](OrvelObjectClass::OrvelObject&, uint8_t*) { ++resets; }, data, 1);
    ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
    player.sp_OutputBatch().pcb_Clear();
    ServerMenu::sp_ServerMenuTitle(player, "Other");
    EXPECT_TRUE(Actor().sma_IsEmpty());
    // Neither the reset function nor a 15/15 may come from a new title: the menu is being
    // replaced, not closed.
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(Frames(player.sp_OutputBatch()).empty());
}
