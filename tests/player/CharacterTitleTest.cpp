// Character titles: the world manager's block, the counting rules, the
// grants in order with their messages, the choice of the current title and
// the states a title level gives. A small title table is written for each
// test; the states are a stub that records what is set and ended.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "foundation/BinaryTableWriter.h"
#include "itemfeature/ItemFeatureService.h"
#include "platform/Clock.h"
#include "player/CharacterTitle.h"
#include "player/CharacterTitleData.h"
#include "player/PlayerPacketHandlers.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "support/PacketBytes.h"
#include "tests/player/PlayerFixture.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"

namespace {

using namespace player_test;
using Titles = CCharacterTitleZone;

// Stands in for the state dictionary with five names. A name it does not hold gives -1, which the
// loader of the state table takes as an error.
struct Names : abstate::Service {
    int32_t asd_FindIndex(const char* name) override {
        static const std::map<std::string, int32_t> known = {
            {"Old", 11}, {"OldMain", 12}, {"New", 21}, {"New2", 22}, {"Orphan", 31}};
        auto it = known.find(name);
        return it == known.end() ? -1 : it->second;
    }
    // "Old" belongs to "OldMain"; "Orphan" to a state the dictionary lacks.
    int32_t asd_MainStateIndex(int32_t index) override {
        // No main state and an unknown main state are different answers: "New" has none and loads,
        // while "Orphan" has an unknown one and stops the load.
        return index == 11 ? 12 : index == 31 ? kUnknownMainState : kNoMainState;
    }
};

// Remembers which states are held and writes each call down as text. One list takes both the ends
// and the sets, so a test can check their order against each other.
struct CharacterTitleStates : abstate::ObjectOps {
    std::vector<std::string> calls;
    std::map<uint16_t, bool> held;
    bool so_IsAbstateActive(const OrvelObjectClass::OrvelObject&, uint16_t i) override { return held[i]; }
    void so_AbnormalState_Reset(OrvelObjectClass::OrvelObject&, uint16_t i) override {
        calls.push_back("end " + std::to_string(i));
        held[i] = false;
    }
    // Accepts every state, and notes it as index and strength: index 21 with strength 2 gives "set
    // 21/2".
    bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject&, OrvelObjectClass::OrvelObject*, int i,
                                     uint32_t strength, bool) override {
        calls.push_back("set " + std::to_string(i) + "/" + std::to_string(strength));
        held[uint16_t(i)] = true;
        return true;
    }
};

// The rules of one title, cut down to what the tests need: whether its counter is saved, and a
// threshold and a fame reward for each of the four levels.
struct Row {
    uint8_t title;
    bool saved;
    uint32_t thresholds[4];
    uint32_t fame[4];
};

