// The character save as the links see it: the records of a database save
// and of the world-manager hand-over, the save location's rules, the
// periodic save's timing and the database's answer 16/2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/DataBoxFields.h"
#include "item/ItemService.h"
#include "player/CharacterSaver.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerPoints.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"

namespace {

using namespace player_test;

// The command word leads each record, so two bytes at offset 0 are enough to tell what a record
// is.
uint16_t WordOf(const std::string& f) { return Field<uint16_t>(f, 0); }
// Builds the command word: the department above bit 10, the command in the ten bits below. 16/1 is
// 16 << 10 | 1 = 16385. A command of 1024 or more would run into the department's bits.
uint16_t W(int department, int command) { return uint16_t(department << 10 | command); }

// Keeps the order and the duplicates, so comparing the result with a list checks which records
// went, how often and in what sequence.
std::vector<uint16_t> Words(const std::vector<std::string>& frames) {
    std::vector<uint16_t> out;
    for (const std::string& f : frames) out.push_back(WordOf(f));
    return out;
}

// The first record with this word, or null. The pointer leads into the caller's vector, so the
// result of Sent() has to be held in a local first; searching a temporary would leave the pointer
// dangling.
const std::string* Find(const std::vector<std::string>& frames, uint16_t word) {
    for (const std::string& f : frames)
        if (WordOf(f) == word) return &f;
    return nullptr;
}

// Reads a fixed-width name field: n bytes from at, cut at the first zero byte. A name that fills
// the field has no zero, find gives npos and the n bytes are kept whole. substr throws when at
// lies past the end, so the tests assert the record's size first.
std::string Text(const std::string& f, size_t at, size_t n) {
    std::string s = f.substr(at, n);
    return s.substr(0, s.find('\0'));
}

// Quests of the test: n doing records written within the room, n answered
// (an n past the room makes the record too long).
struct Quests : script::ObjectOps {
    int doing = 0;
    // The return value is the number of quests held and not the number written. With 300 doing,
    // writing stops at room but 300 is answered, which is how the saver learns that the record
    // would be too long. Only the first byte of each 32-byte record is set.
    int CQuest_FillSaveDoing(OrvelObjectClass::OrvelObject&, uint8_t* out, int room) override {
        for (int i = 0; i < doing && i < room; ++i) out[i * 32] = uint8_t(i + 1);
        return doing;
    }
};

// n states of the test, each 36 bytes of its own number.
struct States : abstate::ObjectOps {
    int n = 0;
    // The room argument is ignored, so n has to stay small enough for the saver's buffer; the
    // tests use at most 3.
    int so_SaveAbstate(OrvelObjectClass::OrvelObject&, uint8_t* out, int) override {
        for (int i = 0; i < n; ++i) memset(out + i * 36, i + 1, 36);
        return n;
    }
};

// n learned skills in the list's save form (count at 6, entries from 8),
// each entry's ID its position + 1.
struct Skills : combat::ObjectOps {
    int n = 0;
    int csl_Count(const OrvelObjectClass::OrvelObject&) override { return n; }
    // Writes one chunk of the list from position start and returns the position the next chunk
    // starts at. With n = 501 and max = 500, start 0 writes IDs 1 to 500 and returns 500; start
    // 500 then writes the single ID 501 and returns 501.
    int csl_FillSaveBuffer(OrvelObjectClass::OrvelObject&, uint8_t* buffer, int start, int, int max) override {
        int written = 0;
        for (int i = start; i < n && written < max; ++i, ++written) {
            const uint16_t id = uint16_t(i + 1);
            memcpy(buffer + 8 + written * 16 + 4, &id, 2);
        }
        // The count is that of this chunk and not of the whole list. It is written even when the
        // chunk is empty.
        const uint16_t count = uint16_t(written);
        memcpy(buffer + 6, &count, 2);
        return start + written;
    }
};

// Item boxes: the inventory may fail.
struct Items : item::ObjectOps {
    bool failInventory = false;
    // Reports each box as one empty part that is also its last, so a hand-over needs no real
    // items. Box type 9 answers -1 when failInventory is set, which stands for a box that cannot
    // be written.
    int so_SaveItemBoxPart(const OrvelObjectClass::OrvelObject&, int boxType, int*, uint8_t*, int, int* bytes,
                           bool* last) override {
        *bytes = 0;
        *last = true;
        return failInventory && boxType == 9 ? -1 : 0;
    }
};

// Puts a player with known values on a map and captures the three links a save writes to. The
// stubs for quests, states, items and skills replace the player's operations, so a test shapes a
// record by setting a number on a stub, saving, and then reading what the links got.
class CharacterSaveTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &skills);
        // The first maximum, 900, makes a third come to 300, which differs from the 500 HP set
        // below. A dead character's reduced HP can therefore be told from untouched HP.
        points::SetMaxCalculators([](Player&) { return 900; }, [](Player&) { return 300; });
        memset(fieldRow, 0, sizeof fieldRow);
        // Four bytes without a terminator: the zeros from the memset above end the name.
        memcpy(fieldRow + FieldListRow::kReviveMap, "Town", 4);
        fieldRow[FieldListRow::kRevivePointCount] = 1;
        // One revive point at 700, 800, stored as two 32-bit values in a row. These are the
        // coordinates a save falls back to when the map does not keep positions.
        PutU32(fieldRow + FieldListRow::kRevivePoints, 700);
        PutU32(fieldRow + FieldListRow::kRevivePoints + 4, 800);
        memset(&info, 0, sizeof info);
        info.raw[MapInfoWorldField::kKeepPosition] = 1;
        // The map works on the fixture's own row and info. Tests change info.raw after this call
        // and count on the next save seeing the change.
        map.fm_SetRows(fieldRow, &info);
        player->so_SetFieldMap(&map);
        *player->so_GetLocation() = {3000, 4000};
        // Mode 1 is a living character in the world. The tests below use mode 3 for a dead one,
        // and mode 0 for one that must not be saved.
        player->so_SetMode(1);
        state->nWMSHandle = 77;
        state->base.level = 20;
        state->base.exp = 123456;
        state->base.hp = 500;
        state->base.money = 999;
        state->base.pkCount = 3;
        // Sent() hands over what was captured and empties the capture. Draining the three links
        // here keeps anything sent during set-up out of the first check of a test.
        db.Sent();
        wm.Sent();
        log.Sent();
    }
    void TearDown() override {
        // The map is a member of this class while the player comes from the base fixture, so the
        // player has to let go of it before the map is destroyed.
        player->so_SetFieldMap(nullptr);
        points::SetMaxCalculators(nullptr, nullptr);
        // The table still points at this fixture's stubs. Leaving them installed would have the
        // next test call into destroyed objects.
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerFixture::TearDown();
    }
    // Copies the bytes because an offset in the row need not be aligned for a 32-bit store.
    static void PutU32(uint8_t* at, uint32_t v) { memcpy(at, &v, 4); }

    // The 16/1 of one full save; empty when none went.
    std::string SaveAll() {
        g_WholeSaver.ws_save2DB(*player, false, WholeSaver::kLogout);
        // Held in a local because Find points into it; the record is returned as a copy for the
        // same reason. The other records of the save are dropped here, so a test that needs them
        // calls ws_save2DB itself.
        const std::vector<std::string> sent = db.Sent();
        const std::string* all = Find(sent, W(16, 1));
        return all ? *all : std::string();
    }

    Quests quests;
    States states;
    Items items;
    Skills skills;
    uint8_t fieldRow[FieldListRow::kSize];
    MapInfo info;
    FieldMap map{"Field"};
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    zone_test::LinkCapture<GameLogSession> log{GameLogLinks()};
};

