// The player's small answers read from its own records: the polymorph look
// (the monster index the NPC talk and the map links check), the idle action
// a map link leaves, the heal rate of healing received, the last-packet tick,
// and the action view table's lookup. A player not in play answers as none.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/BinaryTableWriter.h"
#include "player/LastPacketTick.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "player/PlayerTables.h"
#include "support/RecordHandlerFixture.h"
#include "world/BriefRecords.h"

namespace {

using namespace record_test;
namespace R = BriefRecord::Char;

// Asks the same small questions of two players, alice, who gets a character ID and the baseStored
// mark, and bob, who gets neither, so the answers show what depends on being in play. Most
// questions go through player::ObjectOps, which answers from the player's brief record and
// PlayerState; the action view table is asked through PlayerService. SetUp installs the service
// before it reaches for PlayerState. TearDown clears the Player state maker and the service before
// the base fixture is torn down.
class PlayerMarks : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        InstallPlayerService();
        PlayerState& s = *PlayerState::Of(*alice);
        std::memcpy(s.base.charID, "Aldric", 6);
        s.baseStored = true;
    }
    void TearDown() override {
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }
    static player::ObjectOps& Ops(Player* p) { return player::ObjectOps::Of(*p); }
};

TEST_F(PlayerMarks, TheLookAndTheActionComeFromTheBriefRecordOfAPlayerInPlay) {
    // Both records get the same look, so bob's 0xFFFF below comes from his unstored character data
    // and not from an empty record.
    for (Player* p : {alice, bob}) BriefRecord::Put16(p->sp_BriefRecord(), R::kPolymorph, 0x0123);
    EXPECT_EQ(Ops(alice).sp_GetMobIndex(*alice), 0x0123);
    EXPECT_EQ(Ops(bob).sp_GetMobIndex(*bob), 0xFFFF) << "bob's character data never came";

    Ops(alice).sp_SetCurrentAction(*alice, 7, 0x0506);
    EXPECT_EQ(alice->sp_BriefRecord()[R::kActionWord], 7);
    Ops(alice).sp_ResetMoveState(*alice);
    EXPECT_EQ(alice->sp_BriefRecord()[R::kActionWord], 0);
    // The reset must clear the 16-bit value right behind the action byte as well, not the action
    // byte alone.
    EXPECT_EQ(BriefRecord::Get16(alice->sp_BriefRecord(), R::kActionWord + 1), 0);
}

TEST_F(PlayerMarks, HealingReceivedFollowsTheHealRate) {
    using Rate = player::ObjectOps::Rate;
    // Both players get 500, but only alice's HealReceived shows it: her HP rate stays 1000, and
    // bob is answered 1000 in spite of his parameters.
    PlayerState::Of(*alice)->parameters.container.AbsHealRate = 500;
    PlayerState::Of(*bob)->parameters.container.AbsHealRate = 500;
    EXPECT_EQ(Ops(alice).pc_Rate(*alice, Rate::HealReceived), 500);
    EXPECT_EQ(Ops(alice).pc_Rate(*alice, Rate::HP), 1000);
    EXPECT_EQ(Ops(bob).pc_Rate(*bob, Rate::HealReceived), 1000) << "not in play";
}

TEST_F(PlayerMarks, EachPlayerKeepsItsLastPacketTickUntilANewConnection) {
    Ops(alice).sp_SetLastPacketTick(*alice, 1234);
    EXPECT_EQ(last_packet::Get(*alice), 1234u);
    EXPECT_EQ(last_packet::Get(*bob), 0u);
    Ops(alice).sp_ResetForConnection(*alice);
    EXPECT_EQ(last_packet::Get(*alice), 0u);
}

TEST_F(PlayerMarks, TheActionViewTableAnswersTheFirstRowOfAnEmotion) {
    auto row = [](uint8_t id, uint8_t type, uint8_t pet) {
        ActionViewInfo r{};
        r.id = id, r.type = type, r.petReaction = pet;
        return r;
    };
    BinaryTableWriter w = BinaryTableWriter::For<ActionViewInfo>();
    // Emotion 4 is there twice, as row 0 with type 0 and as row 2 with type 1, so the answer tells
    // which of them the lookup takes.
    for (const ActionViewInfo& r : {row(4, 0, 0), row(9, 2, 0), row(4, 1, 1)}) w.btw_AddRow(r);
    const std::string path = (dir.path() / "ActionViewInfo.orv").string();
    ASSERT_TRUE(w.btw_Write(path));
    ASSERT_TRUE(gActionViewInfo.bdb_TryReadData(path.c_str()));

    PlayerService::ActionView view;
    ASSERT_TRUE(PlayerService::Get().avi_Find(4, &view));
    EXPECT_EQ(view.row, 0);
    EXPECT_EQ(view.type, 0);
    ASSERT_TRUE(PlayerService::Get().avi_Find(9, &view));
    EXPECT_EQ(view.row, 1);
    EXPECT_EQ(view.type, 2);
    EXPECT_FALSE(PlayerService::Get().avi_Find(5, &view));

    // A table without rows, read from the same path, must replace the loaded one: emotion 4, found
    // above, is gone.
    ASSERT_TRUE(BinaryTableWriter::For<ActionViewInfo>().btw_Write(path));
    ASSERT_TRUE(gActionViewInfo.bdb_TryReadData(path.c_str()));
    EXPECT_FALSE(PlayerService::Get().avi_Find(4, &view));
}

} // namespace
