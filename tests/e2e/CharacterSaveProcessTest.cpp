// Saving a character through the real zoneserver and the local world over
// sockets: a client logs out, the game database gets the character's save
// records and the game log its record; the database keeps them, and the
// next login comes back where and as the save left the character.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "e2e/ZoneProcess.h"

namespace character_save_process_test {

namespace {

using namespace zone_e2e;

class CharacterSaveProcess : public FastClockProcess {
protected:
    // Logout ready, then the normal logout once it is served; the zone closes
    // the connection.
    void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
    std::vector<Frame> DatabaseFrames(uint16_t command) {
        std::vector<Frame> out;
        for (const auto& r : local_->GameDB().FramesOf(command)) out.push_back(r.frame);
        return out;
    }
};

TEST_F(CharacterSaveProcess, ALogoutSavesAndTheNextLoginComesBackAsSaved) {
    // A quest in progress (state 6) and a skill whose cool time still runs.
    peers::StoredCharacter* c = store_.FindByCharNo(Character(0).charNo);
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->skills.empty());
    c->skills[0].coolSeconds = 600;
    c->skills[0].saveTime = uint32_t(time(nullptr));
    std::string quest(32, '\0');
    quest[0] = 1;
    quest[2] = 6;
    c->questsDoing = quest;
    const uint32_t charNo = c->charNo;

    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(LogOut(a));

    const uint16_t all = Command(16, 1);
    // The save records come one after another; the skill list is among the last.
    const uint16_t words[] = {all, Command(16, 26), Command(16, 24), Command(16, 5), Command(16, 7), Command(16, 9)};
    peers::ServerPeer::WaitFor([&] {
        for (uint16_t word : words)
            if (DatabaseGot(word) == 0) return false;
        return true;
    });
    for (uint16_t word : words) ASSERT_EQ(DatabaseGot(word), 1u) << (word >> 10) << "/" << (word & 0x3FF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 16)).size() == 1; }));
    const Frame logged = local_->GameLog().FramesOf(Command(1, 16)).front().frame;
    ASSERT_EQ(logged.body.size() + 2, 43u);
    EXPECT_EQ(U32(logged.body, 0), charNo);
    EXPECT_EQ(uint8_t(logged.body[24]), 9);  // logout

    const Frame save = DatabaseFrames(all).front();
    ASSERT_EQ(save.body.size() + 2, 113u);
    EXPECT_EQ(U32(save.body, 2), charNo);
    const uint8_t level = uint8_t(save.body[16]);
    const uint32_t x = U32(save.body, 45), y = U32(save.body, 49);
    EXPECT_EQ(level, Character(0).level);
    EXPECT_EQ(U32(save.body, 69), x);  // saved where it stood
    const Frame skills = DatabaseFrames(Command(16, 9)).front();
    ASSERT_EQ(skills.body.size() + 2, 16u + 16u);
    EXPECT_EQ(U16(skills.body, 18), c->skills[0].id);
    EXPECT_GT(U32(skills.body, 20), 0u);  // seconds of cool time left

    // The database keeps the save for the next login.
    peers::StoredCharacter kept;
    ASSERT_TRUE(local_->StoredNow(charNo, &kept));
    EXPECT_EQ(kept.level, level);
    EXPECT_EQ(kept.x, x);
    EXPECT_EQ(kept.y, y);
    EXPECT_EQ(kept.questsDoing, quest);

    // Back in: the character stands where the save put it, at its level.
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(LogOut(again));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(all) == 2; }));
    const Frame second = DatabaseFrames(all).back();
    EXPECT_EQ(uint8_t(second.body[16]), level);
    EXPECT_EQ(U32(second.body, 69), x);
    EXPECT_EQ(U32(second.body, 73), y);
}

} // namespace

}  // namespace character_save_process_test
