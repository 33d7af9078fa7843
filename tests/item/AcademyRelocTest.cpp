// Items into and out of the academy reward storage (box type 0): who may
// move them, the record the move rings once the database confirms it, what
// another zone's record does to the copy held here, and the academy reward.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/AcademyStorage.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/ItemSplit.h"
#include "item/ItemStorage.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/ZoneServer.h"
#include "social/SocialService.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;
namespace gars = GuildAcademyRewardStorage;

constexpr uint16_t kAcadToken = 62;   // a 16-bit stack of at most 100
constexpr uint16_t kAcadSword = 45;   // no stack
constexpr uint8_t kAcadInv = ItemBoxType::Inventory, kAcad = ItemBoxType::GuildAcademyReward;
constexpr uint32_t kAcadGuild = 41;

// Copies the bytes of a storage change when it is rung. Only the last record is kept, and an empty
// string means none came, which lets a test prove that nothing was rung before the database
// answered.
struct AcademyCapture : SocialService {
    std::string record;
    void gars_StorageChange(const uint8_t* m, int n) override { record.assign(reinterpret_cast<const char*>(m), size_t(n)); }
};

class AcademyReloc : public RecordFixture {
protected:
    // The base goes first because alice is inherited from it. The item table has to be loaded
    // before AcadStack can look up an item, and idb_TryLoad returns null on success.
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        // The storages sit behind one global accessor, so elements opened by another test would
        // still be there without a clear at both ends.
        gars::TheAcademyStorages().garsm_Clear();
        PlayerState::Of(*alice)->guildNo = kAcadGuild;
    }
    void TearDown() override {
        gars::TheAcademyStorages().garsm_Clear();
        // The installed capture is a local of the test body and is already destroyed here, so the
        // service pointer must be dropped before the base teardown runs.
        SocialService::Install(nullptr);
        RecordFixture::TearDown();
    }
    // Takes a free element, marks it as the storage of guild and points alice's own storage state
    // at its slot, as if she had opened it. guild may differ from hers, and grade says only
    // whether her academy grade has arrived; the grade itself stays 0.
    gars::GuildAcademyRewardStorageElement& Open(uint32_t guild, bool grade) {
        const uint16_t slot = gars::TheAcademyStorages().garsm_TakeFreeSlot();
        gars::GuildAcademyRewardStorageElement& e = *gars::TheAcademyStorages().garsm_Element(slot);
        e.guildNo = guild;
        e.inUse = true;
        ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(*alice);
        st.academySlot = slot;
        st.academyGradeKnown = grade;
        st.academyGrade = 0;
        return e;
    }
    static ItemRecord AcadStack(uint16_t id, uint32_t lot, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
        return r;
    }
    ItemInventoryCell& Inv(uint16_t slot) { return *PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot); }
    void Reloc(uint16_t from, uint16_t to) {
        Packet p(6);
        p.Put<uint16_t>(0, MakeCommandWord(12, 11));
        p.Put<uint16_t>(2, from);
        p.Put<uint16_t>(4, to);
        ItemReloc::sp_NC_ITEM_RELOC_REQ(*alice, p.data(), p.n);
    }
    // Joins the recorded calls, a semicolon after each, and empties the list, so a result covers
    // only what happened since it was last asked. An empty string means alice was told nothing.
    std::string Calls() {
        std::string all;
        for (const std::string& c : Rec(*alice).calls) all += c + ";";
        Rec(*alice).calls.clear();
        return all;
    }
    // Tests for an empty cell first, so no lot is asked of a record without an item.
    static uint32_t LotOf(const ItemInventoryCell& c) { return c.iic_Item.ir_IsEmpty() ? 0 : c.iic_GetLot(); }

    databox_test::TestWorld world;
};