// The records of a database save, full and light, by what the character holds.
TEST_F(CharacterSaveTest, TheRecordsOfADatabaseSave) {
    // Each row lists the exact sequence of records. The state record is a 16-byte head plus 36
    // bytes for each state: three states give 16 + 108 = 124.
    struct Case {
        const char* name;
        bool light;
        int doing, states;
        std::vector<uint16_t> db;
        size_t abstateLength;
    } cases[] = {
        {"full, nothing held: a 16-byte 16/7 still goes", false, 0, 0,
         {W(16, 24), W(16, 1), W(16, 7), W(16, 26), W(16, 34)}, 16},
        {"full with quests and states", false, 2, 3, {W(16, 24), W(16, 1), W(16, 5), W(16, 7), W(16, 26), W(16, 34)},
         16 + 3 * 36},
        {"light: no quests, no spam data", true, 2, 1, {W(16, 24), W(16, 1), W(16, 7), W(16, 26)}, 16 + 36},
        // 300 quest records do not fit: that record is skipped, the rest go.
        {"an oversize record is skipped", false, 300, 0, {W(16, 24), W(16, 1), W(16, 7), W(16, 26), W(16, 34)}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stubs are set again in every round, since the fixture and its player are shared by
        // the cases.
        quests.doing = c.doing;
        states.n = c.states;
        // A block just ended: its zeros wait for the next full save (16/34).
        state->chatFlood.sentToDB = true;
        g_WholeSaver.ws_save2DB(*player, c.light, WholeSaver::kLogout);
        const std::vector<std::string> sent = db.Sent();
        // Compares whole sequences, so a record in the wrong place fails just as a missing or
        // doubled one does.
        EXPECT_EQ(Words(sent), c.db);
        const std::string* abstates = Find(sent, W(16, 7));
        ASSERT_NE(abstates, nullptr);
        EXPECT_EQ(abstates->size(), c.abstateLength);
        // The head ends with a two-byte count of states at 14; the 36-byte records follow it from
        // 16.
        EXPECT_EQ(Field<uint16_t>(*abstates, 14), c.states);
        // The quest record is looked into only when it was sent; whether it should have been is
        // settled by the sequence above. Two quests make 16 + 2 * 32 = 80 bytes, with the count in
        // the single byte at 15.
        if (const std::string* q = Find(sent, W(16, 5))) {
            EXPECT_EQ(q->size(), 16u + 32u * c.doing);
            EXPECT_EQ(uint8_t((*q)[14]), 1);
            EXPECT_EQ(uint8_t((*q)[15]), c.doing);
        }
        const std::vector<std::string> logged = log.Sent();
        // One log record goes for each save, light ones included. Reading the log in every round
        // also empties it, which is what lets the size be exactly 1 each time. The reason of the
        // save stands at byte 26.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].size(), 43u);
        EXPECT_EQ(uint8_t(logged[0][26]), WholeSaver::kLogout);
    }
}

TEST_F(CharacterSaveTest, TheAllRecordCarriesLevelLocationAndStats) {
    const std::string all = SaveAll();
    // An assertion and not an expectation, because the reads below go as far as byte 102 and would
    // run past a shorter record.
    ASSERT_EQ(all.size(), 113u);
    EXPECT_EQ(Field<uint16_t>(all, 2), player->so_OwnHandle());
    // The character number stands twice, at 4 and at 10, with the reserved word between them.
    EXPECT_EQ(Field<uint32_t>(all, 4), 501u);
    EXPECT_EQ(Field<uint16_t>(all, 8), 0);  // the key's reserved word
    EXPECT_EQ(Field<uint32_t>(all, 10), 501u);
    EXPECT_EQ(uint8_t(all[18]), 20);           // level
    EXPECT_EQ(Field<uint64_t>(all, 19), 123456u);  // experience
    EXPECT_EQ(Text(all, 35, 12), "Field");      // save map
    // The save position stands at 47 and 51, apart from the current position at 71 and 75. On this
    // map, which keeps positions, the save position is simply where the player stands.
    EXPECT_EQ(Field<uint32_t>(all, 47), 3000u);
    EXPECT_EQ(Field<uint32_t>(all, 51), 4000u);
    EXPECT_EQ(Text(all, 59, 12), "Field");      // current map
    EXPECT_EQ(Field<uint32_t>(all, 99), 500u);  // HP in the stat block
}

// Where the character comes back, and what a dead one keeps.
TEST_F(CharacterSaveTest, TheSaveLocation) {
    // The last three rows mark the edge of a usable coordinate: y = 10 sends the character to VesN
    // at 6445, 8630, while x = 11 is kept as it is. One bad coordinate is enough, even when the
    // other is fine. The dead rows get 900 / 3 = 300 HP.
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t keep;
        int32_t x, y;
        const char* saveMap;
        uint32_t saveX, saveY;
        uint32_t hp;  // after the save
    } cases[] = {
        {"alive on a map that keeps positions", 1, 1, 3000, 4000, "Field", 3000, 4000, 500},
        {"alive on a map that keeps none", 1, 0, 3000, 4000, "Town", 700, 800, 500},
        {"dead: in town with a third of its HP", 3, 0, 3000, 4000, "Town", 700, 800, 300},
        {"dead on a map that keeps positions still goes to town", 3, 1, 3000, 4000, "Town", 700, 800, 300},
        {"x = 5", 1, 1, 5, 4000, "VesN", 6445, 8630, 500},
        {"y = 10", 1, 1, 3000, 10, "VesN", 6445, 8630, 500},
        {"x = 11", 1, 1, 11, 4000, "Field", 11, 4000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dead character's save writes the reduced HP back into the state, so without this reset
        // the 300 of a dead row would carry over into the next living one.
        state->base.hp = 500;
        player->so_SetMode(c.mode);
        info.raw[MapInfoWorldField::kKeepPosition] = c.keep;
        *player->so_GetLocation() = {c.x, c.y};
        const std::string all = SaveAll();
        ASSERT_EQ(all.size(), 113u);
        EXPECT_EQ(Text(all, 35, 12), c.saveMap);
        EXPECT_EQ(Field<uint32_t>(all, 47), c.saveX);
        EXPECT_EQ(Field<uint32_t>(all, 51), c.saveY);
        // The current position stays as it is.
        EXPECT_EQ(Field<uint32_t>(all, 71), uint32_t(c.x));
        // The record carries both places: falling back to the town changes where the character
        // returns, but not the position reported as current.
        EXPECT_EQ(Field<uint32_t>(all, 75), uint32_t(c.y));
        EXPECT_EQ(Field<uint32_t>(all, 99), c.hp);
        // The state itself must have changed too, not just the number in the record.
        EXPECT_EQ(state->base.hp, c.hp);
        log.Sent();
    }
}

TEST_F(CharacterSaveTest, AGambleHouseSavesTheMapCameFromOrVesN) {
    // The map kind outranks the keep-position flag, which SetUp left at 1: the X saved is VesN's
    // 6445 and not the player's 3000. The previous map is given a name the test has set up no map
    // for, so the save takes the fallback.
    info.raw[MapInfoWorldField::kMapKind] = 7;
    Name3 previous;
    memset(previous.fn_Bytes, 0, sizeof previous.fn_Bytes);
    // Seven bytes into a zeroed name, so the rest of the field stays zero.
    memcpy(previous.fn_Bytes, "Nowhere", 7);
    player->so_ply_SetPreviousMap(previous);
    const std::string all = SaveAll();
    EXPECT_EQ(Text(all, 35, 12), "VesN");
    EXPECT_EQ(Field<uint32_t>(all, 47), 6445u);
}

TEST_F(CharacterSaveTest, ACharacterOnNoMapSendsNoAllRecordAndLogsAnEmptyMapName) {
    // Without a map there is no location to save, so 16/1 is left out. The other records do not
    // depend on the map, and 16/7 still goes exactly once.
    player->so_SetFieldMap(nullptr);
    g_WholeSaver.ws_save2DB(*player, true, WholeSaver::kPeriodic);
    const std::vector<uint16_t> words = Words(db.Sent());
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 1)), 0);
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 7)), 1);
    const std::vector<std::string> logged = log.Sent();
    ASSERT_EQ(logged.size(), 1u);
    // The log keeps its fixed layout: the twelve bytes of the map name are zeros, and the reason
    // stays in its usual place at 26.
    EXPECT_EQ(logged[0].substr(6, 12), std::string(12, '\0'));
    EXPECT_EQ(uint8_t(logged[0][26]), WholeSaver::kPeriodic);
}

