// Announcements reach a fake world manager, game-log and hunt records a
// fake game log server, each over a verified link of the real link sets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/BinaryTableWriter.h"
#include "foundation/ItemDataBox.h"
#include "player/PlayerService.h"
#include "server/AnnounceSystem.h"
#include "server/ClassNameTable.h"
#include "server/GameLogRecords.h"
#include "server/GameLogSession.h"
#include "server/HuntLog.h"
#include "server/IOCPWorkerPool.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/TempDir.h"
#include "tools/peers/TcpPeer.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace announce_and_game_log_test {

namespace {

// memcpy lets the offset be unaligned, which body fields at odd offsets may need. Nothing is
// checked against the size, so callers must know that at + 4 bytes are there; the value is taken
// in the host's byte order.
uint32_t U32(const std::string& s, size_t at) {
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t U16(const std::string& s, size_t at) {
    uint16_t v;
    memcpy(&v, s.data() + at, 2);
    return v;
}

// Joins the real link sets to listeners on this machine. The link sets are reached through free
// functions and outlive a test, so whatever SetUp connects there must be reset in TearDown or the
// next test would inherit it.
struct Links : ::testing::Test {
    zone_test::ScopedTempDir dir;
    IOCPWorkerPool pool;
    peers::PeerListener wmListener, logListener;
    std::unique_ptr<peers::TcpPeer> worldManager, gameLog;

    // Connects link 0 of a set to a fake peer and verifies it.
    template <class Session>
    std::unique_ptr<peers::TcpPeer> Link(ServerLinkSet<Session>& set, peers::PeerListener& listener) {
        // Listening comes first because the connect below needs the port. EXPECT is used as
        // gtest's ASSERT macros cannot stand in a function that returns a value; a failed accept
        // is caught in SetUp instead.
        EXPECT_TRUE(listener.Listen());
        Session& s = set.sls_Session(0);
        EXPECT_EQ(s.zbs_Connect("127.0.0.1", 0, "127.0.0.1", listener.Port(), &pool), 1);
        // The test puts the session into its connected and verified states itself, with no
        // handshake between the two ends, so the first frame a test reads is one it caused.
        s.zbs_SetState(ZoneBaseSession::kConnected);
        set.sls_SetVerified(s);
        return listener.Accept();
    }

    // The pool has to run before Link, which hands it to each session as it connects.
    void SetUp() override {
        ASSERT_EQ(pool.Start(2, true), 2);
        worldManager = Link(WorldManagerLinks(), wmListener);
        gameLog = Link(GameLogLinks(), logListener);
        // The tests dereference both peers without checking them, so a missing one has to stop the
        // test here.
        ASSERT_TRUE(worldManager && gameLog);
    }
    // The sessions are dropped while the pool they were connected with still runs; only then is it
    // stopped.
    void TearDown() override {
        WorldManagerLinks().sls_Reset();
        GameLogLinks().sls_Reset();
        pool.Stop();
    }
};

// ---- announcements ----

struct Player {
    // The announcement calls accept this bare type, since a name is all they need from a player.
    Name5 name;
    const Name5& so_GetName() const { return name; }
};

struct Titles : PlayerService {
    const char* GetCharacterTitleText(uint32_t title, uint32_t level) override {
        return title == 3 && level == 2 ? "Slayer" : "";
    }
};

struct Announcements : Links {
    Titles titles;

    // The row texts hold % placeholders themselves, so they are copied through "%s" and not used
    // as the format. snprintf also cuts a text too long for the field and terminates it.
    static AnnounceData Row(const char* text, uint32_t level = 0) {
        AnnounceData r{};
        snprintf(r.text, sizeof r.text, "%s", text);
        r.level = level;
        return r;
    }

    void SetUp() override {
        Links::SetUp();
        std::filesystem::path root = std::filesystem::current_path() / "9Data" / "Orvel";
        ASSERT_TRUE(worldgen::DataBoxWorld::Sample().Write(root));
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad((root.string() + "/").c_str()), nullptr);

        BinaryTableWriter announce = BinaryTableWriter::For<AnnounceData>();
        // A row's position is its announcement type, the byte that Next returns first. The unset
        // rows are written too, as empty ones, so that row 13 really lands at index 13.
        AnnounceData rows[14] = {};
        rows[1] = Row("%s upgraded %s to +%d", 7);
        rows[4] = Row("%s reached level %d", 50);
        rows[5] = Row("%s became a %s");
        rows[6] = Row("%s earned the title %s", 2);
        rows[11] = Row("%s : %s");
        rows[12] = Row("%s proposed to %s");
        rows[13] = Row("%s and %s are married");
        for (const AnnounceData& r : rows) announce.btw_AddRow(r);
        ASSERT_TRUE(announce.btw_Write((root / "AnnounceData.orv").string()));
        ASSERT_TRUE(gAnnounceSystem.as_Load((root.string() + "/").c_str()));

        // Class rows of 53 bytes, the display name at byte 21.
        BinaryTableWriter classes(0, 53);
        // The class number is the row's position as well: Fighter is 0, Cleric 1 and Knight 2,
        // which is why promoting to 2 announces a Knight.
        for (const char* name : {"Fighter", "Cleric", "Knight"}) {
            char row[53] = {};
            // The name field runs from byte 21 to the row's end, 21 + 32 = 53.
            snprintf(row + 21, 32, "%s", name);
            classes.btw_AddRow(row, sizeof row);
        }
        ASSERT_TRUE(classes.btw_Write((root / "ClassName.orv").string()));
        ASSERT_TRUE(gClassName.cn_Load((root.string() + "/").c_str()));
        PlayerService::Install(&titles);
    }
    // The installed service is a member of this fixture, so it is taken out before the fixture is
    // destroyed and the pointer dangles.
    void TearDown() override {
        PlayerService::Install(nullptr);
        Links::TearDown();
    }

    // The next announcement: type and text, after checking its layout.
    std::optional<std::pair<uint8_t, std::string>> Next() {
        // An empty result means that no frame came within 3 seconds, or one too short to hold
        // type, length and terminator.
        std::optional<peers::Frame> f = worldManager->ReceiveFrame(3000);
        if (!f) return std::nullopt;
        EXPECT_EQ(f->command, peers::Command(25, 1));
        const std::string& b = f->body;
        if (b.size() < 3) return std::nullopt;
        // Read as unsigned, since a length above 127 would turn negative in a signed char.
        uint8_t length = uint8_t(b[1]);
        // The length counts the terminator: "Hero : x" has 8 characters, so length 9, a body of 11
        // bytes and a packet of 13 with the command.
        EXPECT_EQ(f->body.size() + 2, 4u + length) << "the packet is 4 + length bytes";
        EXPECT_EQ(b.back(), '\0');
        return std::make_pair(uint8_t(b[0]), std::string(b.data() + 2, strnlen(b.data() + 2, b.size() - 2)));
    }
};

TEST_F(Announcements, EachAnnouncementSendsItsRowFormattedWithItsArguments) {
    Player hero{Name5("Hero")}, bride{Name5("Bride")};
    using P = std::pair<uint8_t, std::string>;
    EXPECT_EQ(gAnnounceSystem.AnnounceUpgrade(hero, 101, 7), 1);
    EXPECT_EQ(Next(), P(1, "Hero upgraded ShortSword to +7"));
    EXPECT_EQ(gAnnounceSystem.AnnounceLevelUp(hero, 50), 1);
    EXPECT_EQ(Next(), P(4, "Hero reached level 50"));
    EXPECT_EQ(gAnnounceSystem.AnnouncePromote(hero, 2), 1);
    EXPECT_EQ(Next(), P(5, "Hero became a Knight"));
    EXPECT_EQ(gAnnounceSystem.AnnounceTitle(hero, 3, 2), 1);
    EXPECT_EQ(Next(), P(6, "Hero earned the title Slayer"));
    EXPECT_EQ(gAnnounceSystem.AnnounceRoar(hero, "hello all"), 1);
    EXPECT_EQ(Next(), P(11, "Hero : hello all"));
    EXPECT_EQ(gAnnounceSystem.AnnouncePropose(hero, bride), 1);
    EXPECT_EQ(Next(), P(12, "Hero proposed to Bride"));
    EXPECT_EQ(gAnnounceSystem.AnnounceWedding(hero, bride), 1);
    EXPECT_EQ(Next(), P(13, "Hero and Bride are married"));
    EXPECT_EQ(gAnnounceSystem.AnnouncePickup(), 0);
}

// The three level rules differ: an upgrade needs at least the row's 7, a title at least the row's
// 2, but a level-up must equal the row's 50, so 49 and 51 are both refused.
TEST_F(Announcements, ConditionsOfTheRowsDecideWhatIsSent) {
    Player hero{Name5("Hero")};
    // Each refused announcement sends nothing: the next frame is the roar
    // sent after it.
    struct Case {
        const char* what;
        int (*call)(const Player&);
    } refused[] = {
        {"upgrade one level below the row's", [](const Player& p) { return gAnnounceSystem.AnnounceUpgrade(p, 101, 6); }},
        {"upgrade of an unknown item", [](const Player& p) { return gAnnounceSystem.AnnounceUpgrade(p, 9999, 9); }},
        {"level above the row's", [](const Player& p) { return gAnnounceSystem.AnnounceLevelUp(p, 51); }},
        {"level below the row's", [](const Player& p) { return gAnnounceSystem.AnnounceLevelUp(p, 49); }},
        {"title below the row's level", [](const Player& p) { return gAnnounceSystem.AnnounceTitle(p, 3, 1); }},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.call(hero), 0) << c.what;
        // The roar carries the case's own description, so a frame wrongly sent by the refused call
        // is read in its place and fails the comparison, without waiting for a timeout.
        ASSERT_EQ(gAnnounceSystem.AnnounceRoar(hero, c.what), 1);
        std::optional<std::pair<uint8_t, std::string>> n = Next();
        ASSERT_TRUE(n);
        EXPECT_EQ(n->second, std::string("Hero : ") + c.what);
    }
    EXPECT_EQ(gAnnounceSystem.AnnounceUpgrade(hero, 101, 12), 1) << "above the row's level is announced";
    EXPECT_EQ(Next()->second, "Hero upgraded ShortSword to +12");
}