// Every row starts with 30 tokens in inventory cell 39, 20 in academy cell 1 and, if toLot is set,
// an item in academy cell 0. An accepted row has an empty answer and one database request. The
// grade matters one way only: without it the 30 tokens may still go in, but nothing comes out.
TEST_F(AcademyReloc, OnlyTheGuildsOwnMembersMoveAndNothingLeavesBeforeTheGrade) {
    struct Case {
        const char* what;
        bool open;
        uint32_t elementGuild;
        uint32_t academyNo;
        bool grade;
        uint16_t from, to;
        uint32_t toLot;     // an item already in the academy cell (0: empty)
        uint16_t toItem;
        const char* answer; // empty: 13/40, 13/43 or 13/46 sent
    } cases[] = {
        {"the storage not open", false, kAcadGuild, 0, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 0, 0,
         "error 12/12 589;"},
        {"an academy member", true, kAcadGuild, 7, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 0, 0,
         "error 12/12 590;"},
        {"another guild's storage", true, 99, 0, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 0, 0,
         "error 12/12 589;"},
        {"in without the grade", true, kAcadGuild, 0, false, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 0, 0,
         ""},
        {"out before the grade came", true, kAcadGuild, 0, false, Loc::icl_Make(kAcad, 1), Loc::icl_Make(kAcadInv, 40),
         0, 0, "error 12/12 591;"},
        {"onto another item's stack", true, kAcadGuild, 0, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0),
         5, kAcadSword, "error 12/12 580;"},
        {"onto a full stack", true, kAcadGuild, 0, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 100,
         kAcadToken, "error 12/12 580;"},
        {"onto a stack with room", true, kAcadGuild, 0, true, Loc::icl_Make(kAcadInv, 39), Loc::icl_Make(kAcad, 0), 50,
         kAcadToken, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        gars::TheAcademyStorages().garsm_Clear();
        // An accepted move is not answered in this test, so what it left locked has to be cleared
        // by hand, or a later row could meet a busy cell.
        ItemDB::LockListOf(*alice)->icl_Clear();
        PlayerItems::OfPlayer(*alice).inventory.inventory.ib_clear();
        PlayerItems::OfPlayer(*alice).lots.ili_Clear();
        ItemStorage::StorageOf(*alice) = {};
        PlayerState::Of(*alice)->academyNo = c.academyNo;
        gars::GuildAcademyRewardStorageElement& e = Open(c.elementGuild, c.grade);
        // 0xFFFF is the slot value for no storage open. It has to be set after Open, which writes
        // a real slot; the element itself still exists.
        if (!c.open) ItemStorage::StorageOf(*alice).academySlot = 0xFFFF;
        Inv(39).iic_Store(AcadStack(kAcadToken, 30, 0x3901));
        e.box.ib_MutableCell(1)->iic_Store(AcadStack(kAcadToken, 20, 0x3902));
        // A sword does not stack, so its row stores lot 1 whatever toLot says. For tokens the 30
        // on the way in decide: 50 + 30 = 80 fits under 100, while a cell already at 100 has no
        // room.
        if (c.toLot != 0) e.box.ib_MutableCell(0)->iic_Store(AcadStack(c.toItem, c.toItem == kAcadSword ? 1 : c.toLot, 0x3903));
        Calls();
        Reloc(c.from, c.to);
        EXPECT_EQ(Calls(), c.answer);
        EXPECT_EQ(db.Sent().size(), *c.answer == '\0' ? 1u : 0u);
    }
}