// 600 s after entering and after every database save; never in mode 0,
// where the tick stays and the save is tried again each round.
TEST_F(CharacterSaveTest, ThePeriodicSave) {
    // A tick is a tenth of a second here, so 600 s are 6000 ticks. Starting the periodic save sets
    // the first due tick to start + 6000.
    g_WholeSaver.ws_StartPeriodic(*player);
    const uint32_t start = Now();
    auto routine = [&] { player::ObjectOps::Of(*player).sp_TimeScheduler(*player); };
    // One tick before the due one nothing goes; exactly on it the save goes. The two checks fix
    // the comparison at "reached" and not "passed".
    SetTick(start + 5999);
    routine();
    EXPECT_TRUE(db.Sent().empty());
    SetTick(start + 6000);
    routine();
    EXPECT_FALSE(db.Sent().empty());
    // The state remembers the reason and extent of the last save: the routine asked for a light
    // one.
    EXPECT_EQ(state->saves.reason, WholeSaver::kPeriodic);
    EXPECT_FALSE(state->saves.full);
    // A level-up save moves the next one.
    SetTick(start + 9000);
    // Saving at 9000 for another reason puts the next due tick at 15000, which replaces the 12000
    // the periodic save had set.
    g_WholeSaver.ws_save2DB(*player, true, WholeSaver::kLevelUp);
    // Drops the level-up save's records, so that the check at 14999 sees only what the routine
    // sent.
    db.Sent();
    SetTick(start + 14999);
    routine();
    EXPECT_TRUE(db.Sent().empty());
    player->so_SetMode(0);
    SetTick(start + 15000);
    // Run twice in mode 0 at the due tick: neither round sends anything.
    routine();
    routine();
    EXPECT_TRUE(db.Sent().empty());
    player->so_SetMode(1);
    // Just one tick later the save goes. Had the fruitless rounds moved the due tick on to 21000,
    // nothing would be sent here.
    SetTick(start + 15001);
    routine();
    EXPECT_FALSE(db.Sent().empty());
    log.Sent();
}