// Name and message both hold specifiers, %n among them, which would read or write through missing
// arguments if either were used as a format. They must arrive character for character.
TEST_F(Announcements, PlayerTextIsNeverAFormat) {
    Player hero{Name5("%s%n%x")};
    EXPECT_EQ(gAnnounceSystem.AnnounceRoar(hero, "%s%s%n%p%d"), 1);
    EXPECT_EQ(Next()->second, "%s%n%x : %s%s%n%p%d");
    // A full 20-byte name has no terminator of its own.
    Player longName{Name5("ABCDEFGHIJKLMNOPQRSTUVWXYZ")};
    EXPECT_EQ(gAnnounceSystem.AnnounceRoar(longName, "x"), 1);
    EXPECT_EQ(Next()->second, "ABCDEFGHIJKLMNOPQRST : x");
}

TEST_F(Announcements, LongTextsAreCutToTheLengthByteAtACharacterBoundary) {
    Player hero{Name5("Hero")};
    std::string wide;
    // 200 two-byte characters, 400 bytes, well past what one length byte can count.
    for (int i = 0; i < 200; ++i) wide += "\xb0\xa1";
    EXPECT_EQ(gAnnounceSystem.AnnounceRoar(hero, wide.c_str()), 1);
    std::string text = Next()->second;
    // "Hero : " (7 bytes) then whole characters up to 254 bytes.
    EXPECT_EQ(text.size(), 253u);
    // With the terminator counted, 255 leaves 254 bytes of text. After the 7-byte prefix 123
    // characters end at 253; the 124th would end at 255, so it is dropped whole and not split.
    EXPECT_EQ(text, "Hero : " + wide.substr(0, 246));
    std::string plain(300, 'z');
    // Single-byte text has no boundary to respect and fills all 254 bytes.
    EXPECT_EQ(gAnnounceSystem.Send_PROTO_NC_ANNOUNCE_Z2W_CMD(11, plain.c_str()), 1);
    EXPECT_EQ(Next()->second, plain.substr(0, 254));
}

