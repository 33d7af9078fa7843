// Kingdom quests made, started and destroyed on the world manager's word,
// the per-player bookkeeping, the contribution counts and the reward draw.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "script/KQContribute.h"
#include "script/KingdomQuest.h"
#include "script/KingdomQuestReward.h"
#include "script/ScenarioBookShelf.h"
#include "support/TempDir.h"
#include "world/BehaviourTestSupport.h"
#include "world/FieldMap.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

namespace fs = std::filesystem;
using namespace KingdomQuest;

// A 22/13 or 22/15 packet: the command word, the record, then what follows.
struct KqPacket {
    // Sized for the two-byte command word and one whole record, all zero. A test sets just the
    // fields it needs, and appends to a copy of the bytes when a start packet needs a player list.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2 + Record::kSize, 0);
    // Worked out on each call because packets are copied and a stored pointer would still aim at
    // the old vector. Record offsets count from here, two bytes into the packet.
    uint8_t* record() { return bytes.data() + 2; }
    KqPacket& Handle(int32_t h) { return Put(Record::kHandle, &h, 4); }
    KqPacket& Number(int16_t n) { return Put(Record::kQuestNumber, &n, 2); }
    KqPacket& Scenario(const char* s) { return Text(Record::kScenario, s); }
    KqPacket& Revive(uint8_t mode, uint8_t count) {
        record()[Record::kReviveMode] = mode;
        record()[Record::kReviveCount] = count;
        return *this;
    }
    // Clears the whole entry before writing, so a shorter name leaves no tail of the one it
    // replaces. Two empty names thus give an entry with no submap, which the refusal test uses.
    KqPacket& Submap(int n, const char* index, const char* field, uint8_t clear = 0) {
        uint8_t* e = record() + Record::kSubmaps + n * Record::kSubmapSize;
        std::memset(e, 0, Record::kSubmapSize);
        std::strncpy(reinterpret_cast<char*>(e + Record::kSubmapIndexName), index, 12);
        std::strncpy(reinterpret_cast<char*>(e + Record::kSubmapFieldName), field, 12);
        e[Record::kSubmapClear] = clear;
        return *this;
    }
    KqPacket& Put(int at, const void* v, size_t n) {
        std::memcpy(record() + at, v, n);
        return *this;
    }
    // The field is zeroed first for the same reason. A text of the full kTextWidth fills it
    // without a terminator, so shorter names are needed where one is expected.
    KqPacket& Text(int at, const char* s) {
        std::memset(record() + at, 0, Record::kTextWidth);
        std::strncpy(reinterpret_cast<char*>(record() + at), s, Record::kTextWidth);
        return *this;
    }
    // Sends the packet to wms_Make and returns its code. The flag reports whether the world
    // manager gets an answer, which is separate from the code: a quest hosted elsewhere gives
    // kMakeNoError with no answer.
    uint16_t Make(bool* answered = nullptr) {
        bool a = false;
        const uint16_t code = wms_Make(bytes.data(), int(bytes.size()), &a);
        if (answered) *answered = a;
        return code;
    }
};

class KingdomQuestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zone_.loaded);
        fs::create_directories(dir_.path() / "Zone");
        // The scenario path begins with "../9Data", so the working directory must be Zone before
        // the file is written and read.
        fs::current_path(dir_.path() / "Zone");
        const fs::path p = "../9Data/Orvel/ScenarioBookShelf/KQTest.ps";
        fs::create_directories(p.parent_path());
        zone_test::WriteFile(p, "open [main]\n pause sec 1 .\nclose\n");
        // The shelf and the quest lists are global, so both are emptied before the test fills
        // them. KQTest must be loaded here, since a make naming an unknown scenario is refused.
        g_ScenarioBookShelf.sbs_Clear();
        ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("KQTest"));
        kq_ResetAll();
        quest_ = zone_.Find("KQMap");
        field_ = zone_.Find("Field");
        ASSERT_NE(quest_, nullptr);
    }
    void TearDown() override {
        // Both maps are set back to -1, the handle and number of a map without a quest, while they
        // still exist; FreeAll comes afterwards.
        for (FieldMap* m : {quest_, field_})
            if (m) kq_BindMap(*m, -1, -1);
        kq_ResetAll();
        zone_.FreeAll();
        g_ScenarioBookShelf.sbs_Clear();
        fs::current_path(dir_.path());
    }
    // The quest that tests start from and then alter: number 77, a loaded scenario and one submap
    // on KQMap, which this zone hosts. Made while KQMap is free, it succeeds.
    static KqPacket Quest(int32_t handle) {
        KqPacket p;
        p.Handle(handle).Number(77).Scenario("KQTest").Submap(0, "KQMap", "KQMap");
        return p;
    }

    behaviour_test::MapZone zone_{{{"Field", 1}, {"KQMap", 2}},
                                  {map_test::OneMap("Field", 1), map_test::OneMap("KQMap", 2)}};
    zone_test::ScopedTempDir dir_;
    FieldMap* quest_ = nullptr;
    FieldMap* field_ = nullptr;
};