// The due tick of the connection before does not carry over: a reset
// connection saves only after its own entry, 600 s after it.
TEST_F(CharacterSaveTest, APeriodicSaveFollowsTheConnectionsOwnEntry) {
    auto routine = [&] { player::ObjectOps::Of(*player).sp_TimeScheduler(*player); };
    struct Case {
        const char* what;
        bool entersAgain;
    } cases[] = {{"reset, never entered", false}, {"reset, entered 10 s before the old due tick", true}};
    for (const Case& c : cases) {
        const uint32_t start = Now();
        // Sets the old due tick, start + 6000, which the reset on the next line has to wipe out.
        g_WholeSaver.ws_StartPeriodic(*player);
        player::ObjectOps::Of(*player).sp_ResetForConnection(*player);
        // Gives the player its character number again after the reset.
        state->nCharRegNo = 501;
        SetTick(start + 5900);
        // Entering at 5900 makes the new due tick 5900 + 6000 = 11900. The old one, 6000, would
        // come 100 ticks later, which is the 10 s in the case's name.
        if (c.entersAgain) g_WholeSaver.ws_StartPeriodic(*player);
        // 6000 and 6001 catch an old due tick that survived; 11899 is the last tick before the new
        // one.
        for (uint32_t t : {6000u, 6001u, 11899u}) {
            SetTick(start + t);
            routine();
            EXPECT_TRUE(db.Sent().empty()) << c.what << " at " << t;
        }
        SetTick(start + 11900);
        routine();
        // At 11900 the character that entered again is saved, while the one that never did still
        // sends nothing.
        EXPECT_EQ(db.Sent().empty(), !c.entersAgain) << c.what;
        // Moves the clock well past this case, so the next one starts from a later tick of its
        // own.
        SetTick(start + 20000);
    }
    log.Sent();
}