TEST_F(Announcements, NothingIsAnnouncedWithoutTheRowOrALink) {
    Player hero{Name5("Hero")};
    std::filesystem::path root = std::filesystem::current_path() / "short";
    BinaryTableWriter announce = BinaryTableWriter::For<AnnounceData>();
    // Six rows give types 0 to 5, so promotions (5) still work while titles (6) and roars (11) lie
    // past the end.
    AnnounceData rows[6] = {};
    rows[5] = Row("%s became a %s");
    for (const AnnounceData& r : rows) announce.btw_AddRow(r);
    ASSERT_TRUE(announce.btw_Write((root / "AnnounceData.orv").string()));
    ASSERT_TRUE(gAnnounceSystem.as_Load((root.string() + "/").c_str()));
    EXPECT_EQ(gAnnounceSystem.AnnounceTitle(hero, 3, 2), 0) << "row 6 of a table of 6 rows";
    EXPECT_EQ(gAnnounceSystem.AnnounceRoar(hero, "x"), 0);
    // Only classes 0 to 2 were loaded. The name of class 7 comes out empty, and the announcement
    // is still sent.
    EXPECT_EQ(gAnnounceSystem.AnnouncePromote(hero, 7), 1) << "a class without a name";
    EXPECT_EQ(Next()->second, "Hero became a ");

    WorldManagerLinks().sls_Reset();
    EXPECT_EQ(gAnnounceSystem.AnnouncePromote(hero, 2), 0);
}

