// The character's records from the world manager and the account storage
// from the database: each is taken only for the player it names, stored in
// the player's state and forwarded to its client as the client expects.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/OrvelLog.h"
#include "player/CharacterDataPacketHandlers.h"
#include "player/CharacterDataRecords.h"
#include "player/PlayerServiceImpl.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

using zone_test::U16;
using zone_test::U32;
// The department sits above the ten command bits: 4/31 becomes 4 << 10 | 31 = 0x101F.
uint16_t Word(int department, int command) { return uint16_t(department << 10 | command); }

using Handler = void (*)(WorldManagerSession&, NETCOMMAND*, int);
using C = CharacterDataPackets;

// A record of the world manager: its command word, the head naming a
// handle and a character number, then the body.
struct Rec {
    std::vector<uint8_t> bytes;
    // The first 8 bytes are the head and the rest starts as zeros, so a test sets only the fields
    // it cares about.
    Rec(int department, int command, uint16_t handle, uint32_t charNo, int bodySize) : bytes(8 + size_t(bodySize)) {
        Put<uint16_t>(0, Word(department, command));
        Put<uint16_t>(2, handle);
        Put<uint32_t>(4, charNo);
    }
    // Offsets count from the start of the packet, so field n of the body is at 8 + n. The offset
    // is not checked: at plus the size of T must stay within bytes. The type sets how many bytes
    // are written, which is why calls name it. Returning the record lets calls be chained.
    template <class T>
    Rec& Put(size_t at, T v) {
        // Copied bytewise because fields may lie at odd offsets, such as the word at 9 in the game
        // record.
        memcpy(bytes.data() + at, &v, sizeof v);
        return *this;
    }
    // Sent as a packet of exactly its length, cut by drop bytes.
    void To(Handler h, int drop = 0) const {
        // The packet is allocated at the shortened length, not just announced as shorter. The
        // record itself stays as it is, so a test can send it cut first and whole later.
        Packet p(int(bytes.size()) - drop);
        memcpy(p.data(), bytes.data(), size_t(p.n));
        WorldManagerSession session;
        h(session, p.data(), p.n);
    }
};

class CharacterData : public RecordFixture {
protected:
    // The base fixture comes first because it provides alice and bob. Their character numbers have
    // to be set before a record is made, as For copies the number into the head and the handlers
    // compare it with the player's.
    void SetUp() override {
        RecordFixture::SetUp();
        InstallPlayerService();
        State(alice).nCharRegNo = kAlice;
        State(bob).nCharRegNo = kBob;
        memcpy(State(alice).charID, "Aldric", 6);
    }
    void TearDown() override {
        // Undone in reverse order: the state maker and the service are global and would otherwise
        // stay in place for the tests that follow.
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }
    static PlayerState& State(Player* p) { return *PlayerState::Of(*p); }
    // A banned mark is how these tests see that the player is to be disconnected.
    static bool Cut(Player* p) { return PlayerService::Get().sp_IsBanned(*p); }
    // A record that names its player correctly by both handle and number. Tests start from this
    // and then spoil a single field.
    Rec For(Player* p, int department, int command, int bodySize) const {
        return Rec(department, command, Handle(p), State(p).nCharRegNo, bodySize);
    }
    // 4/31 for alice with the level and the body's own character number.
    Rec Base(uint8_t level, uint32_t bodyCharNo) const {
        // The number appears twice, in the head and at the start of the body, so a test can let
        // the two disagree. In the body, the name is at 4, the level at 25, the HP at 42, the map
        // name at 66 and the position at 78 and 82. Both names are copied without a terminator;
        // the zeros already there end them.
        Rec r = For(alice, 4, 31, 105);
        r.Put<uint32_t>(8, bodyCharNo);
        memcpy(r.bytes.data() + 12, "Aldric", 6);
        r.Put<uint8_t>(8 + 25, level).Put<uint32_t>(8 + 42, 777).Put<uint32_t>(8 + 78, 1234).Put<uint32_t>(8 + 82, 567);
        memcpy(r.bytes.data() + 8 + 66, "NoSuchMap", 9);
        return r;
    }

    static constexpr uint32_t kAlice = 501, kBob = 502;
};