TEST_F(CharacterSaveTest, TheAllAnswerTellsTheWorldManagerFromLevelSixty) {
    // 59 and 60 mark the edge of the level rule. The 777 row fails on the character number, since
    // the player is 501, and the 13-byte row on its length alone.
    struct Case {
        uint8_t level;
        uint32_t charNo;
        int length;
        bool told;
    } cases[] = {{59, 501, 14, false}, {60, 501, 14, true}, {150, 501, 14, true},
                 {60, 777, 14, false},  // another character
                 {60, 501, 13, false}}; // short
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        state->base.level = c.level;
        zone_test::ExactPacket p(c.length);
        p.Put<uint16_t>(0, W(16, 2));
        // The number takes bytes 10 to 13, so it fits only from 14 bytes on; the short packet has
        // to go without it.
        if (c.length >= 14) p.Put<uint32_t>(10, c.charNo);
        GameDBSession session;
        PlayerGameDBPackets::gds_NC_CHARSAVE_ALL_ACK(session, p.data(), p.n);
        const std::vector<std::string> sent = wm.Sent();
        if (!c.told) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // Two bytes of command word and four of character number, nothing more.
        EXPECT_EQ(sent[0].size(), 6u);
        EXPECT_EQ(WordOf(sent[0]), W(29, 268));
        EXPECT_EQ(Field<uint32_t>(sent[0], 2), c.charNo);
    }
}