// ---- game-log records ----

TEST_F(Links, GameLogRecordsCarryTheirValuesInOrder) {
    std::array<uint32_t, 16> v{};
    // Each value repeats one byte, from 0x01010101 to 0x10101010, so a swapped or skipped value is
    // recognised by its number.
    for (uint32_t i = 0; i < v.size(); ++i) v[i] = 0x01010101u * (i + 1);
    struct Case {
        // The packet size is the 2-byte command plus 4 bytes a value: 11 values make 46, 4 make
        // 18, 16 make 66 and 15 make 62.
        uint32_t command;
        size_t values;
        size_t bytes;
        int (*send)(const std::array<uint32_t, 16>&);
    } cases[] = {
        {1004, 11, 46, [](const std::array<uint32_t, 16>& a) {
             return Send_NC_LOG_GAME_DATA_TYPE_4({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]});
         }},
        {1005, 4, 18, [](const std::array<uint32_t, 16>& a) { return Send_NC_LOG_GAME_DATA_TYPE_5({a[0], a[1], a[2], a[3]}); }},
        {1015, 16, 66, [](const std::array<uint32_t, 16>& a) { return Send_NC_LOG_GAME_DATA_TYPE_F(a); }},
        {1016, 15, 62, [](const std::array<uint32_t, 16>& a) {
             std::array<uint32_t, 15> g;
             std::copy(a.begin(), a.begin() + 15, g.begin());
             return Send_NC_LOG_GAME_DATA_TYPE_G(g);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.send(v), 1);
        std::optional<peers::Frame> f = gameLog->ReceiveFrame(3000);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->command, peers::Command(1, c.command));
        // A wrong size must end the test, because the loop below reads the body unchecked.
        ASSERT_EQ(f->body.size() + 2, c.bytes) << c.command;
        for (size_t i = 0; i < c.values; ++i) EXPECT_EQ(U32(f->body, i * 4), v[i]) << c.command << " value " << i;
    }
}

// ---- hunt log ----

struct Hunter {
    uint32_t so_GetRegistNumber() const { return 777; }
};