TEST_F(KingdomQuestTest, MakeBindsTheHostedSubmapWithHandleAndNumber) {
    bool answered = false;
    EXPECT_EQ(Quest(5).Make(&answered), kMakeNoError);
    EXPECT_TRUE(answered);
    EXPECT_EQ(quest_->fm_GetKQHandle(), 5);
    EXPECT_EQ(quest_->fm_GetKQNumber(), 77);
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->submaps[0].map, quest_);
    // The second submap had no name: a quest of one submap.
    EXPECT_EQ(e->submaps[1].map, nullptr);
    EXPECT_STREQ(e->scenario.text, "KQTest");
    // Making a quest also opens its contribution entry, so kills can be counted under the handle
    // before the quest starts.
    EXPECT_NE(KQContribute::g_KQContributeList.kqcl_FindKQ(5), nullptr);
}

TEST_F(KingdomQuestTest, RefusalsAnswerTheirCodeAndBindNothing) {
    // Quest 5 takes KQMap first, giving the duplicate handle and the map in use something to
    // collide with.
    ASSERT_EQ(Quest(5).Make(), kMakeNoError);
    struct Case {
        const char* what;
        KqPacket packet;
        uint16_t code;
    };
    KqPacket unknownScenario = Quest(6);
    unknownScenario.Scenario("NoSuchBook");
    KqPacket noFirst = Quest(6);
    noFirst.Submap(0, "", "");
    KqPacket mapInUse = Quest(6);
    KqPacket badSecond = Quest(6);
    // The first submap is good and the second is not in the map table, so the refusal comes after
    // Field was found usable. Field must still end up bound to no quest.
    badSecond.Submap(0, "Field", "Field").Submap(1, "Nowhere", "Field2");
    KqPacket sameMapTwice = Quest(6);
    sameMapTwice.Submap(0, "Field", "Field").Submap(1, "Field", "Field");
    // Refusals about a submap add its position to the base code: a fault in submap 0 answers
    // kMakeNotFound or kMakeInUse itself, one in submap 1 the same code plus 1.
    const std::vector<Case> cases = {
        {"a handle made twice", Quest(5), kMakeDuplicateHandle},
        {"a scenario not loaded", unknownScenario, kMakeScriptNotFound},
        {"no first submap", noFirst, kMakeNotFound},
        {"a map another quest uses", mapInUse, uint16_t(kMakeInUse + 0)},
        {"a second submap not in the map table", badSecond, uint16_t(kMakeNotFound + 1)},
        {"one map twice", sameMapTwice, uint16_t(kMakeInUse + 1)},
    };
    // Each case is taken by copy because Make is not const and the list is.
    for (Case c : cases) {
        bool answered = false;
        EXPECT_EQ(c.packet.Make(&answered), c.code) << c.what;
        EXPECT_TRUE(answered) << c.what;
        // Nothing of a refused quest stays: the field map was bound to nobody.
        EXPECT_EQ(field_->fm_GetKQHandle(), -1) << c.what;
        // The one quest counted is quest 5; a refused make must give its element back.
        EXPECT_EQ(g_KingdomQuestContainer.kqc_Count(), 1) << c.what;
    }
    EXPECT_EQ(quest_->fm_GetKQHandle(), 5);
}