// Puts a level 10 player over a small title table with stubbed states. Two times run side by side:
// the trade and death rules read the manual clock, moved with AdvanceMs, while the wait between
// two title choices goes by the ticks of the base fixture, moved with SetTick and Advance.
class CharacterTitleTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->sp_MapSinkOpen();  // the play channel of a player whose login completed
        platform::SetClock(&clock);
        // Has to be in place before a test loads state rows, because loading looks up each state
        // name through it.
        abstate::Install(&names);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        state->base.level = 10;
        state->shape = 1 << 2;
        memcpy(state->charID, "Hero", 4);
        player->so_SetMode(1);
        // Every title below 50 is enabled; the table's rows carry the rules.
        WriteTitles({
            {3, false, {1, 2, 3, 4}, {}},
            {6, true, {1, 2, 3, 4}, {}},
            {8, true, {1, 2, 3, 4}, {}},
            {9, true, {5, 11, 20, 30}, {}},
            {15, true, {2, 4, 6, 8}, {}},
            {20, true, {1, 3, 5, 10}, {10, 20, 30, 40}},
            {42, true, {1, 2, 3, 4}, {}},
            {43, true, {50, 51, 60, 70}, {}},
        });
        // Comes last and starts the titles from nothing. It also stamps the time from which the
        // first trade and the first death are measured.
        titles().ClearState();
    }
    void TearDown() override {
        // The state rows live in a global table, so a test's rows have to be cleared or the next
        // test would find them.
        g_CharacterTitleStateServer.Clear();
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        abstate::Install(nullptr);
        // The clock is a member of this fixture, so the platform must stop using it before it
        // goes.
        platform::SetClock(nullptr);
        PlayerFixture::TearDown();
    }
    // Writes a 50-row table to a file and reads it back through the real loader. The rows start
    // disabled, and just the titles named in the list are enabled.
    void WriteTitles(const std::vector<Row>& rows) {
        std::vector<CharacterTitleData> table(50);
        for (CharacterTitleData& t : table) t.disabled = 1;
        for (const Row& r : rows) {
            // A row holds no title number here: its position in the table is the number. That is
            // why the disabled rows have to be written as well.
            CharacterTitleData& t = table[r.title];
            t.disabled = 0;
            t.counterSaved = r.saved;
            for (int L = 0; L < 4; ++L) {
                t.levels[L].threshold = r.thresholds[L];
                t.levels[L].fame = r.fame[L];
                // Gives each level a text of its own, such as "T20.1" for title 20, level 1.
                snprintf(t.levels[L].text, sizeof t.levels[L].text, "T%d.%d", r.title, L);
            }
        }
        BinaryTableWriter w = BinaryTableWriter::For<CharacterTitleData>();
        for (const CharacterTitleData& t : table) w.btw_AddRow(t);
        const std::string path = (dir.path() / "CharacterTitleData.orv").string();
        // A fatal assertion needs a function that returns void. It ends this helper and marks the
        // test as failed, but the test's own body goes on.
        ASSERT_TRUE(w.btw_Write(path));
        ASSERT_TRUE(gCharacterTitleData.bdb_TryReadData(path.c_str()));
    }
    // Returns the loader's answer and leaves the judgement to the test, since some tests expect
    // the load to fail. As it returns a value it can use only EXPECT for the file itself.
    bool WriteStates(const std::vector<CharacterTitleStateServer>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<CharacterTitleStateServer>();
        for (const auto& r : rows) w.btw_AddRow(r);
        const std::string path = (dir.path() / "CharacterTitleStateServer.orv").string();
        EXPECT_TRUE(w.btw_Write(path));
        return g_CharacterTitleStateServer.Read(path.c_str(), CharacterTitleStateServer::kTableCode,
                                                sizeof(CharacterTitleStateServer));
    }
    static CharacterTitleStateServer StateRow(uint32_t title, uint8_t level, const char* name, uint8_t strength = 1) {
        CharacterTitleStateServer r{};
        r.title = title;
        r.level = level;
        // The row was zeroed and strncpy pads with zeros, so a short name is terminated and no
        // stray bytes reach the file.
        strncpy(r.stateName, name, sizeof r.stateName);
        r.strength = strength;
        return r;
    }
    // Makes a new view of the player's titles on each call. What has to last lies in
    // state->titles, so one call sees what the call before it changed.
    Titles titles() { return Titles(*player, *state); }
    // The 24/4 the player got, as "title/level state".
    std::vector<std::string> Grants() {
        std::vector<std::string> out;
        // Taking the messages empties the capture, so each call of Grants sees just those sent
        // since the last one. Messages with other commands are dropped.
        for (const std::string& f : Sent())
            if (Field<uint16_t>(f, 0) == (24 << 10 | 4))
                out.push_back(std::to_string(uint8_t(f[2])) + "/" + std::to_string(uint8_t(f[3]) & 0x3F) + " " +
                              std::to_string(uint8_t(f[3]) >> 6));
        return out;
    }
    // Empties the player's messages first, so old ones do not mix with those of the request, and
    // returns the answer's code.
    uint16_t Choose(uint8_t title, uint8_t level, uint16_t value = 7) {
        Sent();
        const uint16_t code = titles().SetCurrentRequest(title, level, value);
        return code;
    }

    platform::ManualClock clock;
    Names names;
    CharacterTitleStates states;
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
};