TEST_F(AcademyReloc, AConfirmedMoveFillsTheCellAndRingsBothCellsAsTheyWere) {
    AcademyCapture capture;
    SocialService::Install(&capture);
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    gars::GuildAcademyRewardStorageElement& e = Open(kAcadGuild, true);
    Inv(41).iic_Store(AcadStack(kAcadToken, 30, 0x4101));
    Reloc(Loc::icl_Make(kAcadInv, 41), Loc::icl_Make(kAcad, 5));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u) << Calls();
    EXPECT_EQ(zone_test::Command(sent[0]), MakeCommandWord(13, 40));
    EXPECT_EQ(zone_test::U32(sent[0], 12), kAcadGuild);  // the academy cell's owner
    EXPECT_TRUE(e.box.ib_Cell(5).iic_Item.ir_IsEmpty());  // nothing before the answer
    EXPECT_TRUE(capture.record.empty());
    // The database's yes: alice's handle, character number 501 and the number the request carried
    // at 16, sent back at 8. Until it arrives the academy cell stays empty and nothing is rung.
    Packet ok(10);
    ok.Put<uint16_t>(0, MakeCommandWord(13, 41));
    ok.Put<uint16_t>(2, Handle(alice));
    ok.Put<uint32_t>(4, 501);
    ok.Put<uint16_t>(8, zone_test::U16(sent[0], 16));
    ItemReloc::gds_NC_ITEMDB_RELOCSUC_ACK(ok.data(), ok.n);
    EXPECT_EQ(LotOf(e.box.ib_Cell(5)), 30u);
    EXPECT_TRUE(Inv(41).iic_Item.ir_IsEmpty());
    // 38/132: the storage guild, kind 0, side A the inventory cell, side B the empty academy cell.
    const std::string& r = capture.record;
    // Two bytes of command word come before 176 of body, hence the 2 + in the offsets. A side
    // takes 16 bytes: number at 0, item id at 8, cell at 10, lot at 12. Side A starts at 33, so
    // its cell is at 43; side B starts at 49, so its id is at 57 and its cell at 59.
    ASSERT_EQ(r.size(), 178u);
    EXPECT_EQ(zone_test::Command(r), MakeCommandWord(38, 132));
    EXPECT_EQ(zone_test::U32(r, 2 + 7), kAcadGuild);
    EXPECT_EQ(uint8_t(r[2 + 32]), 0);
    EXPECT_EQ(zone_test::U64(r, 2 + 33), 0x4101u);
    EXPECT_EQ(zone_test::U16(r, 2 + 43), Loc::icl_Make(kAcadInv, 41));
    EXPECT_EQ(zone_test::U32(r, 2 + 45), 30u);
    EXPECT_EQ(zone_test::U16(r, 2 + 57), 0xFFFF);                   // B held nothing
    EXPECT_EQ(zone_test::U16(r, 2 + 59), Loc::icl_Make(kAcad, 5));
    EXPECT_EQ(zone_test::U64(r, 2 + 65), 0x4101u);                 // the item that entered
}

// A split into the academy storage and one out of it ring the record with
// both cells as they were and the new portion, once the database agrees.
TEST_F(AcademyReloc, AConfirmedSplitIntoOrOutOfTheStorageRingsItsRecord) {
    AcademyCapture capture;
    SocialService::Install(&capture);
    gars::GuildAcademyRewardStorageElement& e = Open(kAcadGuild, true);
    Inv(41).iic_Store(AcadStack(kAcadToken, 30, 0x4101));
    e.box.ib_MutableCell(6)->iic_Store(AcadStack(kAcadToken, 50, 0x4102));
    // lot is the part split off and lotA the stack before the split. The rows take 10 of 30 into
    // the storage and 15 of 50 out of it.
    struct Case {
        uint16_t from, to;
        uint32_t lot;
        uint64_t regA;
        uint32_t lotA;
    } cases[] = {{Loc::icl_Make(kAcadInv, 41), Loc::icl_Make(kAcad, 5), 10, 0x4101, 30},
                 {Loc::icl_Make(kAcad, 6), Loc::icl_Make(kAcadInv, 42), 15, 0x4102, 50}};
    for (const Case& c : cases) {
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        // The capture outlives the row, so the first split's record must go, or the check before
        // the second answer would find it.
        capture.record.clear();
        Packet split(10);
        split.Put<uint16_t>(0, MakeCommandWord(12, 13));
        split.Put<uint16_t>(2, c.from);
        split.Put<uint16_t>(4, c.to);
        split.Put<uint32_t>(6, c.lot);
        ItemSplit::sp_NC_ITEM_SPLIT_REQ(*alice, split.data(), split.n);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u) << Calls();
        EXPECT_EQ(zone_test::Command(sent[0]), MakeCommandWord(13, 52));
        EXPECT_TRUE(capture.record.empty()) << "nothing before the answer";
        Packet ok(20);
        ok.Put<uint16_t>(0, MakeCommandWord(13, 53));
        ok.Put<uint16_t>(2, Handle(alice));
        ok.Put<uint32_t>(4, 501);
        ok.Put<uint16_t>(8, zone_test::U16(sent[0], 16));
        ok.Put<uint64_t>(10, c.regA);
        // The answer carries what stays behind, 30 - 10 = 20 and 50 - 15 = 35, while the record
        // rung reports side A as it was, 30 and 50.
        ok.Put<uint16_t>(18, uint16_t(c.lotA - c.lot));
        ItemSplit::gds_NC_ITEMDB_SPLITSUC_ACK(ok.data(), ok.n);
        const std::string& r = capture.record;
        ASSERT_EQ(r.size(), 178u) << c.from;
        EXPECT_EQ(zone_test::Command(r), MakeCommandWord(38, 132));
        EXPECT_EQ(uint8_t(r[2 + 32]), 2) << "a split";
        EXPECT_EQ(zone_test::U64(r, 2 + 33), c.regA);
        EXPECT_EQ(zone_test::U16(r, 2 + 43), c.from);
        EXPECT_EQ(zone_test::U32(r, 2 + 45), c.lotA);
        EXPECT_EQ(zone_test::U16(r, 2 + 57), 0xFFFF);  // B held nothing
        EXPECT_EQ(zone_test::U16(r, 2 + 59), c.to);
        // The item at 65 is the new portion, so its lot is 10 in the first row and 15 in the
        // second, not the rest of side A.
        EXPECT_EQ(ItemAttributeClassContainer::Get()[kAcadToken].iac_GetLot(
                      *reinterpret_cast<const ItemRecord*>(r.data() + 2 + 65)), c.lot);
    }
    EXPECT_EQ(LotOf(e.box.ib_Cell(5)), 10u);
    EXPECT_EQ(LotOf(e.box.ib_Cell(6)), 35u);
}