// Every record: cut short, with a count its length does not cover, naming
// another character, or a handle of nobody. None is stored or forwarded,
// each is logged, and the player at the handle stays connected.
TEST_F(CharacterData, RecordsNotFittingTheirPlayerAreDroppedAndLogged) {
    struct Case {
        const char* what;
        Handler handler;
        int department, command, bodySize;
        // An offset from the start of the packet; 0 can mean none because the command word lies
        // there.
        size_t countAt;  // 0: no count
        int countWidth;
    };
    // For a list, bodySize is that of a list without entries. Quests doing has 6 bytes, so the
    // packet is 14 long and its count is the last byte, at 13. Raising that count to 1 announces
    // an entry for which there are no bytes.
    const Case cases[] = {
        {"base", &C::wms_NC_CHAR_ZONE_BASE_CMD, 4, 31, 105, 0, 0},
        {"shape", &C::wms_NC_CHAR_ZONE_SHAPE_CMD, 4, 32, 4, 0, 0},
        {"quests doing", &C::wms_NC_CHAR_ZONE_QUEST_DOING_CMD, 4, 33, 6, 13, 1},
        {"quests done", &C::wms_NC_CHAR_ZONE__DONE_CMD, 4, 34, 12, 16, 2},
        {"quests read", &C::wms_NC_CHAR_ZONE_QUEST_READ_CMD, 4, 205, 6, 12, 2},
        {"quests repeat", &C::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD, 4, 214, 6, 12, 2},
        {"states", &C::wms_NC_CHAR_ZONE_ABSTATE_CMD, 4, 35, 6, 12, 2},
        {"skills", &C::wms_NC_CHAR_ZONE_SKILL_CMD, 4, 36, 9, 15, 2},
        {"passives", &C::wms_NC_CHAR_ZONE_PASSIVE_CMD, 4, 37, 2, 8, 2},
        {"guild", &C::wms_NC_CHAR_ZONE_GUILD_CMD, 4, 41, 4, 0, 0},
        {"academy", &C::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD, 4, 152, 4, 0, 0},
        {"items", &C::wms_NC_CHAR_ZONE_ITEM_CMD, 4, 46, 3, 10, 1},
        {"chests", &C::wms_NC_CHAR_ZONE_CHESTINFO_CMD, 4, 47, 2, 8, 2},
        {"game", &C::wms_NC_CHAR_ZONE_GAME_CMD, 4, 48, 5, 0, 0},
        {"premium buffs", &C::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD, 4, 50, 2, 8, 2},
        {"chat block", &C::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD, 4, 203, 8, 0, 0},
        {"cool times", &C::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD, 4, 208, 2, 8, 2},
        {"cards", &C::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD, 4, 227, 6, 0, 0},
        {"tutorial", &C::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD, 4, 277, 5, 0, 0},
        {"chat colours", &C::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD, 4, 287, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec good = For(alice, c.department, c.command, c.bodySize);
        // The base record carries a character number in its body too, which a zeroed body would
        // get wrong.
        if (c.command == 31) good = Base(10, kAlice);
        // This and the next lines put in values other than 0, so that a refused record that was
        // stored after all shows up in the comparisons with the state before.
        if (c.command == 32) good.Put<uint32_t>(8, 0xFFFFFFFFu);
        if (c.command == 41) good.Put<uint32_t>(8, 77);
        if (c.command == 287) good.Put<uint8_t>(8, 3);
        if (c.command == 203) good.Put<uint32_t>(8, 60).Put<uint32_t>(12, 60);
        if (c.command == 277) good.Put<uint32_t>(8, 5);
        // Taken anew for each case, because alice keeps what the good records of earlier cases
        // stored.
        const PlayerState before = State(alice);
        const std::string logsBefore = AllLogs();

        good.To(c.handler, 1);
        if (c.countAt != 0) {
            Rec over = good;
            // One byte is enough for the two-byte counts as well: the count was 0 and its low byte
            // comes first.
            over.Put<uint8_t>(c.countAt, 1);
            over.To(c.handler);
        }
        Rec other = good;
        // The handle still leads to alice, so only the comparison of the character numbers can
        // refuse this one.
        other.Put<uint32_t>(4, kBob);
        other.To(c.handler);
        Rec nobody = good;
        // Here the number is right but no object has the handle.
        nobody.Put<uint16_t>(2, 0xFFF0);
        nobody.To(c.handler);

        EXPECT_TRUE(Packets(*alice).empty());
        EXPECT_FALSE(Cut(alice));
        // Compares the base as raw bytes, so a change to any of its fields counts.
        EXPECT_EQ(memcmp(&State(alice).base, &before.base, sizeof before.base), 0);
        EXPECT_EQ(State(alice).shape, before.shape);
        EXPECT_EQ(State(alice).guildNo, before.guildNo);
        EXPECT_EQ(State(alice).chatColor1, before.chatColor1);
        EXPECT_EQ(State(alice).chatBlocked, before.chatBlocked);
        EXPECT_EQ(State(alice).tutorialState, before.tutorialState);
        EXPECT_GT(record_test::Count(AllLogs(), "Short packet"), record_test::Count(logsBefore, "Short packet"));

        // The record itself is taken.
        good.To(c.handler);
        EXPECT_FALSE(Cut(alice));
        // The check for no packets in the next case needs an empty batch, and the good record may
        // have sent something.
        alice->sp_OutputBatch().pcb_Clear();
    }
    const std::string logs = AllLogs();
    EXPECT_GT(record_test::Count(logs, "WorldManagerSession::wms_NC_CHAR_ZONE_BASE_CMD : Invalid player"), 0u);
    // Exactly one, since each handler has a single row in the table and just one of its spoiled
    // versions leads to this line.
    EXPECT_EQ(record_test::Count(logs, "wms_NC_CHAR_ZONE_CHAT_COLOR_CMD : Invalid player CharNo"), 1u);
    EXPECT_EQ(record_test::Count(logs, "wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD - OrvelObject Null"), 1u);
    EXPECT_EQ(State(alice).guildNo, 77u);
    EXPECT_EQ(State(alice).chatColor1, 3);
    EXPECT_EQ(State(alice).tutorialState, 5u);
    EXPECT_TRUE(State(alice).chatBlocked);
}

TEST_F(CharacterData, TheBaseRecordIsKeptWholeButRefusedForAnotherCharacterOrBeyondTheLastLevel) {
    // Level, HP and position are checked against the values Base writes: 777 HP at 1234, 567.
    Base(42, kAlice).To(&C::wms_NC_CHAR_ZONE_BASE_CMD);
    EXPECT_FALSE(Cut(alice));
    EXPECT_EQ(State(alice).Level(), 42);
    EXPECT_EQ(State(alice).HP(), 777u);
    EXPECT_EQ(alice->so_GetLocationX(), 1234);
    EXPECT_EQ(alice->so_GetLocationY(), 567);
    // The map is not one of this zone's: stored, not sent.
    EXPECT_TRUE(Packets(*alice).empty());
    EXPECT_EQ(record_test::Count(AllLogs(), "OrvelObjectClass::OrvelPlayer::so_charbasedata : Map not fount"), 1u);

    // 150 is the last level. At 151 the player is cut, the base keeps the number as received, and
    // Level() answers 150, so lookups by level stay within the rows.
    Base(151, kAlice).To(&C::wms_NC_CHAR_ZONE_BASE_CMD);
    EXPECT_TRUE(Cut(alice));
    EXPECT_EQ(State(alice).base.level, 151);
    EXPECT_EQ(State(alice).Level(), 150);

    // Another character's base under bob's number would save it over bob's.
    Rec other = Base(20, 999);
    // Head and player agree on bob, number 502; only the body, with Aldric and 999, belongs to
    // someone else. The head check passes and the body's number has to stop it.
    other.Put<uint16_t>(2, Handle(bob)).Put<uint32_t>(4, kBob);
    memcpy(State(bob).charID, "Bob", 3);
    other.To(&C::wms_NC_CHAR_ZONE_BASE_CMD);
    EXPECT_TRUE(Cut(bob));
    EXPECT_FALSE(State(bob).baseStored);
    // The log names the player first and then the character in the record, each as name and
    // number.
    EXPECT_NE(AllLogs().find("Bob/502\tAldric/999"), std::string::npos);
}

TEST_F(CharacterData, ListsAreForwardedAsReceived) {
    // An entry is 32 bytes long: the first starts at 14, after the count at 13, and the second at
    // 14 + 32 = 46.
    Rec doing = For(alice, 4, 33, 6 + 2 * 32);
    doing.Put<uint32_t>(8, kAlice).Put<uint8_t>(12, 1).Put<uint8_t>(13, 2).Put<uint16_t>(14, 101).Put<uint16_t>(46, 102);
    doing.To(&C::wms_NC_CHAR_ZONE_QUEST_DOING_CMD);
    Rec read = For(alice, 4, 205, 6 + 2 * 3);
    // Three entries of two bytes follow the count at 12, at 14, 16 and 18.
    read.Put<uint16_t>(12, 3).Put<uint16_t>(14, 7).Put<uint16_t>(16, 8).Put<uint16_t>(18, 9);
    read.To(&C::wms_NC_CHAR_ZONE_QUEST_READ_CMD);
    Rec passives = For(alice, 4, 37, 2 + 2 * 2);
    passives.Put<uint16_t>(8, 2).Put<uint16_t>(10, 31).Put<uint16_t>(12, 32);
    passives.To(&C::wms_NC_CHAR_ZONE_PASSIVE_CMD);
    Rec buffs = For(alice, 4, 50, 2 + 14);
    // One entry of 14 bytes, starting right after the count at 10.
    buffs.Put<uint16_t>(8, 1).Put<uint16_t>(10, 5).Put<uint16_t>(14, 44);
    buffs.To(&C::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD);

    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 4u);
    const Rec* sent[] = {&doing, &read, &passives, &buffs};
    // In the order of sending: each list reaches the client under a command of its own.
    const uint16_t words[] = {Word(4, 58), Word(4, 206), Word(4, 62), Word(4, 74)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(U16(out[i], 0), words[i]);
        // Behind the two bytes of the command word comes the body unchanged. The handle and the
        // character number of the head are left out.
        EXPECT_EQ(out[i].substr(2), std::string(sent[i]->bytes.begin() + 8, sent[i]->bytes.end()));
    }
}

