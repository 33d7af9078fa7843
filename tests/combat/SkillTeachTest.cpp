// Teaching, erasing and empowerment: the requests' checks in order, the
// allocation's database request with its consumed and lowered reset stacks,
// and the answers that alone change the character.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillTeach.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "tests/combat/SkillTableFixture.h"
#include "tests/foundation/DataBoxTestWorld.h"
#include "tests/player/PlayerFixture.h"

namespace {

using namespace player_test;
using skill_test::Skill;

// Plays the item service for the player. It answers from the cells a test sets and records what is
// asked of it, without taking items away: applied and freed show which way a lock index ended.
struct Inventory : item::ObjectOps {
    std::map<uint8_t, CellItem> cells;
    std::set<uint8_t> locked;
    std::vector<std::string> requests;
    std::vector<std::vector<ItemRequest::Cell>> cellsLocked;
    std::vector<uint16_t> applied, freed;
    // Only box 9 has room, 24 slots, so a request for slot 30 is out of range before any cell is
    // looked up.
    int ib_Capacity(const OrvelObjectClass::OrvelObject&, uint8_t box) override { return box == 9 ? 24 : 0; }
    bool icl_IsLocked(const OrvelObjectClass::OrvelObject&, uint8_t, uint16_t slot) override {
        return locked.count(uint8_t(slot)) != 0;
    }
    bool sp_InventoryCellItem(const OrvelObjectClass::OrvelObject&, uint8_t slot, CellItem* out) override {
        auto it = cells.find(slot);
        if (it == cells.end()) return false;
        *out = it->second;
        return true;
    }
    bool sp_InventoryCellRecord(const OrvelObjectClass::OrvelObject&, uint8_t slot, uint32_t lot, uint8_t* out, int room,
                                int* size) override {
        // Refuses an empty cell or a buffer too small for the 111 bytes. The lot is the caller's
        // and not the cell's, which is how a stack is written with its lowered count.
        if (room < 111 || cells.count(slot) == 0) return false;
        memset(out, 0, 111);
        memcpy(out, &cells[slot].key, 8);
        memcpy(out + 8, &cells[slot].id, 2);
        memcpy(out + 10, &lot, 4);
        *size = 111;
        return true;
    }
    int32_t sp_ItemDBRequest(OrvelObjectClass::OrvelObject&, const ItemRequest& r) override {
        std::string bytes(reinterpret_cast<const char*>(r.packet), size_t(r.n));
        const uint16_t index = 40;
        // Stamps the lock index into the packet where the request asks for it. A negative lockAt2
        // means there is no second place. The fixed 40 is what AllocAnswer later sends back.
        memcpy(bytes.data() + r.lockAt, &index, 2);
        if (r.lockAt2 >= 0) memcpy(bytes.data() + r.lockAt2, &index, 2);
        requests.push_back(bytes);
        // The cells are copied, because the request holds only a pointer and a count.
        cellsLocked.emplace_back(r.moreCells, r.moreCells + r.moreCount);
        return index;
    }
    bool icl_Apply_N_Free(OrvelObjectClass::OrvelObject&, uint16_t index) override {
        return applied.push_back(index), true;
    }
    void icl_Free(OrvelObjectClass::OrvelObject&, uint16_t index) override { freed.push_back(index); }
};

class SkillTeach : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->sp_MapSinkOpen();
        ASSERT_TRUE(items.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(items.Root().c_str()), nullptr);
        // The item box finds the two items itself; the tests use these IDs, so they do not depend
        // on the numbers in the item table.
        reset = g_ItemDataBox.idb_GetSpecialID()[7];
        erase = g_ItemDataBox.idb_GetSpecialID()[19];
        std::filesystem::create_directories("zone");
        std::filesystem::current_path("zone");
        std::filesystem::create_directories(DataRoot());
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        skill_test::Tables t;
        t.skills = {Skill(10, "Cut01"), Skill(11, "Jab01")};
        t.Write();
        ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &inventory);
        // A fixed 10 points keeps the allocation tests independent of the character's level.
        skillteach::SetEmpowerPointsForTest([](const Player&) { return 10; });
        skillteach::SetEraseItemUse([](Player&, uint8_t, uint16_t) { return true; });
        player->so_SetMode(1);
        List().csl_Learn(10);
        List().csl_Learn(11);
        // Each hex digit of the word is the level of one kind: the lowest is power, the third is
        // delay. Removing 0x0300 and adding 0x0001 thus gives 0x0001.
        List().csl_FindSkill(10)->empower = 0x0300;  // delay level 3
    }
    void TearDown() override {
        skillteach::SetEmpowerPointsForTest(nullptr);
        skillteach::SetEraseItemUse(nullptr);
        // The table holds a pointer to a member of this fixture, so it is cleared before that
        // member is gone.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        PlayerFixture::TearDown();
    }
    CharaterSkillList& List() { return CharacterSkillStore::OfPlayer(*player).skills; }
    void Stack(uint8_t slot, uint16_t id, uint32_t lot) {
        item::ObjectOps::CellItem c;
        // The key is made from the slot, so a key in a packet shows which stack was meant: 0x1004
        // is slot 4.
        c.slot = slot, c.id = id, c.lot = lot, c.key = 0x1000 + slot;
        c.hasEntry = c.hasRows = c.hasAttribute = true;
        inventory.cells[slot] = c;
    }
    void Alloc(uint16_t skill, uint16_t add, uint16_t remove) {
        char p[8];
        // The command word has the group above the low ten bits and the command within them: group
        // 18, command 17.
        const uint16_t word = 18 << 10 | 17;
        memcpy(p, &word, 2), memcpy(p + 2, &skill, 2), memcpy(p + 4, &add, 2), memcpy(p + 6, &remove, 2);
        skillteach::sp_NC_SKILL_EMPOWALLOC_REQ(*player, p, 8);
    }
    void AllocAnswer(uint16_t result, uint8_t itemsUsed, uint16_t skill = 10) {
        char p[15] = {};
        const uint16_t word = 18 << 10 | 19, handle = uint16_t(player->so_OwnHandle()), index = 40;
        // The character number must be the player's own; the teaching test shows that an answer
        // for another one is dropped.
        const uint32_t charNo = 501;
        memcpy(p, &word, 2), memcpy(p + 2, &handle, 2), memcpy(p + 4, &charNo, 4), memcpy(p + 8, &index, 2);
        memcpy(p + 10, &skill, 2), memcpy(p + 12, &result, 2);
        p[14] = char(itemsUsed);
        skillteach::gds_NC_SKILL_EMPOWALLOC_DB_ACK(p, 15);
    }
    // The {skill, code} of each 18/20 or 18/39 sent.
    std::vector<std::pair<uint16_t, uint16_t>> Results(uint16_t command) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        // Sent takes the waiting frames, so each call reports only what came since the last one,
        // and frames of other commands are lost with it.
        for (const std::string& f : Sent())
            if (Field<uint16_t>(f, 0) == (18 << 10 | command))
                out.push_back({Field<uint16_t>(f, 2), Field<uint16_t>(f, 4)});
        return out;
    }
    using Result = std::vector<std::pair<uint16_t, uint16_t>>;

    databox_test::TestWorld items;
    Inventory inventory;
    uint16_t reset = 0, erase = 0;
};