TEST_F(KingdomQuestTest, TheHundredFiftyFirstQuestFindsNoElement) {
    // Quests hosted elsewhere bind nothing here and are not answered.
    for (int i = 0; i < KingdomQuestContainer::kCapacity; ++i) {
        KqPacket p = Quest(100 + i);
        p.Submap(0, "Field", "OtherZone");
        // Starts true so that the check below proves wms_Make wrote false and did not merely leave
        // the flag alone.
        bool answered = true;
        ASSERT_EQ(p.Make(&answered), kMakeNoError) << i;
        EXPECT_FALSE(answered);
    }
    // This quest has a new handle, a loaded scenario and a free map, so the full container is the
    // sole reason to refuse it. The map must stay unbound.
    EXPECT_EQ(Quest(999).Make(), kMakeTooManyQuest);
    EXPECT_EQ(quest_->fm_GetKQHandle(), -1);
}

TEST_F(KingdomQuestTest, ShortBodiesAreRefusedWithoutEffect) {
    KqPacket p = Quest(5);
    bool answered = true;
    // One byte short of the record gives code 0 and no answer, so the sender is told nothing and
    // no element is taken.
    EXPECT_EQ(wms_Make(p.bytes.data(), int(p.bytes.size()) - 1, &answered), 0);
    EXPECT_FALSE(answered);
    EXPECT_EQ(g_KingdomQuestContainer.kqc_Count(), 0);
    // A start whose count claims more players than the body holds.
    ASSERT_EQ(p.Make(), kMakeNoError);
    std::vector<uint8_t> start = p.bytes;
    // The player count follows the record as two bytes, low byte first. Three players need 15
    // bytes, five each, but 5 follow. The whole list is dropped, so not even the complete entry is
    // added.
    start.push_back(3), start.push_back(0);            // three players
    start.insert(start.end(), {1, 0, 0, 0, 0});        // but one entry
    wms_Start(start.data(), int(start.size()));
    EXPECT_EQ(g_KingdomQuestContainer.kqc_SearchHandle(5)->players.kqpil_Count(), 0);
    // A destroy needs six bytes, the command word and a four-byte handle. With five the handle is
    // cut, and quest 5 must survive.
    const uint8_t destroy[5] = {0, 0, 5, 0, 0};
    wms_Destroy(destroy, 5);
    EXPECT_EQ(g_KingdomQuestContainer.kqc_Count(), 1);
}

TEST_F(KingdomQuestTest, StartListsThePlayersAndDestroyUnbinds) {
    KqPacket p = Quest(5);
    ASSERT_EQ(p.Make(), kMakeNoError);
    std::vector<uint8_t> start = p.bytes;
    start.push_back(2), start.push_back(0);
    // Each entry is a four-byte character number, low byte first, then a side byte: player 10 on
    // side 0 and player 11 on side 1.
    start.insert(start.end(), {10, 0, 0, 0, 0, 11, 0, 0, 0, 1});
    wms_Start(start.data(), int(start.size()));
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->started, 1);
    // Player 10 is on side 0 yet has team type 1, which leaves 0 to mean a player who is not
    // listed, as the check after the drop shows.
    EXPECT_EQ(e->players.kqpil_GetTeamType(10), 1);
    EXPECT_EQ(e->players.kqpil_PlayerInformFunc(&KQPlayerInfoList::kqpil_SideGet, 11), 1);
    // The start also fills the entrance list, keyed by quest handle and character number: player
    // 11 is listed for quest 5 but not for quest 6.
    EXPECT_TRUE(g_KingdomQuestEntrance.kqe_Listed(5, 11));
    EXPECT_FALSE(g_KingdomQuestEntrance.kqe_Listed(5, 12));
    EXPECT_FALSE(g_KingdomQuestEntrance.kqe_Listed(6, 11));

    // 22/59 drops one player.
    const uint8_t drop[10] = {0, 0, 5, 0, 0, 0, 10, 0, 0, 0};
    wms_DropPlayer(drop, 10);
    EXPECT_EQ(e->players.kqpil_GetTeamType(10), 0);

    // Four kills are put in by hand so that the 0 read after the destroy shows the entry is gone,
    // not that nobody had scored.
    KQContribute::g_KQContributeList.kqcl_FindKQ(5)->players.push_back({11, 4});
    const uint8_t destroy[6] = {0, 0, 5, 0, 0, 0};
    wms_Destroy(destroy, 6);
    EXPECT_EQ(g_KingdomQuestContainer.kqc_SearchHandle(5), nullptr);
    EXPECT_EQ(quest_->fm_GetKQHandle(), -1);
    EXPECT_EQ(quest_->fm_GetKQNumber(), -1);
    EXPECT_EQ(KQContribute::g_KQContributeList.kqcl_GetMobKill(5, 11), 0u);
    // The map is free for the next quest.
    EXPECT_EQ(Quest(6).Make(), kMakeNoError);
}