TEST_F(CharacterSaveTest, TheHandOverToTheWorldManager) {
    state->titles.count = 3;
    state->titles.titles[0][0] = 4;
    // A title pair is the title number and one byte with the level in its low six bits and the
    // state in the top two: 2 | 1 << 6 = 66 is level 2 in state 1.
    state->titles.titles[0][1] = 2 | 1 << 6;
    state->titles.titles[1][0] = 0;  // counted, not written
    state->titles.titles[1][1] = 7;
    state->titles.titles[2][0] = 9;
    state->titles.titles[2][1] = 3;
    state->titles.counters[5] = 42;
    g_WholeSaver.ws_save2worldmanager(*player);
    const std::vector<std::string> sent = wm.Sent();
    const std::vector<uint16_t> words = Words(sent);
    // No learned skills: no 16/18 at all.
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 18)), 0);
    // 16/14 has to open the hand-over; the order of the records after it is not checked here.
    EXPECT_EQ(words.front(), W(16, 14));
    ASSERT_NE(Find(sent, W(16, 14)), nullptr);
    EXPECT_EQ(Find(sent, W(16, 14))->size(), 109u);
    // An empty box still sends one part: count 0, the last-part bit set.
    std::vector<uint8_t> boxes;
    // Gathers the box byte of each item record in the order sent, so the comparison after the loop
    // checks the boxes, their order and that each came once.
    for (const std::string& f : sent) {
        if (WordOf(f) != W(16, 19)) continue;
        EXPECT_EQ(f.size(), 11u);
        EXPECT_EQ(uint8_t(f[8]), 0x80);
        EXPECT_EQ(uint8_t(f[10]), 0);
        boxes.push_back(uint8_t(f[9]));
    }
    EXPECT_EQ(boxes, (std::vector<uint8_t>{0x05, 0x08, 0x12, 0x22}));
    const std::string* titles = Find(sent, W(16, 22));
    ASSERT_NE(titles, nullptr);
    // The head is 13 bytes, then 1024 bytes of eight-byte counters up to 1037, then the two-byte
    // count, so the pairs start at 1039. Two pairs of two bytes are written.
    ASSERT_EQ(titles->size(), 1039u + 4u);
    EXPECT_EQ(uint8_t((*titles)[8]), 1);
    EXPECT_EQ(Field<uint64_t>(*titles, 13 + 5 * 8), 42u);
    // The count is the number held, 3, although only two pairs follow. The pairs close up: title 9
    // comes directly after title 4, at 1041.
    EXPECT_EQ(Field<uint16_t>(*titles, 1037), 3);
    EXPECT_EQ(uint8_t((*titles)[1039]), 4);
    EXPECT_EQ(uint8_t((*titles)[1041]), 9);
    const std::string* misc = Find(sent, W(16, 23));
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(misc->size(), 20u);
    EXPECT_EQ(Field<uint64_t>(*misc, 4), 999u);
}