TEST_F(CharacterData, ShapeGameAndChestsAreKeptByThePlayer) {
    // The class is kept from bit 2 on: 7 << 2 is 28, or 0x1C, the byte seen in the forwarded
    // packet below.
    For(alice, 4, 32, 4).Put<uint32_t>(8, 7u << 2).To(&C::wms_NC_CHAR_ZONE_SHAPE_CMD);
    For(alice, 4, 48, 5).Put<uint8_t>(8, 1).Put<uint16_t>(9, 17).Put<uint16_t>(11, 0xFFFF).To(
        &C::wms_NC_CHAR_ZONE_GAME_CMD);
    Rec chests = For(alice, 4, 47, 2 + 3 * 2);
    // Numbers run from 0 to kChestBits - 1, so the middle one is the first too large. It is logged
    // and skipped, and 9 after it must still be taken.
    chests.Put<uint16_t>(8, 3).Put<uint16_t>(10, 5).Put<uint16_t>(12, PlayerState::kChestBits).Put<uint16_t>(14, 9);
    chests.To(&C::wms_NC_CHAR_ZONE_CHESTINFO_CMD);

    EXPECT_EQ(State(alice).ClassId(), 7);
    EXPECT_EQ(State(alice).partyNo, 17);
    EXPECT_TRUE(State(alice).ChestOpened(5));
    EXPECT_TRUE(State(alice).ChestOpened(9));
    EXPECT_FALSE(State(alice).ChestOpened(6));
    EXPECT_EQ(record_test::Count(AllLogs(), "so_ply_Getchestinform : Too large location"), 1u);
    std::vector<std::string> out = Packets(*alice);
    // Shape and game only: the chests are stored and nothing is sent for them.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string("\x39\x10\x1c\x00\x00\x00", 6));
    // The game record loses its first body byte on the way: what goes out is the word 17, low byte
    // first, and 0xFFFF behind command 4/72.
    EXPECT_EQ(out[1], std::string("\x48\x10\x11\x00\xff\xff", 6));
}

