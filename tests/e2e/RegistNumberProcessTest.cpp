// The registration check over real sockets: a character that completes its
// entry is checked with the local world's game database (4/179 → 4/180) and
// keeps playing when the number is its own, asking for its account number
// and the server parameters; a wrong answer cuts it with 1673.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"

namespace regist_number_process_test {

namespace {

using namespace zone_e2e;

class RegistNumberProcess : public ZoneProcess {
protected:
    // The character in play and its check answered by the database.
    Player EnterChecked() {
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 179)) == 1; }));
        return p;
    }
    std::vector<std::string> WorldManagerFramesOf(uint16_t command) {
        std::vector<std::string> bodies;
        for (const auto& r : local_->WorldManager().FramesOf(command)) bodies.push_back(r.frame.body);
        return bodies;
    }
};

TEST_F(RegistNumberProcess, ACharacterWithItsOwnNumberIsCheckedAndPlaysOn) {
    Start();
    Player p = EnterChecked();
    ASSERT_NE(p.handle, 0xFFFF);
    const std::string ask = local_->GameDB().FramesOf(Command(4, 179))[0].frame.body;
    ASSERT_EQ(ask.size() + 2, 28u);
    EXPECT_EQ(U16(ask, 0), p.handle);
    EXPECT_EQ(ask.substr(2, Character(0).id.size()), Character(0).id);
    EXPECT_EQ(U32(ask, 22), Character(0).charNo);

    // Still served after the answer: the client asks for its account number
    // and the server parameters.
    ASSERT_TRUE(p.client->SendScrambled(Command(3, 35)));
    ASSERT_TRUE(p.client->SendScrambled(Command(2, 47)));
    std::optional<Frame> number = p.Until([](const Frame& f) { return f.command == Command(3, 36); });
    ASSERT_TRUE(number) << p.Printed();
    EXPECT_EQ(number->body, std::string(reinterpret_cast<const char*>(&Character(0).userNo), 4));
    std::optional<Frame> parameters = p.Until([](const Frame& f) { return f.command == Command(2, 48); });
    ASSERT_TRUE(parameters) << p.Printed();
    EXPECT_EQ(parameters->body, std::string(3, '\0'));
    EXPECT_TRUE(WorldManagerFramesOf(Command(3, 26)).empty());
}

TEST_F(RegistNumberProcess, AWrongAnswerCutsTheCharacterWith1673) {
    Start();
    local_->SetGameDBAnswerEdit([](std::vector<Frame>& answers) {
        for (Frame& f : answers)
            if (f.command == Command(4, 180) && f.body.size() == 7) f.body[6] = 0;
    });
    Player p = EnterChecked();
    ASSERT_NE(p.handle, 0xFFFF);
    EXPECT_TRUE(p.client->Peer().WaitClosed(10000));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !WorldManagerFramesOf(Command(3, 26)).empty(); }));
    const std::string cut = WorldManagerFramesOf(Command(3, 26))[0];
    EXPECT_EQ(U16(cut, cut.size() - 2), 1673);
}

} // namespace

}  // namespace regist_number_process_test
