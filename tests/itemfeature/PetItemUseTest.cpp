// The pet item on the use road: its can-use by map and pet state (some
// refusals also told as 53/17), and its save (13/73) that cannot reach the
// database, answered in the use answer's one form {code, item in use, box}
// with nothing locked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combat/skill/CharacterSkillStore.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemUseResult.h"
#include "itemfeature/PetItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "mob/PetSystem.h"
#include "support/LearnedSkillLogin.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/FieldListRow.h"
#include "world/MoveTestSupport.h"

namespace {

using zone_test::U16;

constexpr uint16_t kPetPuppy = 77;  // class 36
constexpr uint8_t kPetSlot = 12;

// Gives the player the item table and the pet operations, but no database link, so a save has
// nowhere to go.
class PetItemSave : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        InstallPetItems();
    }
    void TearDown() override {
        // The pet operations are installed globally and would otherwise stay for the tests that
        // follow.
        pets::PetItems::Install(nullptr);
        RecordFixture::TearDown();
    }

    databox_test::TestWorld world;
};

TEST_F(PetItemSave, ASaveWithoutADatabaseLinkAnswersInTheUseAnswersForm) {
    ItemRecord r;
    r.ir_RegNo = 0x7700000000000001ull;
    r.ir_ItemID = kPetPuppy;
    // Written straight into the cell, past the item handlers, so nothing is locked or sent before
    // the save.
    PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(kPetSlot)->iic_Store(r);
    // The answer repeats the item in use, so it has to be set first. The last check of this test
    // expects it back at 0xFFFF, which means no item.
    item_use::SetItemInUse(*alice, kPetPuppy);
    alice->sp_OutputBatch().pcb_Clear();

    pets::PetItems::Get().pi_Save(*alice, kPetSlot);

    const std::vector<std::string> sent = record_test::Packets(*alice);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(zone_test::Command(sent[0]), MakeCommandWord(12, 22));
    // 2 + 2 + 2 + 1 bytes.
    ASSERT_EQ(sent[0].size(), 7u) << "command word, code, item in use, box";
    EXPECT_EQ(U16(sent[0], 2), pets::kUseNotNow);
    EXPECT_EQ(U16(sent[0], 4), kPetPuppy);
    EXPECT_EQ(uint8_t(sent[0][6]), 9);
    EXPECT_TRUE(record_test::Rec(*alice).calls.empty()) << "no 4-byte error answer";
    // A lock left behind here would have no database answer to release it.
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsBusy());
    EXPECT_EQ(item_use::ItemInUse(*alice), 0xFFFF);
}

// Puts the player on a small map whose row the tests can change, and asks the pet effect directly,
// without going through a use request.
class PetItemCanUse : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        map = std::make_unique<move_test::OneMap>(MapFileWriter::BlockBitmap::ForSize(2000, 2000), nullptr,
                                                  &g_OrvelObjectManager);
        ASSERT_EQ(map->stop, nullptr) << map->stop;
        // Items are allowed on the map by default, so a test has to switch them off on purpose.
        map->row[FieldListRow::kItemDrop] = 1;
        alice->so_SetMode(1);
    }
    void TearDown() override {
        // One case runs before the player is placed, and only a placed player has a mark to take
        // back. It is done while the map and the player still exist.
        if (placed) alice->so_Unmark(0, false, 0);
        // Pet records are kept outside the player, so they are dropped here to let the next test
        // start without a pet.
        pets::ForgetAll();
        RecordFixture::TearDown();
    }
    // The map and the position are set before the player is linked into the map, and the mark
    // comes last.
    void Place() {
        alice->so_SetFieldMap(map->map.get());
        *alice->so_GetLocation() = {1000, 1000};
        map->map->fmb_LinkObject(alice);
        alice->so_SetMarked(true);
        placed = true;
    }
    // The can-use code and the 53/17 codes told with it.
    std::pair<uint16_t, std::vector<uint16_t>> Ask() {
        alice->sp_OutputBatch().pcb_Clear();
        const uint16_t code = UseEffect::Pet().uib_CanUseItem(*alice, nullptr);
        std::vector<uint16_t> told;
        // Only 4-byte 53/17 packets count, so other output of the player does not disturb the
        // comparison.
        for (const std::string& f : record_test::Packets(*alice))
            if (zone_test::Command(f) == MakeCommandWord(53, 17) && f.size() == 4) told.push_back(U16(f, 2));
        return {code, told};
    }

    std::unique_ptr<move_test::OneMap> map;
    bool placed = false;
};