// Sends the same block with a different flag and current title each time. Its layout: the counters
// from 13, the count of pairs at 1037 and the pairs from 1039.
TEST_F(CharacterTitleTest, TheBlockTakesUnsavedCountersOnlyWithTheAllCountersFlag) {
    auto block = [&](uint8_t all, uint8_t current, uint8_t level) {
        zone_test::ExactPacket p(1039 + 2 * 2);
        p.Put<uint16_t>(0, 4 << 10 | 49);
        p.Put<uint16_t>(2, uint16_t(player->so_OwnHandle()));
        p.Put<uint32_t>(4, 501);
        p.Put<uint8_t>(8, all);
        p.Put<uint8_t>(9, current);
        p.Put<uint8_t>(10, level);
        p.Put<uint16_t>(11, 99);
        p.Put<uint64_t>(13 + 8 * 3, 77);   // title 3: not saved
        p.Put<uint64_t>(13 + 8 * 20, 88);  // title 20: saved
        p.Put<uint16_t>(1037, 2);
        p.Put<uint8_t>(1039, 20);
        // Title 20, level 1, in state 2: 1 | 2 << 6 = 129. The same pair is named as the current
        // title in the head, which is why it ends up in state 3.
        p.Put<uint8_t>(1040, 1 | 2 << 6);
        p.Put<uint8_t>(1041, 42);
        p.Put<uint8_t>(1042, 0 | 2 << 6);
        WorldManagerSession s;
        PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARTITLE_CMD(s, p.data(), p.n);
    };
    block(0, 20, 1);
    // Title 3 is marked as not saved in the table, so without the flag its 77 in the block is
    // passed over, while title 20 gets its 88.
    EXPECT_EQ(state->titles.counters[3], 0u);
    EXPECT_EQ(state->titles.counters[20], 88u);
    EXPECT_EQ(titles().GetTitleState(20, 1), Titles::kCurrent);  // the current pair is forced to 3
    EXPECT_EQ(titles().GetTitleState(42, 0), Titles::kOwned);
    EXPECT_EQ(state->titles.count, 2);
    block(1, 20, 1);
    EXPECT_EQ(state->titles.counters[3], 77u);

    // Another character on the handle, or a current title outside the table.
    state->titles.counters[20] = 5;
    state->nCharRegNo = 502;
    block(1, 20, 1);
    EXPECT_EQ(state->titles.counters[20], 5u);
    state->nCharRegNo = 501;
    // Title 200 lies outside the 50-row table. The current title is then none at all, type 0 and
    // value 0xFFFF, and the 99 sent with it is not kept.
    block(1, 200, 1);
    EXPECT_EQ(state->titles.currentType, 0);
    EXPECT_EQ(state->titles.currentValue, 0xFFFF);
    // The title exists, but level 9 does not, as levels run from 0 to 3. The result is again no
    // current title.
    block(1, 20, 9);
    EXPECT_EQ(state->titles.currentType, 0);
}

TEST_F(CharacterTitleTest, OneJumpGrantsEveryLevelReachedInOrderWithItsFame) {
    const uint32_t fame = state->Fame();
    // Thresholds are 1, 3, 5 and 10, so a jump from 0 to 5 reaches levels 0, 1 and 2. Each is
    // granted on its own, from the lowest up, and pays its own fame: 10 + 20 + 30 = 60.
    titles().AddCounter(20, 5);
    EXPECT_EQ(Grants(), (std::vector<std::string>{"20/0 2", "20/1 2", "20/2 2"}));
    EXPECT_EQ(state->Fame(), fame + 10 + 20 + 30);
    std::vector<std::string> toDB = db.Sent();
    int sets = 0;
    // The database is told about each level separately, with the character number at 4. Other
    // records on the link are passed over.
    for (const std::string& f : toDB)
        if (Field<uint16_t>(f, 0) == (24 << 10 | 5)) {
            EXPECT_EQ(f.size(), 10u);
            EXPECT_EQ(Field<uint32_t>(f, 4), 501u);
            ++sets;
        }
    EXPECT_EQ(sets, 3);
    // Counted again: nothing new below level 3.
    titles().AddCounter(20, 1);
    EXPECT_TRUE(Grants().empty());
    // A level at state 1 is granted again.
    titles().SetTitleLevelState(20, 0, Titles::kLost);
    titles().AddCounter(20, 1);
    EXPECT_EQ(Grants(), std::vector<std::string>{"20/0 2"});
}