TEST_F(SkillTeach, AllocationRefusalsComeInTheirOrder) {
    // Each removed level costs one reset item. Removing 0x0300 needs three, so a stack of 2 fails,
    // and a locked stack counts as none. Adding 0x5555 asks for four times 5, that is 20 levels,
    // against the 10 points. The refused mode answers with skill 0xFFFF, the others with the skill
    // asked for.
    struct Case {
        const char* what;
        uint8_t mode;
        uint16_t skill, add, remove;
        uint32_t stack;  // one reset stack in slot 2 (0: none)
        bool locked;
        Result expected;
    } const cases[] = {
        {"a mode that does not allow it", 3, 10, 0x0001, 0, 0, false, {{0xFFFF, 2178}}},
        {"power both added and removed", 1, 10, 0x0001, 0x0001, 5, false, {{10, 2185}}},
        {"power added, delay removed, two items for three levels", 1, 10, 0x0001, 0x0300, 2, false, {{10, 2182}}},
        {"the only stack is locked", 1, 10, 0x0001, 0x0100, 5, true, {{10, 2182}}},
        {"more points than the level owns", 1, 10, 0x5555, 0, 0, false, {{10, 2179}}},
        {"a skill not learned", 1, 12, 0x0001, 0, 0, false, {{12, 2180}}},
    };
    for (const Case& c : cases) {
        inventory.cells.clear();
        inventory.locked.clear();
        if (c.stack != 0) Stack(2, reset, c.stack);
        if (c.locked) inventory.locked.insert(2);
        player->so_SetMode(c.mode);
        Alloc(c.skill, c.add, c.remove);
        EXPECT_EQ(Results(20), c.expected) << c.what;
    }
    // None of the refusals got as far as the item service, and the delay level is still 3.
    EXPECT_TRUE(inventory.requests.empty());
    EXPECT_EQ(List().csl_FindSkill(10)->empower, 0x0300);
}

