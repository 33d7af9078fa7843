// What the player kind answers of its own state to the other subsystems:
// name, class, chat flag and block, shout cool-down. A player in play
// answers its own values; a player whose character data never came in, or
// a freed slot, answers as no player, never another's state.
#include <gtest/gtest.h>

#include <cstring>

#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;

class PlayerAnswers : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        InstallPlayerService();
    }
    void TearDown() override {
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }
    static PlayerState& State(Player* p) { return *PlayerState::Of(*p); }
    // The character data as 4/31 and 4/32 leave it.
    static void InPlay(Player* p, const char* name, uint8_t classId, uint8_t operatorChat) {
        PlayerState& s = State(p);
        std::memcpy(s.base.charID, name, std::strlen(name));
        s.baseStored = true;
        s.shape = uint32_t(classId) << 2;
        s.operatorChat = operatorChat;
    }
    static player::ObjectOps& Ops(Player* p) { return player::ObjectOps::Of(*p); }
};

TEST_F(PlayerAnswers, APlayerInPlayAnswersItsOwnNameClassAndChatFlag) {
    InPlay(alice, "Aldric", 7, 1);
    InPlay(bob, "Brand", 12, 0);
    EXPECT_EQ(alice->so_GetName(), Name5("Aldric"));
    EXPECT_EQ(bob->so_GetName(), Name5("Brand"));
    EXPECT_EQ(Ops(alice).sp_GetClass(*alice), 7);
    EXPECT_EQ(Ops(bob).sp_GetClass(*bob), 12);
    EXPECT_EQ(Ops(alice).sp_GetChatFlag(*alice), 1);
    EXPECT_EQ(Ops(bob).sp_GetChatFlag(*bob), 0);
    // A name filling all 20 bytes is kept whole.
    InPlay(bob, "ABCDEFGHIJKLMNOPQRST", 12, 0);
    EXPECT_EQ(std::memcmp(bob->so_GetName().fn_Bytes, "ABCDEFGHIJKLMNOPQRST", 20), 0);
}

TEST_F(PlayerAnswers, APlayerNotInPlayAnswersAsNoPlayer) {
    // The client's login name is there, the world manager's data is not.
    std::memcpy(State(alice).charID, "Aldric", 6);
    State(alice).shape = 7u << 2;
    State(alice).operatorChat = 1;
    State(alice).chatBlockValue = 1;
    EXPECT_TRUE(alice->so_GetName().fn_IsEmpty());
    EXPECT_EQ(Ops(alice).sp_GetClass(*alice), 0);
    EXPECT_EQ(Ops(alice).sp_GetChatFlag(*alice), 0);
    EXPECT_FALSE(Ops(alice).sp_IsChatBlocked(*alice));
    EXPECT_EQ(Ops(alice).sp_ShoutTime(*alice), nullptr);
}

TEST_F(PlayerAnswers, AFreedSlotAnswersAsNoPlayer) {
    InPlay(alice, "Aldric", 7, 1);
    Player* gone = alice;
    gone->so_ply_SetClientSession(nullptr);
    g_OrvelObjectManager.som_FreeObject(gone->so_OwnHandle(), 0, 0);
    EXPECT_TRUE(gone->so_GetName().fn_IsEmpty());
    EXPECT_EQ(Ops(gone).sp_GetClass(*gone), 0);
    EXPECT_EQ(Ops(gone).sp_ShoutTime(*gone), nullptr);
}

TEST_F(PlayerAnswers, TheWorldManagersChatBlockValueBlocksWhileNotZero) {
    InPlay(alice, "Aldric", 7, 0);
    EXPECT_FALSE(Ops(alice).sp_IsChatBlocked(*alice));
    Ops(alice).sp_SetChatBlock(*alice, 600);
    EXPECT_TRUE(Ops(alice).sp_IsChatBlocked(*alice));
    EXPECT_FALSE(Ops(bob).sp_IsChatBlocked(*bob));
    Ops(alice).sp_SetChatBlock(*alice, 0);
    EXPECT_FALSE(Ops(alice).sp_IsChatBlocked(*alice));
}

TEST_F(PlayerAnswers, EachPlayerKeepsItsOwnShoutCoolDown) {
    InPlay(alice, "Aldric", 7, 0);
    InPlay(bob, "Brand", 7, 0);
    uint32_t* a = Ops(alice).sp_ShoutTime(*alice);
    uint32_t* b = Ops(bob).sp_ShoutTime(*bob);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(*a, 0u);
}

} // namespace