struct HuntRecord {
    uint32_t character;
    uint16_t monster, count;
    uint32_t total;
};

// The body is 4 + 2 + 2 + 4 = 12 bytes, 14 with the command. An empty result stands for silence as
// well as for a wrong size, but a wrong size also fails the expectation above.
std::optional<HuntRecord> NextHunt(peers::TcpPeer& log, int timeoutMs = 3000) {
    std::optional<peers::Frame> f = log.ReceiveFrame(timeoutMs);
    if (!f) return std::nullopt;
    EXPECT_EQ(f->command, peers::Command(1, 45));
    EXPECT_EQ(f->body.size() + 2, 14u);
    if (f->body.size() != 12) return std::nullopt;
    return HuntRecord{U32(f->body, 0), U16(f->body, 4), U16(f->body, 6), U32(f->body, 8)};
}

TEST_F(Links, HuntLogReportsAKindAtItsSixtyFiveThousandthKill) {
    Hunter player;
    HuntingLog::MobHuntLog log;
    // One kill short of the report. Each call adds one to the count and its last argument to the
    // total, so the 65000th brings the total to 65000 * 3 = 195000.
    for (int i = 0; i < 64999; ++i) log.mhl_Logging(player, 10, 3);
    EXPECT_EQ(log.mhl_Find(10)->count, 64999);
    log.mhl_Logging(player, 10, 3);
    std::optional<HuntRecord> r = NextHunt(*gameLog);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->character, 777u);
    EXPECT_EQ(r->monster, 10);
    EXPECT_EQ(r->count, 65000);
    EXPECT_EQ(r->total, 195000u);
    // The element survives its report with both numbers zeroed, so mhl_Find still returns it.
    EXPECT_EQ(log.mhl_Find(10)->count, 0);
    EXPECT_EQ(log.mhl_Find(10)->total, 0u);

    // Counting starts again from 0; leaving the map reports what there is.
    log.mhl_Logging(player, 10, 5);
    log.mhl_SendAll2Log(player);
    r = NextHunt(*gameLog);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 1);
    EXPECT_EQ(r->total, 5u);
}

TEST_F(Links, HuntLogCountsFiftyKindsAndNotTheFiftyFirst) {
    Hunter player;
    HuntLog::MobHuntLog log;
    // Kind n gets total n, which lets the loop below tell the records apart.
    for (uint16_t id = 1; id <= 50; ++id) log.mhl_Logging(player, id, id);
    log.mhl_Logging(player, 51, 1000);
    EXPECT_EQ(log.mhl_Find(51), nullptr);
    EXPECT_EQ(log.l_Count(), 50);
    // A full list still counts the kinds it holds: kind 7 now has 2 kills and a total of 7 + 1 =
    // 8.
    log.mhl_Logging(player, 7, 1);
    EXPECT_EQ(log.mhl_Find(7)->count, 2);

    log.mhl_SendAll2Log(player);
    // Newest kind first: each new kind is linked at the front.
    for (uint16_t id = 50; id >= 1; --id) {
        std::optional<HuntRecord> r = NextHunt(*gameLog);
        ASSERT_TRUE(r) << id;
        EXPECT_EQ(r->monster, id);
        EXPECT_EQ(r->count, id == 7 ? 2 : 1);
        EXPECT_EQ(r->total, id == 7 ? 8u : id);
    }
    // Reported elements stay, zeroed: nothing more to send, and the kinds
    // are still taken.
    log.mhl_SendAll2Log(player);
    log.mhl_Logging(player, 52, 1);
    EXPECT_EQ(log.mhl_Find(52), nullptr);
    HuntLog::MobHuntElement empty;
    empty.mhe_Send2Log(player);
    // One short wait covers the second mhl_SendAll2Log, the refused kind 52 and the empty element:
    // a frame from any of them would turn up here.
    EXPECT_FALSE(NextHunt(*gameLog, 200)) << "zeroed elements are not sent";
}

} // namespace

}  // namespace announce_and_game_log_test