TEST_F(SkillTeach, RemovedLevelsConsumeWholeStacksAndLowerTheLast) {
    Stack(1, 77, 9);  // not a reset item
    Stack(3, reset, 1);
    Stack(4, reset, 5);
    // Three levels need three items: the single one in slot 3 goes whole, and two come from the 5
    // in slot 4, leaving 3.
    Alloc(10, 0x0001, 0x0300);
    ASSERT_EQ(inventory.requests.size(), 1u);
    const std::string& r = inventory.requests[0];
    // The fixed part of 42 bytes, one 8-byte key for the consumed stack, then the 111-byte record
    // of the lowered one.
    ASSERT_EQ(r.size(), 42u + 8u + 111u);
    EXPECT_EQ(Field<uint16_t>(r, 0), 18 << 10 | 18);
    EXPECT_EQ(Field<uint16_t>(r, 8), 40);   // items used: the lock index
    EXPECT_EQ(Field<uint8_t>(r, 12), 1);
    EXPECT_EQ(Field<uint16_t>(r, 15), 0x0001);  // power 1, delay 0
    EXPECT_EQ(Field<uint16_t>(r, 25), 40);
    EXPECT_EQ(Field<uint8_t>(r, 27), 0x81);  // one key, one lowered stack
    EXPECT_EQ(Field<uint16_t>(r, 28), reset);
    // The lowered stack, slot 4, is named in the fixed part; the consumed one, slot 3, follows it
    // as a key.
    EXPECT_EQ(Field<uint64_t>(r, 30), 0x1004u);
    EXPECT_EQ(Field<uint16_t>(r, 38), 48);
    // Box 9 stands above the low ten bits and slot 4 within them.
    EXPECT_EQ(Field<uint16_t>(r, 40), 9 << 10 | 4);
    EXPECT_EQ(Field<uint64_t>(r, 42), 0x1003u);
    // The record begins at 50, after the key, and has its lot 10 bytes in.
    EXPECT_EQ(Field<uint32_t>(r, 50 + 10), 3u);  // the lowered record keeps 3
    ASSERT_EQ(inventory.cellsLocked[0].size(), 2u);
    EXPECT_EQ(inventory.cellsLocked[0][0].slot, 3);
    // A new lot of 0 marks a stack used up; the other cell keeps 3.
    EXPECT_EQ(inventory.cellsLocked[0][0].newLot, 0u);
    EXPECT_EQ(inventory.cellsLocked[0][1].newLot, 3u);
    // Nothing changes before the database accepts; a second request waits.
    EXPECT_EQ(List().csl_FindSkill(10)->empower, 0x0300);
    // This request would be valid by itself, but the first is still unanswered, so it gets the
    // same refusal as a wrong mode.
    Alloc(10, 0x0001, 0);
    EXPECT_EQ(Results(20), (Result{{0xFFFF, 2178}}));
    AllocAnswer(2177, 1);
    EXPECT_EQ(List().csl_FindSkill(10)->empower, 0x0001);
    EXPECT_EQ(inventory.applied, std::vector<uint16_t>{40});
    EXPECT_EQ(Results(20), (Result{{10, 2177}}));
}

TEST_F(SkillTeach, ARefusedAllocationFreesTheItemsKeepsTheLevelsAndCuts) {
    Stack(3, reset, 4);
    Alloc(10, 0x0001, 0x0100);
    ASSERT_EQ(inventory.requests.size(), 1u);
    // Any items locked for the request have to come free again, since the database did not take
    // them. The levels stay as they were, and the player is also disconnected, with one line in
    // the log.
    AllocAnswer(2180, 1);
    EXPECT_EQ(List().csl_FindSkill(10)->empower, 0x0300);
    EXPECT_TRUE(inventory.applied.empty());
    EXPECT_EQ(inventory.freed, std::vector<uint16_t>{40});
    EXPECT_TRUE(player->so_IsGone());
    EXPECT_EQ(player_test::Count(zone_test::AllLogText(std::filesystem::current_path()), "OrvelObjectClass::OrvelPlayer::so_Disconnect"),
              1u);
}

TEST_F(SkillTeach, AnAllocationWithNothingToRemoveGoesStraightToTheDatabase) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    Alloc(11, 0x0001, 0);
    // Without items to consume there is nothing to lock, so the request skips the item service and
    // goes out on the database link as the bare fixed part.
    EXPECT_TRUE(inventory.requests.empty());
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 42u);
    EXPECT_EQ(Field<uint8_t>(sent[0], 12), 0);
    EXPECT_EQ(Field<uint8_t>(sent[0], 27), 0);
    EXPECT_EQ(Field<uint16_t>(sent[0], 15), 0x0001);
    // The answer still carries index 40, but says that no items were used, so nothing may be
    // applied under that index.
    AllocAnswer(2177, 0, 11);
    EXPECT_EQ(List().csl_FindSkill(11)->empower, 0x0001);
    EXPECT_TRUE(inventory.applied.empty());
}