TEST_F(CharacterData, ASkillListGoesOutOnlyWhenEveryAnnouncedSkillIsStored) {
    // No skill list is kept by the player alone: a total of 3 never completes.
    For(alice, 4, 36, 9).Put<uint16_t>(13, 3).To(&C::wms_NC_CHAR_ZONE_SKILL_CMD);
    // The total at 13 announces 3 skills while the count at 15 is 0, so the list is still waiting
    // for the others.
    EXPECT_TRUE(Packets(*alice).empty());
    // An empty list is one part, first and last.
    For(alice, 4, 36, 9).To(&C::wms_NC_CHAR_ZONE_SKILL_CMD);
    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 12u);
    EXPECT_EQ(U16(out[0], 0), Word(4, 61));
    // Both part marks are set at once, as no other part comes before or after this one.
    EXPECT_EQ(uint8_t(out[0][3]), 3);
    EXPECT_EQ(U32(out[0], 6), kAlice);
}

TEST_F(CharacterData, StatesBeyondTheListAreRefusedWhole) {
    // 792 states are announced without the bytes for any. That the log has the refusal for too
    // many and no short packet shows that the count is checked before the length.
    For(alice, 4, 35, 6).Put<uint16_t>(12, 792).To(&C::wms_NC_CHAR_ZONE_ABSTATE_CMD);
    EXPECT_EQ(record_test::Count(AllLogs(), "so_CharAbstateData : Too many ABState"), 1u);
    EXPECT_EQ(record_test::Count(AllLogs(), "Short packet"), 0u);
}