TEST_F(CharacterTitleTest, CountersSaturateAndStopAtZero) {
    state->titles.counters[42] = UINT64_MAX - 1;
    // Unclamped, this sum would wrap around to 3. The counter stops at the largest value instead,
    // and the next line counts down from there.
    titles().AddCounter(42, 5);
    EXPECT_EQ(state->titles.counters[42], UINT64_MAX);
    titles().AddCounter(42, -3);
    EXPECT_EQ(state->titles.counters[42], UINT64_MAX - 3);
    state->titles.counters[42] = 2;
    // INT64_MIN has no positive counterpart in 64 signed bits, so simply negating it would
    // overflow. The counter held 2, and taking away more than that ends at 0.
    titles().AddCounter(42, INT64_MIN);
    EXPECT_EQ(state->titles.counters[42], 0u);
    EXPECT_TRUE(state->titles.changed[42]);
}

TEST_F(CharacterTitleTest, SpecialRules) {
    // Title 9 follows the level, and only while nobody has died.
    state->titles.counters[9] = 1;
    titles().CountLevel(10);
    EXPECT_TRUE(Grants().empty());
    state->titles.counters[9] = 0;
    // With the counter at 0, level 10 is compared with 5, 11, 20 and 30 and reaches level 0 alone.
    titles().CountLevel(10);
    EXPECT_EQ(Grants(), std::vector<std::string>{"9/0 2"});
    // The level was counted twice with 10 and the counter is 10, not 20: it is set to the level
    // and not added to.
    EXPECT_EQ(state->titles.counters[45], 10u);  // a fighter's level counter
    // 256 owned levels compare as 50 (256 x 100 >> 9).
    titles().SetCounter(43, 256);
    EXPECT_EQ(Grants(), std::vector<std::string>{"43/0 2"});
    // Title 15 is taken back when its counter falls below a threshold.
    titles().SetCounter(15, 5);
    EXPECT_EQ(Grants(), (std::vector<std::string>{"15/0 2", "15/1 2"}));
    // Thresholds are 2, 4, 6 and 8. At 5 levels 0 and 1 are owned; at 3 level 1 falls to state 1,
    // lost, and the player is told. Level 0 still holds and sends nothing.
    titles().SetCounter(15, 3);
    EXPECT_EQ(Grants(), std::vector<std::string>{"15/1 1"});
    // Titles given only directly never count.
    titles().AddCounter(10, 100);
    titles().AddCounter(2, 100);
    EXPECT_TRUE(Grants().empty());
}

// A map with a field row the test writes, not loaded.
class RowMap : public FieldMap {
public:
    // Hands out its own row, so a test can switch the map kind between two calls without loading a
    // map.
    RowMap() : FieldMap("Rou") {}
    const uint8_t* fm_GetFieldRow() const override { return row; }
    uint8_t row[FieldListRow::kSize] = {};
};

TEST_F(CharacterTitleTest, AKingdomQuestEndCountsOnlyOnAKingdomQuestMap) {
    RowMap map;
    player->so_SetFieldMap(&map);
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    // The row is still zero, so the map kind is 0 and the call counts nothing. Otherwise counter
    // 21 would come to 2 at the end.
    ops.sp_KQRecordResult(*player, true);  // an ordinary map
    map.row[FieldListRow::kMapKind] = 1;
    ops.sp_KQRecordResult(*player, true);
    ops.sp_KQRecordResult(*player, false);
    ops.sp_KQRecordResult(*player, false);
    // The map is a local of this test and would leave the player with a dangling pointer.
    player->so_SetFieldMap(nullptr);
    // A success counts on title 21 and a failure on title 22. Both titles are disabled in the
    // table of this fixture, and their counters run all the same.
    EXPECT_EQ(state->titles.counters[21], 1u);
    EXPECT_EQ(state->titles.counters[22], 2u);
    EXPECT_TRUE(state->titles.changed[21]);
}