TEST_F(SkillTeach, ErasesOfActiveAndPassiveSkills) {
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    Stack(5, erase, 2);
    auto unlearn = [&](uint8_t slot, uint16_t skill) {
        char p[5];
        const uint16_t word = 18 << 10 | 36;
        memcpy(p, &word, 2), p[2] = char(slot), memcpy(p + 3, &skill, 2);
        skillteach::sp_NC_SKILL_UNLEARN_REQ(*player, p, 5);
    };
    // Requests carry a passive as 30000 plus its ID, so 30012 is passive 12.
    unlearn(5, 30012);  // passives are not in the learned list
    EXPECT_EQ(Results(39), (Result{{30012, 5379}}));
    // Slot 30 is past the 24 slots and slot 6 is empty, and both get 1794. The locked stack in
    // slot 5 gets a code of its own, 1802.
    unlearn(30, 10);
    unlearn(6, 10);
    inventory.locked.insert(5);
    unlearn(5, 10);
    EXPECT_EQ(Results(39), (Result{{10, 1794}, {10, 1794}, {10, 1802}}));
    inventory.locked.clear();

    // An accepted request answers nothing yet. It waits for the item use to succeed, and only then
    // does the database request go out.
    unlearn(5, 10);
    EXPECT_TRUE(Results(39).empty());
    // 128 other erases in the zone overwrite the ring; the player's own stays.
    for (int i = 0; i < 128; ++i) skillteach::g_EraseRing.Add(0x1234, 77);
    skillteach::so_ply_SkillEraseItemUseSuccess(*player);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), 18 << 10 | 37);
    EXPECT_EQ(Field<uint16_t>(sent[0], 8), 10);

    skillteach::so_UnlearnSkillAck(*player, 10, 5377);
    EXPECT_FALSE(List().csl_IsLearn(10));
    // The passive is stored as 12 and erased as 30012, so the answer must take off the 30000. The
    // player is told 12 with code 5381, where an active skill gives 5377.
    CharacterSkillStore::OfPlayer(*player).passives.psl_Store(12);
    skillteach::so_UnlearnSkillAck(*player, 30012, 5377);
    EXPECT_FALSE(CharacterSkillStore::OfPlayer(*player).passives.cpl_IsLearned(12));
    // A refusing answer is passed on to the player but leaves the skill learned.
    skillteach::so_UnlearnSkillAck(*player, 11, 5379);
    EXPECT_TRUE(List().csl_IsLearn(11));
    EXPECT_EQ(Results(39), (Result{{10, 5377}, {12, 5381}, {11, 5379}}));
}

TEST_F(SkillTeach, ATeachingAnswerLearnsAndTellsTheWorldManagerOfPassives) {
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    // A handle set by hand, to find again in the packet to the world manager.
    state->nWMSHandle = 77;
    auto teach = [&](uint16_t id, uint8_t passive, uint32_t charNo) {
        char p[11];
        const uint16_t word = 18 << 10 | 2, handle = uint16_t(player->so_OwnHandle());
        memcpy(p, &word, 2), memcpy(p + 2, &handle, 2), memcpy(p + 4, &charNo, 4), memcpy(p + 8, &id, 2);
        p[10] = char(passive);
        skillteach::gds_NC_SKILL_SKILLTEACHSUC_ACK(p, 11);
    };
    // The handle fits but the character number does not, so the answer has no effect; the single
    // frame counted below proves it.
    teach(7, 1, 999);  // another character: dropped
    teach(7, 1, 501);
    EXPECT_TRUE(CharacterSkillStore::OfPlayer(*player).passives.cpl_IsLearned(7));
    std::vector<std::string> frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Field<uint16_t>(frames[0], 0), 18 << 10 | 4);
    EXPECT_EQ(Field<uint16_t>(frames[0], 2), 7);
    EXPECT_EQ(Field<uint8_t>(frames[0], 4), 1);
    std::vector<std::string> up = wm.Sent();
    // The passive goes to two places: the player gets its ID with the passive flag, and the world
    // manager gets it together with the handle 77.
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(Field<uint16_t>(up[0], 0), 18 << 10 | 32);
    EXPECT_EQ(Field<uint16_t>(up[0], 2), 77);
    EXPECT_EQ(Field<uint16_t>(up[0], 8), 7);
}

} // namespace