// A 38/132 made on zone 5, as this zone's copy of the storage takes it.
std::string AcademyRingRecord(uint8_t kind, uint64_t regA, uint16_t idA, uint16_t cellA, uint32_t lotA, uint64_t regB,
                              uint16_t idB, uint16_t cellB, uint32_t lotB, const ItemRecord& item) {
    // What is not written stays zero. The layout is the one the tests above read back: guild at 7,
    // kind at 32, the sides at 33 and 49, and the item at 65, where 111 bytes remain for it.
    std::string r(2 + 176, '\0');
    const uint16_t word = MakeCommandWord(38, 132);
    std::memcpy(r.data(), &word, 2);
    // The first body byte is the zone that made the change; a zone drops its own records by it.
    r[2] = 5;
    std::memcpy(r.data() + 2 + 7, &kAcadGuild, 4);
    r[2 + 11] = 1;
    r[2 + 32] = char(kind);
    auto side = [&](int at, uint64_t reg, uint16_t id, uint16_t cell, uint32_t lot) {
        std::memcpy(r.data() + at, &reg, 8);
        std::memcpy(r.data() + at + 8, &id, 2);
        std::memcpy(r.data() + at + 10, &cell, 2);
        std::memcpy(r.data() + at + 12, &lot, 4);
    };
    side(2 + 33, regA, idA, cellA, lotA);
    side(2 + 49, regB, idB, cellB, lotB);
    std::memcpy(r.data() + 2 + 65, &item, sizeof item);
    return r;
}

TEST_F(AcademyReloc, AnotherZonesItemMoveAppliesOnlyToAMatchingCopy) {
    gars::GuildAcademyRewardStorageElement& e = Open(kAcadGuild, true);
    e.box.ib_MutableCell(2)->iic_Store(AcadStack(kAcadToken, 50, 0x4201));
    // Zone 5 split 20 off cell 2 into cell 3 (kind 2).
    const ItemRecord split = AcadStack(kAcadToken, 20, 0x4299);
    // Side A says that cell 2 held 50 before the split, side B that cell 3 was empty: no number,
    // item id 0xFFFF, lot 0. Applied once, 50 - 20 = 30 stay in cell 2.
    std::string r = AcademyRingRecord(2, 0x4201, kAcadToken, 2, 50, ItemRecord::kNoRegNo, 0xFFFF, 3, 0, split);
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(reinterpret_cast<const NETCOMMAND*>(r.data()), int(r.size()));
    EXPECT_EQ(LotOf(e.box.ib_Cell(2)), 30u);
    EXPECT_EQ(LotOf(e.box.ib_Cell(3)), 20u);
    EXPECT_TRUE(e.inUse);
    // The same again: cell 2 no longer holds 50, so nothing changes and the
    // copy is read again at the next opening.
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(reinterpret_cast<const NETCOMMAND*>(r.data()), int(r.size()));
    EXPECT_EQ(LotOf(e.box.ib_Cell(2)), 30u);
    EXPECT_FALSE(e.inUse);
    // A short record and this zone's own are dropped.
    e.inUse = true;
    // This record no longer matches cell 2, so handling it would clear inUse as it did above.
    // inUse staying true shows that both are dropped before the comparison: 100 is short of the
    // 178 bytes, and the second names this zone as its maker.
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(reinterpret_cast<const NETCOMMAND*>(r.data()), 100);
    r[2] = char(TheZoneServer().zs_MyServerInfo().zone);
    gars::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(reinterpret_cast<const NETCOMMAND*>(r.data()), int(r.size()));
    EXPECT_TRUE(e.inUse);
}