TEST_F(PetItemCanUse, TheMapThenThePetsStateDecide) {
    using Told = std::vector<uint16_t>;
    // Asked before Place(), so the player has no map at all. This refusal is told as well.
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13378), Told{13378})) << "no map";
    Place();
    // Both map refusals share the code 13380. Only the told list separates them, so it is compared
    // together with the code.
    map->row[FieldListRow::kMapKind] = 2;
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13380), Told{})) << "a mini house map, not told";
    map->row[FieldListRow::kMapKind] = 0;
    map->row[FieldListRow::kItemDrop] = 0;
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13380), Told{13380})) << "items not allowed";
    map->row[FieldListRow::kItemDrop] = 1;
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(1792), Told{})) << "no pet yet, mode 1";
    // The mode is looked at before the pet's state: mode 3 is refused and told, while modes 1 and
    // 2 go on to the state.
    alice->so_SetMode(3);
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13381), Told{13381})) << "mode 3";
    alice->so_SetMode(2);
    // A summoned pet passes, since using the item again sends it away. States 7 and 9 have no code
    // of their own and share 13408. None of the state refusals is told.
    struct Case {
        uint32_t state;
        uint16_t code;
    } const cases[] = {{pets::kSummoned, 1792}, {pets::kCasting, 13403}, {pets::kSummoning, 13404},
                       {pets::kCreated, 13404}, {pets::kLinkResummon, 13405}, {7, 13408}, {9, 13408}};
    for (const Case& c : cases) {
        pets::PetRecord* r = pets::RecordOf(*alice);
        ASSERT_NE(r, nullptr);
        // The state is written directly into the record, so each case starts from it without a
        // real summoning.
        r->info.state = c.state;
        EXPECT_EQ(Ask(), std::make_pair(c.code, Told{})) << "state " << c.state;
    }
}

// The pet's re-use time is the summon skill's cool time as the learned-skill
// list holds it, here read back from the world manager's login record as a
// zone link brings it: while it runs the pet item is refused (told), even
// as the toggle that sends a summoned pet away; once over, or when the skill
// was never learned, the pet's state decides.
TEST_F(PetItemCanUse, ThePetWaitsOutTheSummonSkillsCoolTime) {
    constexpr uint16_t kSumPup = 92;
    // Makes kSumPup the pet's summon skill in the global table; the first argument, the other
    // skill kept there, stays unset.
    UseEffect::g_UsedItemEffect.uie_KeepRideSkills(UseEffect::UsedItemEffect::kNoSkill, kSumPup);
    CharaterSkillList& skills = CharacterSkillStore::OfPlayer(*alice).skills;
    auto login = [&](uint32_t coolSeconds) { zone_test::LoginWithSkill(skills, kSumPup, coolSeconds); };
    using Told = std::vector<uint16_t>;
    Place();
    alice->so_SetMode(1);
    login(100);
    // The casting state also gives 13403, but untold. The told code shows that this refusal comes
    // from the cool time.
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13403), Told{13403})) << "100 s of the summon's cool time left";
    pets::PetRecord* r = pets::RecordOf(*alice);
    ASSERT_NE(r, nullptr);
    // A summoned pet alone would answer 1792, as the test above shows, so the cool time must be
    // checked before the state.
    r->info.state = pets::kSummoned;
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(13403), Told{13403})) << "the toggle waits too";
    login(0);
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(1792), Told{})) << "the cool time is over";
    // Without the skill there is no cool time to read, which counts as none running and not as a
    // refusal.
    skills.csl_Clear();
    EXPECT_EQ(Ask(), std::make_pair(uint16_t(1792), Told{})) << "the skill never learned";
    // The table is global, so the skill is taken out again for the tests that follow.
    UseEffect::g_UsedItemEffect.uie_KeepRideSkills(UseEffect::UsedItemEffect::kNoSkill,
                                                   UseEffect::UsedItemEffect::kNoSkill);
}

} // namespace