TEST(KingdomQuestRules, ReviveAllowanceByMode) {
    struct Case {
        uint8_t mode, count;
        int32_t allowance;
        bool stay;
    } cases[] = {{1, 3, 99999, false}, {2, 3, 3, false}, {3, 3, 99999, true}, {4, 5, 5, true}, {0, 3, 0, false},
                 {9, 3, 0, false}};
    for (const Case& c : cases) {
        KQElement e;
        e.record[Record::kReviveMode] = c.mode;
        e.record[Record::kReviveCount] = c.count;
        // Begins as the opposite of the expected value, so a mode that failed to write the flag
        // would be caught.
        bool stay = !c.stay;
        EXPECT_EQ(e.kqe_ReviveNumber(&stay), c.allowance) << int(c.mode);
        EXPECT_EQ(stay, c.stay) << int(c.mode);
    }
}

TEST(KingdomQuestRules, PlayerListLimitsAndKnockDowns) {
    KQPlayerInfoList list;
    // The largest 32-bit number is refused as a character number even while the list is empty.
    EXPECT_FALSE(list.kqpil_AddPlayer(0xFFFFFFFFu, 0, 1));
    for (uint32_t i = 0; i < KQPlayerInfoList::kCapacity; ++i) ASSERT_TRUE(list.kqpil_AddPlayer(i + 1, 0, 1));
    EXPECT_FALSE(list.kqpil_AddPlayer(5000, 0, 1));
    // The list is full here, yet the call succeeds because the player is already in it. The new
    // side 1 is ignored and side 0 stays.
    EXPECT_TRUE(list.kqpil_AddPlayer(7, 1, 1)); // already there: kept as it was
    EXPECT_EQ(list.kqpil_PlayerInformFunc(&KQPlayerInfoList::kqpil_SideGet, 7), 0);
    EXPECT_EQ(list.kqpil_Find(7)->stat.rating, KQPlayerInfoList::kStartPoints);
    // Three knock-downs and one taken back leave 2, which the minus call itself returns. Asking
    // about a player who is not listed gives 0.
    for (int i = 0; i < 3; ++i) list.kqpil_PlayerInformFunc(&KQPlayerInfoList::kqpil_KnockDownPlus, 7);
    EXPECT_EQ(list.kqpil_PlayerInformFunc(&KQPlayerInfoList::kqpi_KnockDownMinus, 7), 2);
    EXPECT_EQ(list.kqpil_PlayerInformFunc(&KQPlayerInfoList::kqpil_KnockDownGet, 4242), 0);
    EXPECT_TRUE(list.kqpil_DeletePlayerInfo(7));
    EXPECT_FALSE(list.kqpil_DeletePlayerInfo(7));
    // Deleting player 7 opened one place, so the number refused above now fits.
    EXPECT_TRUE(list.kqpil_AddPlayer(5000, 0, 1));
}