TEST_F(AcademyReloc, AnAcademyRewardStopsAtItsFirstFailureAndElsePaysAndEmptiesTheCells) {
    gars::GuildAcademyRewardStorageElement& e = Open(kAcadGuild, true);
    // Builds the database's answer: a head of 63 bytes, command word included, with the entry
    // count at 62, then 9 bytes per entry. The 700 is the storage's money afterwards, not a sum to
    // add.
    auto reward = [&](uint16_t code, uint32_t guild, uint64_t money, uint8_t count) {
        std::string p(2 + 61 + 9 * 2, '\0');
        const uint16_t word = MakeCommandWord(38, 108), handle = uint16_t(Handle(alice));
        const uint32_t charNo = 501;
        const uint64_t after = 700;
        std::memcpy(p.data(), &word, 2);
        std::memcpy(p.data() + 2, &handle, 2);
        std::memcpy(p.data() + 4, &charNo, 4);
        std::memcpy(p.data() + 8, &code, 2);
        std::memcpy(p.data() + 14, &guild, 4);
        std::memcpy(p.data() + 46, &money, 8);
        std::memcpy(p.data() + 54, &after, 8);
        p[62] = char(count);
        // Cell 6 emptied (10 swords' worth: a whole stack of 10), cell 7 lowered by 4.
        const uint8_t entries[18] = {0, kAcadToken & 0xFF, kAcadToken >> 8, 6, 0, 10, 0, 0, 0,
                                     1, kAcadToken & 0xFF, kAcadToken >> 8, 7, 0, 4,  0, 0, 0};
        // An entry is a byte telling emptied (0) from lowered (1), the item id, the cell and a
        // four-byte lot, low byte first. The second one therefore takes 4 off cell 7.
        std::memcpy(p.data() + 63, entries, sizeof entries);
        p.resize(size_t(63 + 9 * count));
        gars::gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(reinterpret_cast<const NETCOMMAND*>(p.data()), int(p.size()));
    };
    e.box.ib_MutableCell(6)->iic_Store(AcadStack(kAcadToken, 10, 0x4306));
    e.box.ib_MutableCell(7)->iic_Store(AcadStack(kAcadToken, 9, 0x4307));
    PlayerState::Of(*alice)->SetMoney(100);
    // Unlike the moves above, which an academy member may not make, the reward is for one:
    // academyNo has to equal the guild in the answer.
    PlayerState::Of(*alice)->academyNo = kAcadGuild;
    // Each row breaks one condition: a code other than 6304, an empty reward, a player in no
    // academy, or guild 42 against academy 41. Each must leave alice's 100 and the 10 tokens in
    // cell 6 as they are.
    struct Refused {
        const char* what;
        uint16_t code;
        uint32_t guild, academyNo;
        uint64_t money;
        uint8_t count;
    } refused[] = {
        {"not given", 6305, kAcadGuild, kAcadGuild, 300, 2},
        {"nothing in it", 6304, kAcadGuild, kAcadGuild, 0, 0},
        {"not an academy member", 6304, kAcadGuild, 0, 300, 2},
        {"another academy", 6304, kAcadGuild + 1, kAcadGuild, 300, 2},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        PlayerState::Of(*alice)->academyNo = c.academyNo;
        reward(c.code, c.guild, c.money, c.count);
        EXPECT_EQ(PlayerState::Of(*alice)->Money(), 100u);
        EXPECT_EQ(LotOf(e.box.ib_Cell(6)), 10u);
    }
    PlayerState::Of(*alice)->academyNo = kAcadGuild;
    reward(6304, kAcadGuild, 300, 2);
    // The player gets 100 + 300, while the storage takes the given 700 as it is. Cell 7 keeps 9 -
    // 4 = 5.
    EXPECT_EQ(PlayerState::Of(*alice)->Money(), 400u);
    EXPECT_EQ(e.money, 700u);
    EXPECT_TRUE(e.box.ib_Cell(6).iic_Item.ir_IsEmpty());
    EXPECT_EQ(LotOf(e.box.ib_Cell(7)), 5u);
}

} // namespace