TEST_F(CharacterTitleTest, TradesAndDeathsCountOnlyApart) {
    // Counter 6 compares millions: 1,000,000 reaches level 0.
    titles().CountTradeFirst(1000000, 7);  // within 30 s of the clear: not counted
    EXPECT_EQ(state->titles.counters[6], 0u);
    clock.AdvanceMs(31000);
    titles().CountTradeFirst(1000000, 7);  // same partner: not counted
    EXPECT_EQ(state->titles.counters[6], 0u);
    clock.AdvanceMs(31000);
    // Both conditions are met here, another partner and more than 30 s. The counter keeps the full
    // sum, and 1,000,000 / 1,000,000 = 1 reaches the first threshold.
    titles().CountTradeFirst(1000000, 8);
    EXPECT_EQ(state->titles.counters[6], 1000000u);
    EXPECT_EQ(Grants(), std::vector<std::string>{"6/0 2"});
    clock.AdvanceMs(10000);
    titles().CountTradeFirst(1000000, 9);  // another partner, but too soon
    EXPECT_EQ(state->titles.counters[6], 1000000u);
    // The other side keeps its own stamp.
    clock.AdvanceMs(21000);
    // Partner 9 was just used on the first side, 21 s ago, yet this counts, because the second
    // side keeps its own partner and time.
    titles().CountTradeSecond(500, 9);
    EXPECT_EQ(state->titles.counters[7], 500u);

    // One death moves two counters. Counter 9 goes up each time, while counter 8 needs 180 s since
    // the last mark; the clock stands at 31 + 31 + 10 + 21 = 93 s.
    titles().CountDeath(5);
    EXPECT_EQ(state->titles.counters[9], 1u);
    EXPECT_EQ(state->titles.counters[8], 0u);  // within 180 s of the clear
    clock.AdvanceMs(181000);
    titles().CountDeath(6);
    EXPECT_EQ(state->titles.counters[8], 1u);
    EXPECT_EQ(state->titles.counters[9], 2u);
}

TEST_F(CharacterTitleTest, ChoosingTheCurrentTitle) {
    // The requests up to the accepted one happen on this same tick. The refused ones do not start
    // the ten-second wait, or the first good request would be refused too.
    SetTick(1000);
    EXPECT_EQ(Choose(42, 0), Titles::NotOwned);
    titles().SetTitleState(42, 0, Titles::kOwned);
    titles().SetTitleState(42, 1, Titles::kOwned);
    EXPECT_EQ(Choose(10, 0), Titles::NotOwned);  // no weapon carries the title
    // The title is owned by now, so it is the mode alone that refuses the request; mode 2 is
    // accepted.
    player->so_SetMode(3);
    EXPECT_EQ(Choose(42, 0), Titles::BadMode);
    player->so_SetMode(2);
    // Clears what setting the states may have sent, so that the single record counted below is the
    // one of the choice.
    db.Sent();
    EXPECT_EQ(Choose(42, 0, 1234), Titles::Accepted);
    EXPECT_EQ(state->titles.currentType, 42);
    EXPECT_EQ(titles().GetTitleState(42, 0), Titles::kCurrent);
    std::vector<std::string> toDB = db.Sent();
    ASSERT_EQ(toDB.size(), 1u);
    EXPECT_EQ(Field<uint16_t>(toDB[0], 0), 24 << 10 | 8);
    EXPECT_EQ(toDB[0].size(), 16u);
    // The pair byte carries level 0 in its low bits and state 3, current, in the top two: 3 << 6 =
    // 192.
    EXPECT_EQ(uint8_t(toDB[0][13]), 0 | 3 << 6);
    // Within ten seconds: refused; after them the old level goes back to 2.
    Advance(99);
    EXPECT_EQ(Choose(42, 1), Titles::CoolDown);
    Advance(2);
    EXPECT_EQ(Choose(42, 1), Titles::Accepted);
    EXPECT_EQ(titles().GetTitleState(42, 0), Titles::kOwned);
    EXPECT_EQ(titles().GetTitleState(42, 1), Titles::kCurrent);
}

TEST_F(CharacterTitleTest, TheOldLevelsStatesEndBeforeTheNewOnesAreSet) {
    // Level 0 gives one state and level 1 gives two, each with a strength of its own, so that the
    // list of calls shows which row a set came from.
    ASSERT_TRUE(WriteStates({StateRow(42, 0, "Old"), StateRow(42, 1, "New", 2), StateRow(42, 1, "New2", 3)}));
    titles().SetTitleState(42, 0, Titles::kOwned);
    titles().SetTitleState(42, 1, Titles::kOwned);
    ASSERT_EQ(Choose(42, 0), Titles::Accepted);
    EXPECT_EQ(states.calls, std::vector<std::string>{"set 11/1"});
    // Forgets the first choice's calls but not the held states: state 11 has to stay held for the
    // second choice to end it.
    states.calls.clear();
    states.held[12] = true;  // its main state, held too, ends first
    // 20 s, well past the wait between two choices.
    Advance(200);
    ASSERT_EQ(Choose(42, 1), Titles::Accepted);
    // Ends come before sets, the main state before the state that belongs to it, and the new
    // states follow in the order of their rows.
    EXPECT_EQ(states.calls, (std::vector<std::string>{"end 12", "end 11", "set 21/2", "set 22/3"}));
}