TEST_F(CharacterData, ItemsAndTheAccountStorageAreSentAsWholeRecords) {
    // Two item records (length byte, then that many bytes), both boxes' bits
    // set: the inventory is the box.
    Rec items = For(alice, 4, 46, 3 + 4 + 3);
    // The two flag bytes are at 8 and 9 and the count at 10, so the records start at 11. The first
    // has length 3 and covers 12 to 14; the second begins at 15 with length 2 and ends at 17, the
    // packet's last byte.
    items.Put<uint8_t>(8, 0x80).Put<uint8_t>(9, 0x0C).Put<uint8_t>(10, 2);
    items.Put<uint8_t>(11, 3).Put<uint8_t>(15, 2);
    items.To(&C::wms_NC_CHAR_ZONE_ITEM_CMD);
    // A record running past the packet is refused.
    Rec broken = items;
    // With length 3 the second record would need byte 18, one past the end. The single packet
    // found below is from the good list, so nothing of this one was sent, not even its intact
    // first record.
    broken.Put<uint8_t>(15, 3);
    broken.To(&C::wms_NC_CHAR_ZONE_ITEM_CMD);

    std::vector<std::string> out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(U16(out[0], 0), Word(4, 71));
    EXPECT_EQ(uint8_t(out[0][2]), 2);
    EXPECT_EQ(uint8_t(out[0][3]), 9);
    EXPECT_EQ(uint8_t(out[0][4]), 1);
    // Five bytes precede the records in the client's packet; from there they go out unchanged,
    // length bytes included.
    EXPECT_EQ(out[0].substr(5), std::string(items.bytes.begin() + 11, items.bytes.end()));
    alice->sp_OutputBatch().pcb_Clear();

    // 13/70: handle, character number, size byte, flag, money, count, records.
    Packet storage(19 + 3);
    storage.Put<uint16_t>(0, Word(13, 70));
    storage.Put<uint16_t>(2, Handle(alice));
    storage.Put<uint32_t>(4, kAlice);
    storage.Put<uint8_t>(8, 1);
    storage.Put<uint64_t>(10, 5000);
    storage.Put<uint8_t>(18, 1);
    storage.Put<uint8_t>(19, 2);
    GameDBSession db;
    C::gds_NC_ITEMDB_OPENSTORAGE_ACK(db, storage.data(), storage.n);
    // Same handle, another number: a late answer for someone else must not open the storage for
    // alice. The batch then holds one packet, from the first call.
    storage.Put<uint32_t>(4, kBob);
    C::gds_NC_ITEMDB_OPENSTORAGE_ACK(db, storage.data(), storage.n);
    out = Packets(*alice);
    ASSERT_EQ(out.size(), 1u);
    // 14 bytes before the records, then the one record with its length byte and two bytes of data.
    EXPECT_EQ(out[0].size(), 14u + 3);
    EXPECT_EQ(U16(out[0], 0), Word(15, 8));
    EXPECT_EQ(U32(out[0], 2), 5000u);
    EXPECT_EQ(uint8_t(out[0][10]), 16);
    EXPECT_TRUE(State(alice).storageKeeper);
    EXPECT_EQ(record_test::Count(AllLogs(), "gds_NC_ITEMDB_OPENSTORAGE_ACK : Invalid player"), 1u);
}

TEST_F(CharacterData, AChatBlockEndingInThePastLeavesThePlayerFree) {
    // The first body value stays 0 and the end, at 12, is 1, long past. The player is not blocked,
    // and start and end come out equal, a block of no length.
    For(alice, 4, 203, 8).Put<uint32_t>(12, 1).To(&C::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD);
    EXPECT_FALSE(State(alice).chatBlocked);
    EXPECT_EQ(State(alice).chatBlockStart, State(alice).chatBlockEnd);
}

} // namespace