// Every learned skill goes in chunks of at most 500: first, last and number.
TEST_F(CharacterSaveTest, TheSkillChunks) {
    // Bit 0 of the flags marks the first chunk, bit 1 the last, and the chunk's number starts at
    // bit 2. For 1001 skills: 0x01 is chunk 0 and first, 0x04 is chunk 1, and 0x0A = 2 << 2 | 2 is
    // chunk 2 and last. A single chunk is both first and last, 0x03.
    struct Case {
        int skills;
        std::vector<std::pair<uint8_t, uint16_t>> chunks;  // flags, count
    } cases[] = {{0, {}}, {1, {{0x03, 1}}}, {500, {{0x03, 500}}}, {501, {{0x01, 500}, {0x06, 1}}},
                 {1001, {{0x01, 500}, {0x04, 500}, {0x0A, 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skills);
        skills.n = c.skills;
        g_WholeSaver.ws_save2worldmanager(*player);
        std::vector<std::pair<uint8_t, uint16_t>> chunks;
        // Runs across the chunks of one hand-over: it is the ID the next chunk must start with,
        // which shows that no skill is lost or sent twice at a seam.
        uint16_t nextID = 1;
        for (const std::string& f : wm.Sent()) {
            if (WordOf(f) != W(16, 18)) continue;
            const uint16_t n = Field<uint16_t>(f, 13);
            chunks.push_back({uint8_t(f[4]), n});
            // Entries of 16 bytes follow a 15-byte head, so a full chunk of 500 is 8015 bytes
            // long.
            ASSERT_EQ(f.size(), 15u + 16u * n);
            EXPECT_EQ(Field<uint16_t>(f, 5), c.skills);  // the number of learned skills
            EXPECT_EQ(Field<uint16_t>(f, 7), 0);         // left unwritten: zero
            EXPECT_EQ(Field<uint32_t>(f, 9), 501u);
            // Checks the first entry of each chunk; the ID lies 4 bytes into the entry. With 1001
            // skills the chunks start with 1, 501 and 1001.
            EXPECT_EQ(Field<uint16_t>(f, 15 + 4), nextID);
            nextID = uint16_t(nextID + n);
        }
        EXPECT_EQ(chunks, c.chunks);
    }
}

TEST_F(CharacterSaveTest, ABoxThatCannotBeWrittenEndsTheHandOverAndCutsThePlayer) {
    // The -1 for one box stops everything after it: not even the boxes the stub would have
    // answered are sent, and the closing 16/23 is missing too. The player is then marked as
    // banned.
    items.failInventory = true;
    g_WholeSaver.ws_save2worldmanager(*player);
    const std::vector<uint16_t> words = Words(wm.Sent());
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 19)), 0);
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 23)), 0);
    EXPECT_TRUE(PlayerService::Get().sp_IsBanned(*player));
}

TEST_F(CharacterSaveTest, NothingIsSavedOutsideTheWorld) {
    // In mode 0 both ways of saving return without sending, and no log record is written either.
    player->so_SetMode(0);
    g_WholeSaver.ws_save2DB(*player, false, WholeSaver::kLogout);
    g_WholeSaver.ws_save2worldmanager(*player);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_TRUE(wm.Sent().empty());
    EXPECT_TRUE(log.Sent().empty());
}

}  // namespace