TEST_F(CharacterTitleTest, AStateRowOutsideTheTitleLevelsOrAnUnknownNameStopsTheLoad) {
    // Four ways for a single row to stop the load: a title past 127, a level past 3, a name the
    // dictionary lacks, and a state whose main state is unknown.
    EXPECT_FALSE(WriteStates({StateRow(128, 0, "New")}));
    EXPECT_FALSE(WriteStates({StateRow(5, 4, "New")}));
    EXPECT_FALSE(WriteStates({StateRow(5, 0, "Nobody")}));
    EXPECT_FALSE(WriteStates({StateRow(5, 0, "Orphan")}));
    // One title level holds at most six states. The same row seven times is refused, and six load.
    // That the count is then 6 shows that the refused loads left nothing behind.
    std::vector<CharacterTitleStateServer> seven(7, StateRow(5, 0, "New"));
    EXPECT_FALSE(WriteStates(seven));
    seven.pop_back();
    EXPECT_TRUE(WriteStates(seven));
    EXPECT_EQ(g_CharacterTitleStateServer.GetStateData(5, 0)->count, 6);
    EXPECT_EQ(g_CharacterTitleStateServer.GetStateData(128, 0), nullptr);
    const std::string log = zone_test::AllLogText();
    // The "i count" in the messages is the row's position in its file. It is 0 in each because
    // every bad row was the first of its own file.
    EXPECT_NE(log.find("title level out of range. i count is 0 title 128 level 0"), std::string::npos);
    EXPECT_NE(log.find("pAbStateDic is NULL. i count is 0 pStateData->StateName is Nobody"), std::string::npos);
    EXPECT_NE(log.find("main state not found. i count is 0 StateName is Orphan"), std::string::npos);
}

} // namespace

namespace {

// The equipped weapon's title slots, as the weapon-title feature answers.
struct WeaponTitles : itemfeature::ObjectOps {
    uint16_t carried = 0xFFFF;
    uint8_t level = 0;
    std::vector<uint16_t> asked;
    bool sp_SelectWeaponTitle(OrvelObjectClass::OrvelObject&, uint16_t value, uint8_t* outLevel,
                              const char** text) override {
        asked.push_back(value);
        // A refusal leaves the level and the text untouched, so the caller may use them only when
        // the answer is true.
        if (value != carried) return false;
        *outLevel = level;
        *text = "Slayer of Hornets";
        return true;
    }
};

TEST_F(CharacterTitleTest, TheWeaponTitleTakesItsLevelAndNameFromTheWeapon) {
    WeaponTitles weapon;
    // The stub is a local of this test, so it is installed here and taken out again at the end,
    // before it goes out of scope.
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &weapon);
    SetTick(1000);
    weapon.carried = 301, weapon.level = 3;
    // For title 10 the weapon decides: the test never gives the player a state for it. Value 302
    // is not the one carried, so the answer is the same as for a title not owned.
    EXPECT_EQ(Choose(10, 0, 302), Titles::NotOwned) << "the weapon does not carry it";
    EXPECT_NE(state->titles.currentType, 10);
    db.Sent();
    EXPECT_EQ(Choose(10, 0, 301), Titles::Accepted);
    // Each request asks the weapon exactly once, and with the value the player sent.
    EXPECT_EQ(weapon.asked, (std::vector<uint16_t>{302, 301}));
    EXPECT_EQ(state->titles.currentType, 10);
    // Two levels are kept apart. The request said 0 and the weapon answers 3: the current title
    // shows 3, while the state of the pair and the database record stay with 0.
    EXPECT_EQ(state->titles.currentElement, 3) << "the level the weapon's kills reach";
    EXPECT_EQ(state->titles.currentValue, 301);
    EXPECT_STREQ(state->titles.currentText, "Slayer of Hornets");
    EXPECT_EQ(titles().GetTitleState(10, 0), Titles::kCurrent) << "the pair as requested";
    const std::vector<std::string> toDB = db.Sent();
    ASSERT_EQ(toDB.size(), 1u);
    EXPECT_EQ(uint8_t(toDB[0][9]), 0) << "the database keeps the requested level";
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

} // namespace