TEST(KingdomQuestRules, EntranceKeepsTheFirstHundredSorted) {
    KingdomQuestEntrance entrance;
    std::vector<uint8_t> list;
    // Character numbers run from 1000 to 1119 with sides 0 and 1 in turn, in the same five-byte
    // entries as a start packet. The hundredth is 1099, where i = 99 gives side 1.
    for (uint32_t i = 0; i < 120; ++i) {
        const uint32_t charNo = 1000 + i;
        list.insert(list.end(), reinterpret_cast<const uint8_t*>(&charNo), reinterpret_cast<const uint8_t*>(&charNo) + 4);
        list.push_back(uint8_t(i % 2));
    }
    const int slot = entrance.kqe_newentrance(9, list.data(), 120);
    EXPECT_EQ(entrance.kqe_Slot(slot)->count, KingdomQuestEntrance::kEntries);
    ASSERT_NE(entrance.kqe_Find(slot, 1099), nullptr);
    EXPECT_EQ(entrance.kqe_Find(slot, 1099)->side, 1);
    EXPECT_EQ(entrance.kqe_Find(slot, 1100), nullptr); // past the first hundred
    EXPECT_FALSE(entrance.kqe_allentry(slot));
    // The ring: 128 later starts come back to the same slot.
    for (int i = 0; i < KingdomQuestEntrance::kSlots - 1; ++i) entrance.kqe_newentrance(10, list.data(), 1);
    EXPECT_EQ(entrance.kqe_newentrance(11, list.data(), 1), slot);
    EXPECT_TRUE(entrance.kqe_allentry(KingdomQuestEntrance::kSlots)); // out of range: nothing to admit
}

TEST(KingdomQuestContribution, KillsCountSaturateAndEndWithTheQuest) {
    KQContribute::KQContributeList list;
    behaviour_test::TestPlayerOps ops;
    behaviour_test::Installed<player::ObjectOps> installed{&ops, {ObjectKind::Player}};
    // The object manager is global and may already be running from another test, so it is
    // initialised just once. It has to be up before a player is taken from it.
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    behaviour_test::TakenObjects taken;
    OrvelObjectClass::OrvelPlayer* a = taken.Take<OrvelObjectClass::OrvelPlayer>(ObjectKind::Player);
    ASSERT_NE(a, nullptr);
    const uint32_t charNo = ops.sp_GetCharNo(*a);
    // No entry: the kill is dropped.
    EXPECT_EQ(list.kqcl_SendMobKill(3, *a, 40, 1), 0u);
    list.kqcl_NewKQ(3);
    EXPECT_EQ(list.kqcl_SendMobKill(3, *a, 40, 1), 1u);
    EXPECT_EQ(list.kqcl_SendMobKill(3, *a, 40, 0), 1u); // the login resend adds nothing
    // The count is already 1, so adding the largest 32-bit value would wrap to 0. It stops at
    // UINT32_MAX instead.
    EXPECT_EQ(list.kqcl_SendMobKill(3, *a, 40, UINT32_MAX), UINT32_MAX);
    // Making the handle again starts from empty lists.
    list.kqcl_NewKQ(3);
    EXPECT_EQ(list.kqcl_GetMobKill(3, charNo), 0u);
    EXPECT_EQ(list.kqcl_Count(), 1u);
    list.kqpl_EndOfKQ(3);
    EXPECT_EQ(list.kqcl_FindKQ(3), nullptr);
}

// Stand in for the random roll with its two ends, n - 1 and 0, so the draw has a fixed result.
uint32_t KqTestRollHigh(uint32_t n) { return n - 1; }
uint32_t KqTestRollLow(uint32_t) { return 0; }

TEST(KingdomQuestRewardDraw, ChanceZeroNeverAndThousandAlways) {
    KingdomQuestRew row{};
    const uint16_t ids[3] = {21, 22, 23}, chances[3] = {0, 1000, 500};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(row.raw + KingdomQuestRewRow::kRewards + 2 * i, &ids[i], 2);
        std::memcpy(row.raw + KingdomQuestRewRow::kChances + 2 * i, &chances[i], 2);
    }
    // The highest roll passes chance 1000 but not 500, and the lowest passes 500 but not 0. A slot
    // therefore wins when the roll is strictly below its chance; with "not above", chance 0 would
    // win on a roll of 0.
    EXPECT_EQ(KingdomQuestReward::kqr_Draw(row, &KqTestRollHigh), (std::vector<uint16_t>{22}));
    // The lowest roll: every slot with a chance, none without.
    EXPECT_EQ(KingdomQuestReward::kqr_Draw(row, &KqTestRollLow), (std::vector<uint16_t>{22, 23}));
}

} // namespace
